// The table checker behind dbfcheck: what a dBase reader shows of a table
// file, held against what dbf2const imports of it, and the mended table
// when every difference can be mended without a guess.
//
// A reader takes a dBase file by its own header: the records where the
// header length says, each field where the widths of the descriptors
// before it put it, by its name. dbf2const takes a file of exactly 17901
// bytes whose header gives 108 records of 161 bytes after 513 header
// bytes, and then every field at the fixed place of TableFields, the
// chelator's name and H and DH values from the first of its nine records
// only. Each way in which the two readings part is one finding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "constants/chelator_record.h"

// Every kind of finding, in the order of the checks.
enum class FindingKind {
  // The file as a whole.
  NotDbase,       // too short for a header, or no end of the descriptors
  TextFile,       // a CSV or other text file, or a workbook: a spreadsheet's own file
  Refused,        // dbf2const refuses the file (its size or header numbers)
  EndOfFileByte,  // one byte 1Ah after the last record
  TrailingBytes,  // other bytes after the last record
  ShortFile,      // the records that the header counts are not all there
  RecordCount,    // not 108 records: appended, packed or filtered
  RecordLength,   // the header's record length is not that of its fields
  // The fields.
  FieldMissing,
  FieldRenamed,  // an unknown name where a field of ours is missing
  FieldExtra,    // a field that dbf2const does not read
  FieldMoved,    // at another place in the record
  FieldWidth,    // another type, width or number of decimals
  // One record.
  Deleted,       // marked deleted: readers hide it, dbf2const imports it
  LeftAligned,   // a number with blanks after it and none before
  BlankAfter,    // a number with blanks before and after it
  Tab,           // a tab before or after a number
  Nul,           // a NUL byte before or after a number
  DecimalComma,  // 1,5: 1.5 or 1500?
  Stars,         // a spreadsheet's mark of a number that did not fit
  Empty,         // no number at all: imported as 0
  NoNumber,      // a text that no reader takes as a number
  TooWide,       // a number or text that does not fit in the field of ours
  OutOfRange,    // a number beyond the range of the constants file
  TextCut,       // a name, metal or comment longer than dbf2const keeps
  CharacterSet,  // a text read in another character set: UTF-8 bytes, U+FFFD's
  LostEdit,      // records 2 to 9 of a chelator disagree on a value read from record 1
  Order,         // records not in the order of an export: sorted or filtered
};

struct Finding {
  FindingKind kind = FindingKind::NotDbase;
  std::string where;  // "table", "field ML", "record 12, chelator 2 (EDTA), ML"
  std::string what;   // what is wrong, as a reader would see it
  // Empty when --repair mends it; otherwise why mending it would be a guess.
  std::string guess;
};

struct TableCheck {
  std::vector<Finding> findings;
  // The mended table when every finding can be mended (the file itself
  // when there is no finding); empty otherwise.
  std::vector<std::uint8_t> repaired;
  bool Mendable() const { return !repaired.empty(); }
};

// Checks any bytes as a dBase table. Never throws for what the bytes hold
// (only for memory running out), never reads outside them.
// With `original` (the constants the table was exported from), records
// that the table alone shows out of order (a record among another
// chelator's nine, a chelator in two groups) are put back in ORIGINAL's
// order when each one's chelator and metal names one slot of ORIGINAL
// (records of one name and metal alike are then interchangeable); the
// findings after that name the records in that order. A table without
// findings has none with `original` either.
TableCheck CheckTable(std::span<const std::uint8_t> file,
                      const ConstantsTable* original = nullptr);

// One finding as a line without its line end: where, what, and whether
// --repair mends it.
std::string FindingLine(const Finding& finding);

// dbfcheck's report on the table `name`, line by line without line ends:
// each finding after the name, then the line that sums them up; with
// `repair` (writing the file `out`), the last line says whether `out` is
// written. dbfcheck and the page write the same lines.
std::vector<std::string> CheckReport(const TableCheck& check, const std::string& name,
                                     bool repair, const std::string& out = "");

// The change report: what importing a table would change in the constants
// that ORIGINAL holds, value by value, in the constants file's terms.

// The constants of ORIGINAL: a constants file (5964 bytes, as const2dbf
// reads it) or a table that dbf2const takes (17901 bytes and the header's
// 108, 513, 161), as dbf2const imports it. Empty, with `why` set to a
// sentence, for any other file. Never reads outside the bytes.
std::optional<ConstantsTable> OriginalConstants(std::span<const std::uint8_t> original,
                                                std::string& why);

struct ChangeList {
  // Why there is nothing to compare: ORIGINAL is no constants file, or
  // dbf2const refuses the table. Empty otherwise.
  std::string refusal;
  // One line for each value that changes, in the order of the constants
  // file (chelator by chelator: its name, H1 to H4, DH1 to DH4, then metal
  // slot by slot), `EDTA, Sr, ML: 8.720 → 0.000`; then the line with the
  // count. Each begins with the name given.
  std::vector<std::string> lines;
  std::size_t changed = 0;
  // Of those, the values that an unedited export and import changes as
  // well: a fourth decimal, or a number wider than 9 characters.
  std::size_t exported = 0;
};

// Every value that importing `table` with dbf2const would change in the
// constants of `original` (OriginalConstants), then the count. A chelator
// is named by its name in ORIGINAL ("chelator 3" when that is blank or
// not its own), a metal slot by its metal ("slot 7" likewise); numbers are
// shown as const2dbf writes them, with more decimals where that alone would
// not show the change; names, metals and comments in double quotes,
// decoded from code page 437, control bytes as \xHH (ShownCp437), without
// the blanks that fill them. Blanks that fill a text to its capacity are no change.
// `name` begins each line, `originalName` names ORIGINAL in the count.
ChangeList ChangeReport(std::span<const std::uint8_t> original,
                        std::span<const std::uint8_t> table, const std::string& name,
                        const std::string& originalName);

// The same for two sets of constants: before (ORIGINAL's) and after.
ChangeList ChangeReport(const ConstantsTable& before, const ConstantsTable& after,
                        const std::string& name, const std::string& originalName);

// dbfcheck's change report after its check of `table` (`check`), against
// the constants of ORIGINAL: of the table that dbf2const would import, which
// is OUT when `repair` writes it (its lines named `out`), the table as it
// stands when dbf2const takes it (`name`), or else the table as --repair
// would mend it ("NAME (mended)"); a line that says there is none when the
// table can be neither. dbfcheck and the page write the same lines.
std::vector<std::string> CheckChangeReport(const TableCheck& check,
                                           std::span<const std::uint8_t> table,
                                           const ConstantsTable& original,
                                           const std::string& name, bool repair,
                                           const std::string& out,
                                           const std::string& originalName);
