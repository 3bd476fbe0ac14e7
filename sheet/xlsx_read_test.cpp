#include "sheet/xlsx_read.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sheet/sheet_table.h"
#include "sheet/sheet_write.h"
#include "testing/sheet_fixture.h"

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// A ZIP file of the members, deflated, by minizip's writer.
std::vector<std::uint8_t> ZipOf(const Members& members) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("sheet_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&members)) + ".zip");
  zipFile zip = zipOpen64(path.string().c_str(), 0);
  EXPECT_NE(zip, nullptr);
  for (const auto& [name, bytes] : members) {
    EXPECT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    EXPECT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
  std::vector<std::uint8_t> bytes;
  {
    // Closed before it is removed: Windows removes no open file.
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(path);
  return bytes;
}

constexpr const char* Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* Relations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook of one sheet as the writers lay it out, with its sheet and
// its shared texts given.
Members Workbook(const std::string& sheet, const std::string& shared = "",
                 const std::string& styles = "") {
  const std::string r = Relations;
  Members members{
      {"_rels/.rels",
       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + r + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       std::string("<workbook xmlns=\"") + Main + "\" xmlns:r=\"" + r + "\"><sheets>"
       "<sheet name=\"constants\" sheetId=\"1\" r:id=\"rId7\"/><sheet name=\"notes\" sheetId=\"2\" r:id=\"rId8\"/>"
       "</sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId8\" Type=\"" + r + "/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
       "<Relationship Id=\"rId7\" Type=\"" + r + "/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId9\" Type=\"" + r + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
       "<Relationship Id=\"rId3\" Type=\"" + r + "/styles\" Target=\"styles.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
      {"xl/worksheets/sheet2.xml", std::string("<worksheet xmlns=\"") + Main + "\"><sheetData/></worksheet>"},
  };
  if (!shared.empty()) members.push_back({"xl/sharedStrings.xml", shared});
  if (!styles.empty()) members.push_back({"xl/styles.xml", styles});
  return members;
}

std::string Sheet(const std::string& data, const std::string& prefix = "") {
  const std::string p = prefix.empty() ? "" : prefix + ":";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + p + "worksheet xmlns" +
         (prefix.empty() ? "" : ":" + prefix) + "=\"" + Main + "\"><" + p + "sheetData>" + data +
         "</" + p + "sheetData></" + p + "worksheet>";
}

std::string Shown(const Grid& grid) {
  std::string shown;
  for (const GridRow& row : grid.rows) {
    for (const Cell& cell : row.cells) {
      shown += CellName(cell.column, row.number) + "=" + std::to_string(static_cast<int>(cell.kind)) + ":" + cell.text + " ";
    }
  }
  return shown;
}

}  // namespace

// Ours comes back as the table it was written from, and an edit of one
// number cell with it.
TEST(XlsxRead, OursComesBack) {
  const TableBytes table = FixtureTable();
  std::string failure;
  const std::vector<std::uint8_t> bytes = XlsxBytes(TableRows(table).rows, failure);
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(LooksLikeZip(bytes));
  const ReadResult read = ReadXlsx(bytes);
  ASSERT_EQ(read.failure, "");
  ASSERT_EQ(read.grid.rows.size(), 109u);
  const SheetTable result = SheetToTable(read.grid, {});
  EXPECT_EQ(result.refusals, std::vector<std::string>{});
  EXPECT_EQ(result.table, table);
}

// The cells as the writers write them: shared texts (rich runs, the
// phonetic runs left out), inline texts, cells and rows without their
// names, a prefix on the elements, the format's escapes, a formula with and
// without its result, errors and truth values; the first sheet of two, by
// the workbook's order, whatever the part's name.
TEST(XlsxRead, CellsAsTheWritersWriteThem) {
  const std::string shared = std::string("<sst xmlns=\"") + Main + "\">"
      "<si><t>CHELATOR</t></si>"
      "<si><r><rPr><b/></rPr><t>ED</t></r><r><t xml:space=\"preserve\">TA </t></r><rPh sb=\"0\" eb=\"1\"><t>X</t></rPh></si>"
      "<si><t>a_x000D_b_x005F_x0041_</t></si></sst>";
  const std::string data =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>H1</t></is></c></row>"
      "<row><c t=\"s\"><v>1</v></c><c s=\"3\"><v>8.7200000000000006</v></c><c t=\"s\"><v>2</v></c></row>"
      "<row r=\"5\"><c r=\"B5\"><f>1/0</f><v></v></c><c r=\"C5\" t=\"e\"><v>#DIV/0!</v></c>"
      "<c r=\"D5\" t=\"b\"><v>1</v></c><c r=\"E5\" t=\"str\"><f>A1</f><v>CHELATOR</v></c>"
      "<c r=\"F5\"><f>2*3</f><v>6</v></c><c r=\"G5\"/></row>";
  const std::string expected =
      "A1=2:CHELATOR B1=2:H1 A2=2:EDTA  B2=1:8.7200000000000006 C2=2:a\rb_x0041_ "
      "B5=3: C5=4:#DIV/0! D5=5:TRUE E5=2:CHELATOR F5=1:6 ";
  for (const std::string& prefix : {std::string(), std::string("x")}) {
    SCOPED_TRACE(prefix);
    const ReadResult read = ReadXlsx(ZipOf(Workbook(Sheet(data, prefix), shared)));
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(Shown(read.grid), expected);
  }
}

// What is no workbook, or a damaged one, is refused with the reason.
TEST(XlsxRead, RefusesWhatIsNoWorkbook) {
  const std::string doctype = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]>" + Sheet("");
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* failure;
  } Cases[] = {
      {"no ZIP file", {'P', 'K', 3, 4, 0, 0}, "no .xlsx workbook: not a ZIP file, or a damaged one"},
      {"an OpenDocument spreadsheet", ZipOf({{"content.xml", "<x/>"}, {"mimetype", "x"}}),
       "an OpenDocument spreadsheet (.ods), no .xlsx: save it as .xlsx"},
      {"a ZIP file of other things", ZipOf({{"a.txt", "a"}}), "a ZIP file without a workbook: no .xlsx"},
      {"a document type", ZipOf(Workbook(doctype)),
       "xl/worksheets/sheet1.xml declares a document type: no part of a workbook does"},
      {"XML cut short", ZipOf(Workbook(Sheet("<row>"))),
       "xl/worksheets/sheet1.xml is no well-formed XML (line 1): mismatched tag"},
      {"a shared text that is not there", ZipOf(Workbook(Sheet("<row><c t=\"s\"><v>4</v></c></row>"))),
       "xl/worksheets/sheet1.xml: cell A1 names text 4, which the workbook does not hold"},
      {"rows out of order", ZipOf(Workbook(Sheet("<row r=\"3\"/><row r=\"2\"/>"))),
       "xl/worksheets/sheet1.xml: row 2 comes after row 3"},
      {"a cell of another row", ZipOf(Workbook(Sheet("<row r=\"3\"><c r=\"A4\"/></row>"))),
       "xl/worksheets/sheet1.xml: a cell named \"A4\" in row 3"},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadXlsx(c.bytes).failure, c.failure);
  }
}

