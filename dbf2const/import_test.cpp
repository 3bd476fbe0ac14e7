/*
 * Runs the import program on a fake platform that holds files, typed input and shown output in
 * memory, and compares exit code, output, files and call counts. Its input tables come from the
 * real export program, so a fault in the export can fail tests here too. One group of tests checks
 * the values brought back, among them random tables and spoilt fields; the others check refusals,
 * long names and failures of single system calls. Sizes recur throughout: a table file has 17901
 * bytes (513 of header and 108 records of 161), a constants file 5964 (12 records of 497).
 */
#include "dbf2const/import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "const2dbf/export.h"
#include "constants/real6.h"
#include "testing/exact_real6.h"
#include "testing/failure_places.h"
#include "testing/fake_platform.h"

namespace {

// The prompts are spelled out again because the program keeps its own in an unnamed namespace; a
// changed prompt there fails these tests.
constexpr const char* Prompt1 = "NAME OF DBASEIII FILE TO CONVERT? ";
constexpr const char* Prompt2 = "NAME OF PLIX CONSTANTS FILE TO SAVEAS? ";

// The table's bytes in memory are the file's bytes, with nothing added between or after the
// records.
std::string FileOf(const ConstantsTable& table) {
  std::string bytes(sizeof table, '\0');
  std::memcpy(bytes.data(), &table, sizeof table);
  return bytes;
}

ConstantsTable TableOf(const std::string& bytes) {
  ConstantsTable table{};
  EXPECT_EQ(bytes.size(), sizeof table);
  // A size mismatch is reported above but does not stop the test, so the smaller size keeps the
  // copy inside both buffers.
  std::memcpy(&table, bytes.data(), std::min(bytes.size(), sizeof table));
  return table;
}

// The table file that the export program writes for a constants file.
std::string Exported(const ConstantsTable& table) {
  // The export asks for the constants file first and the table second, the reverse of the import.
  // The fake is local, so its files and call counts do not mix with those of the run under test.
  FakePlatform fake;
  fake.PutFile("c", FileOf(table));
  fake.input = "c\r\nt\r\n";
  EXPECT_EQ(RunOnFake(fake, RunExport), 0);
  return fake.FileText("t");
}

// The export fills a field with blanks and the import does not trim them, so a string comes back
// at its full capacity: "Ca" in a string of 3 returns as "Ca" and one blank.
template <std::size_t Capacity>
std::string Padded(const LengthPrefixedString<Capacity>& s) {
  std::string text(s.Text());
  text.resize(Capacity, ' ');
  return text;
}

struct ProgramRun {
  FakePlatform fake;
  // Starts at a value that no test expects, so a run that never happened cannot pass for exit code
  // 0.
  int code = -1;
  void Go() { code = RunOnFake(fake, RunImport); }
};

// Random constants that fit their fields: every number, every string
// length, and any byte in the strings.
ConstantsTable RandomTable(std::mt19937_64& random) {
  ConstantsTable table{};
  auto number = [&](void) {
    // Exponent bytes run from 106 to 141, that is from 2^-23 to just under 2^13. Rounded to
    // thousandths, the longest text is -8192.000: nine characters, the width of an H field. The
    // smallest magnitudes round to zero, which tests the loss of their sign.
    Real6 r{};
    for (auto& b : r) b = static_cast<std::uint8_t>(random());
    // Magnitudes from about 10^-7 up to below 8192, so that every text fits.
    r[0] = static_cast<std::uint8_t>(106 + random() % 36);
    // About one number in ten is a true zero, which the exponent range above cannot produce.
    if (random() % 10 == 0) r = Real6{};
    return r;
  };
  auto text = [&](std::size_t capacity) {
    // The remainder by capacity + 1 allows both the empty and the full string.
    std::string s(random() % (capacity + 1), ' ');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  for (ChelatorRecord& r : table) {
    r.ChelatorName.Assign(text(7));
    for (int k = 1; k <= 4; ++k) {
      r.H(k) = number();
      r.DH(k) = number();
    }
    for (int j = 1; j <= 9; ++j) {
      r.MetalName(j).Assign(text(3));
      r.ML(j) = number();
      r.MHL(j) = number();
      r.DML(j) = number();
      r.DMHL(j) = number();
      r.Comment(j).Assign(text(20));
    }
  }
  return table;
}

// What a value comes back as: rounded to thousandths, a zero without sign.
Real6 Expected(const Real6& value) {
  // The sign is dropped when nothing is left of the value: -0.0004 gives n = 0 and so a plain
  // zero, while -1.2346 gives n = 1235 and keeps its sign.
  const std::uint64_t n = exact::Thousandths(value);
  return exact::NearestToThousandths((value[5] & 0x80) != 0 && n != 0, n);
}

void ExpectRoundTrip(const ConstantsTable& original,
                     const ConstantsTable& back) {
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
    const ChelatorRecord& a = original[static_cast<std::size_t>(i - 1)];
    const ChelatorRecord& b = back[static_cast<std::size_t>(i - 1)];
    // The length is 7 even where the original name was shorter or empty, since the padding counts
    // as text.
    EXPECT_EQ(b.ChelatorName.length, 7);
    EXPECT_EQ(std::string(b.ChelatorName.Text()), Padded(a.ChelatorName));
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(b.H(k), Expected(a.H(k)));
      EXPECT_EQ(b.DH(k), Expected(a.DH(k)));
    }
    for (int j = 1; j <= 9; ++j) {
      EXPECT_EQ(std::string(b.MetalName(j).Text()), Padded(a.MetalName(j)));
      EXPECT_EQ(b.ML(j), Expected(a.ML(j)));
      EXPECT_EQ(b.MHL(j), Expected(a.MHL(j)));
      EXPECT_EQ(b.DML(j), Expected(a.DML(j)));
      EXPECT_EQ(b.DMHL(j), Expected(a.DMHL(j)));
      EXPECT_EQ(std::string(b.Comment(j).Text()), Padded(a.Comment(j)));
    }
  }
}

