// Fault injection across the whole successful path of each program (and
// the path of a user who declines to print).
//
// Each program runs once to its successful end on the fake host, and the
// calls it made are recorded. Then, for every position in that record, the
// same run is repeated with that one call failing (with an error typical of
// its kind), and the run must end as the failure table says for that step
// (testing/failure_places.h): the program's own message, or "Runtime error
// NNN at XXXX:XXXX." with the error as exit code. Every byte that reached a
// file, the printer or the console before the failure is kept, and nothing more
// is written after it: the calls made up to the failure are those of the
// successful run, and after it only the console is written, with the
// ending. The same is done with standard output redirected to a file, and
// with a disk or printer that fills in the middle of each write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/dos_errors.h"
#include "const2dbf/export.h"
#include "constants/chelator_record.h"
#include "constants/real6.h"
#include "dbf2const/import.h"
#include "pcxdot/dot_print.h"
#include "pcxlaser/laser_print.h"
#include "testing/failure_places.h"
#include "testing/fake_platform.h"

namespace {

using namespace DosError;

// The error that a call of each kind fails with: what the host reports for
// the usual failure of that kind.
int TypicalError(Call call) {
  switch (call) {
    case Call::ReadInput:
      return ReadFault;  // a terminal that went away
    case Call::WriteOutput:
      return WriteFault;  // a pipe whose reader has gone
    case Call::FindFirst:
      return FileNotFound;
    case Call::OpenFile:
      return AccessDenied;
    case Call::CreateFile:
      return AccessDenied;
    case Call::ReadFile:
      return ReadFault;
    case Call::WriteFile:
      return DiskFull;
    case Call::CloseFile:
      return WriteFault;
    case Call::GetDate:
      return AccessDenied;
    case Call::OpenPrinter:
      return FileNotFound;  // no printer at LPT1
    case Call::WritePrinter:
      return OutOfPaper;
    case Call::ClosePrinter:
      return WriteFault;  // a capture file that could not keep its bytes
  }
  return AccessDenied;
}

const char* CallName(Call call) {
  switch (call) {
    case Call::ReadInput:
      return "ReadInput";
    case Call::WriteOutput:
      return "WriteOutput";
    case Call::FindFirst:
      return "FindFirst";
    case Call::OpenFile:
      return "OpenFile";
    case Call::CreateFile:
      return "CreateFile";
    case Call::ReadFile:
      return "ReadFile";
    case Call::WriteFile:
      return "WriteFile";
    case Call::CloseFile:
      return "CloseFile";
    case Call::GetDate:
      return "GetDate";
    case Call::OpenPrinter:
      return "OpenPrinter";
    case Call::WritePrinter:
      return "WritePrinter";
    case Call::ClosePrinter:
      return "ClosePrinter";
  }
  return "?";
}

// How a run ends: its exit code and what the console shows after the
// output written before the failure.
struct Ending {
  int exitCode = 0;
  std::string tail;
};

// The run-time error at `step` of `program`, as the failure table places it.
Ending RuntimeError(int error, const char* program, const char* step) {
  return {error, RuntimeErrorLine(error, program, step)};
}

Ending OwnMessage(int exitCode, const std::string& line) {
  return {exitCode, line + "\r\n"};
}

// One call of the successful run: its kind, its number among the calls of
// that kind (1-based), whether it is the last of them, and whether the
// program has passed its first question (the call that follows the first
// answer has been made).
struct Site {
  Call call;
  int nth;
  bool last;
  bool pastFirstAnswer;
};

struct Program {
  const char* name;
  FakeProgram run;
  void (*setUp)(FakePlatform&);
  Call afterFirstAnswer;   // the first call made with the first answer
  std::string outputFile;  // the file the program writes, if any
  std::string inputFile;   // the file it reads, never changed
  std::size_t (*writeSize)(int nth);  // bytes of the nth file write
  const char* table;                  // its name in the failure table
  const char* flushStep;  // where a failed final flush of a file stops
  Ending (*expect)(const Site&, int error);
  bool prints;  // whether the run sends anything to the printer
  bool opensPrinter;  // whether it opens the printer at all
};

// ---------------------------------------------------------------- const2dbf

// The names typed; the long-name sweep below makes them longer for a while.
std::string ConstantsName = "chel.kdt";
std::string TableName = "chel.dbf";

Real6 Value(double v) { return *EncodeReal6(v); }

std::string ConstantsFile() {
  ConstantsTable table{};
  for (int i = 1; i <= ChelatorCount; ++i) {
    ChelatorRecord& r = table[static_cast<std::size_t>(i - 1)];
    r.ChelatorName.Assign("CHEL" + std::to_string(i));
    for (int k = 1; k <= HCount; ++k) {
      r.H(k) = Value(i + k / 8.0);
      r.DH(k) = Value(-k);
    }
    for (int j = 1; j <= MetalSlotCount; ++j) {
      // Appended, not "M" + ...: GCC 12 at -O3 warns of a false overlap
      // (-Wrestrict) there.
      r.MetalName(j).Assign(std::string("M").append(std::to_string(j)));
      r.ML(j) = Value(j + 0.0625);
      r.Comment(j).Assign("slot " + std::to_string(j));
    }
  }
  std::string bytes;
  for (const ChelatorRecord& r : table) {
    const auto image = RecordBytes(r);
    bytes.append(image.begin(), image.end());
  }
  return bytes;
}

void SetUpExport(FakePlatform& fake) {
  fake.PutFile(ConstantsName, ConstantsFile());
  fake.input = ConstantsName + "\r\n" + TableName + "\r\n";
}

std::size_t ExportWriteSize(int nth) { return nth == 1 ? 513 : 161; }

Ending ExpectExport(const Site& s, int error) {
  const auto at = [error](const char* step) {
    return RuntimeError(error, "const2dbf", step);
  };
  switch (s.call) {
    case Call::WriteOutput:
      if (s.nth == 1) return at("AskConstantsName");
      if (s.nth == 2) return at("AskTableName");
      return at("ReportSuccess");
    case Call::ReadInput:
      return at(s.pastFirstAnswer ? "ReadTableName" : "ReadConstantsName");
    case Call::OpenFile:
      return OwnMessage(0, ConstantsName.substr(0, 80) +
                                " FILE NOT FOUND OR UNABLE TO OPEN");
    case Call::ReadFile:
      return at("ReadRecords");
    case Call::CloseFile:
      return at(s.nth == 1 ? "CloseConstants" : "CloseTable");
    case Call::CreateFile:
      return OwnMessage(0, "UNABLE TO CREATE DBase FILE");
    case Call::GetDate:
      return at("GetTableDate");
    case Call::WriteFile:
      return at(s.nth == 1 ? "WriteHeader" : "WriteRecord");
    case Call::FindFirst:
    case Call::OpenPrinter:
    case Call::WritePrinter:
    case Call::ClosePrinter:
      break;
  }
  ADD_FAILURE() << "const2dbf made an unexpected call " << CallName(s.call);
  return {};
}

// ---------------------------------------------------------------- dbf2const

// The table that const2dbf makes of the constants file above.
std::string TableFile() {
  FakePlatform fake;
  SetUpExport(fake);
  EXPECT_EQ(RunOnFake(fake, RunExport), 0);
  return fake.FileText(TableName);
}

void SetUpImport(FakePlatform& fake) {
  static const std::string table = TableFile();
  fake.PutFile(TableName, table);
  fake.input = TableName + "\r\n" + ConstantsName + "\r\n";
}

std::size_t ImportWriteSize(int) { return 497; }

Ending ExpectImport(const Site& s, int error) {
  const auto at = [error](const char* step) {
    return RuntimeError(error, "dbf2const", step);
  };
  switch (s.call) {
    case Call::WriteOutput:
      if (s.nth == 1) return at("AskTableName");
      if (s.nth == 2) return at("AskConstantsName");
      return at("ReportSuccess");
    case Call::ReadInput:
      return at(s.pastFirstAnswer ? "ReadConstantsName" : "ReadTableName");
    case Call::FindFirst:
      return OwnMessage(0, TableName.substr(0, 80) + " FILE NOT FOUND");
    case Call::OpenFile:
      return OwnMessage(0, "UNABLE TO OPEN DBase FILE");
    case Call::ReadFile:
      return at("ReadTable");
    case Call::CloseFile:
      return at(s.nth == 1 ? "CloseTable" : "CloseConstants");
    case Call::CreateFile:
      return OwnMessage(0, "NOT UNABLE TO CREATE KDT FILE");
    case Call::WriteFile:
      return at("WriteRecord");
    case Call::GetDate:
    case Call::OpenPrinter:
    case Call::WritePrinter:
    case Call::ClosePrinter:
      break;
  }
  ADD_FAILURE() << "dbf2const made an unexpected call " << CallName(s.call);
  return {};
}

// ------------------------------------------------------ pcxdot and pcxlaser

std::string ImageName = "page.pcx";

// 72 rows of 80 bytes, the data of only the first 64 given: more than one
// block of the reader, and rows after the end of the file.
std::string ImageFile() {
  std::string bytes(128, '\0');
  bytes[0] = 0x0A;
  bytes[1] = 0x05;
  bytes[2] = 0x01;
  bytes[3] = 0x01;
  bytes[8] = static_cast<char>(639 & 0xFF);
  bytes[9] = static_cast<char>(639 >> 8);
  bytes[10] = 71;
  bytes[65] = 1;
  bytes[66] = 80;
  for (int row = 1; row <= 64; ++row) {
    for (int c = 1; c <= 76; ++c) bytes += static_cast<char>((row + c) % 0xC0);
    bytes += "\xC4\x0F";  // a run of 4 to end the row
  }
  return bytes;
}

void SetUpPrint(FakePlatform& fake) {
  fake.PutFile(ImageName, ImageFile());
  fake.input = ImageName + "\r\nY\r\n";
}

// The user declines to print: the image is closed, nothing is printed.
void SetUpDeclined(FakePlatform& fake) {
  fake.PutFile(ImageName, ImageFile());
  fake.input = ImageName + "\r\nN\r\n";
}

std::size_t NoFileWrites(int) { return 0; }

// The steps of a printing program where each call fails; the steps of
// its data differ (a band, or a row decoded apart from its sending).
struct PrintStepNames {
  const char* program;  // in the failure table
  const char* data;     // a band or row sent
  const char* decoded;  // a read of the image data
  const char* start;    // the first printer write
  const char* end;      // the last printer write
};

constexpr PrintStepNames DotSteps{"pcxdot", "BandSent", "BandDecoded", "SetUpSent",
                              "ResetSent"};
constexpr PrintStepNames LaserSteps{"pcxlaser", "RowSent", "RowDecoded",
                                "StartSent", "EndSent"};

Ending ExpectPrint(const Site& s, int error, const PrintStepNames& steps) {
  const auto at = [error, &steps](const char* step) {
    return RuntimeError(error, steps.program, step);
  };
  switch (s.call) {
    case Call::OpenPrinter:
      return at("PromptShown");  // at the first prompt, unshown
    case Call::WriteOutput:
      if (s.nth == 1) return at("PromptShown");
      if (s.nth == 2) return at("SizeShown");
      if (s.nth == 3) return at("LineLengthShown");
      if (s.nth == 4) return at("QuestionShown");
      return at(s.last ? "Finished" : "CountShown");
    case Call::ReadInput:
      return at(s.pastFirstAnswer ? "AnswerRead" : "NameRead");
    case Call::OpenFile:
      return OwnMessage(1, "CANNOT READ FILE " + ImageName.substr(0, 79));
    case Call::ReadFile:
      return at(s.nth == 1 ? "HeaderRead" : steps.decoded);
    case Call::WritePrinter:
      if (s.nth == 1) return at(steps.start);
      return at(s.last ? steps.end : steps.data);
    case Call::ClosePrinter:
      return at("PrinterClosed");
    case Call::CloseFile:
      return at("ImageClosed");
    case Call::FindFirst:
    case Call::CreateFile:
    case Call::GetDate:
    case Call::WriteFile:
      break;
  }
  ADD_FAILURE() << "a printing program made an unexpected call "
                << CallName(s.call);
  return {};
}

Ending ExpectDot(const Site& s, int error) {
  return ExpectPrint(s, error, DotSteps);
}

Ending ExpectLaser(const Site& s, int error) {
  return ExpectPrint(s, error, LaserSteps);
}

// After an answer other than Y the image is closed in the dialogue.
Ending ExpectDeclined(const Site& s, int error, const PrintStepNames& steps) {
  if (s.call == Call::CloseFile) {
    return RuntimeError(error, steps.program, "Declined");
  }
  return ExpectPrint(s, error, steps);
}

Ending ExpectDotDeclined(const Site& s, int error) {
  return ExpectDeclined(s, error, DotSteps);
}

Ending ExpectLaserDeclined(const Site& s, int error) {
  return ExpectDeclined(s, error, LaserSteps);
}

// The programs as run with the names of the moment.
std::vector<Program> Programs() {
  return {
    {"const2dbf", RunExport, SetUpExport, Call::OpenFile, TableName,
     ConstantsName, ExportWriteSize, "const2dbf", "EndOfRun", ExpectExport,
     false, false},
    {"dbf2const", RunImport, SetUpImport, Call::FindFirst, ConstantsName,
     TableName, ImportWriteSize, "dbf2const", "EndOfRun", ExpectImport, false,
     false},
    {"pcxdot", RunDotPrint, SetUpPrint, Call::OpenFile, "", ImageName,
     NoFileWrites, "pcxdot", "Finished", ExpectDot, true, true},
    {"pcxlaser", RunLaserPrint, SetUpPrint, Call::OpenFile, "", ImageName,
     NoFileWrites, "pcxlaser", "Finished", ExpectLaser, true, true},
    {"pcxdot, declined", RunDotPrint, SetUpDeclined, Call::OpenFile, "",
     ImageName, NoFileWrites, "pcxdot", "Declined", ExpectDotDeclined, false,
     true},
    {"pcxlaser, declined", RunLaserPrint, SetUpDeclined, Call::OpenFile, "",
     ImageName, NoFileWrites, "pcxlaser", "Declined", ExpectLaserDeclined,
     false, true},
  };
}

// The bytes that the fake's console reads give at most (1: every read of
// an answer is a call of its own).
std::size_t InputChunk = 1;

// For the life of this object, every name typed is `length` bytes long, as
// in a deep folder, and each console read gives at most `chunk` bytes.
class LongNames {
 public:
  LongNames(std::size_t length, std::size_t chunk) {
    ConstantsName = std::string(length - 4, 'k') + ".kdt";
    TableName = std::string(length - 4, 't') + ".dbf";
    ImageName = std::string(length - 4, 'p') + ".pcx";
    InputChunk = chunk;
  }
  ~LongNames() {
    ConstantsName = "chel.kdt";
    TableName = "chel.dbf";
    ImageName = "page.pcx";
    InputChunk = 1;
  }
  LongNames(const LongNames&) = delete;
  LongNames& operator=(const LongNames&) = delete;
};

// ------------------------------------------------------------------ runs

struct ProgramRun {
  std::unique_ptr<FakePlatform> fake = std::make_unique<FakePlatform>();
  int exitCode = -1;
};

// One run of the program, one input byte per console read so that every
// read of each answer is a call of its own.
template <typename Change>
ProgramRun RunProgram(const Program& p, bool outputIsDevice, Change change) {
  ProgramRun run;
  p.setUp(*run.fake);
  run.fake->inputChunk = InputChunk;
  run.fake->outputIsDevice = outputIsDevice;
  change(*run.fake);
  run.exitCode = RunOnFake(*run.fake, p.run);
  return run;
}

// Counts over the first `end` calls of a run's record.
int CountBefore(const FakePlatform& fake, std::size_t end, Call call) {
  return static_cast<int>(
      std::count(fake.log.begin(),
                 fake.log.begin() + static_cast<std::ptrdiff_t>(end), call));
}

// The bytes that the first `writes` writes took, from the sizes that the
// fake recorded for each.
std::size_t Taken(const std::vector<std::size_t>& sizes, int writes) {
  std::size_t total = 0;
  for (int i = 1; i <= writes; ++i) {
    total += sizes[static_cast<std::size_t>(i - 1)];
  }
  return total;
}

std::size_t FileBytesBefore(const Program& p, int writes) {
  std::size_t total = 0;
  for (int n = 1; n <= writes; ++n) total += p.writeSize(n);
  return total;
}

// Where the nth call of a kind stands in a run's record, 0-based.
std::size_t PositionOf(const FakePlatform& fake, Call call, int nth) {
  int seen = 0;
  for (std::size_t i = 0; i < fake.log.size(); ++i) {
    if (fake.log[i] == call && ++seen == nth) return i;
  }
  ADD_FAILURE() << "no call " << nth << " of " << CallName(call);
  return fake.log.size();
}

// The console output of the successful run on a console device before its
// call at `position`: all that the program had produced by then.
std::string ShownBefore(const FakePlatform& device, std::size_t position) {
  return device.output.substr(
      0, Taken(device.outputWrites,
               CountBefore(device, position, Call::WriteOutput)));
}

// The checks that hold for every failed run: the calls up to the failing
// one are those of the successful run, then only console writes; the
// console, the printer and the files hold what the successful run had
// written before the failure, and then only the ending.
void CheckFailedRun(const Program& p, const ProgramRun& good,
                    const ProgramRun& failed, std::size_t position,
                    const std::string& shownBefore, const Ending& ending,
                    std::size_t fileBytes, std::size_t printerBytes) {
  const FakePlatform& g = *good.fake;
  const FakePlatform& f = *failed.fake;
  EXPECT_EQ(failed.exitCode, ending.exitCode);
  EXPECT_EQ(f.output, shownBefore + ending.tail);
  ASSERT_GT(f.log.size(), position);
  EXPECT_TRUE(std::equal(
      g.log.begin(), g.log.begin() + static_cast<std::ptrdiff_t>(position) + 1,
      f.log.begin()))
      << "the calls before the failure differ from the successful run";
  for (std::size_t i = position + 1; i < f.log.size(); ++i) {
    EXPECT_EQ(f.log[i], Call::WriteOutput)
        << "call " << CallName(f.log[i]) << " after the failure";
  }
  EXPECT_EQ(f.printer,
            std::vector<std::uint8_t>(
                g.printer.begin(),
                g.printer.begin() + static_cast<std::ptrdiff_t>(printerBytes)));
  EXPECT_EQ(f.FileText(p.inputFile), g.FileText(p.inputFile));
  if (p.outputFile.empty()) return;
  // Created only by a create before the failing call.
  if (CountBefore(g, position, Call::CreateFile) == 0) {
    EXPECT_EQ(f.files.count(p.outputFile), 0u) << "output file created";
    return;
  }
  EXPECT_EQ(f.FileText(p.outputFile),
            g.FileText(p.outputFile).substr(0, fileBytes));
}

// The site of a failing console write when standard output is a file:
// the step whose text filled the block, or the final flush.
Site BlockSite(const FakePlatform& device, std::size_t blockEnd) {
  std::size_t total = 0;
  for (std::size_t s = 1; s <= device.outputWrites.size(); ++s) {
    total += device.outputWrites[s - 1];
    if (total >= blockEnd) {
      return {Call::WriteOutput, static_cast<int>(s),
              s == device.outputWrites.size(), true};
    }
  }
  ADD_FAILURE() << "a block ends past the whole output";
  return {Call::WriteOutput, 0, true, true};
}

// Sweeps every call of the good run, each failing with `errorOf` its kind
// (TypicalError unless given); a kind whose error is 0 is left alone.
void SweepEveryCall(const Program& p, bool outputIsDevice,
                    int (*errorOf)(Call) = TypicalError) {
  const ProgramRun device = RunProgram(p, true, [](FakePlatform&) {});
  const ProgramRun good = RunProgram(p, outputIsDevice, [](FakePlatform&) {});
  ASSERT_EQ(good.exitCode, 0);
  const FakePlatform& g = *good.fake;
  ASSERT_EQ(g.output, device.fake->output);

  for (std::size_t position = 0; position < g.log.size(); ++position) {
    const Call call = g.log[position];
    const int nth = CountBefore(g, position, call) + 1;
    const int error = errorOf(call);
    if (error == 0) continue;
    SCOPED_TRACE(std::string(CallName(call)) + " " + std::to_string(nth));
    const ProgramRun failed = RunProgram(
        p, outputIsDevice,
        [&](FakePlatform& fake) { fake.FailCall(call, nth, error); });

    Site site{call, nth, nth == g.CallCount(call),
              CountBefore(g, position, p.afterFirstAnswer) > 0};
    std::string shown;
    Ending ending;
    if (call == Call::WriteOutput) {
      const std::size_t before =
          Taken(g.outputWrites, CountBefore(g, position, Call::WriteOutput));
      shown = g.output.substr(0, before);
      const std::size_t blockEnd =
          before + g.outputWrites[static_cast<std::size_t>(nth - 1)];
      const bool finalFlush =
          !outputIsDevice && site.last && blockEnd % 128 != 0;
      if (finalFlush) {
        ending = RuntimeError(error, p.table, p.flushStep);
      } else {
        ending = p.expect(
            outputIsDevice ? site : BlockSite(*device.fake, blockEnd), error);
      }
    } else {
      shown = ShownBefore(*device.fake, PositionOf(*device.fake, call, nth));
      ending = p.expect(site, error);
    }
    CheckFailedRun(
        p, good, failed, position, shown, ending,
        FileBytesBefore(p, CountBefore(g, position, Call::WriteFile)),
        Taken(g.printerWrites, CountBefore(g, position, Call::WritePrinter)));
  }
}

// A print queue standing for the printer fails its writes and its close in
// ways of its own: a write refused, or the job's end refused, is a write
// fault (160); a queue stopped or rejecting jobs by the first byte, or a
// print service gone mid-print, not ready (152). Its open fails as a
// device's does (APrinterThatDoesNotOpenStopsTheRunBeforeItsPrompt).
int QueueWriteRefused(Call call) {
  return call == Call::WritePrinter || call == Call::ClosePrinter ? WriteFault
                                                                  : 0;
}
int QueueGone(Call call) {
  return call == Call::WritePrinter || call == Call::ClosePrinter ? NotReady
                                                                  : 0;
}

TEST(FaultSweep, EveryPrinterCallEndsAsTheFailureTableSaysOnAQueue) {
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.name);
    SweepEveryCall(p, true, QueueWriteRefused);
    SweepEveryCall(p, true, QueueGone);
  }
}

