#include "tools/table_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
      {"a CSV file",
       [](const std::string&) { return std::string("CHELATOR,H1,H2\r\nEDTA,10.17,6.11\r\n"); },
       {FindingKind::NotDbase, Refused}, {}},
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
            "t.csv: table: a text file (such as a CSV file), not a dBase table: its first 32 "
            "bytes are text; not mended: there is no table to mend");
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

}  // namespace
