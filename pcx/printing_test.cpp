#include "pcx/printing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pcx/pcx_test_image.h"
#include "pcxdot/dot_print.h"
#include "pcxlaser/laser_print.h"
#include "testing/expected_printer_bytes.h"
#include "testing/failure_places.h"
#include "testing/fake_platform.h"
#include "testing/print_run.h"

namespace {

// What the shared run of each printing program sends and where it stops:
// its sequences around the image, the one unit it prints at a time (a band
// of eight rows or one row, here of an 8-byte line, blank), the steps of
// its failure places, and the headers that it refuses after the report.
struct Printer {
  const char* program;
  PrintProgram run;
  std::string start;  // before the image
  std::string end;    // after it
  std::string blankUnit;
  int rowsPerUnit;
  std::size_t paperInUnit;  // bytes of unit 2 taken when the paper runs out
  const char* startStep;
  const char* unitStep;
  const char* endStep;
  TestHeader tooWide;
  const char* tooWideReport;
  TestHeader badLength;
  const char* badLengthReport;
};

const Printer Printers[] = {
    {"pcxdot", RunDotPrint, ExpectedPrint::EscPSetUp, ExpectedPrint::EscPReset,
     "\x1B*\x04\x40" + std::string(1, '\0') + std::string(64, '\0') + "\r\n",
     8, 30, "SetUpSent", "BandSent", "ResetSent",
     {0, 639, 479, 1, 1, 88},
     "WIDTH = 640  LENGTH = 480\r\n88 bytes/line\r\nWIDTH TOO LARGE!\r\n",
     {0, 639, 479, 1, 1, 12},
     "WIDTH = 640  LENGTH = 480\r\n12 bytes/line\r\nBAD LINE LENGTH\r\n"},
    {"pcxlaser", RunLaserPrint, ExpectedPrint::PclRasterStart, ExpectedPrint::PclRasterEnd,
     "\x1B*b8W" + std::string(8, '\0'), 1, 4, "StartSent", "RowSent",
     "EndSent", {0, 1023, 479, 1, 1, 128},
     "WIDTH = 1024  LENGTH = 480\r\n128 bytes/line\r\nWIDTH TOO LARGE!\r\n",
     {0, 799, 479, 1, 1, 100},
     "WIDTH = 800  LENGTH = 480\r\n100 bytes/line\r\nBAD PCX FORMAT\r\n"},
};

// Endings before anything is printed send nothing at all: the console
// shows the dialogue up to the ending and no more. A decline, the end of
// the input at the question, and each refusal of the header: too wide for
// the program, a line length it does not take, more than one plane.
TEST(RunPrint, SendsNothingUnlessConfirmed) {
  const std::string report = "WIDTH = 640  LENGTH = 480\r\n80 bytes/line\r\n";
  for (const Printer& p : Printers) {
    const struct {
      const char* what;
      TestHeader header;
      const char* answer;
      int exitCode;
      std::string shown;
    } cases[] = {
        {"declined", {}, "N\r\n", 0, Dialogue(report)},
        {"end of input", {}, "", 0, Dialogue(report)},
        {"too wide", p.tooWide, "Y\r\n", 1, FilePrompt + p.tooWideReport},
        {"bad length", p.badLength, "Y\r\n", 1,
         FilePrompt + p.badLengthReport},
        {"four planes", {0, 639, 479, 1, 4, 80}, "Y\r\n", 1,
         FilePrompt + report + "NOT A MONOCHROME PCX FILE\r\n"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p.program) + ", " + c.what);
      const auto run = Print(p.run, HeaderBytes(c.header), c.answer);
      EXPECT_EQ(run.exitCode, c.exitCode);
      EXPECT_TRUE(run.fake.printer.empty());
      EXPECT_EQ(run.fake.CallCount(Call::WritePrinter), 0);
      EXPECT_EQ(run.fake.output, c.shown);
    }
  }
}

// A printer that cannot be opened (not there, or refused) stops the
// program before the prompt, with the open's error.
TEST(RunPrint, NoPrinterStopsBeforeThePrompt) {
  for (const Printer& p : Printers) {
    for (const int error : {2, 5}) {
      SCOPED_TRACE(std::string(p.program) + ", error " + std::to_string(error));
      const auto run =
          Print(p.run, HeaderBytes({}), "Y\r\n",
                [error](FakePlatform& fake) { fake.printerOpenError = error; });
      EXPECT_EQ(run.exitCode, error);
      EXPECT_EQ(run.fake.output,
                RuntimeErrorLine(error, p.program, "PromptShown"));
      EXPECT_EQ(run.fake.CallCount(Call::ReadInput), 0);
      EXPECT_EQ(run.fake.CallCount(Call::OpenFile), 0);
    }
  }
}

// A printer that fails: at the start sequence, at the second unit,
// part-way through the second unit when the paper runs out, at the end
// sequence. An image of three units, all white.
TEST(RunPrint, AFailedPrinterWriteStopsWithNothingMoreSent) {
  for (const Printer& p : Printers) {
    const std::string& unit = p.blankUnit;
    const int rows = 3 * p.rowsPerUnit;
    const std::string one = Counts(1, p.rowsPerUnit);
    const PrinterFailure cases[] = {
        {"start sequence not ready", 1, 152, 0, "",
         RuntimeErrorLine(152, p.program, p.startStep)},
        {"second unit write fault", 3, 160, 0, p.start + unit,
         one + RuntimeErrorLine(160, p.program, p.unitStep)},
        {"paper out in the second unit", 0, 159,
         p.start.size() + unit.size() + p.paperInUnit,
         p.start + unit + unit.substr(0, p.paperInUnit),
         one + RuntimeErrorLine(159, p.program, p.unitStep)},
        {"end sequence", 5, 160, 0, p.start + unit + unit + unit,
         Counts(3, p.rowsPerUnit) +
             RuntimeErrorLine(160, p.program, p.endStep)},
    };
    char report[64];
    std::snprintf(report, sizeof report,
                  "WIDTH =  64  LENGTH = %3d\r\n 8 bytes/line\r\n", rows);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p.program) + ", " + c.what);
      const auto run = PrintOnFailingPrinter(
          p.run,
          HeaderBytes({0, 63, static_cast<std::uint16_t>(rows - 1), 1, 1, 8}) +
              std::string(static_cast<std::size_t>(8 * rows), '\xFF'),
          c);
      EXPECT_EQ(run.exitCode, c.error);
      EXPECT_EQ(PrinterText(run.fake), c.sent);
      EXPECT_EQ(run.fake.output, Dialogue(report) + c.tail);
      // The image is left open for the platform to close.
      EXPECT_EQ(run.fake.OpenHandles(), 1u);
    }
  }
}

}  // namespace