TEST(FaultSweep, EveryCallEndsAsTheFailureTableSaysOnAConsole) {
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.name);
    SweepEveryCall(p, true);
  }
}

TEST(FaultSweep, EveryCallEndsAsTheFailureTableSaysWithOutputToAFile) {
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.name);
    SweepEveryCall(p, false);
  }
}

// Names of 200 and of 4000 bytes (a deep project folder), used whole: the
// same endings, the messages showing the names as the programs read them.
// The longer names come 64 bytes a read, so that the sweep stays short.
TEST(FaultSweep, LongNamesEndAsTheFailureTableSays) {
  constexpr struct {
    std::size_t length;  // bytes of each name
    std::size_t chunk;   // bytes of a console read
  } Cases[] = {{200, 1}, {4000, 64}};
  for (const auto& c : Cases) {
    const LongNames names(c.length, c.chunk);
    for (const Program& p : Programs()) {
      SCOPED_TRACE(std::string(p.name) + ", names of " +
                   std::to_string(c.length) + " bytes");
      SweepEveryCall(p, true);
      SweepEveryCall(p, false);
    }
  }
}

// A disk that fills in the middle of each file write: run-time error 101
// at that write, the file holding every byte that fitted.
TEST(FaultSweep, DiskFillingInEveryWriteKeepsWhatFitted) {
  for (const Program& p : Programs()) {
    if (p.outputFile.empty()) continue;
    SCOPED_TRACE(p.name);
    const ProgramRun good = RunProgram(p, true, [](FakePlatform&) {});
    const FakePlatform& g = *good.fake;
    ASSERT_GT(g.CallCount(Call::WriteFile), 0);
    for (int nth = 1; nth <= g.CallCount(Call::WriteFile); ++nth) {
      SCOPED_TRACE(nth);
      const std::size_t space =
          FileBytesBefore(p, nth - 1) + p.writeSize(nth) / 2;
      const ProgramRun failed = RunProgram(
          p, true, [space](FakePlatform& fake) { fake.diskSpace = space; });
      const std::size_t position = PositionOf(g, Call::WriteFile, nth);
      const Site site{Call::WriteFile, nth, nth == g.CallCount(Call::WriteFile),
                      true};
      CheckFailedRun(p, good, failed, position, ShownBefore(g, position),
                     p.expect(site, DiskFull), space, 0);
    }
  }
}

