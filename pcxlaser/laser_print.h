// The laser printing program: prints a monochrome PCX image on a PCL printer
// on LPT1 as raster graphics at 150 dots per inch, one raster row per image
// row, ejects the page and counts the printed rows on the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pcx/pcx_reader.h"
#include "pcxlaser/pcl.h"

// ESC * b # W, Transfer Raster Data, with # the row's byte count in decimal
// without leading zeros ("0" for none): 5 to 9 bytes.
struct RowCommandBytes {
  // The start, five digits for any 16-bit count, the end.
  std::array<std::uint8_t, RowCommandStart.size() + 5 + 1> bytes = {};
  std::size_t length = 0;
  std::span<const std::uint8_t> View() const {
    return std::span(bytes).first(length);
  }
};
RowCommandBytes RowCommand(std::uint16_t bytesPerLine);

// The widest row the program prints, in bytes.
constexpr std::size_t RowCapacity = WidestRowBytes;
// The room in front of a row for its RowCommand: the longest one.
constexpr std::size_t CommandRoom = sizeof(RowCommandBytes::bytes);

// What the program keeps during a run.
struct LaserState {
  std::int16_t RowNumber = 0;
  // One row as it goes to the printer in a single write: the RowCommand
  // ends where the row's data begins, at byte CommandRoom + 1; a shorter
  // command starts later.
  std::array<std::uint8_t, CommandRoom + RowCapacity> line = {};
  RowCommandBytes command;
};

using LaserRun = PrintRunOf<LaserState>;

// The whole program, from the printer's open to the flush of the final
// message; returns its exit code. A run-time error ends it inside.
int RunLaserPrint(LaserRun& run);
