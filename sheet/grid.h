// A spreadsheet's first sheet as the readers of .xlsx and CSV files give
// it: its rows, each cell with what the file says it is.
#pragma once

#include <string>
#include <vector>

enum class CellKind {
  Empty,
  Number,     // a number cell of a workbook: `text` is its value as written (8.72, 1E-3)
  Text,       // a text: a workbook's string, or any field of a CSV file (UTF-8)
  NoValue,    // a formula that the file keeps without its result
  Error,      // an error value (#DIV/0!, #N/A)
  Boolean,    // TRUE or FALSE
  Date,       // a date: of a strict workbook, or a number shown as a date or a time
};

struct Cell {
  int column = 1;  // 1 for A
  CellKind kind = CellKind::Empty;
  std::string text;
};

struct GridRow {
  int number = 1;           // the row's number in the sheet, 1 for the first
  std::vector<Cell> cells;  // by column, each column once
};

struct Grid {
  std::vector<GridRow> rows;  // by number, each number once; empty rows may be left out
};

// A sheet's name of a column: A, Z, AA, XFD.
std::string ColumnName(int column);

// A cell's name: "K12".
std::string CellName(int column, int row);

// Refusals of a reader: the sheet cannot be read at all.
struct ReadResult {
  Grid grid;
  std::string failure;  // empty when the grid is read; else the grid is empty
};

// The most cells that a reader keeps: a hundred times a whole table's.
constexpr std::size_t MostCells = 200000;