TEST(Import, BringsBackWhatTheExportWrote) {
  // The generator lives outside the loop, so each round draws a new table, while the fixed seed
  // makes every run of the test draw the same forty.
  std::mt19937_64 random(20241231);
  for (int round = 1; round <= 40; ++round) {
    SCOPED_TRACE(round);
    const ConstantsTable original = RandomTable(random);
    ProgramRun run;
    run.fake.PutFile("T.DBF", Exported(original));
    run.fake.input = "T.DBF\r\nC.KDT\r\n";
    run.Go();
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.fake.output,
              std::string(Prompt1) + Prompt2 + "SUCCESSFUL\r\n");
    const std::string written = run.fake.FileText("C.KDT");
    ASSERT_EQ(written.size(), 5964u);
    ExpectRoundTrip(original, TableOf(written));
    // The whole table is taken in one read, and each of the 12 constants records goes out in a
    // write of its own.
    EXPECT_EQ(run.fake.CallCount(Call::ReadFile), 1);
    EXPECT_EQ(run.fake.CallCount(Call::WriteFile), 12);
    EXPECT_EQ(run.fake.OpenHandles(), 0u);
  }
}

std::string ValidTable() {
  ConstantsTable table{};
  table[0].ChelatorName.Assign("EGTA");
  // 9.5 and 10.875 are exact both in binary and in thousandths, so they come back unchanged and
  // can be compared with ==.
  table[0].H(1) = *EncodeReal6(9.5);
  table[0].MetalName(1).Assign("Ca");
  table[0].ML(1) = *EncodeReal6(10.875);
  return Exported(table);
}

