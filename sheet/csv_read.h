// A CSV file as Excel, LibreOffice Calc, Google Sheets and pandas write
// one: fields separated by commas, semicolons or tabs, quoted or not (a
// quote inside a quoted field doubled), lines ending in CR LF, LF or CR;
// UTF-8 with or without a byte-order mark, or UTF-16 with one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "sheet/grid.h"

// The file's rows, each field a text cell in UTF-8 (an empty field an empty
// cell), row 1 the first line. The separator is the one of the three that
// finds the most of `headerNames` in the first line (a first line "sep=;"
// names it instead, as Excel reads it). Fails, with the reason, for a file
// that is no text (bytes that are not UTF-8, a NUL), for a quoted field that
// never ends, and for more than MostCells fields. Never throws for what the
// bytes hold; never reads outside them.
ReadResult ReadCsv(std::span<const std::uint8_t> bytes,
                   std::span<const std::string_view> headerNames);
