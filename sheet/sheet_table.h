// A sheet read back into the table that dbf2const imports, and the table
// as the rows of a sheet: the two directions of the spreadsheet route.
//
// A sheet has a header row naming its columns (RECORD, then the 15 fields
// of the table, in any order; other columns are ignored) and a row for each
// of the 108 records. RECORD (1 to 108) places a row, so that a sort or a
// filter is undone; without it, the rows are placed by chelator and metal
// against the table they came from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/decimal.h"
#include "sheet/grid.h"

// The sheet's columns: RECORD and the table's fields, in the order of a
// sheet that dbf2sheet writes.
constexpr int SheetColumnCount = 16;
constexpr std::string_view RecordColumn = "RECORD";
std::span<const std::string_view> SheetColumnNames();

// The 17901 bytes of a table, as dbf2const reads it.
using TableBytes = std::vector<std::uint8_t>;

// One row of a sheet as dbf2sheet writes it: RECORD, then the 15 fields in
// the order of the table, as UTF-8 texts (numbers with their three
// decimals, texts without the blanks that fill their field).
using SheetRow = std::array<std::string, SheetColumnCount>;

struct SheetRows {
  std::vector<SheetRow> rows;          // 108, by record, when nothing is refused
  std::vector<std::string> refusals;   // why the table makes no sheet
};

// The table's 108 records as rows. Refuses a table in which dbfcheck finds
// anything (the sheet would show what dbf2const does not import), and a
// text with a byte 00h, which no sheet holds.
SheetRows TableRows(std::span<const std::uint8_t> table);

// What sheet2dbf is told besides the sheet.
struct SheetOptions {
  std::optional<DecimalMark> mark;           // --decimal-point or --decimal-comma
  const TableBytes* original = nullptr;      // --against: ORIGINAL as a table
  int year = 2000, month = 1, day = 1;       // the new table's date
};

struct SheetTable {
  std::vector<std::string> refusals;  // each with its cell, when nothing can be written
  std::vector<std::string> notes;     // columns ignored
  TableBytes table;                   // 17901 bytes when nothing is refused
};

// The table that the sheet gives, or the reasons why it gives none. The
// table is one that dbfcheck finds nothing in. Never throws for what the
// grid holds.
SheetTable SheetToTable(const Grid& grid, const SheetOptions& options);

// ORIGINAL of --against: a constants file (5964 bytes), as const2dbf
// exports it (dated 1 January 2000), or a table of 17901 bytes as it is.
// nullopt for any other file.
std::optional<TableBytes> OriginalTable(std::span<const std::uint8_t> file);

// Whether the file is a table (17901 bytes beginning 03h), so that its date
// is ORIGINAL's date.
bool IsTableFile(std::span<const std::uint8_t> file);
