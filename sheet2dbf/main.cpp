// sheet2dbf: a spreadsheet edited in Excel, LibreOffice Calc, Google
// Sheets or pandas, saved as .xlsx or CSV, back into the table that
// dbf2const imports, or nothing, with the reasons.
//
//   sheet2dbf [--against ORIGINAL] [--decimal-point | --decimal-comma] SHEET OUT.dbf
//
// Never writes to SHEET or ORIGINAL; OUT is written whole under another name
// first and then put in OUT's place.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_text.h"
#include "host/file_replace.h"
#include "sheet/files.h"
#include "sheet/sheet_import.h"
#include "sheet/sheet_table.h"
#include "tools/tool_files.h"
#include "tools/tool_report.h"
#include "tools/table_check.h"

namespace {

#ifdef _WIN32
// Lets "/?" ask for help on Windows alone, through a plain condition in ParseOptions that compiles
// on both kinds of system.
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

// Printed on standard output for help and handed out as ToolUsage. The 5964 bytes named here
// appear again in a message of Import, so the two must change together.
constexpr std::string_view Usage =
    "usage: sheet2dbf [--against ORIGINAL] [--decimal-point | --decimal-comma] SHEET OUT.dbf\n"
    "\n"
    "Turns the sheet SHEET, an .xlsx workbook or a CSV file as Excel, LibreOffice\n"
    "Calc, Google Sheets or pandas save one, into the dBase table OUT.dbf that\n"
    "dbf2const imports. The first row names the columns (RECORD, CHELATOR,\n"
    "H1 to H4, DH1 to DH4, METAL, ML, MHL, DML, DMHL, COMMENTS, in any order;\n"
    "other columns are ignored and named); RECORD puts each row in its place,\n"
    "so a sorted or filtered sheet comes back in order. A CSV file may use\n"
    "commas, semicolons or tabs, a decimal point or a decimal comma, UTF-8\n"
    "(with or without a byte-order mark) or UTF-16 with one.\n"
    "\n"
    "Nothing is written when a cell cannot be imported as it stands, and each\n"
    "such cell is named: a text in a number column (n.d.), a number that does\n"
    "not fit in 9 characters with 3 decimals, a character that code page 437\n"
    "does not hold, a name past 7, a metal past 3, a comment past 20\n"
    "characters, a chelator whose nine rows differ. An empty number cell is\n"
    "0.000.\n"
    "\n"
    "--against ORIGINAL   the constants file (5964 bytes) or the table it was\n"
    "                     exported to: lists every value that importing OUT\n"
    "                     changes, places the rows by chelator and metal\n"
    "                     when the sheet has no RECORD column, and gives OUT\n"
    "                     the date of an ORIGINAL table (else today's).\n"
    "--decimal-point, --decimal-comma\n"
    "                     how the CSV file writes its numbers, where its cells\n"
    "                     leave it open (1.500: 1.5 or 1500).\n"
    "\n"
    "Exit status: 0 OUT is written; 1 the sheet is refused, nothing written;\n"
    "2 wrong usage, or a file that cannot be read or written.\n";

// An empty `against` means that nothing is compared, and an empty `mark` that neither decimal
// option was given; ImportSheet gets that on as it is. The two names are set only once exactly two
// file words were counted.
struct Options {
  std::optional<std::string> against;
  std::optional<DecimalMark> mark;
  std::string sheet;
  std::string out;
};

// Returns an exit status when the run ends here, after help or a refused command line, and nullopt
// when `options` is complete and Import may start. Options may stand before, between or after the
// two files.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> files;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After "--" each word is a file, so a name that looks like an option can still be given.
    if (optionsEnd || !IsOptionWord(std::string(arg))) {
      files.emplace_back(arg);
      continue;
    }
    if (arg == "-h" || arg == "--help" || (OnWindows && arg == "/?")) {
      std::fwrite(Usage.data(), 1, Usage.size(), stdout);
      // A failed write may only show when the buffer is flushed; then the status is 2, not 0.
      return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--against") {
      // The next word is taken as the name whatever it looks like, so "--against --decimal-point"
      // names a file "--decimal-point". The ++i below keeps the loop from counting that word among
      // the two files.
      if (i + 1 >= argc) return WrongUsage("--against names the original file");
      options.against = argv[++i];
    } else if (arg == "--decimal-point" || arg == "--decimal-comma") {
      const DecimalMark mark = arg == "--decimal-point" ? DecimalMark::Point : DecimalMark::Comma;
      // The same mark given twice is accepted; only two different ones are refused.
      if (options.mark && *options.mark != mark) {
        return WrongUsage("--decimal-point and --decimal-comma exclude each other");
      }
      options.mark = mark;
    } else {
      return WrongUsage("unknown option " + std::string(arg));
    }
  }
  if (files.size() != 2) return WrongUsage("a sheet and the table to write");
  options.sheet = files[0];
  options.out = files[1];
  // Catches the two names given in the wrong order, as in "sheet2dbf OUT.dbf in.csv", before
  // anything is read or written.
  if (EndsWith(options.out, ".xlsx") || EndsWith(options.out, ".csv")) {
    return WrongUsage(ShownName(options.out) + ": OUT is the table to write, a .dbf file, not a sheet");
  }
  // A sheet with another ending, such as .txt, gets past the test above, so the two files
  // themselves are compared too.
  if (SameFile(options.sheet, options.out)) {
    return Trouble(ShownName(options.out) + " is SHEET itself: name another file");
  }
  return std::nullopt;
}

