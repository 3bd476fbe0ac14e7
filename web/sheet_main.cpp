// The page's spreadsheet route: dbf2sheet and sheet2dbf behind two calls,
// for the files of the working folder. Each gives the page the tool's
// report, line for line as the tool writes it, its exit status, and the
// file it makes when it makes one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sheet/sheet_import.h"
#include "sheet/sheet_table.h"
#include "sheet/sheet_write.h"
#include "tools/table_check.h"

namespace {

// What the page reads back, as five 32-bit words: the exit status, the
// report (lines ending with LF) and its size in bytes, and the file made
// and its size (0 when nothing is made).
struct SheetOut {
  std::uint32_t status = 0;
  const char* report = nullptr;
  std::uint32_t reportSize = 0;
  const std::uint8_t* file = nullptr;
  std::uint32_t fileSize = 0;
};

std::string report;
std::vector<std::uint8_t> made;
SheetOut out;

const SheetOut* Answer(std::uint32_t status) {
  out.status = status;
  out.report = report.data();
  out.reportSize = static_cast<std::uint32_t>(report.size());
  out.file = made.data();
  out.fileSize = static_cast<std::uint32_t>(made.size());
  return &out;
}

void Add(const std::string& line) { report += line + "\n"; }

}  // namespace

// dbf2sheet TABLE OUT: the table `tableName` as a workbook (`xlsx`) or a
// CSV file, OUT named `outName`. The answer stays valid until the next call.
extern "C" __attribute__((used)) const SheetOut* sheet_export(const std::uint8_t* data,
                                                              std::size_t size,
                                                              const char* tableName, int xlsx,
                                                              const char* outName) {
  report.clear();
  made.clear();
  const SheetRows rows = TableRows(std::span<const std::uint8_t>(data, size));
  if (!rows.refusals.empty()) {
    for (const std::string& refusal : rows.refusals) Add(std::string(tableName) + ": " + refusal);
    Add(std::string(outName) + ": not written: the sheet would not show what dbf2const imports "
        "(dbfcheck --repair mends what it can)");
    return Answer(1);
  }
  std::string failure;
  made = xlsx != 0 ? XlsxBytes(rows.rows, failure) : CsvBytes(rows.rows);
  if (!failure.empty()) {
    made.clear();
    Add("dbf2sheet: " + std::string(outName) + ": " + failure);
    return Answer(2);
  }
  Add(std::string(outName) + ": written, 108 records");
  return Answer(0);
}

// sheet2dbf [--against ORIGINAL] [--decimal-point | --decimal-comma] SHEET
// OUT: `mark` 0 for neither option, 1 for --decimal-point, 2 for
// --decimal-comma; ORIGINAL the `originalSize` bytes at `original` when
// `originalName` is not null. The answer stays valid until the next call.
extern "C" __attribute__((used)) const SheetOut* sheet_import(
    const std::uint8_t* data, std::size_t size, const char* sheetName, const char* outName,
    int mark, const std::uint8_t* original, std::size_t originalSize, const char* originalName) {
  report.clear();
  made.clear();
  std::vector<std::uint8_t> originalFile;
  if (originalName != nullptr) {
    originalFile.assign(original, original + originalSize);
    if (!OriginalTable(originalFile)) {
      Add("sheet2dbf: " + std::string(originalName) +
          " is neither a constants file (5964 bytes) nor a table (17901 bytes)");
      return Answer(2);
    }
  }
  const std::optional<DecimalMark> decimal =
      mark == 1 ? std::optional(DecimalMark::Point)
                : mark == 2 ? std::optional(DecimalMark::Comma) : std::nullopt;
  SheetImport result = ImportSheet(std::span<const std::uint8_t>(data, size),
                                   originalName != nullptr ? &originalFile : nullptr, decimal,
                                   sheetName, outName);
  for (const std::string& line : result.lines) Add(line);
  if (result.status != 0) return Answer(static_cast<std::uint32_t>(result.status));
  Add(std::string(outName) + ": written, a table that dbf2const imports");
  if (originalName != nullptr) {
    for (const std::string& line :
         ChangeReport(originalFile, result.table, outName, originalName).lines) {
      Add(line);
    }
  }
  made = std::move(result.table);
  return Answer(0);
}
