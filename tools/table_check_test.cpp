#include "tools/table_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/shown_text.h"
#include "const2dbf/export.h"
#include "constants/dbase_table.h"
#include "dbf2const/import.h"
#include "testing/fake_platform.h"

namespace {

using Kinds = std::set<FindingKind>;
using Bytes = std::vector<std::uint8_t>;

// Twelve chelators with names, constants and comments of their own, so
// that a record in the wrong place or a value in the wrong field shows.
ConstantsTable Constants() {
  ConstantsTable table{};
  for (int i = 1; i <= ChelatorCount; ++i) {
    ChelatorRecord& chelator = table[static_cast<std::size_t>(i - 1)];
    chelator.ChelatorName.Assign(std::string("CHEL") += std::to_string(i));
    for (int k = 1; k <= HCount; ++k) {
      chelator.H(k) = EncodeReal6(i + k / 8.0).value();
      chelator.DH(k) = EncodeReal6(-i - k / 4.0).value();
    }
    for (int j = 1; j <= MetalSlotCount; ++j) {
      chelator.MetalName(j).Assign(std::string("M") += std::to_string(j));
      chelator.ML(j) = EncodeReal6(10 * i + j + 0.125).value();
      chelator.MHL(j) = EncodeReal6(j / 2.0).value();
      chelator.DML(j) = EncodeReal6(-1000.5 * j).value();
      chelator.DMHL(j) = EncodeReal6(i * j).value();
      chelator.Comment(j).Assign("slot " + std::to_string(i) + "." + std::to_string(j));
    }
  }
  return table;
}

std::string Exported() {
  const ConstantsTable table = Constants();
  std::string bytes(sizeof table, '\0');
  std::memcpy(bytes.data(), &table, sizeof table);
  FakePlatform fake;
  fake.PutFile("c", bytes);
  fake.input = "c\r\nt\r\n";
  EXPECT_EQ(RunOnFake(fake, RunExport), 0);
  return fake.FileText("t");
}

// The constants file that dbf2const makes of a table, or "" when it
// refuses the table.
std::string Imported(const std::string& table) {
  FakePlatform fake;
  fake.PutFile("t", table);
  fake.input = "t\r\nc\r\n";
  EXPECT_EQ(RunOnFake(fake, RunImport), 0);
  return fake.files.count("c") != 0 ? fake.FileText("c") : "";
}

// Field n of record r given the text `text`, which must have the field's
// width.
std::string WithField(std::string table, int r, int n, const std::string& text) {
  EXPECT_EQ(text.size(), Field(n).FieldLength);
  table.replace(RecordOffset(r) + Field(n).offset, Field(n).FieldLength, text);
  return table;
}

std::string FieldOf(const std::string& table, int r, int n) {
  return table.substr(RecordOffset(r) + Field(n).offset, Field(n).FieldLength);
}

// A column of a table laid out anew: its descriptor, and the field of ours
// whose texts it holds (0: an extra column of blanks).
struct Column {
  std::string name;
  char type;
  int width;
  int decimals;
  int source;
};

// The columns of an export, in its order.
std::vector<Column> ExportColumns() {
  std::vector<Column> columns;
  for (int n = 1; n <= TableFieldCount; ++n) {
    const TableField& field = Field(n);
    columns.push_back({std::string(field.FieldName), field.FieldType, field.FieldLength,
                       field.DecimalCount, n});
  }
  return columns;
}

// The exported table's records with the columns given, as a writer of
// dBase tables lays them out: numbers right-aligned, texts left-aligned,
// blanks around them dropped; `texts` puts other texts in some fields.
std::string LaidOut(const std::string& exported, const std::vector<Column>& columns,
                    const std::map<std::pair<int, int>, std::string>& texts = {},
                    int records = TableRecordCount) {
  int recordLength = 1;
  for (const Column& column : columns) recordLength += column.width;
  const int headerLength = 32 + 32 * static_cast<int>(columns.size()) + 1;
  std::string table(32, '\0');
  table[0] = 0x03;
  table[1] = 124;
  table[2] = 5;
  table[3] = 17;
  table[4] = static_cast<char>(records & 0xFF);
  table[8] = static_cast<char>(headerLength & 0xFF);
  table[9] = static_cast<char>(headerLength >> 8);
  table[10] = static_cast<char>(recordLength & 0xFF);
  table[11] = static_cast<char>(recordLength >> 8);
  for (const Column& column : columns) {
    std::string descriptor(32, '\0');
    descriptor.replace(0, column.name.size(), column.name);
    descriptor[11] = column.type;
    descriptor[16] = static_cast<char>(column.width);
    descriptor[17] = static_cast<char>(column.decimals);
    table += descriptor;
  }
  table += '\x0D';
  for (int r = 1; r <= records; ++r) {
    table += ' ';
    for (const Column& column : columns) {
      std::string text;
      if (column.source != 0) {
        const auto given = texts.find({r, column.source});
        text = given != texts.end() ? given->second : FieldOf(exported, r, column.source);
      }
      const auto first = text.find_first_not_of(' ');
      const auto last = text.find_last_not_of(' ');
      text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
      const auto width = static_cast<std::size_t>(column.width);
      if (text.size() > width) text.resize(width);
      const std::string blanks(width - text.size(), ' ');
      table += column.type == 'C' ? text + blanks : blanks + text;
    }
  }
  return table;
}

// The columns with column n put just before column `before` (n > before).
std::vector<Column> Moved(const std::vector<Column>& columns, int n, int before) {
  std::vector<Column> moved;
  for (int m = 1; m <= static_cast<int>(columns.size()); ++m) {
    if (m == before) moved.push_back(columns[static_cast<std::size_t>(n - 1)]);
    if (m != n) moved.push_back(columns[static_cast<std::size_t>(m - 1)]);
  }
  return moved;
}

std::vector<Column> Widened(std::vector<Column> columns, int n, int width) {
  columns[static_cast<std::size_t>(n - 1)].width = width;
  return columns;
}

Bytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string TextOf(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

struct Case {
  const char* name;
  std::function<std::string(const std::string&)> make;
  Kinds kinds;
  // For a table that --repair mends: the table an export would have made
  // of what the table shows. Empty: --repair must write nothing.
  std::function<std::string(const std::string&)> meant;
};

const auto Same = [](const std::string& exported) { return exported; };
const auto Refused = FindingKind::Refused;

// One table for each kind of finding, made from the export by the edit a
// tool or a user makes; and tables in which every difference is one that
// dbf2const imports as shown (an edit of record 1, a plus sign).
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"the export itself", Same, {}, Same},
      {"an edit in the first record of a chelator",
       [](const std::string& t) {
         return WithField(WithField(t, 10, HField(2), "    6.130"), 10, ChelatorField,
                          std::string("EDTA") + std::string(21, ' '));
       },
       {}, {}},
      {"a plus sign before a right-aligned number",
       [](const std::string& t) { return WithField(t, 12, MLField, "  +23.125"); }, {}, {}},
      {"too short for a header", [](const std::string& t) { return t.substr(0, 20); },
       {FindingKind::NotDbase, Refused}, {}},
      {"no end of the descriptors",
       [](const std::string& t) { return t.substr(0, 32) + std::string(64, 'A'); },
       {FindingKind::NotDbase, Refused}, {}},
      {"a short CSV file with CR LF",
       [](const std::string&) { return std::string("CHELATOR,H1,H2\r\nEDTA,10.17,6.11\r\n"); },
       {FindingKind::TextFile, Refused}, {}},
      {"an end-of-file byte 1Ah", [](const std::string& t) { return t + '\x1A'; },
       {FindingKind::EndOfFileByte, Refused}, Same},
      {"two bytes after the records", [](const std::string& t) { return t + "\x1A\x1A"; },
       {FindingKind::TrailingBytes, Refused}, {}},
      {"a short file", [](const std::string& t) { return t.substr(0, t.size() - 100); },
       {FindingKind::ShortFile, Refused}, {}},
      {"a record packed away",
       [](const std::string& t) { return LaidOut(t, ExportColumns(), {}, 107); },
       {FindingKind::RecordCount, Refused}, {}},
      {"a record length that is not that of the fields",
       [](std::string t) {
         t[10] = static_cast<char>(162);
         return t;
       },
       {FindingKind::RecordLength, Refused}, {}},
      {"a field missing",
       [](const std::string& t) {
         auto columns = ExportColumns();
         columns.pop_back();
         return LaidOut(t, columns);
       },
       {FindingKind::FieldMissing, Refused}, {}},
      {"a field renamed",
       [](const std::string& t) {
         auto columns = ExportColumns();
         columns[CommentsField - 1].name = "NOTES";
         return LaidOut(t, columns);
       },
       {FindingKind::FieldRenamed}, {}},
      {"a field added",
       [](const std::string& t) {
         auto columns = ExportColumns();
         columns.push_back({"SOURCE", 'C', 10, 0, 0});
         return LaidOut(t, columns);
       },
       {FindingKind::FieldExtra, Refused}, {}},
      {"COMMENTS moved next to METAL",
       [](const std::string& t) { return LaidOut(t, Moved(ExportColumns(), CommentsField, MLField)); },
       {FindingKind::FieldMoved}, Same},
      {"DMHL widened to N10.3",
       [](const std::string& t) { return LaidOut(t, Widened(ExportColumns(), DMHLField, 10)); },
       {FindingKind::FieldWidth, FindingKind::FieldMoved, Refused}, Same},
      {"lower-case field names",
       [](const std::string& t) {
         auto columns = ExportColumns();
         for (Column& column : columns) {
           for (char& c : column.name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
         }
         return LaidOut(t, columns);
       },
       {}, {}},
      {"a record marked deleted",
       [](std::string t) {
         t[RecordOffset(5)] = '*';
         return t;
       },
       {FindingKind::Deleted}, {}},
      {"a number left-aligned",
       [](const std::string& t) { return WithField(t, 12, MLField, "1.5      "); },
       {FindingKind::LeftAligned},
       [](const std::string& t) { return WithField(t, 12, MLField, "      1.5"); }},
      {"a number with a plus sign, left-aligned",
       [](const std::string& t) { return WithField(t, 12, MLField, "+1.5     "); },
       {FindingKind::LeftAligned},
       [](const std::string& t) { return WithField(t, 12, MLField, "      1.5"); }},
      {"a number with a blank after it",
       [](const std::string& t) { return WithField(t, 12, MLField, "  23.125 "); },
       {FindingKind::BlankAfter}, Same},
      {"a tab after a number",
       [](const std::string& t) { return WithField(t, 1, HField(2), "  1.250\t "); },
       {FindingKind::Tab}, Same},
      {"NUL bytes after a number",
       [](const std::string& t) { return WithField(t, 12, DMLField, std::string("-3001.5\0\0", 9)); },
       {FindingKind::Nul}, Same},
      {"a decimal comma",
       [](const std::string& t) { return WithField(t, 12, MLField, "   23,125"); },
       {FindingKind::DecimalComma}, {}},
      {"stars",
       [](const std::string& t) { return WithField(t, 12, MLField, "*********"); },
       {FindingKind::Stars}, {}},
      {"a number cleared",
       [](const std::string& t) { return WithField(t, 12, MLField, "         "); },
       {FindingKind::Empty}, {}},
      {"a text that is no number",
       [](const std::string& t) { return WithField(t, 12, MLField, "     8.7a"); },
       {FindingKind::NoNumber}, {}},
      {"a number too wide for 9 characters",
       [](const std::string& t) {
         return LaidOut(t, Widened(ExportColumns(), MLField, 12), {{{12, MLField}, "1234567.125"}});
       },
       {FindingKind::TooWide, FindingKind::FieldWidth, FindingKind::FieldMoved, Refused}, {}},
      {"a number out of range",
       [](const std::string& t) { return WithField(t, 12, MLField, "     2E38"); },
       {FindingKind::OutOfRange}, {}},
      {"a name past 7 characters",
       [](const std::string& t) {
         return WithField(t, 10, ChelatorField, std::string("CITRATE2") + std::string(17, ' '));
       },
       {FindingKind::TextCut}, {}},
      {"a comment past 20 characters",
       [](const std::string& t) {
         return WithField(t, 3, CommentsField, "a comment of 22 chars   ");
       },
       {FindingKind::TextCut}, {}},
      {"a metal past 3 characters",
       [](const std::string& t) {
         return LaidOut(t, Widened(ExportColumns(), MetalField, 5), {{{4, MetalField}, "Ca2+"}});
       },
       {FindingKind::TextCut, FindingKind::FieldWidth, FindingKind::FieldMoved, Refused}, {}},
      {"a comment read as UTF-8, its character lost (U+FFFD)",
       [](const std::string& t) {
         return WithField(t, 3, CommentsField, "\xEF\xBF\xBD 20C" + std::string(17, ' '));
       },
       {FindingKind::CharacterSet}, {}},
      {"a metal saved in UTF-8",
       [](const std::string& t) { return WithField(t, 4, MetalField, "\xC3\xA9 "); },
       {FindingKind::CharacterSet}, {}},
      {"a comment in code page 437 whose bytes are no UTF-8",
       [](const std::string& t) {
         return WithField(t, 3, CommentsField, "\xE0 20\xF8" "C \xE6M \x82\xC9\xCD" + std::string(11, ' '));
       },
       {}, {}},
      {"a CSV file",
       [](const std::string&) {
         return std::string("CHELATOR,H1,H2,H3,H4,DH1,DH2,DH3,DH4,METAL,ML,MHL,DML,DMHL,COMMENTS\r\n"
                            "EDTA,1.0,2.0,3.0,4.0,0,0,0,0,Ca,10.7,3.1,0,0,\r\n");
       },
       {FindingKind::TextFile, Refused}, {}},
      {"a CSV file in UTF-16",
       [](const std::string&) {
         std::string utf16 = "\xFF\xFE";
         for (const char c : std::string("CHELATOR\tH1\tH2\tH3\tH4\tDH1\tDH2\tDH3\tDH4\tMETAL\r\n")) {
           utf16 += c;
           utf16 += '\0';
         }
         return utf16;
       },
       {FindingKind::TextFile, Refused}, {}},
      {"a short CSV file", [](const std::string&) { return std::string("CHELATOR,H1\nEDTA,1\n"); },
       {FindingKind::TextFile, Refused}, {}},
      {"a ZIP file",
       [](const std::string&) { return std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + std::string(40, '\0'); },
       {FindingKind::TextFile, Refused}, {}},
      {"a number whose zeros at the end take a tenth character",
       [](const std::string& t) {
         return LaidOut(t, Widened(ExportColumns(), DMHLField, 10), {{{12, DMHLField}, "-17100.500"}});
       },
       {FindingKind::TooWide, FindingKind::FieldWidth, FindingKind::FieldMoved, Refused},
       [](const std::string& t) { return WithField(t, 12, DMHLField, "-17100.50"); }},
      {"numbers of 15 decimals in a field of 24 characters",
       [](const std::string& t) {
         return LaidOut(t, Widened(ExportColumns(), MLField, 24),
                        {{{12, MLField}, "10.190000000000000"}, {{13, MLField}, "123456789.000000"}});
       },
       {FindingKind::TooWide, FindingKind::FieldWidth, FindingKind::FieldMoved, Refused},
       [](const std::string& t) {
         return WithField(WithField(t, 12, MLField, "   10.190"), 13, MLField, "123456789");
       }},
      {"an acid constant edited in the fifth record of a chelator",
       [](const std::string& t) { return WithField(t, 14, HField(2), "    6.130"); },
       {FindingKind::LostEdit}, {}},
      {"two records of two chelators swapped",
       [](std::string t) {
         const std::string second = t.substr(RecordOffset(2), TableRecordLength);
         t.replace(RecordOffset(2), TableRecordLength, t.substr(RecordOffset(11), TableRecordLength));
         t.replace(RecordOffset(11), TableRecordLength, second);
         return t;
       },
       {FindingKind::Order}, {}},
      {"one chelator in two groups",
       [](std::string t) {
         t.replace(RecordOffset(19), 9 * TableRecordLength,
                   t.substr(RecordOffset(10), 9 * TableRecordLength));
         return t;
       },
       {FindingKind::Order}, {}},
  };
  return cases;
}

