/*
 * The tests run sheets through SheetToTable and compare what comes back, either the first refusal
 * word for word or the whole table byte for byte. FixtureGrid builds the sheet of an unedited
 * table, Set changes single cells of it by record and column, and Convert runs the import with or
 * without ORIGINAL and a decimal mark. The index of a row in the grid is its record number as long
 * as the header stays at index 0, while the row number in the messages is one higher: record 5 is
 * row 6.
 */
#include "sheet/sheet_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/sheet_fixture.h"

namespace {

// The sheet of the fixture as a workbook holds it: the header row, then a
// row for each record, numbers as number cells, texts as text cells.
Grid FixtureGrid() {
  Grid grid;
  GridRow header{1, {}};
  for (int c = 0; c < SheetColumnCount; ++c) {
    header.cells.push_back({c + 1, CellKind::Text, std::string(SheetColumnNames()[static_cast<std::size_t>(c)])});
  }
  grid.rows.push_back(header);
  const SheetRows rows = TableRows(FixtureTable());
  for (std::size_t r = 0; r < rows.rows.size(); ++r) {
    // Index r counts from 0 and row 1 is the header, so record 1 (r = 0) gets row number 2 and
    // record 108 gets 109.
    GridRow row{static_cast<int>(r + 2), {}};
    for (int c = 0; c < SheetColumnCount; ++c) {
      const std::string& text = rows.rows[r][static_cast<std::size_t>(c)];
      // RECORD is tested first because column 0 has no table field to look up.
      const bool number = c == 0 || Field(c).FieldType == 'N';
      // An empty text leaves no cell at all, so a row can have fewer than 16 cells and a cell must
      // be found by its column number, not by its index.
      if (text.empty()) continue;
      row.cells.push_back({c + 1, number ? CellKind::Number : CellKind::Text, text});
    }
    grid.rows.push_back(row);
  }
  return grid;
}

// The cell of record r (1 to 108) in column c (0 for RECORD); made when
// missing.
Cell& At(Grid& grid, int r, int c) {
  // The header at index 0 makes the record number the index; after a row is erased this no longer
  // holds for the records behind it.
  GridRow& row = grid.rows[static_cast<std::size_t>(r)];
  for (Cell& cell : row.cells) {
    if (cell.column == c + 1) return cell;
  }
  row.cells.push_back({c + 1, CellKind::Empty, ""});
  // The new cell is sorted into its place by column, which may move it, so the second call looks
  // it up again. That call finds it and goes no deeper. The reference returned is good only until
  // another cell is added to the same row.
  std::sort(row.cells.begin(), row.cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
  return At(grid, r, c);
}

void Set(Grid& grid, int r, int c, CellKind kind, std::string text) {
  Cell& cell = At(grid, r, c);
  cell.kind = kind;
  cell.text = std::move(text);
}

SheetTable Convert(const Grid& grid, bool against = false, std::optional<DecimalMark> mark = std::nullopt) {
  // The options hold only a pointer to the original, so the table has to outlive the call; being
  // static, it is also built just once for all cases.
  static const TableBytes original = FixtureTable();
  SheetOptions options;
  options.original = against ? &original : nullptr;
  options.mark = mark;
  return SheetToTable(grid, options);
}

}  // namespace

// Each cell that a table cannot take as it stands is refused with its name;
// nothing is written then. Number kinds, texts past their length or
// outside code page 437, record numbers, rows missing or too many, a
// chelator whose rows differ.
TEST(SheetToTable, RefusesWithTheCell) {
  // The cell in a message follows from the arguments of Set: record 5 and column 11 give row 6 and
  // the twelfth letter, L6. An edit may touch the whole grid, and against says whether ORIGINAL is
  // passed along.
  const struct {
    const char* name;
    std::function<void(Grid&)> edit;
    bool against;
    std::string refusal;
  } Cases[] = {
      {"a formula without its result", [](Grid& g) { Set(g, 5, 11, CellKind::NoValue, ""); }, false,
       "L6 (ML): a formula whose result the file does not keep: open the file in a spreadsheet "
       "and save it, or type the number"},
      {"an error value", [](Grid& g) { Set(g, 5, 11, CellKind::Error, "#N/A"); }, false,
       "L6 (ML): the error \"#N/A\" is no number: type a number, or empty the cell for 0.000"},
      {"a truth value", [](Grid& g) { Set(g, 5, 12, CellKind::Boolean, "TRUE"); }, false,
       "M6 (MHL): \"TRUE\" is a truth value, no number: type a number"},
      {"a date typed into a number cell", [](Grid& g) { Set(g, 5, 13, CellKind::Date, "44928"); }, false,
       "N6 (DML): \"44928\" is a date, no number: type a number"},
      {"a number past 9 characters", [](Grid& g) { Set(g, 5, 11, CellKind::Number, "-17100.5"); }, false,
       "L6 (ML): \"-17100.5\" does not fit in the field's 9 characters with 3 decimals (-9999.999 to "
       "99999.999)"},
      {"a metal of four letters", [](Grid& g) { Set(g, 5, 10, CellKind::Text, "Zinc"); }, false,
       "K6 (METAL): \"Zinc\" has 4 characters; the field keeps 3"},
      {"a metal typed as a number", [](Grid& g) { Set(g, 5, 10, CellKind::Number, "12"); }, false,
       "K6 (METAL): \"12\" is a number or a value, no text: format the cell as text and type it again"},
      {"a comment with a euro sign", [](Grid& g) { Set(g, 5, 15, CellKind::Text, "5 \xE2\x82\xAC"); }, false,
       "P6 (COMMENTS): \"5 \xE2\x82\xAC\" holds \"\xE2\x82\xAC\" (U+20AC), which code page 437 does "
       "not hold: the table keeps only its characters"},
      {"a line break in a comment", [](Grid& g) { Set(g, 5, 15, CellKind::Text, "a\nb"); }, false,
       "P6 (COMMENTS): \"a\\x0Ab\" holds a control character (U+000A, a line break or a tab), which "
       "code page 437 does not hold: the table keeps only its characters"},
      {"H2 edited in one row of nine", [](Grid& g) { Set(g, 12, 3, CellKind::Number, "6.5"); }, false,
       "H2 of chelator 2 is 2.250 in D11 (record 10) but 6.500 in D13 (record 12): give all nine "
       "rows of a chelator the same CHELATOR, H1 to H4 and DH1 to DH4"},
      {"a record twice", [](Grid& g) { Set(g, 5, 0, CellKind::Number, "4"); }, false,
       "rows 5 and 6 are both record 4: keep one"},
      {"record 0", [](Grid& g) { Set(g, 5, 0, CellKind::Number, "0"); }, false,
       "A6 (RECORD): \"0\" is no record number (1 to 108)"},
      {"a row deleted", [](Grid& g) { g.rows.erase(g.rows.begin() + 5); }, false,
       "record 5 is missing: the sheet keeps all 108 rows (to empty a slot, empty its cells in place)"},
      {"a 109th row", [](Grid& g) { g.rows.push_back(g.rows.back()); g.rows.back().number = 111; }, false,
       "the sheet has 109 rows of records; the table holds 108 (12 chelators of 9 metal slots): "
       "overwrite a slot or a chelator instead of adding a row"},
      {"a column missing", [](Grid& g) { g.rows.front().cells.pop_back(); }, false,
       "no column COMMENTS in row 1: every column of the table is needed"},
      {"no RECORD, a metal renamed", [](Grid& g) {
         // The first cell of each row is RECORD, in the header too. The other cells keep their
         // column numbers, so METAL is still column 11 (K) and the sheet simply begins at column
         // B.
         for (GridRow& row : g.rows) row.cells.erase(row.cells.begin());
         for (Cell& cell : g.rows[5].cells) {
           if (cell.column == 11) cell.text = "Zn2";
         }
       }, true,
       "row 6: chelator \"CH1\" with metal \"Zn2\" is no pair of ORIGINAL (a name or a metal "
       "changed): the RECORD column is needed to place it"},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.name);
    Grid grid = FixtureGrid();
    // Each case edits a fresh grid, so no edit carries over into the next case.
    c.edit(grid);
    const SheetTable result = Convert(grid, c.against);
    ASSERT_FALSE(result.refusals.empty());
    // Only the first refusal is compared, so the order in which the import reports its reasons
    // matters here: the 109th row also repeats record 108, yet the count of rows must be named
    // first.
    EXPECT_EQ(result.refusals.front(), c.refusal);
    EXPECT_TRUE(result.table.empty());
  }
}

