// The dot-matrix printing program: prints a monochrome PCX image on an ESC/P
// printer on LPT1, in bands of eight pixel rows sent as bit images at 80
// dots per inch, and counts the printed rows on the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/platform.h"
#include "pcx/pcx_reader.h"

// The whole program, from the printer's open to the final message. Never
// returns: every ending goes through the platform's Exit.
[[noreturn]] void RunDotPrint(Platform& dos);

// ESC * 4 n1 n2: a bit image at 80 dots per inch of n = 8 x BytesPerLine
// data bytes, low byte first.
std::array<std::uint8_t, 5> BandCommand(std::uint16_t bytesPerLine);

// The eight printer columns of byte column `c` (1 to 80) of `band`, the
// leftmost pixel first; row 1 gives bit 7 (0x80, the top pin) of each.
std::array<std::uint8_t, 8> ColumnBytes(const BandBuffer& band, std::size_t c);

// Empties the five pieces of the band data and fills them from the reader's
// band, byte columns 1 to BytesPerLine, 16 byte columns per piece.
void BuildBandData();
// Piece `p` (1 to 5) of the band data as BuildBandData left it.
std::span<const std::uint8_t> BandDataPiece(std::size_t p);

// Clears the reader's band, decodes the next eight rows into it and builds
// the band data from them.
void PrepareBand(Platform& dos);
