/*
 * Tests the way from a CSV file to the table through ReadCsv and SheetToTable together. MakeCsv
 * writes the fixture table as text in a given Dialect and encodes it, Import reads those bytes
 * back, and the resulting table is compared byte for byte with the fixture. A dialect that is
 * accepted must therefore give the very same table, whatever its separator, encoding or column
 * order. Files that are refused are checked by the text of the message and by the absence of a
 * table.
 */
#include "sheet/csv_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sheet/sheet_table.h"
#include "common/cp437.h"
#include "sheet/sheet_write.h"
#include "testing/sheet_fixture.h"

namespace {

// How a program writes its CSV file.
struct Dialect {
  // The defaults are the plain case, and a test names only what differs. It does so with
  // designated initialisers, which must follow the order of the members here, so moving a member
  // means reordering the cases that name it.
  char separator = ',';
  // The decimal mark, put into the number columns only.
  char mark = '.';
  enum Encoding { Utf8Bom, Utf8, Utf16Le, Utf16Be, Cp1252 } encoding = Utf8Bom;
  const char* lineEnd = "\r\n";
  bool quoteAll = false;
  bool pandasIndex = false;     // an unnamed first column 0, 1, 2, ...
  bool shortestNumbers = false; // 8.72, 0.0 (pandas' floats)
  bool sepLine = false;         // Excel's "sep=;" first line
  bool reversed = false;        // the columns in the other order, names in lower case
  bool noRecord = false;        // the RECORD column left out
  bool sortByMetal = false;
};

// Works on the text, so no rounding comes in: 8.720 becomes 8.72, and 0.000 becomes 0.0 because a
// bare point gets one zero back. The comma is put in last, since the step before it looks for a
// point.
std::string Number(std::string text, const Dialect& d) {
  if (d.shortestNumbers) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text += '0';
  }
  if (d.mark == ',') std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

// Quotes a field that would otherwise be split or misread: one holding a quote, a line end or the
// separator in use. A quote inside is doubled, so a"b is written as "a""b". This function hides
// the global Field of the table's columns, which is why MakeCsv has to write ::Field for that one.
std::string Field(const std::string& text, const Dialect& d) {
  const bool quote = d.quoteAll || text.find_first_of(std::string("\"\r\n") + d.separator) != std::string::npos;
  if (!quote) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// UTF-8 to code page 1252 for the fixture's letters (α has none: '?').
std::string To1252(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += utf8[i];
    } else if (b == 0xC2 || b == 0xC3) {
      // The two-byte characters led by C2h and C3h are U+0080 to U+00FF, and from U+00A0 on code
      // page 1252 has the same numbers. After C2h the second byte is the code itself; after C3h it
      // is 40h less, so C3h A9h (é) becomes E9h.
      out += static_cast<char>((b == 0xC3 ? 0x40 : 0) + static_cast<unsigned char>(utf8[++i]));
    } else {
      // One '?' for the whole character: the loop below passes over its continuation bytes, those
      // whose top two bits are 10.
      out += '?';
      while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

std::vector<std::uint8_t> Encode(const std::string& text, Dialect::Encoding encoding) {
  std::vector<std::uint8_t> bytes;
  switch (encoding) {
    case Dialect::Utf8Bom:
      bytes = {0xEF, 0xBB, 0xBF};
      // The mark is in place, and the text is appended behind it just as for a file without one.
      [[fallthrough]];
    case Dialect::Utf8:
      bytes.insert(bytes.end(), text.begin(), text.end());
      return bytes;
    case Dialect::Cp1252: {
      const std::string cp = To1252(text);
      return {cp.begin(), cp.end()};
    }
    case Dialect::Utf16Le:
    case Dialect::Utf16Be: {
      const bool le = encoding == Dialect::Utf16Le;
      bytes = le ? std::vector<std::uint8_t>{0xFF, 0xFE} : std::vector<std::uint8_t>{0xFE, 0xFF};
      std::string_view rest = text;
      while (!rest.empty()) {
        char32_t c = 0;
        // The text must be valid UTF-8. A length of 0 would leave `rest` as it is, and the loop
        // would not end.
        rest.remove_prefix(DecodeUtf8(rest, c));
        const auto unit = static_cast<std::uint16_t>(c);  // the fixture has no character past FFFFh
        // The low byte goes first in little-endian order: α, 03B1h, is written as B1h 03h, and as
        // 03h B1h in big-endian.
        bytes.push_back(static_cast<std::uint8_t>(le ? unit & 0xFF : unit >> 8));
        bytes.push_back(static_cast<std::uint8_t>(le ? unit >> 8 : unit & 0xFF));
      }
      return bytes;
    }
  }
  return bytes;
}

// Rows are changed first, then sorted, then written column by column. `mlOfRecord5` replaces one
// value of the fixture, and an empty text leaves the table as it is.
std::vector<std::uint8_t> MakeCsv(const Dialect& d, const std::string& mlOfRecord5 = "") {
  std::vector<SheetRow> rows = TableRows(FixtureTable()).rows;
  // Row index 4 is record 5 and column index 11 is ML, the sheet's column L. Under the header line
  // this is the cell L6 that the messages name. It is set before the sort, so the value stays with
  // its record.
  if (!mlOfRecord5.empty()) rows[4][11] = mlOfRecord5;
  if (d.sortByMetal) {
    // Stable, so rows of the same metal keep their order and the file is the same on each run.
    std::stable_sort(rows.begin(), rows.end(), [](const SheetRow& a, const SheetRow& b) { return a[10] < b[10]; });
  }
  std::vector<int> order;
  // Column 0 is RECORD, so starting at 1 leaves it out. The header and the rows both go through
  // this list, which keeps each name above its own values when the list is reversed.
  for (int c = d.noRecord ? 1 : 0; c < SheetColumnCount; ++c) order.push_back(c);
  if (d.reversed) std::reverse(order.begin(), order.end());
  std::string text = d.sepLine ? std::string("sep=") + d.separator + d.lineEnd : "";
  const auto line = [&](const std::vector<std::string>& fields) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (k > 0) text += d.separator;
      text += fields[k];
    }
    text += d.lineEnd;
  };
  std::vector<std::string> header;
  // The header gets an empty name where each row below gets its index, so both have the same
  // number of fields.
  if (d.pandasIndex) header.push_back("");
  for (const int c : order) {
    std::string name(SheetColumnNames()[static_cast<std::size_t>(c)]);
    if (d.reversed) std::transform(name.begin(), name.end(), name.begin(), [](char ch) { return static_cast<char>(std::tolower(ch)); });
    header.push_back(Field(name, d));
  }
  line(header);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::string> fields;
    if (d.pandasIndex) fields.push_back(std::to_string(r));
    for (const int c : order) {
      // RECORD, column 0, is not looked up among the table's fields and is written as it stands;
      // the columns of type N go through Number. Field comes after Number, because a decimal comma
      // may be the separator as well and then needs quotes.
      const bool number = c >= 1 && ::Field(c).FieldType == 'N';
      fields.push_back(Field(number ? Number(rows[r][static_cast<std::size_t>(c)], d)
                                    : rows[r][static_cast<std::size_t>(c)], d));
    }
    line(fields);
  }
  return Encode(text, d.encoding);
}