// The table's own answers: not found, wrong size, not opened, bad header.
TEST(Import, RefusesWhatIsNotAProperTable) {
  const std::string valid = ValidTable();
  // Changes one byte and leaves the size alone, so the file passes the size check and only the
  // header can refuse it. Offsets 4 and 7 are the lowest and highest byte of the record count, 8
  // the low byte of the header length (513 becomes 514), 10 that of the record length (161 becomes
  // 160).
  auto with = [&](std::size_t offset, char byte) {
    std::string t = valid;
    t[offset] = byte;
    return t;
  };
  const std::string notProper = "NOT A PROPER PLIX DATABASE FILE\r\n";
  // The number of reads shows how far a run got: 0 when the lookup, the size or the opening
  // refused the file, 1 when its header did. SHORT and LONG miss the right size by one byte on
  // either side.
  const struct {
    const char* name;
    std::string table;
    bool directory;
    bool failOpen;
    std::string shown;
    int reads;
  } Cases[] = {
      {"MISSING", "", false, false, "MISSING FILE NOT FOUND\r\n", 0},
      {"", "", false, false, " FILE NOT FOUND\r\n", 0},
      {"DIR", "", true, false, notProper, 0},
      {"SHORT", valid.substr(0, 17900), false, false, notProper, 0},
      {"LONG", valid + "\x1A", false, false, notProper, 0},
      {"LOCKED", valid, false, true, "UNABLE TO OPEN DBase FILE\r\n", 0},
      {"COUNT", with(4, 109), false, false, notProper, 1},
      {"COUNTHIGH", with(7, 1), false, false, notProper, 1},
      {"HEADER", with(8, 2), false, false, notProper, 1},
      {"RECORD", with(10, static_cast<char>(0xA0)), false, false, notProper, 1},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    if (std::string(c.name) != "MISSING" && *c.name)
      run.fake.PutFile(c.name, c.table);
    run.fake.files[c.name].directory = c.directory;
    // Setting the directory flag through the subscript has just made an entry even for the names
    // that must not exist, so it is taken out again.
    if (std::string(c.name) == "MISSING" || !*c.name)
      run.fake.files.erase(c.name);
    if (c.failOpen) run.fake.FailCall(Call::OpenFile, 1, 5);
    // The second name is typed in every case, so that the absence of C.KDT comes from the refusal
    // and not from missing input.
    run.fake.input = std::string(c.name) + "\r\nC.KDT\r\n";
    run.Go();
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.fake.output, Prompt1 + c.shown);
    EXPECT_EQ(run.fake.CallCount(Call::ReadFile), c.reads);
    EXPECT_EQ(run.fake.CallCount(Call::CreateFile), 0);
    EXPECT_EQ(run.fake.files.count("C.KDT"), 0u);
  }
}

TEST(Import, RepeatsAllEightyCharactersOfAMissingName) {
  const std::string name(80, 'q');
  ProgramRun run;
  // The line has 92 characters before its end; the message shows the first 80 and drops "rest of
  // line".
  run.fake.input = name + "rest of line\r\n";
  run.Go();
  EXPECT_EQ(run.fake.output, Prompt1 + name + " FILE NOT FOUND\r\n");
}

// A name is used whole up to the host's limit (79, 80, 200 characters, the
// limit itself), never cut to the file that its first characters name; one
// past the limit is refused, though its first characters name a file: the
// message repeats the 80 characters read, and nothing is written. A NUL
// ends a name before its length counts.
TEST(Import, UsesANameWholeUpToTheHostsLimitAndRefusesALonger) {
  const std::string limit(TypedNameRoom, 'n');
  // Lengths of the first characters of a longer name that name files.
  constexpr std::size_t FirstLengths[] = {79, 80, 200};
  const std::string nul(1, '\0');
  const std::string done = std::string(Prompt2) + "SUCCESSFUL\r\n";
  const std::string cant =
      std::string(Prompt2) + "NOT UNABLE TO CREATE KDT FILE\r\n";
  const struct {
    std::string tableName;
    std::string constantsName;
    std::string shown;
    std::string written;  // the name of the constants file written, or ""
  } cases[] = {
      {"T", limit.substr(0, 79), done, limit.substr(0, 79)},
      {"T", limit.substr(0, 80), done, limit.substr(0, 80)},
      {"T", limit.substr(0, 200), done, limit.substr(0, 200)},
      {"T", limit, done, limit},
      {"T", limit.substr(0, 200) + nul + "x", done, limit.substr(0, 200)},
      {"T", limit + "x", cant, ""},
      {"T", limit + std::string(300, 'x'), cant, ""},
      {limit.substr(0, 200), "C", done, "C"},
      {limit, "C", done, "C"},
      {limit + "x", "C", limit.substr(0, 80) + " FILE NOT FOUND\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tableName.size() << " and "
                                    << c.constantsName.size() << " characters");
    ProgramRun run;
    run.fake.PutFile("T", ValidTable());
    // The files that the first characters of each name would name.
    for (const std::size_t length : FirstLengths) {
      run.fake.PutFile(limit.substr(0, length) + "-first", "first");
    }
    // These two are proper tables, so the cases that type such a long table name can succeed. As
    // constants names they are existing files to be replaced.
    run.fake.PutFile(limit.substr(0, 200), ValidTable());
    run.fake.PutFile(limit, ValidTable());
    const std::size_t before = run.fake.files.size();
    run.fake.input = c.tableName + "\r\n" + c.constantsName + "\r\n";
    run.Go();
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.fake.output, Prompt1 + c.shown);
    if (!c.written.empty()) {
      EXPECT_EQ(run.fake.FileText(c.written).size(), 5964u);
    }
    // Writing to one of the two long names that exist already replaces a file; any other written
    // name adds one.
    const bool added = !c.written.empty() && c.written != limit &&
                       c.written != limit.substr(0, 200);
    EXPECT_EQ(run.fake.files.size(), before + (added ? 1 : 0));
    for (const std::size_t length : FirstLengths) {
      EXPECT_EQ(run.fake.FileText(limit.substr(0, length) + "-first"), "first");
    }
    // Unless it was the target, the file named by exactly the limit is still a whole table, so a
    // name one character longer was not cut down to it.
    if (c.written != limit) {
      EXPECT_EQ(run.fake.FileText(limit).size(), 17901u);
    }
  }
}