Kinds KindsOf(const TableCheck& check) {
  Kinds kinds;
  for (const Finding& finding : check.findings) kinds.insert(finding.kind);
  return kinds;
}

std::string Lines(const TableCheck& check) {
  std::string lines;
  for (const Finding& finding : check.findings) lines += FindingLine(finding) + "\n";
  return lines;
}

// Each kind of finding is found alone in its table; the table is mended
// when, and only when, no finding needs a guess; a mended table has no
// finding left and imports what the meant table imports.
TEST(TableCheck, FindsEachKindAndMendsWhatTakesNoGuess) {
  const std::string exported = Exported();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string table = c.make(exported);
    const TableCheck check = CheckTable(BytesOf(table));
    EXPECT_EQ(KindsOf(check), c.kinds) << Lines(check);
    const bool cleanExit = check.findings.empty();
    EXPECT_EQ(cleanExit, c.kinds.empty());
    const bool mended = check.Mendable();
    EXPECT_EQ(mended, static_cast<bool>(c.meant) || c.kinds.empty()) << Lines(check);
    if (!mended) continue;
    const std::string repaired = TextOf(check.repaired);
    if (c.kinds.empty()) {
      EXPECT_EQ(repaired, table);
    }
    EXPECT_TRUE(CheckTable(check.repaired).findings.empty()) << Lines(CheckTable(check.repaired));
    const std::string constants = Imported(repaired);
    EXPECT_EQ(constants.size(), ConstantsFileSize);
    if (c.meant) {
      EXPECT_EQ(constants, Imported(c.meant(exported)));
    }
  }
}

