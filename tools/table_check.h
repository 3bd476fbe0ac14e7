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
#include <span>
#include <string>
#include <vector>

// Every kind of finding, in the order of the checks.
enum class FindingKind {
  // The file as a whole.
  NotDbase,       // too short for a header, or no end of the descriptors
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
TableCheck CheckTable(std::span<const std::uint8_t> file);

// One finding as a line without its line end: where, what, and whether
// --repair mends it.
std::string FindingLine(const Finding& finding);

// dbfcheck's report on the table `name`, line by line without line ends:
// each finding after the name, then the line that sums them up; with
// `repair` (writing the file `out`), the last line says whether `out` is
// written. dbfcheck and the page write the same lines.
std::vector<std::string> CheckReport(const TableCheck& check, const std::string& name,
                                     bool repair, const std::string& out = "");
