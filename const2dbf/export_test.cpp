/*
 * Runs the whole export against a fake platform and checks the exit code, console text, platform
 * calls and table bytes. A test usually builds a constants file with SampleTable and FileOf,
 * stores it in the fake, queues the typed lines and then calls Go. Afterwards the same fake holds
 * what the run left behind, and Record cuts single records out of the table. Preparation must come
 * before Go, because the run consumes the input and meets the planned failures. The last test
 * calls BuildTableRecord directly.
 */
#include "const2dbf/export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "constants/chelator_record.h"
#include "constants/real6.h"
#include "testing/failure_places.h"
#include "testing/fake_platform.h"

namespace {

// Spelled out here rather than taken from the program, so a changed prompt text makes the tests
// fail.
constexpr const char* Prompt1 = "NAME OF PLIX CONSTANTS FILE TO CONVERT? ";
constexpr const char* Prompt2 = "NAME OF DBASEIII FILE TO SAVE TO? ";

Real6 Value(double v) { return *EncodeReal6(v); }

// A small constants file: chelator i is named "CHEL<i>", its H[k] is
// i + k/8, DH[k] is -k; slot j holds metal "M<j>", ML = j + 0.0625 and
// comment "comment <i>.<j>". Chelator 12 keeps empty strings and zeros.
ConstantsTable SampleTable() {
  // The braces zero the whole table. DMHL is never set below, so it prints as 0.000 in the
  // expected records.
  ConstantsTable table{};
  for (int i = 1; i <= 11; ++i) {
    ChelatorRecord& r = table[static_cast<std::size_t>(i - 1)];
    r.ChelatorName.Assign("CHEL" + std::to_string(i));
    for (int k = 1; k <= 4; ++k) {
      r.H(k) = Value(i + k / 8.0);
      r.DH(k) = Value(-k);
    }
    for (int j = 1; j <= 9; ++j) {
      // Appended, not "M" + ...: GCC 12 at -O3 warns of a false overlap
      // (-Wrestrict) there.
      r.MetalName(j).Assign(std::string("M").append(std::to_string(j)));
      // 1.0625 has four decimals, so the three-decimal field shows it rounded, as 1.063.
      r.ML(j) = Value(j + 0.0625);
      // With three decimals this is "123456.000", ten characters for a field of nine: the last
      // digit is cut and 123456.00 remains. DML loses its last digit the same way and ends as
      // -12345.67.
      r.MHL(j) = Value(123456.0);
      r.DML(j) = Value(-12345.678);
      r.Comment(j).Assign("comment " + std::to_string(i) + "." +
                          std::to_string(j));
    }
  }
  return table;
}

std::string FileOf(const ConstantsTable& table) {
  // The table is a plain byte image without padding, so copying its 5964 bytes gives exactly the
  // file the program reads.
  std::string bytes(sizeof table, '\0');
  std::memcpy(bytes.data(), &table, sizeof table);
  return bytes;
}

std::string Record(const std::string& table, int r) {
  // r counts from 1: record 18 starts at 513 + 161 x 17 = 3250. substr throws if the table ends
  // before that, so check the table's size first.
  return table.substr(513 + 161 * static_cast<std::size_t>(r - 1), 161);
}

// The expected record, field by field, as a reader would see it.
std::string ExpectedRecord(const std::string& chelator, const std::string& h,
                           const std::string& metal, const std::string& ml,
                           const std::string& comment) {
  // resize works both ways: it fills a short text with blanks and cuts a long one.
  auto pad = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  // The leading blank is the deletion flag. h must hold eight numbers and ml four, nine characters
  // each: 1 + 25 + 72 + 3 + 36 + 24 = 161.
  return " " + pad(chelator, 25) + h + pad(metal, 3) + ml + pad(comment, 24);
}

struct ProgramRun {
  FakePlatform fake;
  // Starts at -1, which no test expects, so a run that never took place cannot pass for exit code
  // 0.
  int code = -1;
  void Go() { code = RunOnFake(fake, RunExport); }
};

TEST(Export, WritesTheWholeDatedTable) {
  ProgramRun run;
  run.fake.PutFile("CONST.KDT", FileOf(SampleTable()));
  run.fake.input = "CONST.KDT\r\nTABLE.DBF\r\n";
  run.fake.date = {2024, 5, 17};
  run.Go();

  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.fake.output, std::string(Prompt1) + Prompt2 + "SUCCESSFUL\r\n");
  const std::string table = run.fake.FileText("TABLE.DBF");
  // ASSERT, not EXPECT: the record checks below need a table of full length.
  ASSERT_EQ(table.size(), 17901u);
  // Version 3, then the date 2024 - 1900 = 7Ch, 5, 17 = 11h; 108 records = 6Ch; header length
  // 0201h = 513; record length A1h = 161. The explicit 12 is needed because the literal contains
  // zero bytes.
  EXPECT_EQ(
      table.substr(0, 12),
      std::string("\x03\x7C\x05\x11\x6C\x00\x00\x00\x01\x02\xA1\x00", 12));
  EXPECT_EQ(table[512], '\x0D');