struct Outcome {
  std::vector<std::string> lines;  // the refusals, or the notes
  bool written = false;
  TableBytes table;
};

// A file that ReadCsv refuses goes no further, and its reason is the only line. With `against` the
// fixture itself is the original by which rows can be placed without their RECORD.
Outcome Import(const std::vector<std::uint8_t>& bytes, bool against = false,
               std::optional<DecimalMark> mark = std::nullopt) {
  Outcome outcome;
  const ReadResult read = ReadCsv(bytes, SheetColumnNames());
  if (!read.failure.empty()) {
    outcome.lines.push_back(read.failure);
    return outcome;
  }
  const TableBytes original = FixtureTable();
  SheetOptions options;
  // SheetOptions keeps only a pointer, so `original` has to outlive the call of SheetToTable
  // below.
  options.original = against ? &original : nullptr;
  options.mark = mark;
  const SheetTable result = SheetToTable(read.grid, options);
  // Notes show only when nothing was refused. An empty list therefore means that there was neither
  // a refusal nor a note.
  outcome.lines = result.refusals.empty() ? result.notes : result.refusals;
  outcome.written = !result.table.empty();
  outcome.table = result.table;
  return outcome;
}

}  // namespace

// The dialects of Excel, LibreOffice Calc, Google Sheets and pandas, made
// byte by byte: separators, decimal marks, encodings and their marks,
// quoting, line ends, Excel's separator line, extra and reordered columns,
// a sort; and the files that are refused, with their reason.
TEST(CsvDialects, EachGivesTheTableOrItsReason) {
  // The two cases sorted without RECORD differ only in `against`: with the original the rows find
  // their places, without it the file is refused. The sort that keeps RECORD needs no original.
  const struct {
    const char* name;
    Dialect dialect;
    bool against;
    const char* line;  // a line of the outcome ("" for none), or the refusal
    bool written;
  } Cases[] = {
      {"ours: UTF-8 with its mark, commas, CR LF", {}, false, "", true},
      {"no mark, LF", {.encoding = Dialect::Utf8, .lineEnd = "\n"}, false, "", true},
      {"German Excel's CSV UTF-8", {.separator = ';', .mark = ','}, false, "", true},
      {"Excel's Unicode text", {.separator = '\t', .encoding = Dialect::Utf16Le}, false, "", true},
      {"UTF-16 big-endian, CR alone", {.encoding = Dialect::Utf16Be, .lineEnd = "\r"}, false, "", true},
      {"every field quoted", {.quoteAll = true}, false, "", true},
      {"German, every field quoted, commas", {.separator = ',', .mark = ',', .quoteAll = true}, false, "", true},
      {"pandas: its index, shortest numbers, LF",
       {.encoding = Dialect::Utf8, .lineEnd = "\n", .pandasIndex = true, .shortestNumbers = true},
       false, "column A (no name) ignored: it is no column of the table", true},
      {"pandas with sep=';', decimal=','",
       {.separator = ';', .mark = ',', .encoding = Dialect::Utf8, .lineEnd = "\n",
        .pandasIndex = true, .shortestNumbers = true},
       false, "column A (no name) ignored: it is no column of the table", true},
      {"Excel's separator line", {.separator = ';', .mark = ',', .sepLine = true}, false, "", true},
      {"columns reversed, names in lower case", {.reversed = true}, false, "", true},
      {"sorted by metal", {.sortByMetal = true}, false, "", true},
      {"sorted, no RECORD, --against", {.noRecord = true, .sortByMetal = true}, true, "", true},
      {"sorted, no RECORD", {.noRecord = true, .sortByMetal = true}, false,
       "no column RECORD: keep it (it puts every row back in its place after a sort), or give "
       "--against ORIGINAL to place the rows by chelator and metal",
       false},
      {"Excel's plain CSV, code page 1252", {.encoding = Dialect::Cp1252}, false,
       "not UTF-8 (byte 175): save the sheet as \"CSV UTF-8\" or as .xlsx", false},
  };
  // One expected table serves all the cases, because a sort or another column order must leave no
  // trace in the result.
  const TableBytes expected = FixtureTable();
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Import(MakeCsv(c.dialect), c.against);
    // The whole list is compared, so a note that a case does not expect makes it fail, even if the
    // table is right.
    if (*c.line == 0) {
      EXPECT_EQ(outcome.lines, std::vector<std::string>{});
    } else {
      EXPECT_EQ(outcome.lines, std::vector<std::string>{c.line});
    }
    EXPECT_EQ(outcome.written, c.written);
    if (c.written) {
      EXPECT_EQ(outcome.table, expected);
    }
  }
}

