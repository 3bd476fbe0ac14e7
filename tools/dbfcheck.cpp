// dbfcheck: whether dbf2const imports what a dBase table shows, and the
// table mended when that takes no guess.
//
//   dbfcheck [--against ORIGINAL] TABLE
//   dbfcheck [--against ORIGINAL] --repair TABLE OUT
//
// Like printpreview, and unlike the four programs, this is an ordinary
// command-line tool. It never writes to TABLE; OUT is replaced whole
// (ReplaceWhole), so that an existing OUT is only ever replaced by a whole
// new table, and never while TABLE changed since it was read. Every name
// and text of a file that it prints is shown safely (ShownName).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_text.h"
#include "host/file_replace.h"
#include "tools/table_check.h"
#include "tools/tool_files.h"
#include "tools/tool_report.h"

namespace {

constexpr std::string_view Usage =
    "usage: dbfcheck [--against ORIGINAL] TABLE\n"
    "       dbfcheck [--against ORIGINAL] --repair TABLE OUT\n"
    "\n"
    "Checks whether dbf2const imports what the dBase table TABLE shows a\n"
    "reader (a spreadsheet, a dBase tool), and writes one line for each\n"
    "difference: the record (1 to 108), its chelator and the field. It finds\n"
    "a table that dbf2const refuses (its size, its header's numbers); fields\n"
    "missing, moved, renamed or of another width; numbers that dbf2const\n"
    "reads as 0 (left-aligned, a blank after them, a tab, a NUL byte, a\n"
    "decimal comma, stars, out of range); names past 7, metals past 3 and\n"
    "comments past 20 characters, which are cut; a text read in another\n"
    "character set (UTF-8 bytes, or U+FFFD's for a character lost); a\n"
    "chelator's name, H1 to H4 or DH1 to DH4 edited in records 2 to 9 of its\n"
    "nine, which dbf2const does not read; records not in the order of an\n"
    "export, removed or added; a CSV, text or .xlsx file (for those, see\n"
    "sheet2dbf).\n"
    "\n"
    "--repair writes to OUT a table that dbf2const takes and that imports\n"
    "what TABLE shows, when every finding can be mended without a guess: the\n"
    "end-of-file byte cut, the header and the fields put back, numbers\n"
    "right-aligned in their 9 characters (-17100.500 of a widened column as\n"
    "-17100.50, the same value), and with --against the records of a sorted\n"
    "table put back in ORIGINAL's order by their chelator and metal.\n"
    "Otherwise it writes nothing and says why. An existing OUT is replaced by\n"
    "a whole new table only.\n"
    "\n"
    "--against ORIGINAL (the constants file, or the table exported from it)\n"
    "then lists every value that importing the table would change in it:\n"
    "chelator, metal slot, field, the old value and the new, as in\n"
    "  t.dbf: EDTA, Sr, ML: 8.720 \u2192 0.000\n"
    "names and comments included, then their count. It is the table that\n"
    "dbf2const would import: OUT when --repair writes it, TABLE when\n"
    "dbf2const takes it, otherwise TABLE as --repair would mend it. The exit\n"
    "status stays that of the check.\n"
    "\n"
    "Exit status: 0 dbf2const imports what the table shows (with --repair:\n"
    "OUT is written); 1 it does not (with --repair: OUT is not written);\n"
    "2 wrong usage, a file that cannot be read or written, or an ORIGINAL\n"
    "that holds no constants.\n"
#ifdef _WIN32
    "\n"
    "dbfcheck /? shows this text; a table dropped on dbfcheck's icon is\n"
    "checked in a window that stays until Enter is pressed. A name that\n"
    "begins with / is taken as an option: write .\\ or the whole path before\n"
    "such a name.\n"
#endif
    ;

#ifdef _WIN32
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

// More than any table of 108 records, whatever its fields: a longer file
// is no table of constants, and is not read further.
constexpr std::size_t MostTableBytes = 16 * 1024 * 1024;

struct Options {
  bool repair = false;
  std::string against;  // empty: no change report
  std::string table;
  std::string out;
};

// The options, or the exit status when there is nothing more to do.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help" || (OnWindows && arg == "/?")) {
      std::fwrite(Usage.data(), 1, Usage.size(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (arg == "--repair") {
      options.repair = true;
      continue;
    }
    if (arg == "--against") {
      if (i + 1 == argc || !options.against.empty()) {
        return WrongUsage("--against takes one constants file or table");
      }
      options.against = argv[++i];
      if (options.against.empty()) return WrongUsage("--against takes one constants file or table");
      continue;
    }
    // On Windows an argument that begins with / is an option, as Windows'
    // own tools take it.
    if ((arg.size() > 1 && arg[0] == '-') || (OnWindows && !arg.empty() && arg[0] == '/')) {
      return WrongUsage("unknown option " + std::string(arg));
    }
    files.emplace_back(arg);
  }
  const std::size_t wanted = options.repair ? 2 : 1;
  if (files.size() != wanted) {
    return WrongUsage(options.repair ? "--repair takes a table and the file to write"
                                     : "one table to check");
  }
  options.table = files[0];
  if (options.repair) options.out = files[1];
  return std::nullopt;
}



// The change report after the check, when ORIGINAL is given.
void SayChanges(const Options& options, const std::optional<ConstantsTable>& original,
                const TableCheck& check, std::span<const std::uint8_t> table) {
  if (!original) return;
  for (const std::string& line :
       CheckChangeReport(check, table, *original, ShownName(options.table), options.repair,
                         ShownName(options.out), ShownName(options.against))) {
    Say(line);
  }
}

// The constants of ORIGINAL, read before anything is said; `failure` set
// when it cannot be read or holds no constants.
std::optional<ConstantsTable> ReadOriginal(const Options& options, std::string& failure) {
  if (options.against.empty()) return std::nullopt;
  const std::vector<std::uint8_t> bytes = ReadWhole(options.against, MostTableBytes, failure);
  if (!failure.empty()) return std::nullopt;
  std::string why;
  std::optional<ConstantsTable> constants = OriginalConstants(bytes, why);
  if (!constants) failure = ShownName(options.against) + ": " + why;
  return constants;
}

int Check(const Options& options) {
  std::string failure;
  const std::optional<ConstantsTable> original = ReadOriginal(options, failure);
  if (!failure.empty()) return Trouble(failure);
  // Taken before the table is read: any change to it from now on shows.
  const std::optional<FileStamp> stamp = StampOf(options.table);
  const std::vector<std::uint8_t> bytes = ReadWhole(options.table, MostTableBytes, failure);
  if (!failure.empty()) return Trouble(failure);
  const std::string table = ShownName(options.table);
  const std::string out = ShownName(options.out);
  if (bytes.size() > MostTableBytes) {
    Say(table + ": table: more than " + std::to_string(MostTableBytes) +
        " bytes, far more than a table of 108 records: dbf2const refuses it; "
        "not mended: there is no table of constants to mend");
    if (options.repair) Say(out + ": not written: the finding cannot be mended");
    SayChanges(options, original, TableCheck{}, bytes);
    return Reported(1);
  }
  const TableCheck check = CheckTable(bytes, original ? &*original : nullptr);
  std::vector<std::string> lines = CheckReport(check, table, options.repair, out);
  if (options.repair && check.Mendable()) {
    // The line that says OUT is written comes once it is.
    const std::string written = lines.back();
    lines.pop_back();
    for (const std::string& line : lines) Say(line);
    failure = stamp ? ReplaceWhole(options.out, check.repaired, &*stamp)
                    : table + " cannot be looked up again: " + out + " is not written";
    if (!failure.empty()) {
      std::fflush(stdout);
      return Trouble(failure);
    }
    Say(written);
    SayChanges(options, original, check, bytes);
    return Reported(0, out + " is written");
  }
  for (const std::string& line : lines) Say(line);
  SayChanges(options, original, check, bytes);
  return Reported(check.findings.empty() ? 0 : 1);
}

}  // namespace

const std::string_view ToolName = "dbfcheck";
const std::string_view ToolUsage = Usage;

int ToolMain(int argc, char** argv) {
  // Nothing here throws for an input; memory running out is the one
  // exception left, and it is a failure like any other.
  try {
    Options options;
    if (const auto status = ParseOptions(argc, argv, options)) return *status;
    return Check(options);
  } catch (const std::exception& e) {
    return Trouble(e.what());
  }
}