  const std::string h1 =
      "    1.125    1.250    1.375    1.500"
      "   -1.000   -2.000   -3.000   -4.000";
  EXPECT_EQ(
      Record(table, 1),
      ExpectedRecord("CHEL1", h1, "M1", "    1.063123456.00-12345.67    0.000",
                     "comment 1.1"));
  const std::string h2 =
      "    2.125    2.250    2.375    2.500"
      "   -1.000   -2.000   -3.000   -4.000";
  // Chelator 2, slot 9: 9 x (2 - 1) + 9 = 18.
  EXPECT_EQ(
      Record(table, 18),
      ExpectedRecord("CHEL2", h2, "M9", "    9.063123456.00-12345.67    0.000",
                     "comment 2.9"));
  const std::string zeros =
      "    0.000    0.000    0.000    0.000"
      "    0.000    0.000    0.000    0.000";
  // The last record, chelator 12 and slot 9. Empty strings become blanks, but zero numbers are
  // still printed as 0.000.
  EXPECT_EQ(Record(table, 108),
            ExpectedRecord("", zeros, "",
                           "    0.000    0.000    0.000    0.000", ""));
  EXPECT_EQ(run.fake.OpenHandles(), 0u);
}

TEST(Export, ShowsEachPromptAtOnceOnTheConsole) {
  ProgramRun run;
  run.fake.PutFile("c", FileOf(SampleTable()));
  run.fake.input = "c\r\nt\r\n";
  run.Go();
  // Guards the two index accesses below.
  ASSERT_GE(run.fake.outputWrites.size(), 3u);
  // The first write holds the first prompt and nothing else, so it was not held back to be joined
  // with later text.
  EXPECT_EQ(run.fake.outputWrites[0], std::strlen(Prompt1));
  EXPECT_EQ(run.fake.outputWrites[1], std::strlen(Prompt2));
}

TEST(Export, WritesAllOutputInOneBlockIntoAFile) {
  ProgramRun run;
  run.fake.outputIsDevice = false;
  run.fake.PutFile("c", FileOf(SampleTable()));
  run.fake.input = "c\r\nt\r\n";
  run.Go();
  // The 12 is "SUCCESSFUL" with its CR and LF. One entry in the list means one write for the whole
  // run.
  EXPECT_EQ(run.fake.outputWrites,
            (std::vector<std::size_t>{std::strlen(Prompt1) +
                                      std::strlen(Prompt2) + 12}));
}

TEST(Export, UsesOnlyTheFirst5964BytesOfALongerFile) {
  ProgramRun run;
  run.fake.PutFile("c", FileOf(SampleTable()) + "trailing bytes");
  run.fake.PutFile("same", FileOf(SampleTable()));
  run.fake.input = "c\r\nt\r\n";
  run.Go();
  // A second run on the file without the tail gives the table to compare with; neither run sets a
  // date, so the headers can match too.
  ProgramRun other;
  other.fake.PutFile("c", FileOf(SampleTable()));
  other.fake.input = "c\r\nt\r\n";
  other.Go();
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.fake.FileText("t"), other.fake.FileText("t"));
}

TEST(Export, MayReplaceTheConstantsFileByTheTable) {
  ProgramRun run;
  run.fake.PutFile("BOTH", FileOf(SampleTable()));
  // This works only if the twelve records are in memory and the constants file is closed before
  // the table is created under the same name.
  run.fake.input = "BOTH\r\nBOTH\r\n";
  run.Go();
  EXPECT_EQ(run.code, 0);
  const std::string table = run.fake.FileText("BOTH");
  ASSERT_EQ(table.size(), 17901u);
  EXPECT_EQ(Record(table, 1).substr(1, 5), "CHEL1");
}