TEST(Import, ReportsAConstantsFileThatCannotBeCreated) {
  // A read-only file, a directory that does not exist and an empty name. The table has been read
  // by then, so both prompts show, and the exit code is still 0.
  for (const char* name : {"LOCKED.KDT", "NODIR/C.KDT", ""}) {
    SCOPED_TRACE(name);
    ProgramRun run;
    run.fake.PutFile("T", ValidTable());
    run.fake.PutFile("LOCKED.KDT", "old");
    run.fake.files["LOCKED.KDT"].readOnly = true;
    run.fake.input = std::string("T\r\n") + name + "\r\n";
    run.Go();
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.fake.output, std::string(Prompt1) + Prompt2 +
                                   "NOT UNABLE TO CREATE KDT FILE\r\n");
    // The refused creation must not have emptied the file that was there.
    EXPECT_EQ(run.fake.FileText("LOCKED.KDT"), "old");
  }
}

// Nothing but the three header numbers and the fields at their offsets is
// looked at; the other records of a chelator's group give nothing.
TEST(Import, IgnoresFlagsVersionDateDescriptorsAndTheGroupsOtherRecords) {
  const std::string valid = ValidTable();
  // Record r starts at 513 + 161 x (r - 1), so record 2 starts at 674. The changed characters of
  // record 1 lie past what the strings hold: 7 for the name, 20 for the comment.
  std::string changed = valid;
  changed[0] = 0x30;                  // Version
  changed[1] = 0x01;                  // date
  changed[32] = 'X';                  // first field name
  changed[43] = 'D';                  // its type
  changed[512] = ' ';                 // terminator
  changed[513] = '*';                 // deleted record 1
  changed[513 + 161 + 1] = 'Z';       // CHELATOR of record 2
  changed[513 + 161 + 26 + 4] = '7';  // H1 of record 2
  changed[513 + 8 + 1] = 'z';         // 9th character of CHELATOR
  changed[513 + 137 + 21] = '!';      // 22nd character of COMMENTS
  auto import = [](const std::string& table) {
    ProgramRun run;
    run.fake.PutFile("T", table);
    run.fake.input = "T\r\nC\r\n";
    run.Go();
    EXPECT_EQ(run.code, 0);
    return run.fake.FileText("C");
  };
  const std::string expected = import(valid);
  ASSERT_EQ(expected.size(), 5964u);
  EXPECT_EQ(import(changed), expected);
}

// Numbers that are no valid number become zero; the conversion goes on.
TEST(Import, TurnsInvalidNumericFieldsIntoZero) {
  std::string table = ValidTable();
  // Each text has nine characters, so the file keeps its size. The first seven are refused, for a
  // tab, blanks after or inside the number, a lone point or sign, or letters; the last shows that
  // leading blanks and an exponent are accepted.
  const char* fields[] = {"\t   1.500", "1.5      ", "  1 . 5  ", "        .",
                          "        -",  "   1e+99 ", "garbage!!", "  1.5E+03"};
  for (int n = 1; n <= 8; ++n) {
    // 513 + 26 is H1 of the first record. The steps of nine go through H1 to H4 and then DH1 to
    // DH4, so n = 8 lands on DH4.
    table.replace(513 + 26 + 9 * static_cast<std::size_t>(n - 1), 9,
                  fields[n - 1]);
  }
  ProgramRun run;
  run.fake.PutFile("T", table);
  run.fake.input = "T\r\nC\r\n";
  run.Go();
  ASSERT_EQ(run.code, 0);
  const ConstantsTable back = TableOf(run.fake.FileText("C"));
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(back[0].H(k), Real6{}) << k;
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(back[0].DH(k), Real6{}) << k;
  // 1500 is 1.46484375 x 2^10: the exponent byte is 129 + 10 = 8Bh, and 0.46484375 x 128 = 59.5
  // gives 3Bh in the last byte and the half as 80h in the one before.
  EXPECT_EQ(back[0].DH(4), (Real6{0x8B, 0x00, 0x00, 0x00, 0x80, 0x3B}));
  EXPECT_EQ(back[0].ML(1), *EncodeReal6(10.875));
}