// A number whose cell style shows a date or a time (Excel's own for "1-2"
// typed into a cell) is a date, not a number: built-in date formats, and
// format codes with a day, month, year, hour or second outside their quoted
// texts and brackets.
TEST(XlsxRead, NumbersShownAsDatesAreDates) {
  const std::string styles = std::string("<styleSheet xmlns=\"") + Main + "\"><numFmts>"
      "<numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"0.000\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"&quot;m&quot;0.00\"/>"
      "<numFmt numFmtId=\"167\" formatCode=\"[Red]0.00\"/>"
      "<numFmt numFmtId=\"168\" formatCode=\"[h]:mm\"/>"
      "<numFmt numFmtId=\"169\" formatCode=\"General\"/></numFmts>"
      "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>"
      "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
      "<xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"168\"/><xf numFmtId=\"169\"/>"
      "</cellXfs></styleSheet>";
  std::string row = "<row r=\"1\">";
  for (int style = 0; style <= 8; ++style) {
    row += "<c s=\"" + std::to_string(style) + "\"><v>44928</v></c>";
  }
  row += "</row>";
  const ReadResult read = ReadXlsx(ZipOf(Workbook(Sheet(row), "", styles)));
  ASSERT_EQ(read.failure, "");
  // Style 8 is none of the workbook's: a number.
  EXPECT_EQ(Shown(read.grid),
            "A1=1:44928 B1=6:44928 C1=6:44928 D1=1:44928 E1=1:44928 F1=1:44928 G1=6:44928 "
            "H1=1:44928 I1=1:44928 ");
}