TEST(Export, OverwritesAnExistingTable) {
  ProgramRun run;
  run.fake.PutFile("c", FileOf(SampleTable()));
  // Longer than a table, so old bytes left behind the new ones would show in the size.
  run.fake.PutFile("t", std::string(30000, 'x'));
  run.fake.input = "c\r\nt\r\n";
  run.Go();
  EXPECT_EQ(run.fake.FileText("t").size(), 17901u);
}

// A length byte above the capacity counts as the capacity: the field never
// takes bytes of the next element.
TEST(Export, CutsAStringLengthAboveItsCapacity) {
  ConstantsTable table = SampleTable();
  table[0].ChelatorName.Assign("ABCDEFG");
  table[0].ChelatorName.length = 200;
  table[0].MetalName(1).Assign("Fe");
  // SampleTable left "M1" and a zero byte here, and Assign replaces just two characters. Length 9
  // counts as 3, so the text is "Fe" plus that zero byte, not a character of the next metal name.
  table[0].MetalName(1).length = 9;
  table[0].Comment(9).Assign("12345678901234567890");
  table[0].Comment(9).length = 255;
  ProgramRun run;
  run.fake.PutFile("c", FileOf(table));
  run.fake.input = "c\r\nt\r\n";
  run.Go();
  const std::string out = run.fake.FileText("t");
  EXPECT_EQ(Record(out, 1).substr(1, 25), "ABCDEFG" + std::string(18, ' '));
  EXPECT_EQ(Record(out, 1).substr(98, 3), std::string("Fe\0", 3));
  // Record 9 is chelator 1, slot 9, whose comment is the last element of its record. The 20 stored
  // characters are followed by four blanks to fill the 24 of the field.
  EXPECT_EQ(Record(out, 9).substr(137, 24),
            "12345678901234567890" + std::string(4, ' '));
}

// Files that cannot be opened or created, given as typed.
TEST(Export, ReportsAConstantsFileThatCannotBeOpened) {
  const std::string longName = std::string(85, 'x');
  constexpr struct {
    const char* typed;
    const char* shown;
  } Cases[] = {
      {"MISSING.KDT\r\n", "MISSING.KDT"},
      {"\r\n", ""},
      {"", ""},
      {"DIR\r\n", "DIR"},
  };
  // An empty line and an input that ends at once both give an empty name, and a directory cannot
  // be opened as a file.
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.typed);
    ProgramRun run;
    run.fake.files["DIR"].directory = true;
    run.fake.input = c.typed;
    run.Go();
    // A refused name is an ordinary end of the program with a message, not a run-time error, so
    // the code stays 0.
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.fake.output, std::string(Prompt1) + c.shown +
                                   " FILE NOT FOUND OR UNABLE TO OPEN\r\n");
    EXPECT_EQ(run.fake.CallCount(Call::CreateFile), 0);
  }
}

