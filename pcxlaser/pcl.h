// The PCL that pcxlaser sends and the print preview reads back: one header
// for both, so that the program and the preview cannot drift apart.
//
// The stream: RasterStart, then per row RowCommandStart, the row's byte
// count in decimal, RowCommandEnd and the row's data bytes, then RasterEnd.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The printed dots: 150 to the inch, across and down.
inline constexpr int PclDotsPerInch = 150;

// The widest row, in bytes: 120, eight dots each, so 6.4 inches.
inline constexpr std::size_t WidestRowBytes = 120;

// A PCL command's family: ESC, '*' and the group character. The commands
// of one family differ only after it.
inline constexpr std::size_t PclFamilySize = 3;

// ESC * t 150 R (150 dots per inch), then ESC * r A (start raster
// graphics).
inline constexpr std::array<std::uint8_t, 11> RasterStart{
    0x1B, '*', 't', '1', '5', '0', 'R', 0x1B, '*', 'r', 'A'};

// The decimal number written in `digits`.
constexpr int PclNumberValue(std::span<const std::uint8_t> digits) {
  int value = 0;
  for (const std::uint8_t digit : digits) value = value * 10 + (digit - '0');
  return value;
}
static_assert(PclNumberValue(std::span(RasterStart).subspan(PclFamilySize, 3)) ==
                  PclDotsPerInch,
              "the start sets the resolution");

// ESC * b # W, Transfer Raster Data: the byte count # in decimal between
// the two parts.
inline constexpr std::array<std::uint8_t, 3> RowCommandStart{0x1B, '*', 'b'};
inline constexpr std::uint8_t RowCommandEnd = 'W';
static_assert(RowCommandStart.size() == PclFamilySize);

// ESC * r B (end raster graphics), then a form feed to eject the page.
inline constexpr std::array<std::uint8_t, 5> RasterEnd{0x1B, '*', 'r', 'B',
                                                       0x0C};
// ESC * r B alone, without the form feed.
inline constexpr std::size_t EndRasterSize = 4;
static_assert(RasterEnd[EndRasterSize] == 0x0C, "the form feed comes last");
// ESC * r A and ESC * r B are of one family.
static_assert(RasterEnd[0] == RasterStart[7] && RasterEnd[1] == RasterStart[8] &&
              RasterEnd[2] == RasterStart[9]);