// A printer that runs out of paper in the middle of each write: run-time
// error 159 at that write, every byte it took kept, nothing more sent.
TEST(FaultSweep, PaperRunningOutInEveryWriteKeepsWhatWasPrinted) {
  for (const Program& p : Programs()) {
    if (!p.prints) continue;
    SCOPED_TRACE(p.name);
    const ProgramRun good = RunProgram(p, true, [](FakePlatform&) {});
    const FakePlatform& g = *good.fake;
    ASSERT_GT(g.CallCount(Call::WritePrinter), 0);
    for (int nth = 1; nth <= g.CallCount(Call::WritePrinter); ++nth) {
      SCOPED_TRACE(nth);
      const std::size_t paper =
          Taken(g.printerWrites, nth - 1) +
          g.printerWrites[static_cast<std::size_t>(nth - 1)] / 2;
      const ProgramRun failed = RunProgram(
          p, true, [paper](FakePlatform& fake) { fake.paper = paper; });
      const std::size_t position = PositionOf(g, Call::WritePrinter, nth);
      const Site site{Call::WritePrinter, nth,
                      nth == g.CallCount(Call::WritePrinter), true};
      CheckFailedRun(p, good, failed, position, ShownBefore(g, position),
                     p.expect(site, OutOfPaper), 0, paper);
    }
  }
}

