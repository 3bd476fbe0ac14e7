// dbf2sheet: a constants table as a spreadsheet to edit, in Excel,
// LibreOffice Calc or Google Sheets, and to bring back with sheet2dbf.
//
//   dbf2sheet TABLE OUT     (OUT ending in .xlsx or .csv)
//
// Never writes to TABLE; OUT is written whole under another name first and
// then put in OUT's place.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_text.h"
#include "host/file_replace.h"
#include "sheet/files.h"
#include "sheet/sheet_table.h"
#include "sheet/sheet_write.h"
#include "tools/tool_files.h"
#include "tools/tool_report.h"

namespace {

#ifdef _WIN32
// Decides whether "/?" asks for help. Elsewhere a leading slash starts an absolute path, so there
// the word is taken as a file name.
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

constexpr std::string_view Usage =
    "usage: dbf2sheet TABLE OUT\n"
    "\n"
    "Writes the dBase table TABLE, as const2dbf exports it, as a spreadsheet\n"
    "to edit: OUT ending in .xlsx gives a workbook for Excel, LibreOffice\n"
    "Calc or Google Sheets, OUT ending in .csv a CSV file (RFC 4180, UTF-8,\n"
    "commas, decimal points). Either has a row for each of the 108 records:\n"
    "RECORD (1 to 108, which puts the rows back in place after a sort),\n"
    "CHELATOR, H1 to H4, DH1 to DH4, METAL, ML, MHL, DML, DMHL, COMMENTS.\n"
    "In the workbook the numbers are numbers with three decimals, the texts\n"
    "texts, the header row stays in view, and every cell refuses what its\n"
    "field cannot hold. sheet2dbf turns the edited sheet back into a table.\n"
    "\n"
    "A table in which dbfcheck finds anything is refused: the sheet would\n"
    "show what dbf2const does not import (dbfcheck --repair mends it first).\n"
    "\n"
    "Exit status: 0 OUT is written; 1 the table is refused, nothing written;\n"
    "2 wrong usage, or a file that cannot be read or written.\n";

// The limit handed to ReadWhole, 16,777,216 bytes, so that a wrongly named huge file is not loaded
// whole.
constexpr std::size_t MostTableBytes = 16 * 1024 * 1024;

struct Options {
  std::string table;
  std::string out;
  bool xlsx = false;
};

// Fills `options` and returns nullopt when the run should go on. Otherwise it returns the exit
// status to end with, and `options` may be filled only in part.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> files;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnd && (arg == "-h" || arg == "--help" || (OnWindows && arg == "/?"))) {
      std::fwrite(Usage.data(), 1, Usage.size(), stdout);
      // Output is buffered, so a full disk may show only at the flush; the help then ends with 2
      // instead of 0.
      return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // After the first "--" each word is a file name: `dbf2sheet -- -h out.csv` reads a table
    // called "-h".
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (!optionsEnd && IsOptionWord(std::string(arg))) {
      return WrongUsage("unknown option " + std::string(arg));
    }
    files.emplace_back(arg);
  }
  // Counted only after the loop, so a help request still works with no file names beside it.
  if (files.size() != 2) return WrongUsage("a table and the sheet to write");
  options.table = files[0];
  options.out = files[1];
  options.xlsx = EndsWith(options.out, ".xlsx");
  if (!options.xlsx && !EndsWith(options.out, ".csv")) {
    return WrongUsage(ShownName(options.out) + ": the sheet's name ends in .xlsx or .csv");
  }
  // Without this test the finished sheet would take the place of the table it was made from.
  if (SameFile(options.table, options.out)) {
    return Trouble(ShownName(options.out) + " is TABLE itself: name another file");
  }
  return std::nullopt;
}

int Export(const Options& options) {
  std::string failure;
  const std::string table = ShownName(options.table);
  const std::string out = ShownName(options.out);
  const std::vector<std::uint8_t> bytes = ReadWhole(options.table, MostTableBytes, failure);
  if (!failure.empty()) return Trouble(failure);
  const SheetRows rows = TableRows(bytes);
  // Every refusal is reported before the return, and an OUT that already exists stays as it was.
  if (!rows.refusals.empty()) {
    for (const std::string& refusal : rows.refusals) Say(table + ": " + refusal);
    Say(out + ": not written: the sheet would not show what dbf2const imports "
        "(dbfcheck --repair mends what it can)");
    return Reported(1);
  }
  // The sheet is built whole in memory before OUT is touched. Only XlsxBytes can set `failure`;
  // for CSV it is still empty from the check after the read.
  const std::vector<std::uint8_t> sheet =
      options.xlsx ? XlsxBytes(rows.rows, failure) : CsvBytes(rows.rows);
  if (!failure.empty()) return Trouble(out + ": " + failure);
  // An empty text means success here too.
  failure = ReplaceWhole(options.out, sheet);
  if (!failure.empty()) return Trouble(failure);
  Say(out + ": written, 108 records");
  return Reported(0, out + " is written");
}

}  // namespace

const std::string_view ToolName = "dbf2sheet";
const std::string_view ToolUsage = Usage;

int ToolMain(int argc, char** argv) {
  try {
    Options options;
    // Tests whether a status is present, not its value: the 0 that follows the help text also ends
    // the run here.
    if (const auto status = ParseOptions(argc, argv, options)) return *status;
    return Export(options);
  } catch (const std::exception& e) {
    return Trouble(e.what());
  }
}
