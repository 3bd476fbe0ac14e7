// The texts of a table in code page 437, the DOS code page that the
// constants file and its tables hold, against the UTF-8 of a spreadsheet.
//
// Every byte but 00h has its character: 01h to 1Fh and 7Fh are the
// graphics that the DOS screen shows for them (the smiling face, the
// notes, the house), 80h to FFh the accented letters, lines and Greek
// letters. So a text goes to a sheet and back byte for byte, and a sheet
// never holds a control character.
#pragma once

#include "common/utf8.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The character of byte b (01h to FFh); 0 for 00h, which has none.
char32_t Cp437Character(std::uint8_t b);

// The bytes of a table's text as UTF-8; nullopt when it holds a byte 00h.
std::optional<std::string> Cp437ToUtf8(std::string_view bytes);

// A UTF-8 text in code page 437, each character as the byte that shows it.
struct Cp437Text {
  std::string bytes;      // the text, when every character has its byte
  std::string refused;    // else the first character that has none, as UTF-8
  bool invalid = false;   // the text is no valid UTF-8 at all
  bool Ok() const { return refused.empty() && !invalid; }
};
Cp437Text Utf8ToCp437(std::string_view utf8);


// The length of the valid UTF-8 sequence at the start of `text` and its code
// point in `c`; 0 when the first byte starts no valid sequence (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate, a code
// point past 10FFFFh).
std::size_t DecodeUtf8(std::string_view text, char32_t& c);