// A run that opens the printer but prints nothing (a declined print) never
// finds out that the printer has no paper: it ends as with paper, and the
// printer takes nothing. (A converter never opens the printer.)
TEST(FaultSweep, PaperRunningOutChangesNothingWithoutAPrint) {
  for (const Program& p : Programs()) {
    if (p.prints || !p.opensPrinter) continue;
    SCOPED_TRACE(p.name);
    const ProgramRun good = RunProgram(p, true, [](FakePlatform&) {});
    ASSERT_EQ(good.fake->CallCount(Call::OpenPrinter), 1);
    const ProgramRun noPaper =
        RunProgram(p, true, [](FakePlatform& fake) { fake.paper = 0; });
    EXPECT_EQ(noPaper.exitCode, good.exitCode);
    EXPECT_EQ(noPaper.fake->output, good.fake->output);
    EXPECT_EQ(noPaper.fake->log, good.fake->log);
    EXPECT_EQ(noPaper.fake->CallCount(Call::WritePrinter), 0);
    EXPECT_TRUE(noPaper.fake->printer.empty());
  }
}

// The printer is closed after the last byte of a print, before the final
// message: a close that fails (a capture file on a full disk) ends the run
// with the run-time error at the close, never with "SUCCESSFULL", and what
// was sent stays sent. A run that prints nothing (a declined print) leaves
// the printer to the end of the process.
TEST(FaultSweep, AFailedPrinterCloseIsNotReportedAsPrinted) {
  for (const Program& p : Programs()) {
    if (!p.opensPrinter) continue;
    SCOPED_TRACE(p.name);
    const ProgramRun good = RunProgram(p, true, [](FakePlatform&) {});
    ASSERT_EQ(good.exitCode, 0);
    if (!p.prints) {
      EXPECT_EQ(good.fake->CallCount(Call::ClosePrinter), 0);
      EXPECT_TRUE(good.fake->PrinterOpen());
      continue;
    }
    EXPECT_EQ(good.fake->CallCount(Call::ClosePrinter), 1);
    EXPECT_FALSE(good.fake->PrinterOpen());
    const ProgramRun failed = RunProgram(p, true, [](FakePlatform& fake) {
      fake.FailCall(Call::ClosePrinter, 1, OutOfPaper);
    });
    const std::string success = "SUCCESSFULL\r\n";
    const std::string& shown = good.fake->output;
    ASSERT_GE(shown.size(), success.size());
    EXPECT_EQ(failed.exitCode, OutOfPaper);
    EXPECT_EQ(failed.fake->output,
              shown.substr(0, shown.size() - success.size()) +
                  RuntimeErrorLine(OutOfPaper, p.table, "PrinterClosed"));
    EXPECT_EQ(failed.fake->printer, good.fake->printer);
  }
}