// What a sheet takes: an edit of a chelator in all nine rows, an empty
// number cell as 0.000, a number of more decimals as the sheet shows it,
// a text with trailing blanks; texts that read two ways are refused until
// the option says which.
TEST(SheetToTable, TakesEditsAsShown) {
  const TableBytes table = FixtureTable();
  Grid grid = FixtureGrid();
  // The unedited sheet must give back the same bytes; without this, the differences checked below
  // could not be put down to the edits.
  EXPECT_EQ(Convert(grid).table, table);
  // A chelator has nine records, so records 10 to 18 are the whole of the second one. Changing
  // fewer of them would be refused, as the case of H2 above shows.
  for (int r = 10; r <= 18; ++r) Set(grid, r, 3, CellKind::Number, "6.5");
  Set(grid, 5, 11, CellKind::Empty, "");
  // Rounded straight to three decimals this would be 1.234. A spreadsheet shows 15 significant
  // digits, 1.23450000000000, and from there the third decimal rounds up to the 1.235 expected
  // below.
  Set(grid, 6, 12, CellKind::Number, "1.2344999999999999");
  // The text has four characters, one more than the field keeps, but two are trailing blanks that
  // must not count; "Zinc", also of four, is refused.
  Set(grid, 7, 10, CellKind::Text, "Zn  ");
  TableBytes expected = table;
  // The expected numbers are written as the table stores them, right-aligned in 9 characters: four
  // blanks and "6.500".
  for (int r = 10; r <= 18; ++r) expected = Edited(expected, r, HField(2), "    6.500");
  expected = Edited(expected, 5, MLField, "    0.000");
  expected = Edited(expected, 6, MHLField, "    1.235");
  expected = Edited(expected, 7, MetalField, "Zn");
  const SheetTable result = Convert(grid);
  EXPECT_EQ(result.refusals, std::vector<std::string>{});
  EXPECT_EQ(result.table, expected);

  Grid texts = FixtureGrid();
  // The loop starts after the header and leaves column 1 alone, so the rows can still be placed by
  // RECORD. All number fields get the same text, which keeps the nine rows of each chelator alike
  // and leaves the decimal mark as the only open question.
  for (std::size_t r = 1; r < texts.rows.size(); ++r) {
    for (Cell& cell : texts.rows[r].cells) {
      if (cell.column > 1 && Field(cell.column - 1).FieldType == 'N') {
        cell.kind = CellKind::Text;
        cell.text = "1.500";
      }
    }
  }
  const SheetTable open = Convert(texts);
  // One refusal stands for the whole sheet, naming the first such cell, instead of one for each of
  // the many cells that read two ways.
  ASSERT_EQ(open.refusals.size(), 1u);
  EXPECT_EQ(open.refusals.front(),
            "C2 \"1.500\" reads two ways, with a decimal point or with a decimal comma (and a "
            "point between thousands), and no cell of the file settles which: give "
            "--decimal-point or --decimal-comma");
  const SheetTable comma = Convert(texts, false, DecimalMark::Comma);
  ASSERT_FALSE(comma.table.empty());
  // With a decimal comma the point of "1.500" separates thousands, so the value is 1500, stored
  // with one leading blank to fill the 9 characters.
  EXPECT_EQ(FieldOfRecordText(comma.table, 1, MLField), " 1500.000");
  const SheetTable point = Convert(texts, false, DecimalMark::Point);
  ASSERT_FALSE(point.table.empty());
  EXPECT_EQ(FieldOfRecordText(point.table, 1, MLField), "    1.500");
}

// A sheet that Calc made of the table itself: its columns named with their
// type and width ("CHELATOR,C,25"), no RECORD column; placed by chelator
// and metal against ORIGINAL.
TEST(SheetToTable, TakesCalcsNamesOfATablesColumns) {
  Grid grid = FixtureGrid();
  // Without RECORD the rows can be placed only by their names, which is why Convert is given the
  // original below.
  for (GridRow& row : grid.rows) row.cells.erase(row.cells.begin());
  for (Cell& cell : grid.rows.front().cells) {
    // Cell columns count from 1 with RECORD as the first, so the field number is one less:
    // CHELATOR is in column 2 and is field 1. With RECORD erased, field 0 is never asked for.
    const TableField& field = Field(cell.column - 1);
    cell.text += field.FieldType == 'N' ? ",N,9,3" : ",C," + std::to_string(field.FieldLength);
  }
  const SheetTable result = Convert(grid, true);
  EXPECT_EQ(result.refusals, std::vector<std::string>{});
  EXPECT_EQ(result.table, FixtureTable());
}