// What a user reads: the record, its chelator and the field, the text as
// it stands, what dbf2const and other readers make of it, and the mend.
TEST(TableCheck, LinesNameRecordChelatorAndField) {
  const std::string exported = Exported();
  const auto lineOf = [](const std::string& table) {
    const TableCheck check = CheckTable(BytesOf(table));
    return check.findings.empty() ? std::string() : FindingLine(check.findings.front());
  };
  EXPECT_EQ(lineOf(WithField(exported, 12, MLField, "1.5      ")),
            "record 12, chelator 2 (CHEL2), ML: \"1.5      \": left-aligned, blanks after the "
            "number; dbf2const reads 0.000, other readers 1.5; --repair mends it");
  EXPECT_EQ(lineOf(WithField(exported, 12, MLField, "   23,125")),
            "record 12, chelator 2 (CHEL2), ML: \"   23,125\": a decimal comma; dbf2const reads "
            "0.000; not mended: 1,5 may be 1.5 or 1500");
  EXPECT_EQ(lineOf(exported + '\x1A'),
            "table: an end-of-file byte 1Ah after the last record; --repair mends it");
  EXPECT_EQ(lineOf(WithField(exported, 3, CommentsField, "\xEF\xBF\xBD 20C" + std::string(17, ' '))),
            "record 3, chelator 1 (CHEL1), COMMENTS: \"\u2229\u2510\u255C 20C\" holds the bytes EF BF "
            "BD, "
            "U+FFFD in UTF-8: a character that a reader could not read; the table was read in "
            "another character set than its code page 437; not mended: the character meant is "
            "lost: open the table in code page 437 (LibreOffice: \"Western Europe "
            "(DOS/OS2-437/US)\", IBMPC_437) and redo the edit");
  EXPECT_EQ(lineOf("CHELATOR;H1;H2;H3;H4;DH1;DH2;DH3;DH4;METAL;ML;MHL;DML;DMHL;COMMENTS\n"),
            "table: a CSV file, not a dBase table; its first line begins "
            "\"CHELATOR;H1;H2;H3;H4;DH1;DH2;DH3;DH4;METAL;ML;MHL;DML;DMHL;C\"; not mended: "
            "sheet2dbf makes the table of a spreadsheet's .xlsx or CSV file (man sheet2dbf)");
  EXPECT_EQ(lineOf("\xEF\xBB\xBF" "CHELATOR,H1\r\nEDTA,10.19\r\n"),
            "table: a CSV file in UTF-8, not a dBase table; its first line \"CHELATOR,H1\"; not "
            "mended: sheet2dbf makes the table of a spreadsheet's .xlsx or CSV file (man "
            "sheet2dbf)");
  EXPECT_EQ(lineOf(std::string("\xFF\xFE" "C\0H\0", 6)),
            "table: a text file in UTF-16 (a spreadsheet's CSV or \"Unicode text\"), not a dBase "
            "table; not mended: sheet2dbf makes the table of a spreadsheet's .xlsx or CSV file "
            "(man sheet2dbf)");
  EXPECT_EQ(lineOf(LaidOut(exported, ExportColumns(), {}, 107)),
            "table: 107 records, not 108: records removed, packed away or filtered; not mended: "
            "every chelator keeps its 9 slots: to remove a metal, empty the slot in place (blank "
            "its METAL, numbers and COMMENTS), in a new export");
  std::string deleted = exported;
  deleted[RecordOffset(5)] = '*';
  EXPECT_EQ(lineOf(deleted),
            "record 5, chelator 1 (CHEL1): marked deleted: readers hide it, dbf2const imports it "
            "all the same; not mended: every chelator keeps its 9 slots: to remove a metal, empty "
            "the slot in place (blank its METAL, numbers and COMMENTS), in a new export");
  EXPECT_EQ(lineOf(LaidOut(exported, Widened(ExportColumns(), DMHLField, 10),
                           {{{12, DMHLField}, "-17100.500"}})),
            "field DMHL: N10.3, not N9.3; --repair mends it");
  const TableCheck widened = CheckTable(BytesOf(LaidOut(
      exported, Widened(ExportColumns(), DMHLField, 10), {{{12, DMHLField}, "-17100.500"}})));
  const auto tooWide = std::find_if(widened.findings.begin(), widened.findings.end(),
                                   [](const Finding& f) { return f.kind == FindingKind::TooWide; });
  ASSERT_NE(tooWide, widened.findings.end());
  EXPECT_EQ(FindingLine(*tooWide),
            "record 12, chelator 2 (CHEL2), DMHL: \"-17100.500\": more than 9 characters; "
            "-17100.50 holds the same value in 9; --repair mends it");
  EXPECT_EQ(lineOf(WithField(exported, 14, HField(2), "    6.130")),
            "record 14, chelator 2 (CHEL2), H2: \"6.130\" differs from the others of records 11 "
            "to 18: dbf2const reads H2 from record 10 alone, and this edit would be lost; not "
            "mended: which value is meant would be a guess");
}

