// The work of one fuzz input bounded: a PCX image whose header claims more
// rows than its file could hold gets a header that claims fewer.
//
// A printing program prints every row that the header claims, those after
// the end of the file blank: a file of 134 bytes can claim 32767 rows and
// take seconds. Rows after the end of the file all take the same path, so
// a fuzz target loses nothing by printing a few of them; the tests of the
// printing programs print the longest image whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Rows printed after the end of the file at most, beyond one row per byte
// of image data: two bands and more.
constexpr long RowsPastTheEnd = 24;

// `file` with the header's Ymax lowered, when needed, so that the image has
// at most one row per byte of data after the header plus RowsPastTheEnd.
// (A decoded row takes one byte of the file or more, but for a BytesPerLine
// of 0.) A file shorter than its header, or a claim within the bound, is
// left as it is.
inline std::vector<std::uint8_t> BoundedImage(std::vector<std::uint8_t> file) {
  constexpr std::size_t HeaderSize = 128;
  if (file.size() < HeaderSize) return file;
  const auto ymax = static_cast<std::uint16_t>(file[10] | (file[11] << 8));
  const long rows = static_cast<std::int16_t>(ymax + 1);
  const long bound = static_cast<long>(file.size() - HeaderSize) + RowsPastTheEnd;
  if (rows <= bound) return file;
  const auto bounded = static_cast<std::uint16_t>(bound - 1);
  file[10] = static_cast<std::uint8_t>(bounded & 0xFF);
  file[11] = static_cast<std::uint8_t>(bounded >> 8);
  return file;
}
