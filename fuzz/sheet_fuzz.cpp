// sheet2dbf's readers on any bytes: the CSV reader (fuzz_sheet_csv), the
// .xlsx reader (fuzz_sheet_xlsx), or the workbook's parts after the ZIP
// file (fuzz_sheet_parts: the input cut at each line "--part--" into
// _rels/.rels, xl/workbook.xml, its relationships, the first sheet, the
// shared texts and the styles, each named as those parts usually are), then the sheet into
// a table, with the options that the input's last byte picks (a decimal
// mark, --against).
//
// Properties: every input ends, without a crash, in a refusal with its
// reason or in a table of 17901 bytes in which dbfcheck finds nothing and
// that dbf2const imports ("SUCCESSFUL", 5964 bytes). Never both.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf2const/import.h"
#include "sheet/csv_read.h"
#include "sheet/sheet_table.h"
#include "sheet/xlsx_read.h"
#include "testing/fake_platform.h"
#include "testing/sheet_fixture.h"
#include "tools/table_check.h"

#ifndef SHEET_FUZZ_XLSX
#define SHEET_FUZZ_XLSX 0
#endif
#ifndef SHEET_FUZZ_PARTS
#define SHEET_FUZZ_PARTS 0
#endif

namespace {

// The parts that the input holds, cut at the lines "--part--".
ReadResult ReadParts(std::span<const std::uint8_t> bytes) {
  static const char* const Names[] = {"_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                      "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
                                      "xl/styles.xml"};
  std::vector<std::string> parts(1);
  const std::string text(bytes.begin(), bytes.end());
  constexpr std::string_view Cut = "\n--part--\n";
  std::size_t at = 0;
  while (parts.size() < std::size(Names)) {
    const std::size_t next = text.find(Cut, at);
    if (next == std::string::npos) break;
    parts.back() = text.substr(at, next - at);
    parts.emplace_back();
    at = next + Cut.size();
  }
  parts.back() = text.substr(at);
  return ReadWorkbookParts([&](const std::string& name, std::string&) -> std::optional<std::string> {
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (name == Names[k]) return parts[k];
    }
    return std::nullopt;
  });
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "sheet2dbf: %s\n", what);
  std::abort();
}

bool Imports(const TableBytes& table) {
  FakePlatform fake;
  fake.files["t"].bytes = table;
  fake.input = "t\r\nc\r\n";
  if (RunOnFake(fake, RunImport) != 0) Fail("dbf2const: exit code not 0");
  return fake.files.count("c") != 0 && fake.files["c"].bytes.size() == 5964 &&
         fake.output.find("SUCCESSFUL\r\n") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TableBytes original = FixtureTable();
  const std::span<const std::uint8_t> bytes(data, size);
  const std::uint8_t choice = size == 0 ? 0 : data[size - 1];
  const ReadResult read = SHEET_FUZZ_PARTS  ? ReadParts(bytes)
                          : SHEET_FUZZ_XLSX ? ReadXlsx(bytes)
                                            : ReadCsv(bytes, SheetColumnNames());
  if (!read.failure.empty()) {
    if (!read.grid.rows.empty()) Fail("a failure with a grid");
    return 0;
  }
  SheetOptions options;
  if ((choice & 3) == 1) options.mark = DecimalMark::Point;
  if ((choice & 3) == 2) options.mark = DecimalMark::Comma;
  if ((choice & 4) != 0) options.original = &original;
  const SheetTable result = SheetToTable(read.grid, options);
  for (const std::string& line : result.refusals) {
    if (line.empty() || line.find('\n') != std::string::npos) Fail("a refusal of no line or two");
  }
  if (!result.refusals.empty()) {
    if (!result.table.empty()) Fail("a table and a refusal");
    return 0;
  }
  if (result.table.size() != 17901) Fail("a table not of 17901 bytes");
  if (!CheckTable(result.table).findings.empty()) Fail("dbfcheck finds something in the table");
  if (!Imports(result.table)) Fail("dbf2const refuses the table");
  if (options.original != nullptr &&
      ChangeReport(original, result.table, "t", "o").lines.empty()) {
    Fail("no change report");
  }
  return 0;
}