// What comes from the file reaches the line decoded and harmless: a type
// byte that is a control (ESC 7 would save a terminal's cursor), a name in
// code page 437; a line ends nowhere but at its end.
TEST(TableCheck, LinesShowTheFilesBytesDecodedAndControlsEscaped) {
  const std::string exported = Exported();
  const auto linesOf = [](const std::string& table) {
    std::vector<std::string> lines;
    for (const Finding& f : CheckTable(BytesOf(table)).findings) lines.push_back(FindingLine(f));
    return lines;
  };
  std::string typed = exported;
  typed[32 + 32 * (HField(1) - 1) + 11] = '\x1B';
  const auto typeLines = linesOf(typed);
  ASSERT_FALSE(typeLines.empty());
  EXPECT_EQ(typeLines.front(), "field H1: \\x1B9.3, not N9.3; --repair mends it");
  const std::string named =
      WithField(WithField(exported, 10, ChelatorField,
                          std::string("\x9A\x1B[2J\rX") + std::string(18, ' ')),
                12, MLField, "1.5      ");
  const auto nameLines = linesOf(named);
  ASSERT_FALSE(nameLines.empty());
  EXPECT_NE(nameLines.front().find("(\xC3\x9C\\x1B[2J\\x0DX)"), std::string::npos)
      << nameLines.front();
  for (const auto& lines : {typeLines, nameLines}) {
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find_first_of("\r\n\x1B\x07"), std::string::npos) << line;
    }
  }
}