TEST(Import, MayReplaceTheTableByTheConstantsFile) {
  ProgramRun run;
  run.fake.PutFile("BOTH", ValidTable());
  run.fake.input = "BOTH\r\nBOTH\r\n";
  run.Go();
  EXPECT_EQ(run.code, 0);
  // 5964 bytes, not 17901: creating the file emptied the old table, which had been read whole
  // before.
  EXPECT_EQ(run.fake.FileText("BOTH").size(), 5964u);
}

TEST(Import, AFullDiskIs101AndKeepsWhatWasWritten) {
  ProgramRun run;
  run.fake.PutFile("T", ValidTable());
  // Room for two records of 497 bytes, 994 in all, and 6 bytes of the third, whose short write
  // ends the run with error 101.
  run.fake.diskSpace = 1000;
  run.fake.input = "T\r\nC\r\n";
  run.Go();
  EXPECT_EQ(run.code, 101);
  EXPECT_EQ(run.fake.output,
            std::string(Prompt1) + Prompt2 +
                RuntimeErrorLine(101, "dbf2const", "WriteRecord"));
  EXPECT_EQ(run.fake.FileText("C").size(), 1000u);
  EXPECT_EQ(run.fake.CallCount(Call::WriteFile), 3);
}

// Each failing operation of the successful path, in turn.
TEST(Import, EndsEveryFailedOperationWithItsRuntimeError) {
  // nth counts the calls of one kind within a run: the first CloseFile closes the table, the
  // second the constants file. The prompts shown are those written before the failure.
  constexpr struct {
    Call call;
    int nth;
    int error;
    const char* step;  // in the failure table
    int promptsShown;
  } Cases[] = {
      {Call::WriteOutput, 1, 160, "AskTableName", 0},
      {Call::ReadInput, 1, 161, "ReadTableName", 1},
      {Call::ReadFile, 1, 161, "ReadTable", 1},
      {Call::CloseFile, 1, 6, "CloseTable", 1},
      {Call::WriteOutput, 2, 160, "AskConstantsName", 1},
      {Call::ReadInput, 2, 161, "ReadConstantsName", 2},
      {Call::WriteFile, 1, 160, "WriteRecord", 2},
      {Call::WriteFile, 12, 101, "WriteRecord", 2},
      {Call::CloseFile, 2, 160, "CloseConstants", 2},
      {Call::WriteOutput, 3, 160, "ReportSuccess", 2},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.step);
    ProgramRun run;
    run.fake.PutFile("T", ValidTable());
    run.fake.input = "T\r\nC\r\n";
    run.fake.inputChunk = 3;  // one line a read, as from a terminal
    run.fake.FailCall(c.call, c.nth, c.error);
    run.Go();
    EXPECT_EQ(run.code, c.error);
    std::string prompts;
    if (c.promptsShown >= 1) prompts += Prompt1;
    if (c.promptsShown >= 2) prompts += Prompt2;
    // The error line follows the prompts directly, so a failed last message leaves no SUCCESSFUL
    // behind.
    EXPECT_EQ(run.fake.output,
              prompts + RuntimeErrorLine(c.error, "dbf2const", c.step));
    if (c.call == Call::WriteFile) {
      // Nothing is written after the failed call, and the records before it stay: a failure at the
      // 12th leaves 11 x 497 = 5467 bytes.
      EXPECT_EQ(run.fake.CallCount(Call::WriteFile), c.nth);
      EXPECT_EQ(run.fake.FileText("C").size(),
                497 * static_cast<std::size_t>(c.nth - 1));
    }
  }
}

}  // namespace
