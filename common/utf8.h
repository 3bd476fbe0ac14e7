// One code point as UTF-8: the one encoder of the project's decoders (code
// page 437, answer files with a byte-order mark, the browser folder's
// names, the spreadsheet readers).
#pragma once

#include <string>

// Appends code point `c` (below 110000h, no surrogate) to `out` as UTF-8.
inline void AppendUtf8(std::string& out, char32_t c) {
  const auto add = [&out](char32_t value) { out += static_cast<char>(value); };
  if (c < 0x80) {
    add(c);
  } else if (c < 0x800) {
    add(0xC0 | (c >> 6));
    add(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    add(0xE0 | (c >> 12));
    add(0x80 | ((c >> 6) & 0x3F));
    add(0x80 | (c & 0x3F));
  } else {
    add(0xF0 | (c >> 18));
    add(0x80 | ((c >> 12) & 0x3F));
    add(0x80 | ((c >> 6) & 0x3F));
    add(0x80 | (c & 0x3F));
  }
}
