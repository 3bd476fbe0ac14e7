/*
 * Converts text between code page bytes and UTF-8 through constant tables of code points. Towards
 * UTF-8 a byte indexes the tables; on the way back DecodeUtf8 takes one sequence at a time and its
 * code point is looked up in a sorted inverse built from the same tables, so both directions
 * agree. Each conversion stops at the first item it cannot convert.
 */
#include "common/cp437.h"

#include <algorithm>
#include <array>

namespace {

// 00h to 1Fh and 7Fh are the screen's graphics; 00h has none.
constexpr std::array<char16_t, 32> Cp437Low{
    u'\0',     u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};
constexpr char16_t Cp437House = u'\u2302';  // 7Fh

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

// The byte that shows c, or nullopt: a table of the 255 characters by
// code point, made once, searched by halves.
std::optional<std::uint8_t> Cp437Byte(char32_t c) {
  // 7Fh is left out because that byte shows U+2302; U+007F and the control characters go on to the
  // search and are not found.
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  struct Entry {
    char32_t c;
    std::uint8_t b;
  };
  static const std::array<Entry, 255> ByCharacter = [] {
    std::array<Entry, 255> table{};
    for (unsigned b = 1; b < 0x100; ++b) {
      // Byte 00h has no entry, so byte b sits at b - 1 until the sort.
      table[b - 1] = {Cp437Character(static_cast<std::uint8_t>(b)), static_cast<std::uint8_t>(b)};
    }
    std::sort(table.begin(), table.end(), [](const Entry& x, const Entry& y) { return x.c < y.c; });
    return table;
  }();
  const auto at = std::lower_bound(ByCharacter.begin(), ByCharacter.end(), c,
                                   [](const Entry& e, char32_t value) { return e.c < value; });
  // The search gives the first entry not below c, which may be a neighbour: U+20AC lands on U+2190
  // and is refused.
  if (at == ByCharacter.end() || at->c != c) return std::nullopt;
  return at->b;
}

}  // namespace

char32_t Cp437Character(std::uint8_t b) {
  if (b < 0x20) return Cp437Low[b];
  if (b == 0x7F) return Cp437House;
  if (b < 0x80) return b;
  // E0h gives index 60h, the entry U+03B1.
  return Cp437High[b - 0x80u];
}


std::size_t DecodeUtf8(std::string_view text, char32_t& c) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  // C0h and C1h could only begin overlong forms, and leads above F4h only code points past
  // 10FFFFh.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
    c = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
    c = lead & 0x07u;
  } else {
    return 0;
  }
  // Must come before the loop, which indexes the text without a bounds check.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 98 BA gives 2h, 98h, then 263Ah.
    c = (c << 6) | (byte(i) & 0x3Fu);
  }
  // `least` catches overlong forms: E0 80 80 decodes to 0, below 800h. On this failure c has
  // already been overwritten, so only a nonzero length makes it meaningful.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

std::optional<std::string> Cp437ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b == 0) return std::nullopt;
    AppendUtf8(text, Cp437Character(b));
  }
  return text;
}

Cp437Text Utf8ToCp437(std::string_view utf8) {
  Cp437Text result;
  while (!utf8.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(utf8, c);
    // A zero length would never shorten the text, so the loop has to end here. `bytes` keeps what
    // was converted before the stop.
    if (length == 0) {
      result.invalid = true;
      return result;
    }
    const std::optional<std::uint8_t> b = Cp437Byte(c);
    if (!b) {
      // The length is at least 1, so `refused` is never empty here, even for U+0000; Ok() relies
      // on that.
      result.refused = std::string(utf8.substr(0, length));
      return result;
    }
    result.bytes += static_cast<char>(*b);
    utf8.remove_prefix(length);
  }
  return result;
}
