// The work of one fuzz input bounded: a PCX image whose header claims more
// rows than the bound gets a header that claims the bound.
//
// A printing program prints every row that the header claims, those after
// the end of the file blank: a file of 134 bytes can claim 32767 rows and
// take seconds. Past a few blocks of the file and a few rows after its end,
// more rows take the same paths again, so a fuzz target loses nothing by
// printing fewer; the programs' own tests print the longest image whole and
// the counts past 999.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Rows printed after the end of the file at most, beyond one row per byte
// of image data (a decoded row takes one byte of the file or more, but for
// a BytesPerLine of 0): three bands.
constexpr long RowsPastTheEnd = 24;
// Rows at most: twenty bands, enough rows of the widest image (120 bytes)
// to read the reader's block of 4096 bytes four times.
constexpr long MostRows = 160;

// `file` with the header's Ymax lowered, when needed, so that the image has
// at most MostRows rows, and at most one row per byte of data after the
// header plus RowsPastTheEnd. A file shorter than its header, or a claim
// within the bound, is left as it is.
inline std::vector<std::uint8_t> BoundedImage(std::vector<std::uint8_t> file) {
  constexpr std::size_t HeaderSize = 128;
  if (file.size() < HeaderSize) return file;
  const auto ymax = static_cast<std::uint16_t>(file[10] | (file[11] << 8));
  const long rows = static_cast<std::int16_t>(ymax + 1);
  const long bound = std::min(
      static_cast<long>(file.size() - HeaderSize) + RowsPastTheEnd, MostRows);
  if (rows <= bound) return file;
  const auto bounded = static_cast<std::uint16_t>(bound - 1);
  file[10] = static_cast<std::uint8_t>(bounded & 0xFF);
  file[11] = static_cast<std::uint8_t>(bounded >> 8);
  return file;
}