// The printer's open failing as the hosts report it: no device (2), no
// permission (5), a device that cannot take bytes now, such as a port that
// another program holds or one that does not answer (152). The failure is
// pending from the start: the first prompt is never shown, nothing more is
// asked of the host, and the run ends with that number.
TEST(FaultSweep, APrinterThatDoesNotOpenStopsTheRunBeforeItsPrompt) {
  constexpr int OpenErrors[] = {FileNotFound, AccessDenied, NotReady};
  for (const Program& p : Programs()) {
    if (!p.opensPrinter) continue;
    for (const int error : OpenErrors) {
      SCOPED_TRACE(std::string(p.name) + ", error " + std::to_string(error));
      const ProgramRun failed = RunProgram(p, true, [error](FakePlatform& fake) {
        fake.FailCall(Call::OpenPrinter, 1, error);
      });
      EXPECT_EQ(failed.exitCode, error);
      EXPECT_EQ(failed.fake->output,
                RuntimeErrorLine(error, p.table, "PromptShown"));
      EXPECT_EQ(failed.fake->CallCount(Call::ReadInput), 0);
      EXPECT_EQ(failed.fake->CallCount(Call::OpenFile), 0);
      EXPECT_TRUE(failed.fake->printer.empty());
    }
  }
}

// A converter touches no printer at all, with paper or without.
TEST(FaultSweep, ConvertersNeverOpenThePrinter) {
  for (const Program& p : Programs()) {
    if (p.opensPrinter) continue;
    SCOPED_TRACE(p.name);
    const ProgramRun good = RunProgram(p, true, [](FakePlatform&) {});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.fake->CallCount(Call::OpenPrinter), 0);
    EXPECT_EQ(good.fake->CallCount(Call::WritePrinter), 0);
  }
}

