/*
 * Converts between the grid of a sheet and the bytes of the dBase table, in both directions.
 * SheetToTable works in stages: find the columns, settle the decimal mark, read the rows, place
 * them by record, compare the rows of each chelator, then build the table and check it. The stages
 * share one SheetTable and add their refusals to it, so that one run reports many of them; work
 * stops where the next stage would use what was refused. TableRows goes the other way, and
 * OriginalTable brings both forms of ORIGINAL to table bytes.
 */
#include "sheet/sheet_table.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "const2dbf/export.h"
#include "constants/chelator_record.h"
#include "constants/dbase_table.h"
#include "constants/format_constant.h"
#include "constants/parse_constant.h"
#include "common/cp437.h"
#include "tools/table_check.h"

namespace {

// FindColumns turns a name's position here into the field number n used throughout, so the order
// must be that of the table's fields. The names must be in upper case, because HeaderName raises a
// header before the comparison.
constexpr std::array<std::string_view, SheetColumnCount> ColumnNames{
    RecordColumn, "CHELATOR", "H1", "H2", "H3", "H4", "DH1", "DH2", "DH3", "DH4",
    "METAL", "ML", "MHL", "DML", "DMHL", "COMMENTS"};

// Column c (0 for RECORD) carries field c of the table.
static_assert(ColumnNames.size() == TableFieldCount + 1);

// The characters of a text that dbf2const keeps: a chelator's 7, a metal's
// 3, a comment's 20 (the table's fields of 25 and 24 hold more, cut on
// import).
std::size_t KeptLength(int n) {
  // Both callers have dealt with number fields before they ask; any other n would get the
  // comment's length.
  if (n == ChelatorField) return ChelatorNameCapacity;
  if (n == MetalField) return MetalNameCapacity;
  return CommentCapacity;
}

// Blanks on the left stay, since in a text field they are part of the content and count towards
// its length.
std::string_view RightTrimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Takes off blanks only, no tabs, unlike the function of the same name in sheet/decimal.cpp. A
// cell with just a tab is thus not blank, and a number column refuses it.
std::string_view Trimmed(std::string_view text) {
  text = RightTrimmed(text);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The upper-case ASCII form of a header, blanks around it dropped.
std::string HeaderName(std::string_view text) {
  // Calc names a dBase table's columns with their type and width:
  // "CHELATOR,C,25".
  text = text.substr(0, text.find(','));
  std::string name(Trimmed(text));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// Null means that the row has no such cell. Column 0, which stands for a missing RECORD column,
// finds nothing, as columns count from 1. The pointer leads into `row` and is good only as long as
// the grid is unchanged.
const Cell* CellAt(const GridRow& row, int column) {
  for (const Cell& cell : row.cells) {
    if (cell.column == column) return &cell;
  }
  return nullptr;
}

// The shown form of a cell's content, for a message: UTF-8 with control
// characters as \xHH.
std::string Shown(std::string_view text) {
  std::string shown;
  for (const char ch : text) {
    // Where char is signed, the bytes of a UTF-8 character would be negative and pass for control
    // characters without this cast.
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x20 || b == 0x7F) {
      constexpr std::string_view Hex = "0123456789ABCDEF";
      shown += "\\x";
      shown += Hex[b >> 4];
      shown += Hex[b & 0x0F];
    } else {
      shown += ch;
    }
  }
  if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
  return shown;
}

// The columns of the header row.
struct Columns {
  // Index 0 is RECORD and index n is field n. Once FindColumns has returned without a refusal,
  // only index 0 can still be 0.
  std::array<int, SheetColumnCount> at{};  // 0 where missing
  int headerRow = 0;
};

// Takes the first row that the grid holds as the header, whatever its number. Failure shows only
// in result.refusals, which the caller has to test before it uses the columns.
Columns FindColumns(const Grid& grid, SheetTable& result) {
  Columns columns;
  if (grid.rows.empty()) {
    result.refusals.push_back("the sheet is empty");
    return columns;
  }
  const GridRow& header = grid.rows.front();
  columns.headerRow = header.number;
  for (const Cell& cell : header.cells) {
    // A header cell that is no text gets the empty name, which matches no column, so it ends in
    // the note below like an unknown name.
    const std::string name = cell.kind == CellKind::Text ? HeaderName(cell.text) : "";
    const auto known = std::find(ColumnNames.begin(), ColumnNames.end(), name);
    if (known == ColumnNames.end()) {
      result.notes.push_back("column " + ColumnName(cell.column) + " (" +
                             (cell.text.empty() ? std::string("no name") : Quoted(Shown(cell.text))) +
                             ") ignored: it is no column of the table");
      continue;
    }
    // A reference into the array: still 0 for the first column of this name, which is stored at
    // the end of the loop; a later one finds it taken and is refused.
    int& at = columns.at[static_cast<std::size_t>(known - ColumnNames.begin())];
    if (at != 0) {
      result.refusals.push_back("columns " + ColumnName(at) + " and " + ColumnName(cell.column) +
                                " are both " + name + ": keep one");
      continue;
    }
    at = cell.column;
  }
  // Columns with cells but no name in the header row.
  std::set<int> named, unnamed;
  // Ignored header cells go in too, because they have had their note above. The set of unnamed
  // columns then yields one note for each column, in column order, however many rows use it.
  for (const Cell& cell : header.cells) named.insert(cell.column);
  for (const GridRow& row : grid.rows) {
    for (const Cell& cell : row.cells) {
      if (named.count(cell.column) == 0) unnamed.insert(cell.column);
    }
  }
  for (const int column : unnamed) {
    result.notes.push_back("column " + ColumnName(column) + " (no name) ignored: it is no column of the table");
  }
  int found = 0;
  // Counting from 1 leaves RECORD out: a header with RECORD alone still names none of the table's
  // fields. Whether RECORD may be missing is decided later, in PlaceRows.
  for (int c = 1; c < SheetColumnCount; ++c) found += columns.at[static_cast<std::size_t>(c)] != 0;
  // One message in place of a separate refusal for each missing column, since the sheet probably
  // has no header row at all.
  if (found == 0) {
    result.refusals.push_back("row " + std::to_string(header.number) +
                              " names none of the table's columns: the first row of the sheet "
                              "names its columns RECORD, CHELATOR, H1 to H4, DH1 to DH4, METAL, "
                              "ML, MHL, DML, DMHL and COMMENTS");
    return columns;
  }
  for (int c = 1; c < SheetColumnCount; ++c) {
    if (columns.at[static_cast<std::size_t>(c)] == 0) {
      result.refusals.push_back("no column " + std::string(ColumnNames[static_cast<std::size_t>(c)]) +
                                " in row " + std::to_string(header.number) +
                                ": every column of the table is needed");
    }
  }
  return columns;
}

bool IsNumberField(int n) { return Field(n).FieldType == 'N'; }

// The decimal mark for the texts in number columns: the option's, or the
// one that every text can be read with; nullopt (with the refusal) when
// the file leaves it open.
std::optional<DecimalMark> ChooseMark(const std::vector<const GridRow*>& rows,
                                      const Columns& columns, const SheetOptions& options,
                                      SheetTable& result) {
  // The option wins without a look at the cells; those that cannot be read with it are refused one
  // by one in NumberField.
  if (options.mark) return options.mark;
  // The first cell of each kind is kept as evidence for the message. "8.72" reads only with a
  // point, as two digits make no group; "1,5" reads only with a comma; "8.720" reads as 8.72 or as
  // 8720; "42" is the same either way and proves nothing.
  std::string pointCell, commaCell, bothCell, bothText;
  for (const GridRow* row : rows) {
    for (int n = 1; n <= TableFieldCount; ++n) {
      if (!IsNumberField(n)) continue;
      const int column = columns.at[static_cast<std::size_t>(n)];
      const Cell* cell = CellAt(*row, column);
      // Number cells are no evidence: NumberField reads them with a point whatever mark is chosen
      // here.
      if (cell == nullptr || cell->kind != CellKind::Text) continue;
      const auto point = ParseDecimal(cell->text, DecimalMark::Point);
      const auto comma = ParseDecimal(cell->text, DecimalMark::Comma);
      const std::string name = CellName(column, row->number);
      if (point && !comma && pointCell.empty()) pointCell = name + " " + Quoted(Shown(cell->text));
      if (comma && !point && commaCell.empty()) commaCell = name + " " + Quoted(Shown(cell->text));
      if (point && comma && !SameValue(*point, *comma) && bothCell.empty()) {
        bothCell = name;
        bothText = cell->text;
      }
    }
  }
  if (!pointCell.empty() && !commaCell.empty()) {
    result.refusals.push_back(pointCell + " has a decimal point, " + commaCell +
                              " a decimal comma: give --decimal-point or --decimal-comma to say "
                              "which the file uses (the other cells are then refused)");
    return std::nullopt;
  }
  // One clear cell settles the doubtful ones: with "8.72" somewhere in the sheet, "8.720" is taken
  // as 8.72.
  if (!pointCell.empty()) return DecimalMark::Point;
  if (!commaCell.empty()) return DecimalMark::Comma;
  if (!bothCell.empty()) {
    result.refusals.push_back(
        bothCell + " " + Quoted(Shown(bothText)) +
        " reads two ways, with a decimal point or with a decimal comma (and a point between "
        "thousands), and no cell of the file settles which: give --decimal-point or "
        "--decimal-comma");
    return std::nullopt;
  }
  // No text depends on the mark here: each reads the same both ways or not at all, so either
  // answer would do.
  return DecimalMark::Point;
}

// Where a refusal points: "K12 (ML)".
std::string Where(int column, int row, int n) {
  return CellName(column, row) + " (" + std::string(Field(n).FieldName) + ")";
}

// The 9 characters of a number cell, or nullopt with the refusal.
std::optional<std::string> NumberField(const Cell* cell, DecimalMark mark, const std::string& where,
                                       SheetTable& result) {
  // A cell that is absent, empty or only blanks gives the zero field and no refusal.
  if (cell == nullptr) return std::string(EmptyNumberText);
  std::optional<Decimal> value;
  switch (cell->kind) {
    case CellKind::Empty:
      return std::string(EmptyNumberText);
    case CellKind::Number:
      // The chosen mark is for texts only; a workbook's number cell holds its value with a point.
      value = ParseDecimal(cell->text, DecimalMark::Point);
      break;
    case CellKind::Text:
      if (Trimmed(cell->text).empty()) return std::string(EmptyNumberText);
      value = ParseDecimal(cell->text, mark);
      if (!value) {
        result.refusals.push_back(where + ": the text " + Quoted(Shown(cell->text)) +
                                  " is no number: type a number, or empty the cell for 0.000");
        return std::nullopt;
      }
      break;
    case CellKind::NoValue:
      result.refusals.push_back(where + ": a formula whose result the file does not keep: "
                                "open the file in a spreadsheet and save it, or type the number");
      return std::nullopt;
    case CellKind::Error:
      result.refusals.push_back(where + ": the error " + Quoted(Shown(cell->text)) +
                                " is no number: type a number, or empty the cell for 0.000");
      return std::nullopt;
    case CellKind::Boolean:
    case CellKind::Date:
      result.refusals.push_back(where + ": " + Quoted(Shown(cell->text)) +
                                " is a " + (cell->kind == CellKind::Date ? "date" : "truth value") +
                                ", no number: type a number");
      return std::nullopt;
  }
  // Only number cells can get here without a value, as an unreadable text has returned above with
  // its own message.
  if (!value) {
    result.refusals.push_back(where + ": the number " + Quoted(Shown(cell->text)) +
                              " cannot be read");
    return std::nullopt;
  }
  // The rounding comes before the test of the width, so 99999.9994 still fits and 99999.9995 does
  // not.
  auto text = FieldNumberText(*value);
  if (!text) {
    result.refusals.push_back(where + ": " + Quoted(Shown(cell->text)) +
                              " does not fit in the field's 9 characters with 3 decimals "
                              "(-9999.999 to 99999.999)");
  }
  return text;
}

// The code page 437 bytes of a text cell, or nullopt with the refusal.
std::optional<std::string> TextField(const Cell* cell, int n, const std::string& where,
                                     SheetTable& result) {
  // An empty string is a valid, empty field; nullopt is kept for refusals, and ReadRow tells the
  // two apart.
  if (cell == nullptr || cell->kind == CellKind::Empty) return std::string();
  if (cell->kind != CellKind::Text) {
    result.refusals.push_back(where + ": " + Quoted(Shown(cell->text)) +
                              " is a number or a value, no text: format the cell as text and "
                              "type it again");
    return std::nullopt;
  }
  // Blanks on the right go first, so that they do not count against the length allowed below.
  const Cp437Text text = Utf8ToCp437(RightTrimmed(cell->text));
  if (text.invalid) {
    result.refusals.push_back(where + ": the text is no valid UTF-8");
    return std::nullopt;
  }
  if (!text.refused.empty()) {
    char32_t c = 0;
    // The message needs the code point as well as the character, because a control character
    // cannot be shown: a line break appears as U+000A.
    DecodeUtf8(text.refused, c);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    result.refusals.push_back(where + ": " + Quoted(Shown(cell->text)) + " holds " +
                              (control ? std::string("a control character (") + code +
                                             ", a line break or a tab)"
                                       : Quoted(Shown(text.refused)) + " (" + code + ")") +
                              ", which code page 437 does not hold: the table keeps only its "
                              "characters");
    return std::nullopt;
  }
  const std::size_t kept = KeptLength(n);
  // Measured after the conversion, when each character is one byte: "é" has two bytes in UTF-8 but
  // counts as one here.
  if (text.bytes.size() > kept) {
    result.refusals.push_back(where + ": " + Quoted(Shown(cell->text)) + " has " +
                              std::to_string(text.bytes.size()) + " characters; the field keeps " +
                              std::to_string(kept));
    return std::nullopt;
  }
  return text.bytes;
}

// The record number of a RECORD cell, 0 with the refusal.
int RecordOf(const Cell* cell, int column, int row, SheetTable& result) {
  const std::string where = CellName(column, row) + " (RECORD)";
  if (cell == nullptr || cell->kind == CellKind::Empty) {
    result.refusals.push_back(where + ": no record number: each row keeps the number (1 to 108) "
                              "of its record");
    return 0;
  }
  std::optional<Decimal> value;
  if (cell->kind == CellKind::Number || cell->kind == CellKind::Text) {
    // Read with a point whatever mark the sheet uses, since a record number has no fraction.
    value = ParseDecimal(cell->text, DecimalMark::Point);
  }
  int number = 0;
  // ParseDecimal has normalised the value, so a whole number has an exponent of 0 or more: "7.0"
  // is 7 x 10^0 and "100" is 1 x 10^2. The bound on digits plus exponent, here 1 + 2, keeps stoi
  // to three digits, so 1E300 is refused without being written out.
  if (value && !value->digits.empty() && !value->negative && value->exponent >= 0 &&
      value->digits.size() + static_cast<std::size_t>(value->exponent) <= 3) {
    number = std::stoi(value->digits + std::string(static_cast<std::size_t>(value->exponent), '0'));
  }
  if (number < 1 || number > TableRecordCount) {
    result.refusals.push_back(where + ": " + Quoted(Shown(cell->text)) +
                              " is no record number (1 to 108)");
    return 0;
  }
  return number;
}

// One row's fields, by field (1 to 15); a field nullopt where refused.
struct RowFields {
  // Points into the caller's grid, and serves the later messages with the row's number and the
  // RECORD cell.
  const GridRow* row = nullptr;
  std::array<std::optional<std::string>, TableFieldCount + 1> field;  // [n], n = 1 to 15
  bool ok = true;
};

RowFields ReadRow(const GridRow& row, const Columns& columns, DecimalMark mark,
                  SheetTable& result) {
  RowFields fields;
  fields.row = &row;
  for (int n = 1; n <= TableFieldCount; ++n) {
    const int column = columns.at[static_cast<std::size_t>(n)];
    const Cell* cell = CellAt(row, column);
    const std::string where = Where(column, row.number, n);
    auto& field = fields.field[static_cast<std::size_t>(n)];
    // The loop goes on after a refusal, so that all bad cells of a row are reported in one run. A
    // field left nullopt must not be dereferenced, which `ok` tells at once.
    field = IsNumberField(n) ? NumberField(cell, mark, where, result) : TextField(cell, n, where, result);
    if (!field) fields.ok = false;
  }
  return fields;
}

std::string FieldOfRecord(std::span<const std::uint8_t> table, int r, int n) {
  const auto record = table.subspan(RecordOffset(r)).first<TableRecordLength>();
  return std::string(FieldText(record, n));
}

// A record's chelator and metal, as the rows are placed without RECORD.
std::pair<std::string, std::string> PairOf(std::string_view chelator, std::string_view metal) {
  // Both sides of the comparison, ORIGINAL's records and the sheet's rows, pass through here.
  // Cutting the name to the kept length and dropping the padding makes the wide table field and
  // the short cell text equal.
  return {std::string(RightTrimmed(chelator.substr(0, std::min<std::size_t>(chelator.size(), ChelatorNameCapacity)))),
          std::string(RightTrimmed(metal))};
}

std::string PairText(const std::pair<std::string, std::string>& pair) {
  const auto shown = [](const std::string& text) {
    return Quoted(Cp437ToUtf8(text).value_or(text));
  };
  return "chelator " + shown(pair.first) + " with metal " + shown(pair.second);
}

// Places the rows: placed[r] is the row of record r. Without RECORD, by
// chelator and metal against ORIGINAL; pairs of a blank metal keep their
// order among themselves.
std::array<const RowFields*, TableRecordCount + 1> PlaceRows(const std::vector<RowFields>& rows,
                                                        const Columns& columns,
                                                        const SheetOptions& options,
                                                        SheetTable& result) {
  // Index 0 is not used, and null marks a record without a row. The pointers lead into `rows`, so
  // that vector must stay as it is while they are in use.
  std::array<const RowFields*, TableRecordCount + 1> placed{};
  const int recordColumn = columns.at[0];
  if (recordColumn != 0) {
    for (const RowFields& fields : rows) {
      // Rows with refused fields are placed as well: their record is not missing, and SheetToTable
      // stops before it reads their fields.
      const int r = RecordOf(CellAt(*fields.row, recordColumn), recordColumn, fields.row->number, result);
      if (r == 0) continue;
      auto& slot = placed[static_cast<std::size_t>(r)];
      // The first row keeps the place, and a third row with the same number is reported against it
      // too.
      if (slot != nullptr) {
        result.refusals.push_back("rows " + std::to_string(slot->row->number) + " and " +
                                  std::to_string(fields.row->number) + " are both record " +
                                  std::to_string(r) + ": keep one");
        continue;
      }
      slot = &fields;
    }
  } else if (options.original == nullptr) {
    result.refusals.push_back("no column RECORD: keep it (it puts every row back in its place "
                              "after a sort), or give --against ORIGINAL to place the rows by "
                              "chelator and metal");
    return placed;
  } else {
    const TableBytes& original = *options.original;
    std::map<std::pair<std::string, std::string>, std::vector<int>> records;
    for (int r = 1; r <= TableRecordCount; ++r) {
      // The first of the nine records of r's chelator: for r = 14, 13 / 9 is 1, so 10. Its name
      // stands for all nine, whatever the other records hold.
      const int first = 9 * ((r - 1) / 9) + 1;
      records[PairOf(FieldOfRecord(original, first, ChelatorField), FieldOfRecord(original, r, MetalField))]
          .push_back(r);
    }
    std::map<std::pair<std::string, std::string>, std::size_t> used;
    for (const RowFields& fields : rows) {
      // The pair cannot be built from refused fields. The row's refusal is already in the result,
      // which also holds back the report of missing records below.
      if (!fields.ok) continue;
      const auto pair = PairOf(*fields.field[ChelatorField], *fields.field[MetalField]);
      const auto found = records.find(pair);
      const std::string row = "row " + std::to_string(fields.row->number);
      if (found == records.end()) {
        result.refusals.push_back(row + ": " + PairText(pair) +
                                  " is no pair of ORIGINAL (a name or a metal changed): the "
                                  "RECORD column is needed to place it");
        continue;
      }
      // A named metal that occurs twice under one chelator name could go to either record, so the
      // sheet must say which. Blank metals are let through and are given out in order.
      if (found->second.size() > 1 && !pair.second.empty()) {
        result.refusals.push_back(row + ": ORIGINAL holds " + PairText(pair) +
                                  " more than once: the RECORD column is needed to place it");
        continue;
      }
      // Starts at 0 for a new pair. If a chelator has blank metals in records 7, 8 and 9, its
      // first row with a blank metal gets 7, the next 8, the next 9, and a fourth is refused.
      std::size_t& next = used[pair];
      if (next >= found->second.size()) {
        result.refusals.push_back(row + ": " + PairText(pair) + " comes more often than in ORIGINAL");
        continue;
      }
      placed[static_cast<std::size_t>(found->second[next++])] = &fields;
    }
  }
  std::string missing;
  int count = 0;
  for (int r = 1; r <= TableRecordCount; ++r) {
    if (placed[static_cast<std::size_t>(r)] != nullptr) continue;
    // Ten numbers are listed and the rest only counted: with 12 missing the message ends in "and 2
    // more".
    if (++count <= 10) missing += (missing.empty() ? "" : ", ") + std::to_string(r);
  }
  // Held back when something else was refused, since a row that could not be placed leaves a gap
  // that is no fault of its own. So an empty list of refusals after this call means that every
  // record has its row.
  if (count > 0 && result.refusals.empty()) {
    result.refusals.push_back(std::string(count == 1 ? "record " : "records ") + missing +
                              (count > 10 ? " and " + std::to_string(count - 10) + " more" : "") +
                              (count == 1 ? " is" : " are") +
                              " missing: the sheet keeps all 108 rows (to empty a slot, empty "
                              "its cells in place)");
  }
  return placed;
}

// The nine rows of each chelator agree on its name, H and DH: dbf2const
// reads them from the first.
void CheckChelators(const std::array<const RowFields*, TableRecordCount + 1>& placed,
                    const Columns& columns, SheetTable& result) {
  // Needs a row for every record and a value in every field, as it dereferences both without a
  // test. SheetToTable calls it only when nothing has been refused.
  for (int i = 1; i <= ChelatorCount; ++i) {
    std::vector<int> fieldsOfChelator{ChelatorField};
    for (int k = 1; k <= HCount; ++k) fieldsOfChelator.push_back(HField(k));
    for (int k = 1; k <= HCount; ++k) fieldsOfChelator.push_back(DHField(k));
    for (const int n : fieldsOfChelator) {
      const RowFields* first = placed[static_cast<std::size_t>(RecordNumber(i, 1))];
      const int column = columns.at[static_cast<std::size_t>(n)];
      for (int j = 2; j <= MetalSlotCount; ++j) {
        const RowFields* other = placed[static_cast<std::size_t>(RecordNumber(i, j))];
        const std::string& a = *first->field[static_cast<std::size_t>(n)];
        const std::string& b = *other->field[static_cast<std::size_t>(n)];
        // What is compared is the finished field text: 8.72 and 8.7200000000000006 are both 8.720
        // by now and agree.
        if (a == b) continue;
        const auto shown = [&](const std::string& text) {
          return IsNumberField(n) ? std::string(Trimmed(text)) : Quoted(Cp437ToUtf8(text).value_or(""));
        };
        result.refusals.push_back(
            std::string(Field(n).FieldName) + " of chelator " + std::to_string(i) + " is " +
            shown(a) + " in " + CellName(column, first->row->number) + " (record " +
            std::to_string(RecordNumber(i, 1)) + ") but " + shown(b) + " in " +
            CellName(column, other->row->number) + " (record " + std::to_string(RecordNumber(i, j)) +
            "): give all nine rows of a chelator the same CHELATOR, H1 to H4 and DH1 to DH4");
        // The first row that differs is enough for this field; otherwise one wrong first row would
        // bring eight messages.
        break;
      }
    }
  }
}

}  // namespace

// The span looks at a constant array and so stays good for the whole run.
std::span<const std::string_view> SheetColumnNames() { return ColumnNames; }

SheetTable SheetToTable(const Grid& grid, const SheetOptions& options) {
  SheetTable result;
  const Columns columns = FindColumns(grid, result);
  if (!result.refusals.empty()) return result;
  // The rows after the header that hold anything in the table's columns.
  std::vector<const GridRow*> dataRows;
  for (std::size_t k = 1; k < grid.rows.size(); ++k) {
    const GridRow& row = grid.rows[k];
    bool any = false;
    // RECORD is among these columns, so a row with nothing but its record number counts and
    // becomes an emptied slot. A row with content only in ignored columns is left out.
    for (const int column : columns.at) {
      const Cell* cell = CellAt(row, column);
      if (cell != nullptr && cell->kind != CellKind::Empty &&
          !(cell->kind == CellKind::Text && Trimmed(cell->text).empty())) {
        any = true;
      }
    }
    if (any) dataRows.push_back(&row);
  }
  // Only too many rows are refused here; with too few, PlaceRows can say which records are
  // missing.
  if (dataRows.size() > static_cast<std::size_t>(TableRecordCount)) {
    result.refusals.push_back("the sheet has " + std::to_string(dataRows.size()) +
                              " rows of records; the table holds 108 (12 chelators of 9 metal "
                              "slots): overwrite a slot or a chelator instead of adding a row");
    return result;
  }
  const std::optional<DecimalMark> mark = ChooseMark(dataRows, columns, options, result);
  // ChooseMark has already put the reason into the result.
  if (!mark) return result;
  std::vector<RowFields> rows;
  rows.reserve(dataRows.size());
  for (const GridRow* row : dataRows) rows.push_back(ReadRow(*row, columns, *mark, result));
  // Called even when cells were refused, so that misplaced rows are reported in the same run.
  // `rows` must be complete by now, because `placed` keeps the addresses of its elements.
  const auto placed = PlaceRows(rows, columns, options, result);
  // The stages below dereference every place and every field, which holds only without refusals.
  if (!result.refusals.empty()) return result;
  CheckChelators(placed, columns, result);
  if (!result.refusals.empty()) return result;

  TableBytes table;
  const TableHeaderImage header = BuildTableHeader(options.year, options.month, options.day);
  table.assign(header.begin(), header.end());
  for (int r = 1; r <= TableRecordCount; ++r) {
    FieldTexts texts{};
    for (int n = 1; n <= TableFieldCount; ++n) {
      // Fields count from 1 and the texts from 0, hence n - 1.
      texts[static_cast<std::size_t>(n - 1)].Assign(*placed[static_cast<std::size_t>(r)]->field[static_cast<std::size_t>(n)]);
    }
    const TableRecordImage record = BuildTableRecord(texts);
    table.insert(table.end(), record.begin(), record.end());
  }
  // The finished bytes go through the same check that TableRows makes before it reads a table.
  // With a finding, the table is not handed over and stays empty in the result.
  const TableCheck check = CheckTable(table);
  for (const Finding& finding : check.findings) {
    result.refusals.push_back("the table would not pass dbfcheck: " + FindingLine(finding));
  }
  if (result.refusals.empty()) result.table = std::move(table);
  return result;
}

SheetRows TableRows(std::span<const std::uint8_t> table) {
  SheetRows result;
  const TableCheck check = CheckTable(table);
  for (const Finding& finding : check.findings) result.refusals.push_back(FindingLine(finding));
  if (!result.refusals.empty()) return result;
  for (int r = 1; r <= TableRecordCount; ++r) {
    SheetRow row;
    row[0] = std::to_string(r);
    const int first = 9 * ((r - 1) / 9) + 1;
    for (int n = 1; n <= TableFieldCount; ++n) {
      // A chelator's fields as dbf2const takes them: from its first record.
      const bool ofChelator = n < MetalField;
      // For r = 14 the name, H and DH come from record 10, while the metal and all after it come
      // from record 14 itself.
      std::string text = FieldOfRecord(table, ofChelator ? first : r, n);
      if (IsNumberField(n)) {
        row[static_cast<std::size_t>(n)] = std::string(Trimmed(text));
        continue;
      }
      // Cut to the kept length first and trimmed after, so that blanks just before the cut go as
      // well.
      text.resize(std::min(text.size(), KeptLength(n)));
      const auto utf8 = Cp437ToUtf8(RightTrimmed(text));
      if (!utf8) {
        result.refusals.push_back("record " + std::to_string(r) + ", " +
                                  std::string(Field(n).FieldName) +
                                  ": a byte 00h, which no sheet holds");
        // Goes on to find further such bytes. The incomplete row is still added below, but the
        // refusal clears all rows at the end.
        continue;
      }
      row[static_cast<std::size_t>(n)] = *utf8;
    }
    result.rows.push_back(row);
  }
  // The caller gets all the rows or none.
  if (!result.refusals.empty()) result.rows.clear();
  return result;
}

bool IsTableFile(std::span<const std::uint8_t> file) {
  // The size is compared first, so file[0] is not read from an empty file.
  return file.size() == TableFileSize && file[0] == TableVersion;
}

std::optional<TableBytes> OriginalTable(std::span<const std::uint8_t> file) {
  // The size alone tells the two forms apart; a file of any other size gives nullopt.
  if (file.size() == TableFileSize) return TableBytes(file.begin(), file.end());
  if (file.size() != ConstantsFileSize) return std::nullopt;
  TableBytes table;
  // A fixed date will do, because PlaceRows reads only records of this table and SheetToTable
  // takes the date from its options.
  const TableHeaderImage header = BuildTableHeader(2000, 1, 1);
  table.assign(header.begin(), header.end());
  for (int i = 1; i <= ChelatorCount; ++i) {
    ChelatorRecord chelator{};
    // A view of the bytes of `chelator`: the copy below fills the record itself, which is then
    // read through its members. Record i starts i - 1 record sizes into the file.
    auto bytes = RecordBytes(chelator);
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(ChelatorRecordSize) * (i - 1),
                ChelatorRecordSize, bytes.begin());
    // Declared outside the loop over the metal slots, so that the name, H and DH set once are
    // repeated in all nine records, while the fields of the metal are set anew for each slot.
    FieldTexts texts{};
    const auto set = [&](int n, std::string_view text) { texts[static_cast<std::size_t>(n - 1)].Assign(text); };
    set(ChelatorField, chelator.ChelatorName.Text());
    for (int k = 1; k <= HCount; ++k) {
      set(HField(k), FormatConstant(chelator.H(k)).View());
      set(DHField(k), FormatConstant(chelator.DH(k)).View());
    }
    for (int j = 1; j <= MetalSlotCount; ++j) {
      set(MetalField, chelator.MetalName(j).Text());
      set(MLField, FormatConstant(chelator.ML(j)).View());
      set(MHLField, FormatConstant(chelator.MHL(j)).View());
      set(DMLField, FormatConstant(chelator.DML(j)).View());
      set(DMHLField, FormatConstant(chelator.DMHL(j)).View());
      set(CommentsField, chelator.Comment(j).Text());
      const TableRecordImage record = BuildTableRecord(texts);
      table.insert(table.end(), record.begin(), record.end());
    }
  }
  return table;
}