// A table cut short (one still being written) and a text file get one
// verdict: no line says that --repair mends what the summary says it cannot.
TEST(TableCheck, AShortTableOrATextFileGetsOneVerdict) {
  const std::string exported = Exported();
  for (const std::string& table :
       {exported.substr(0, 5000), std::string("CHELATOR;H1\nEDTA;10.17\n")}) {
    SCOPED_TRACE(table.size());
    const TableCheck check = CheckTable(BytesOf(table));
    EXPECT_FALSE(check.Mendable());
    for (const std::string& line : CheckReport(check, "t.dbf", true, "o.dbf")) {
      EXPECT_EQ(line.find("--repair mends it"), std::string::npos) << line;
    }
  }
  const auto report = CheckReport(CheckTable(BytesOf("CHELATOR,H1\nEDTA,10.17\n" +
                                                      std::string(40, 'x'))),
                                  "t.csv", false);
  ASSERT_EQ(report.size(), 3u);
  EXPECT_EQ(report[0],
            "t.csv: table: a CSV file, not a dBase table; its first line \"CHELATOR,H1\"; not "
            "mended: sheet2dbf makes the table of a spreadsheet's .xlsx or CSV file (man "
            "sheet2dbf)");
  EXPECT_EQ(report[1].find("records"), std::string::npos) << report[1];
}

// Whatever the bytes, the check ends, and a table that it mends passes it.
TEST(TableCheck, AnyPrefixOfATableIsChecked) {
  const std::string exported = Exported() + '\x1A';
  for (std::size_t size = 0; size <= exported.size(); size += 37) {
    SCOPED_TRACE(size);
    const TableCheck check = CheckTable(BytesOf(exported.substr(0, size)));
    EXPECT_FALSE(check.findings.empty());
    EXPECT_FALSE(check.Mendable());
  }
}

