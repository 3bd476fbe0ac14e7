// The dot-matrix printing program: prints a monochrome PCX image on an ESC/P
// printer on LPT1, in bands of eight pixel rows sent as bit images at 80
// dots per inch, and counts the printed rows on the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pcx/pcx_reader.h"
#include "pcxdot/esc_p.h"

// Eight decoded image rows, inverted so that a set bit is a dot to print.
// Row 1 is the top row; within a byte, bit 7 (0x80) is the leftmost pixel.
constexpr std::size_t BandRows = 8;
constexpr std::size_t BandColumns = 80;  // bytes
using BandBuffer = std::array<std::array<std::uint8_t, BandColumns>, BandRows>;

// A band of the buffer is one band of the printer.
static_assert(BandRows == BandPins && BandColumns == WidestBandBytes);

// ESC * 4 n1 n2: a bit image at 80 dots per inch of n = 8 x BytesPerLine
// data bytes, low byte first.
std::array<std::uint8_t, BandCommandSize> BandCommand(
    std::uint16_t bytesPerLine);

// The eight printer columns of byte column `c` (1 to 80) of `band`, the
// leftmost pixel first; row 1 gives bit 7 (0x80, the top pin) of each.
std::array<std::uint8_t, 8> ColumnBytes(const BandBuffer& band, std::size_t c);

// What the program keeps during a run.
struct DotState {
  std::int16_t BandNumber = 0;
  BandBuffer band = {};
  // One band as it goes to the printer in a single write: the BandCommand,
  // eight data bytes per byte column printed, then CR LF.
  std::array<std::uint8_t,
             BandCommandSize + 8 * BandColumns + BandLineEnd.size()>
      line = {};
};

using DotRun = PrintRunOf<DotState>;

// Sets all 640 bytes of the band to 0, then decodes the next eight image
// rows into its rows 1 to 8. Rows cut short by the end of the file keep
// their zeros; the end of the file is not an error. A failed read of the
// file stops the program.
void DecodeBand(DotRun& run);

// The whole program, from the printer's open to the flush of the final
// message; returns its exit code. A run-time error ends it inside.
int RunDotPrint(DotRun& run);