// Checks ORIGINAL, reads SHEET and has the table made in memory; ReplaceWhole comes after all
// refusals, so each return before it leaves OUT untouched. Returns the exit status.
int Import(const Options& options) {
  std::string failure;
  const std::string sheet = ShownName(options.sheet);
  const std::string out = ShownName(options.out);
  // ORIGINAL may be OUT itself (the new table over the old one): its stamp,
  // taken before it is read, must hold until OUT is replaced.
  std::optional<FileStamp> originalStamp;
  std::vector<std::uint8_t> originalFile;
  if (options.against) {
    originalStamp = StampOf(*options.against);
    originalFile = ReadWhole(*options.against, MostSheetBytes, failure);
    if (!failure.empty()) return Trouble(failure);
    // Settled before SHEET is read, so that ImportSheet and ChangeReport only ever get an ORIGINAL
    // that OriginalTable accepts.
    if (!OriginalTable(originalFile)) {
      return Trouble(ShownName(*options.against) + " is neither a constants file (5964 bytes) "
                     "nor a table (17901 bytes)");
    }
  }
  const std::vector<std::uint8_t> bytes = ReadWhole(options.sheet, MostSheetBytes, failure);
  if (!failure.empty()) return Trouble(failure);
  // A null pointer says that there is no ORIGINAL, which an empty vector would not tell apart from
  // an empty file.
  const SheetImport result = ImportSheet(bytes, options.against ? &originalFile : nullptr,
                                         options.mark, sheet, out);
  // Said before the status is looked at, so that the lines show for a refused sheet and an
  // accepted one alike.
  for (const std::string& line : result.lines) Say(line);
  if (result.status != 0) return Reported(result.status);
  const bool overOriginal = options.against && SameFile(*options.against, options.out);
  // Without a stamp there is nothing to hold ORIGINAL to, and the null passed below would ask for
  // a replacement without that check. When OUT is another file, a missing stamp does not matter.
  if (overOriginal && !originalStamp) {
    return Trouble(ShownName(*options.against) + " cannot be looked up again: " + out +
                   " is not written");
  }
  failure = ReplaceWhole(options.out, result.table, overOriginal ? &*originalStamp : nullptr);
  if (!failure.empty()) {
    // Sends out the lines still buffered, so that they come before the trouble they led up to.
    std::fflush(stdout);
    return Trouble(failure);
  }
  Say(out + ": written, a table that dbf2const imports");
  // Compares with the bytes read at the start, which still hold the old values when OUT has just
  // replaced ORIGINAL.
  if (options.against) {
    // What importing OUT changes in ORIGINAL's constants.
    for (const std::string& line :
         ChangeReport(originalFile, result.table, out, ShownName(*options.against)).lines) {
      Say(line);
    }
  }
  return Reported(0, out + " is written");
}

}  // namespace

const std::string_view ToolName = "sheet2dbf";
const std::string_view ToolUsage = Usage;

// Turns an exception, such as std::bad_alloc on a large sheet, into a reported trouble; uncaught,
// it would end the process without an exit status of the tool's own.
int ToolMain(int argc, char** argv) {
  try {
    Options options;
    // Tests whether a status is there, not its value: help ends the run with 0.
    if (const auto status = ParseOptions(argc, argv, options)) return *status;
    return Import(options);
  } catch (const std::exception& e) {
    return Trouble(e.what());
  }
}