std::string FileOf(const ConstantsTable& table) {
  std::string bytes(sizeof table, '\0');
  std::memcpy(bytes.data(), &table, sizeof table);
  return bytes;
}

// The records of a table in another order: record k of the result is
// record order[k - 1] of the table.
std::string Reordered(const std::string& table, const std::vector<int>& order) {
  std::string reordered = table.substr(0, TableHeaderLength);
  for (const int r : order) reordered += table.substr(RecordOffset(r), TableRecordLength);
  return reordered + table.substr(TableFileSize);
}

// The records sorted as a spreadsheet sorts them by one field (a stable
// sort), and in reverse.
std::string SortedBy(const std::string& table, int n) {
  std::vector<int> order;
  for (int r = 1; r <= TableRecordCount; ++r) order.push_back(r);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return FieldOf(table, a, n) < FieldOf(table, b, n); });
  return Reordered(table, order);
}

std::string Reversed(const std::string& table) {
  std::vector<int> order;
  for (int r = TableRecordCount; r >= 1; --r) order.push_back(r);
  return Reordered(table, order);
}

// Slots 4 and 5 of chelator 3 unused: no metal, no values, no comment.
void TwoEmptySlots(ConstantsTable& c) {
  for (const int j : {4, 5}) {
    c[2].MetalName(j).Assign("");
    c[2].ML(j) = c[2].MHL(j) = c[2].DML(j) = c[2].DMHL(j) = Real6Zero;
    c[2].Comment(j).Assign("");
  }
}