// A cell that is refused is named with its column and row; the decimal
// mark is the file's, once: mixed marks are refused, the option settles it.
TEST(CsvDialects, CellsAndMarksRefused) {
  // "6,72" is put in with every field quoted, so that its comma does not split the field in a file
  // separated by commas. The last two files are given byte by byte and are refused by ReadCsv,
  // before any column is looked at.
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    // Without a value the decimal mark is worked out from the file, which fails when both marks
    // occur. With Point given, the same file gets as far as the cell, and the message names L6
    // alone.
    std::optional<DecimalMark> mark;
    std::string line;
  } Cases[] = {
      {"n.d.", MakeCsv({}, "n.d."), std::nullopt,
       "L6 (ML): the text \"n.d.\" is no number: type a number, or empty the cell for 0.000"},
      {"a decimal comma among points", MakeCsv({.quoteAll = true}, "6,72"), std::nullopt,
       "M2 \"99999.999\" has a decimal point, L6 \"6,72\" a decimal comma: give --decimal-point or "
       "--decimal-comma to say which the file uses (the other cells are then refused)"},
      {"the option settles it", MakeCsv({.quoteAll = true}, "6,72"), DecimalMark::Point,
       "L6 (ML): the text \"6,72\" is no number: type a number, or empty the cell for 0.000"},
      {"a quote that never ends", {'"', 'R', 'E', 'C', '\n', '1'}, std::nullopt,
       "the quoted field that begins in line 1 never ends"},
      {"a NUL byte", {'R', 0, 'E'}, std::nullopt,
       "a NUL byte: no text, or UTF-16 without its byte-order mark"},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Import(c.file, false, c.mark);
    // Stops this test before front() is called on an empty list, which would be undefined.
    ASSERT_FALSE(outcome.lines.empty());
    // Only the first line is compared; further refusals may follow it.
    EXPECT_EQ(outcome.lines.front(), c.line);
    EXPECT_FALSE(outcome.written);
  }
}

// Ours as dbf2sheet writes it: the table comes back, and an edit with it.
TEST(CsvDialects, OursComesBackWithTheEdit) {
  const TableBytes table = FixtureTable();
  const SheetRows rows = TableRows(table);
  // The rows are worth writing only if the fixture itself was read without a refusal, so the test
  // stops here otherwise.
  ASSERT_EQ(rows.refusals, std::vector<std::string>{});
  EXPECT_EQ(Import(CsvBytes(rows.rows)).table, table);
  // The edit is typed as -12.5 and comes back in the form of the table: three decimals, padded on
  // the left to nine characters. The rest of the table must be unchanged, since all its bytes are
  // compared.
  EXPECT_EQ(Import(MakeCsv({}, "-12.5")).table, Edited(table, 5, MLField, "  -12.500"));
}
