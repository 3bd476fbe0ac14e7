// sheet2dbf's work on the bytes of a sheet, apart from its files: what it
// says and the table it makes. sheet2dbf and the page say the same lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sheet/decimal.h"
#include "sheet/sheet_table.h"

// More than any sheet of 108 records: a longer file is not read.
constexpr std::size_t MostSheetBytes = 64 * 1024 * 1024;

struct SheetImport {
  int status = 0;                  // 0: `table` is made; 1: refused, with the reasons
  std::vector<std::string> lines;  // the report so far, each line without its end
  TableBytes table;                // 17901 bytes when status is 0
};

// The sheet `bytes` (an .xlsx workbook or a CSV file, named `sheetName`)
// as the table OUT (`outName`): its notes and, when it is refused, each
// reason and the line that says OUT is not written. `originalFile` is
// ORIGINAL of --against (a file that OriginalTable takes) or null; the
// new table has its date, or today's without it.
SheetImport ImportSheet(std::span<const std::uint8_t> bytes,
                        const std::vector<std::uint8_t>* originalFile,
                        std::optional<DecimalMark> mark, const std::string& sheetName,
                        const std::string& outName);