// Records sorted out of their chelators' nine, checked against the
// constants they were exported from: put back when each names one slot of
// ORIGINAL (unused slots alike are interchangeable), with an edit made
// after the sort kept; otherwise left for the checks of the order, which
// say why, as they do without ORIGINAL. Chelators or metal slots in
// another order, each chelator's nine records together, look like an
// export: the table has no finding, with ORIGINAL or without, and the
// change report shows what the import changes.
TEST(TableCheck, PutsSortedRecordsBackAgainstOriginal) {
  const auto byMetal = [](const std::string& t) { return SortedBy(t, MetalField); };
  const struct {
    const char* name;
    std::function<void(ConstantsTable&)> original;
    std::function<std::string(const std::string&)> make;
    bool restored;
    // The values that the import of the result changes: for chelators 2 to
    // 12 moved (to 1, 10, 11, 12, 2 ...), each its name, H, DH, and ML,
    // DMHL and the comment of its 9 slots (36); for all in reverse, also
    // the slots' metals, MHL and DML but for slot 5, which stays (60 each).
    std::size_t changes;
    const char* without;  // the end of the first finding's line without ORIGINAL ("": none)
    const char* with;     // and with it, when the order is not restored
  } cases[] = {
      {"sorted by metal", {}, byMetal, true, 0,
       "dbfcheck --against ORIGINAL (the constants file, or the table exported from it) puts "
       "the records back", ""},
      {"sorted by metal, then one ML edited",
       {},
       [](const std::string& t) { return WithField(SortedBy(t, MetalField), 30, MLField, "    1.500"); },
       true, 1, "puts the records back", ""},
      {"sorted by metal, with two unused slots alike", TwoEmptySlots, byMetal, true, 0,
       "puts the records back", ""},
      {"sorted by metal, with two unused slots of other values",
       [](ConstantsTable& c) {
         TwoEmptySlots(c);
         c[2].ML(5) = EncodeReal6(1.0).value();
       },
       byMetal, false, 0,
       "records of one chelator and metal differ, and which is which would be a guess: export "
       "again and redo the edit",
       "which of them is which would be a guess: export again and redo the edit"},
      {"sorted by metal, one metal renamed",
       {},
       [](const std::string& t) { return SortedBy(WithField(t, 40, MetalField, "Zn "), MetalField); },
       false, 0, "puts the records back",
       "the records do not each name one chelator and metal slot of ORIGINAL: export again and "
       "redo the edit"},
      {"chelators sorted by their comments", {},
       [](const std::string& t) { return SortedBy(t, CommentsField); }, false, 396, "", ""},
      {"in reverse", {}, Reversed, false, 720, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConstantsTable constants = Constants();
    if (c.original) c.original(constants);
    FakePlatform fake;
    fake.PutFile("c", FileOf(constants));
    fake.input = "c\r\nt\r\n";
    ASSERT_EQ(RunOnFake(fake, RunExport), 0);
    const std::string exported = fake.FileText("t");
    const std::string table = c.make(exported);
    ASSERT_EQ(table.size(), TableFileSize);
    const TableCheck alone = CheckTable(BytesOf(table));
    const TableCheck check = CheckTable(BytesOf(table), &constants);
    if (*c.without == '\0') {
      EXPECT_TRUE(alone.findings.empty()) << Lines(alone);
      EXPECT_TRUE(check.findings.empty()) << Lines(check);
    } else {
      EXPECT_FALSE(alone.Mendable());
      ASSERT_FALSE(alone.findings.empty());
      EXPECT_TRUE(FindingLine(alone.findings.front()).ends_with(c.without)) << Lines(alone);
      EXPECT_EQ(check.Mendable(), c.restored) << Lines(check);
      ASSERT_FALSE(check.findings.empty());
      EXPECT_EQ(check.findings.front().kind, FindingKind::Order);
    }
    if (!c.restored && *c.with != '\0') {
      EXPECT_TRUE(FindingLine(check.findings.front()).ends_with(c.with)) << Lines(check);
    }
    if (c.restored) {
      EXPECT_EQ(FindingLine(check.findings.front()),
                "table: records not in the order of an export (sorted or filtered): each names a "
                "chelator and metal slot of ORIGINAL, and is put back in its place; the records "
                "are numbered below in that order; --repair mends it");
      if (c.changes == 0) {
        EXPECT_EQ(TextOf(check.repaired), exported);
      }
    }
    if (!check.Mendable()) continue;
    const ChangeList list = ChangeReport(BytesOf(FileOf(constants)), check.repaired, "t", "c");
    EXPECT_EQ(list.changed, c.changes);
  }
}

// The change report's lines, each after "t: ", and the line that counts.
std::vector<std::string> ChangeLines(const std::string& original, const std::string& table) {
  return ChangeReport(BytesOf(original), BytesOf(table), "t", "c").lines;
}

// Edits of the table, of ORIGINAL, or both, and what the report says of
// each: a value of a chelator's first record and of a metal slot, an edit
// that dbf2const does not read (none), texts in code page 437 and with a
// control byte, a slot emptied, names that are blank or not their own,
// and a value that only the export's three decimals change.
TEST(ChangeReport, ListsEveryValueThatTheImportChanges) {
  const struct {
    const char* name;
    std::function<void(ConstantsTable&)> original;
    std::function<std::string(const std::string&)> edit;
    std::vector<std::string> lines;
  } cases[] = {
      {"the export unedited", {}, Same, {"t: importing it changes no value of c"}},
      {"ML of a slot and H2 of its chelator's first record",
       {},
       [](const std::string& t) {
         return WithField(WithField(t, 12, MLField, "    0.000"), 10, HField(2), "    6.130");
       },
       {"t: CHEL2, H2: 2.250 \u2192 6.130", "t: CHEL2, M3, ML: 23.125 \u2192 0.000",
        "t: importing it changes 2 values of c"}},
      {"H2 in the fifth record of a chelator, which dbf2const does not read",
       {},
       [](const std::string& t) { return WithField(t, 14, HField(2), "    6.130"); },
       {"t: importing it changes no value of c"}},
      {"a comment in code page 437, a name with a control byte",
       {},
       [](const std::string& t) {
         return WithField(WithField(t, 3, CommentsField, "\xE0 20\xF8" "C \xE6M" + std::string(15, ' ')),
                          1, ChelatorField, "CH\x01" + std::string(22, ' '));
       },
       {"t: CHEL1, CHELATOR: \"CHEL1\" \u2192 \"CH\\x01\"",
        "t: CHEL1, M3, COMMENTS: \"slot 1.3\" \u2192 \"\u03B1 20\u00B0C \u00B5M\"",
        "t: importing it changes 2 values of c"}},
      {"a slot emptied in place",
       {},
       [](const std::string& t) {
         std::string emptied = WithField(t, 20, MetalField, "   ");
         for (const int n : {MLField, MHLField, DMLField, DMHLField}) {
           emptied = WithField(emptied, 20, n, "    0.000");
         }
         return WithField(emptied, 20, CommentsField, std::string(24, ' '));
       },
       {"t: CHEL3, M2, METAL: \"M2\" \u2192 \"\"", "t: CHEL3, M2, ML: 32.125 \u2192 0.000",
        "t: CHEL3, M2, MHL: 1.000 \u2192 0.000", "t: CHEL3, M2, DML: -2001.000 \u2192 0.000",
        "t: CHEL3, M2, DMHL: 6.000 \u2192 0.000", "t: CHEL3, M2, COMMENTS: \"slot 3.2\" \u2192 \"\"",
        "t: importing it changes 6 values of c"}},
      {"a blank name, a name twice, a metal twice, a blank metal",
       [](ConstantsTable& c) {
         c[0].ChelatorName.Assign("");
         c[2].ChelatorName.Assign("CHEL2");
         c[3].MetalName(2).Assign("M1");
         c[3].MetalName(4).Assign("");
       },
       [](const std::string& t) {
         std::string edited = t;
         for (const int r : {1, 11, 20, 29, 31, 32}) edited = WithField(edited, r, MLField, "    7.000");
         return edited;
       },
       {"t: chelator 1, M1, ML: 11.125 \u2192 7.000",
        "t: chelator 2 (CHEL2), M2, ML: 22.125 \u2192 7.000",
        "t: chelator 3 (CHEL2), M2, ML: 32.125 \u2192 7.000",
        "t: CHEL4, slot 2 (M1), ML: 42.125 \u2192 7.000",
        "t: CHEL4, slot 4, ML: 44.125 \u2192 7.000",
        "t: CHEL4, M5, ML: 45.125 \u2192 7.000",
        "t: importing it changes 6 values of c"}},
      {"a fourth decimal, which every export rounds, and an edit beside it",
       [](ConstantsTable& c) {
         c[1].MHL(1) = EncodeReal6(1.0625).value();
         c[1].MHL(2) = EncodeReal6(1.0625).value();
       },
       [](const std::string& t) { return WithField(t, 11, MHLField, "    1.062"); },
       {"t: CHEL2, M1, MHL: 1.0625 \u2192 1.063", "t: CHEL2, M2, MHL: 1.0625 \u2192 1.062",
        "t: importing it changes 2 values of c, 1 of them as an unedited export does (3 "
        "decimals in 9 characters)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConstantsTable constants = Constants();
    if (c.original) c.original(constants);
    const std::string original = FileOf(constants);
    FakePlatform fake;
    fake.PutFile("c", original);
    fake.input = "c\r\nt\r\n";
    ASSERT_EQ(RunOnFake(fake, RunExport), 0);
    const std::string table = c.edit(fake.FileText("t"));
    EXPECT_EQ(ChangeLines(original, table), c.lines);
    // ORIGINAL may be the table exported from the constants file: its
    // constants are those that dbf2const imports of it. The values with a
    // fourth decimal are then those of the export.
    if (!c.original) {
      EXPECT_EQ(ChangeLines(fake.FileText("t"), table), c.lines);
    }
  }
}

// ORIGINAL that is neither a constants file nor a table that dbf2const
// takes, and a table that dbf2const refuses: nothing is compared, and the
// refusal says why.
TEST(ChangeReport, RefusesWhatHoldsNoConstants) {
  const std::string exported = Exported();
  const std::string constants = FileOf(Constants());
  const struct {
    const char* name;
    std::string original;
    std::string table;
    std::string refusal;
  } cases[] = {
      {"a constants file a byte short", constants.substr(1), exported,
       "c: 5963 bytes: neither a constants file (5964 bytes) nor a table that dbf2const takes "
       "(17901 bytes, its header giving 108 records of 161 bytes after 513)"},
      {"a constants file a byte long", constants + '\x1A', exported,
       "c: 5965 bytes: neither a constants file (5964 bytes) nor a table that dbf2const takes "
       "(17901 bytes, its header giving 108 records of 161 bytes after 513)"},
      {"a table of the size whose header counts 107 records", [&] {
         std::string t = exported;
         t[4] = 107;
         return t;
       }(), exported,
       "c: 17901 bytes: neither a constants file (5964 bytes) nor a table that dbf2const takes "
       "(17901 bytes, its header giving 108 records of 161 bytes after 513)"},
      {"a table with its end-of-file byte", constants, exported + '\x1A',
       "t: dbf2const refuses the table: there is nothing it would import"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChangeList list = ChangeReport(BytesOf(c.original), BytesOf(c.table), "t", "c");
    EXPECT_EQ(list.refusal, c.refusal);
    EXPECT_TRUE(list.lines.empty());
  }
}

// After the check, the report is of the table that dbf2const would
// import: OUT once --repair writes it, the table as it stands when
// dbf2const takes it, else the table mended; or a line that there is none.
TEST(ChangeReport, AfterTheCheckIsOfTheTableThatWouldBeImported) {
  const std::string exported = Exported();
  const ConstantsTable constants = Constants();
  const std::string left = WithField(exported, 12, MLField, "1.5      ");
  const std::string comma = WithField(exported, 12, MLField, "   23,125");
  const struct {
    const char* name;
    std::string table;
    bool repair;
    std::vector<std::string> lines;
  } cases[] = {
      {"a number left-aligned, as it stands", left, false,
       {"t: CHEL2, M3, ML: 23.125 \u2192 0.000", "t: importing it changes 1 value of c"}},
      {"a number left-aligned, as --repair writes it", left, true,
       {"o: CHEL2, M3, ML: 23.125 \u2192 1.500", "o: importing it changes 1 value of c"}},
      {"refused for its end-of-file byte, and mended", left + '\x1A', false,
       {"t (mended): CHEL2, M3, ML: 23.125 \u2192 1.500",
        "t (mended): importing it changes 1 value of c"}},
      {"a comma that --repair refuses, as it stands", comma, true,
       {"t: CHEL2, M3, ML: 23.125 \u2192 0.000", "t: importing it changes 1 value of c"}},
      {"refused, and not mended", comma + '\x1A', false,
       {"t: no change report against c: dbf2const refuses the table, and it cannot be mended "
        "without a guess"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TableCheck check = CheckTable(BytesOf(c.table));
    EXPECT_EQ(CheckChangeReport(check, BytesOf(c.table), constants, "t", c.repair, "o", "c"),
              c.lines);
  }
}

// Each byte of code page 437 shown as a character of its own: the
// printable ASCII bytes as themselves, controls escaped, the upper half as
// Unicode's characters (a few known ones checked, and no two alike).
TEST(ChangeReport, TextsAreShownFromCodePage437) {
  EXPECT_EQ(ShownCp437("A~ \x7F\x1B[2J"), "A~ \\x7F\\x1B[2J");
  EXPECT_EQ(ShownCp437("\x80\x9E\xB3\xE1\xFF"), "\u00C7\u20A7\u2502\u00DF\u00A0");
  std::set<std::string> shown;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    shown.insert(ShownCp437(std::string(1, static_cast<char>(byte))));
  }
  EXPECT_EQ(shown.size(), 128u);
}

}  // namespace
