#include "common/shown_text.h"

#include <array>
#include <cstdint>

namespace {

// Adds \xHH for byte `b`.
void AddEscaped(std::string& shown, std::uint8_t b) {
  constexpr std::string_view Hex = "0123456789ABCDEF";
  shown += "\\x";
  shown += Hex[b >> 4];
  shown += Hex[b & 0x0F];
}

// Adds code point `c` (below 10000h) as UTF-8.
void AddUtf8(std::string& shown, char32_t c) {
  if (c < 0x80) {
    shown += static_cast<char>(c);
  } else if (c < 0x800) {
    shown += static_cast<char>(0xC0 | (c >> 6));
    shown += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    shown += static_cast<char>(0xE0 | (c >> 12));
    shown += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    shown += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the valid UTF-8 sequence that starts `text`, and its code
// point; 0 when it starts with a byte that does not decode (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate,
// a code point past 10FFFFh).
std::size_t DecodeUtf8(std::string_view text, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
    c = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Code page 437's characters for the bytes 80h to FFh.
constexpr std::array<char16_t, 128> Cp437High{
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

}  // namespace

std::string ShownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  while (!name.empty()) {
    char32_t c = 0;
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
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x20 || b == 0x7F) {
      AddEscaped(shown, b);
    } else if (b < 0x80) {
      shown += ch;
    } else {
      AddUtf8(shown, Cp437High[b - 0x80]);
    }
  }
  return shown;
}
