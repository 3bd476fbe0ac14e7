// The laser printing program: prints a monochrome PCX image on a PCL printer
// on LPT1 as raster graphics at 150 dots per inch, one raster row per image
// row, ejects the page and counts the printed rows on the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/platform.h"

// The whole program, from the printer's open to the final message. Never
// returns: every ending goes through the platform's Exit.
[[noreturn]] void RunLaserPrint(Platform& dos);

// ESC * b # W, Transfer Raster Data, with # the row's byte count in decimal
// without leading zeros ("0" for none): 5 to 7 bytes.
struct RowCommandBytes {
  std::array<std::uint8_t, 7> bytes = {};
  std::size_t length = 0;
};
RowCommandBytes RowCommand(std::uint16_t bytesPerLine);

// Decodes the next image row into RowData: all BytesPerLine bytes are set to
// 0 first, so a row cut short by the end of the file ends in zero bytes. A
// failed read of the file stops the program.
void DecodeRow(Platform& dos);
// The BytesPerLine bytes of the row last decoded, inverted so that a set
// bit is a dot to print.
std::span<const std::uint8_t> RowData();