// A name is used whole up to the host's limit (79, 80, 200 characters, the
// limit itself), never cut to the file that its first characters name; one
// past the limit is refused, though its first characters name a file: the
// message repeats the 80 characters read, and nothing is written. A NUL
// ends a name before its length counts.
TEST(Export, UsesANameWholeUpToTheHostsLimitAndRefusesALonger) {
  const std::string limit(TypedNameRoom, 'n');
  // Lengths of the first characters of a longer name that name files.
  constexpr std::size_t FirstLengths[] = {79, 80, 200};
  const std::string nul(1, '\0');
  const std::string done = Prompt2 + std::string(Successful) + "\r\n";
  const std::string cant =
      Prompt2 + std::string("UNABLE TO CREATE DBase FILE\r\n");
  const std::string notFound = " FILE NOT FOUND OR UNABLE TO OPEN\r\n";
  const struct {
    std::string constantsName;
    std::string tableName;
    std::string shown;
    std::string written;  // the name of the table written, "" for none
  } cases[] = {
      {"c", limit.substr(0, 79), done, limit.substr(0, 79)},
      {"c", limit.substr(0, 80), done, limit.substr(0, 80)},
      {"c", limit.substr(0, 200), done, limit.substr(0, 200)},
      {"c", limit, done, limit},
      {"c", limit.substr(0, 200) + nul + "x", done, limit.substr(0, 200)},
      {"c", limit + "x", cant, ""},
      {"c", limit + std::string(300, 'x'), cant, ""},
      {limit.substr(0, 200), "t", done, "t"},
      {limit, "t", done, "t"},
      {limit + "x", "t", limit.substr(0, 80) + notFound, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.constantsName.size() << " and "
                                    << c.tableName.size() << " characters");
    ProgramRun run;
    run.fake.PutFile("c", FileOf(SampleTable()));
    // The files that the first characters of each name would name.
    for (const std::size_t length : FirstLengths) {
      run.fake.PutFile(limit.substr(0, length) + "-first", "first");
    }
    run.fake.PutFile(limit.substr(0, 200), FileOf(SampleTable()));
    run.fake.PutFile(limit, FileOf(SampleTable()));
    // Counted after the setup, so any file the run creates shows as a difference.
    const std::size_t before = run.fake.files.size();
    run.fake.input = c.constantsName + "\r\n" + c.tableName + "\r\n";
    run.Go();
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.fake.output, std::string(Prompt1) + c.shown);
    if (!c.written.empty()) {
      EXPECT_EQ(run.fake.FileText(c.written).size(), 17901u);
    }
    // The names of limit length and of 200 characters already exist, so a table written there
    // replaces a file and the count stays. The other names written are new and add one.
    const bool added = !c.written.empty() && c.written != limit &&
                       c.written != limit.substr(0, 200);
    EXPECT_EQ(run.fake.files.size(), before + (added ? 1 : 0));
    for (const std::size_t length : FirstLengths) {
      EXPECT_EQ(run.fake.FileText(limit.substr(0, length) + "-first"), "first");
    }
    // The file with the longest permitted name must still be the 5964-byte constants file unless
    // the table was meant for it. This catches an overlong name that was cut to the limit.
    if (c.written != limit) {
      EXPECT_EQ(run.fake.FileText(limit).size(), 5964u);
    }
  }
}

TEST(Export, ReportsATableThatCannotBeCreated) {
  // A read-only file, a missing directory, an empty name and a directory.
  for (const char* name : {"LOCKED.DBF", "NODIR/T.DBF", "", "DIR"}) {
    SCOPED_TRACE(name);
    ProgramRun run;
    run.fake.PutFile("c", FileOf(SampleTable()));
    run.fake.PutFile("LOCKED.DBF", "old");
    run.fake.files["LOCKED.DBF"].readOnly = true;
    run.fake.files["DIR"].directory = true;
    run.fake.input = std::string("c\r\n") + name + "\r\n";
    run.Go();
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.fake.output, std::string(Prompt1) + Prompt2 +
                                   "UNABLE TO CREATE DBase FILE\r\n");
    // The failed creation must not have emptied the existing file.
    EXPECT_EQ(run.fake.FileText("LOCKED.DBF"), "old");
    EXPECT_EQ(run.fake.CallCount(Call::WriteFile), 0);
  }
}

TEST(Export, StopsAtTheFirstShortRecordWithoutTheSecondPrompt) {
  ProgramRun run;
  // One byte short: eleven records are whole and the twelfth has 496 of its 497 bytes. The error
  // therefore comes at the twelfth read.
  run.fake.PutFile("c", FileOf(SampleTable()).substr(0, 5963));
  run.fake.input = "c\r\nt\r\n";
  run.Go();
  EXPECT_EQ(run.code, 100);
  EXPECT_EQ(
      run.fake.output,
      std::string(Prompt1) + RuntimeErrorLine(100, "const2dbf", "ReadRecords"));
  EXPECT_EQ(run.fake.CallCount(Call::ReadFile), 12);
  EXPECT_EQ(run.fake.CallCount(Call::CreateFile), 0);
}

