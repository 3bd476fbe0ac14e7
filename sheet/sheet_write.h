// A table's rows written as a spreadsheet: an .xlsx workbook that a person
// can edit without breaking it, or an RFC 4180 CSV file in UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheet/sheet_table.h"

// The CSV file: a UTF-8 byte-order mark (so that a spreadsheet opening it
// takes it as UTF-8), the header row, then a row for each record, fields
// separated by commas, quoted where they hold a comma, a quote or a line
// end, lines ending in CR LF; numbers with a decimal point.
std::vector<std::uint8_t> CsvBytes(const std::vector<SheetRow>& rows);

// The .xlsx workbook, one sheet "constants": the header row frozen and
// filtered, numbers as numbers shown with three decimals, texts as texts
// (never taken for a number or a date), each column as wide as its field,
// and on every cell a check of what its field holds with a message that
// says it. Written by libxlsxwriter into a folder of its own under
// `scratch` (the system's folder for temporary files), read back and
// removed. Empty, with `failure` set, when it cannot be written.
std::vector<std::uint8_t> XlsxBytes(const std::vector<SheetRow>& rows, std::string& failure);
