// A constants table of every kind of value for the tests of the
// spreadsheet route, built in code: names and comments with letters of code
// page 437, empty slots and an empty chelator, negative numbers, the widest
// numbers the field holds, zeros.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "constants/chelator_record.h"
#include "constants/dbase_table.h"
#include "constants/parse_constant.h"
#include "sheet/sheet_table.h"

// The constants file's 5964 bytes.
inline std::vector<std::uint8_t> FixtureConstants() {
  std::vector<std::uint8_t> file;
  for (int i = 1; i <= ChelatorCount; ++i) {
    ChelatorRecord c{};
    // Chelator 12 is empty: a blank name and nothing in its slots.
    if (i < ChelatorCount) {
      c.ChelatorName.Assign(i == 3 ? std::string("\x8E" "DTA") : "CH" + std::to_string(i));
      for (int k = 1; k <= HCount; ++k) {
        c.H(k) = ParseConstant(std::to_string(i) + "." + std::to_string(k) + "50");
        c.DH(k) = ParseConstant("-" + std::to_string(10 * i + k) + ".125");
      }
      // Slots 1 to 7 hold metals, 8 and 9 are empty.
      static const char* const Metals[] = {"Ca", "Mg", "Sr", "Ba", "Zn", "Cu", "Fe"};
      for (int j = 1; j <= 7; ++j) {
        c.MetalName(j).Assign(Metals[j - 1]);
        c.ML(j) = ParseConstant(std::to_string(i + j) + ".720");
        c.MHL(j) = ParseConstant(j == 1 ? "99999.999" : "0.005");
        c.DML(j) = ParseConstant(j == 2 ? "-9999.999" : "-" + std::to_string(j) + ".300");
        c.DMHL(j) = ParseConstant("0.000");
        // "α 20°C µM" and a comma and a quote for the CSV.
        c.Comment(j).Assign(j == 1 ? std::string("\xE0 20\xF8" "C \xE6M") : j == 2 ? "I=0.1, \"KCl\"" : "25C");
      }
    }
    const auto bytes = RecordBytes(c);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

// The table that const2dbf exports of it (dated 1 January 2000).
inline TableBytes FixtureTable() { return *OriginalTable(FixtureConstants()); }

// The table's bytes with its date (bytes 1 to 3) as `other`'s.
inline TableBytes WithDateOf(TableBytes table, const TableBytes& other) {
  for (int k = 1; k <= 3; ++k) table[static_cast<std::size_t>(k)] = other[static_cast<std::size_t>(k)];
  return table;
}

// The table with field n of record r set to `text` (filled with blanks).
inline TableBytes Edited(TableBytes table, int r, int n, const std::string& text) {
  const TableField& field = Field(n);
  for (std::size_t k = 0; k < field.FieldLength; ++k) {
    table[RecordOffset(r) + field.offset + k] = k < text.size() ? static_cast<std::uint8_t>(text[k]) : ' ';
  }
  return table;
}

// Field n of record r of a table, as text.
inline std::string FieldOfRecordText(const TableBytes& table, int r, int n) {
  const TableField& field = Field(n);
  return std::string(reinterpret_cast<const char*>(table.data() + RecordOffset(r) + field.offset), field.FieldLength);
}
