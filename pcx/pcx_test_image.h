// Small PCX images built in code for the tests of the reader and of both
// printing programs: a valid monochrome header, one field changed per case,
// and the encoded rows written as hexadecimal text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TestHeader {
  std::uint16_t Xmin = 0;
  std::uint16_t Xmax = 639;
  std::uint16_t Ymax = 479;
  std::uint8_t BitsPerPixel = 1;
  std::uint8_t NPlanes = 1;
  std::uint16_t BytesPerLine = 80;
};

// Bytes from hexadecimal text such as "1B 40 c3"; blanks are ignored.
inline std::vector<std::uint8_t> Hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (const char ch : text) {
    int digit = -1;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
      continue;
    }
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
    high = -1;
  }
  return bytes;
}

inline std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The 128-byte header with the given fields, the others as a paint program
// writes them.
inline std::string HeaderBytes(const TestHeader& h) {
  std::string bytes(128, '\0');
  const auto put16 = [&bytes](std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
  };
  bytes[0] = 0x0A;  // manufacturer
  bytes[1] = 0x05;  // version
  bytes[2] = 0x01;  // run-length coding
  bytes[3] = static_cast<char>(h.BitsPerPixel);
  put16(4, h.Xmin);
  put16(6, 0);
  put16(8, h.Xmax);
  put16(10, h.Ymax);
  put16(12, 300);
  put16(14, 300);
  bytes[65] = static_cast<char>(h.NPlanes);
  put16(66, h.BytesPerLine);
  put16(68, 1);  // palette information
  return bytes;
}

inline std::string PcxFile(const TestHeader& h, std::string_view dataHex) {
  return HeaderBytes(h) + AsText(Hex(dataHex));
}
