/*
 * Builds the letter names of columns and the names of cells.
 */
#include "sheet/grid.h"

std::string ColumnName(int column) {
  std::string name;
  while (column > 0) {
    // The letters have no zero, hence the minus 1: 28 gives B, then A, so "AB".
    const int digit = (column - 1) % 26;
    name.insert(name.begin(), static_cast<char>('A' + digit));
    column = (column - 1) / 26;
  }
  return name;
}

std::string CellName(int column, int row) { return ColumnName(column) + std::to_string(row); }
