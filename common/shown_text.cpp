/*
 * Builds display text by walking the input from front to back, copying or decoding what can be
 * shown and passing the rest to one shared escape helper.
 */
#include "common/shown_text.h"

#include <cstdint>

#include "common/cp437.h"

namespace {

// Adds \xHH for byte `b`.
void AddEscaped(std::string& shown, std::uint8_t b) {
  // The high half of the byte picks the first digit: 9Bh gives 9 and 11, shown as \x9B.
  constexpr std::string_view Hex = "0123456789ABCDEF";
  shown += "\\x";
  shown += Hex[b >> 4];
  shown += Hex[b & 0x0F];
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string ShownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  while (!name.empty()) {
    char32_t c = 0;
    // A length of 0 means that no character decodes here. Only one byte is then dropped, so
    // decoding starts again at the next and the loop always moves on.
    const std::size_t length = DecodeUtf8(name, c);
    if (length == 0 || IsControl(c)) {
      // Each byte of it: a C1 control is two bytes, C2h and the control.
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t i = 1; i <= bytes; ++i) {
        AddEscaped(shown, static_cast<std::uint8_t>(name[i - 1]));
      }
      name.remove_prefix(bytes);
      continue;
    }
    shown.append(name.substr(0, length));
    name.remove_prefix(length);
  }
  return shown;
}

std::string ShownCp437(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (const char ch : bytes) {
    // Plain char may be signed; without the cast, bytes from 80h up could compare as negative and
    // be escaped.
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x20 || b == 0x7F) {
      AddEscaped(shown, b);
    } else if (b < 0x80) {
      shown += ch;
    } else {
      AppendUtf8(shown, Cp437Character(b));
    }
  }
  return shown;
}