// Runs in one process never meet: after a run that stopped half way (a
// failed call in the middle of its record), the next run of the same
// program on a fresh fake is exactly the first good run, and so is the run
// after a good one.
TEST(FaultSweep, ARunKeepsNothingOfTheRunBefore) {
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.name);
    const ProgramRun first = RunProgram(p, false, [](FakePlatform&) {});
    const Call call = first.fake->log[first.fake->log.size() / 2];
    const ProgramRun stopped = RunProgram(p, false, [call](FakePlatform& fake) {
      fake.FailCall(call, 1, TypicalError(call));
    });
    EXPECT_NE(stopped.fake->log, first.fake->log);
    for (int again = 1; again <= 2; ++again) {
      SCOPED_TRACE(again);
      const ProgramRun next = RunProgram(p, false, [](FakePlatform&) {});
      EXPECT_EQ(next.exitCode, first.exitCode);
      EXPECT_EQ(next.fake->output, first.fake->output);
      EXPECT_EQ(next.fake->outputWrites, first.fake->outputWrites);
      EXPECT_EQ(next.fake->log, first.fake->log);
      EXPECT_EQ(next.fake->printer, first.fake->printer);
      if (!p.outputFile.empty()) {
        EXPECT_EQ(next.fake->FileText(p.outputFile),
                  first.fake->FileText(p.outputFile));
      }
    }
  }
}

}  // namespace