TEST(Export, AFullDiskIs101AndKeepsWhatWasWritten) {
  ProgramRun run;
  run.fake.PutFile("c", FileOf(SampleTable()));
  // Room for the header and three records, 513 + 3 x 161 = 996 bytes, and four bytes of the fourth
  // record.
  run.fake.diskSpace = 1000;
  run.fake.input = "c\r\nt\r\n";
  run.Go();
  EXPECT_EQ(run.code, 101);
  EXPECT_EQ(run.fake.output,
            std::string(Prompt1) + Prompt2 +
                RuntimeErrorLine(101, "const2dbf", "WriteRecord"));
  EXPECT_EQ(run.fake.FileText("t").size(), 1000u);
  EXPECT_EQ(run.fake.CallCount(Call::WriteFile),
            5);  // header, 3 records, one cut short
}

// Each failing operation of the successful path, in turn: the run-time
// error with its number and place, and nothing more written after it.
TEST(Export, EndsEveryFailedOperationWithItsRuntimeError) {
  // nth counts the calls of one kind from 1: the first CloseFile is for the constants and the
  // second for the table. Each digit in promptsShown names a prompt that must be on the screen
  // before the error line.
  constexpr struct {
    Call call;
    int nth;
    int error;
    const char* step;  // in the failure table
    const char* promptsShown;
  } Cases[] = {
      {Call::WriteOutput, 1, 160, "AskConstantsName", ""},
      {Call::ReadInput, 1, 161, "ReadConstantsName", "1"},
      {Call::ReadFile, 3, 161, "ReadRecords", "1"},
      {Call::CloseFile, 1, 6, "CloseConstants", "1"},
      {Call::WriteOutput, 2, 160, "AskTableName", "1"},
      {Call::GetDate, 1, 5, "GetTableDate", "12"},
      {Call::WriteFile, 1, 160, "WriteHeader", "12"},
      {Call::WriteFile, 50, 101, "WriteRecord", "12"},
      {Call::CloseFile, 2, 160, "CloseTable", "12"},
      {Call::WriteOutput, 3, 160, "ReportSuccess", "12"},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.step);
    ProgramRun run;
    run.fake.PutFile("c", FileOf(SampleTable()));
    run.fake.input = "c\r\nt\r\n";
    run.fake.FailCall(c.call, c.nth, c.error);
    run.Go();
    EXPECT_EQ(run.code, c.error);
    std::string prompts;
    for (const char* p = c.promptsShown; *p; ++p) {
      prompts += *p == '1' ? Prompt1 : Prompt2;
    }
    EXPECT_EQ(run.fake.output,
              prompts + RuntimeErrorLine(c.error, "const2dbf", c.step));
    if (c.call == Call::WriteFile) {
      // The failed write is the last one tried.
      EXPECT_EQ(run.fake.CallCount(Call::WriteFile), c.nth);
      // Call 1 writes the header and call n writes record n - 1, so n - 2 records are complete
      // when call n fails. For call 50 that is 48 records, 513 + 161 x 48 = 8241 bytes. The case
      // of call 1 is apart because 1 - 2 would wrap when made unsigned.
      const std::size_t records =
          c.nth == 1 ? 0 : static_cast<std::size_t>(c.nth - 2);
      EXPECT_EQ(run.fake.FileText("t").size(),
                c.nth == 1 ? 0 : 513 + 161 * records);
    }
  }
}

// Field texts are cut to their field or filled with blanks.
TEST(BuildTableRecord, CutsAndFillsEveryField) {
  FieldTexts texts;
  // texts counts from 0 while field numbers count from 1: texts[0] is CHELATOR, texts[1] is H1,
  // texts[9] is METAL and texts[14] is COMMENTS.
  texts[0].Assign(std::string(30, 'c'));
  texts[1].Assign("-12345.678");
  texts[9].Assign("Ca");
  texts[14].Assign("");
  const TableRecordImage record = BuildTableRecord(texts);
  const std::string bytes(record.begin(), record.end());
  EXPECT_EQ(bytes[0], ' ');
  EXPECT_EQ(bytes.substr(1, 25), std::string(25, 'c'));
  EXPECT_EQ(bytes.substr(26, 9), "-12345.67");
  // H2 was never assigned; a default text gives a blank field, not zeros.
  EXPECT_EQ(bytes.substr(35, 9), std::string(9, ' '));
  EXPECT_EQ(bytes.substr(98, 3), "Ca ");
  // Taken to the end of the record, so this also fixes its length at 161.
  EXPECT_EQ(bytes.substr(137), std::string(24, ' '));
}

}  // namespace
