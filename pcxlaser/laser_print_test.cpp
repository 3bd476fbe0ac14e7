/*
 * Runs the laser printing program against a fake platform and compares the exact bytes it sends,
 * its console output and its exit code. A PCX file is made from header numbers and a few encoded
 * bytes, Print runs RunLaserPrint on it, and the result holds the fake with what was written to
 * it. The expected stream is the start, then a command and data for each row, then the end. A file
 * bit 1 is white and a printed dot is a 1, so the expected data bytes are the complements of the
 * decoded ones.
 */
#include "pcxlaser/laser_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcx/pcx_test_image.h"
#include "testing/expected_printer_bytes.h"
#include "testing/failure_places.h"
#include "testing/fake_platform.h"
#include "testing/print_run.h"

namespace {

// Inside this namespace these two names hide the arrays of the same names from pcl.h, so the tests
// compare with the strings of ExpectedPrint and not with the constants the program sends.
const std::string& RasterStart = ExpectedPrint::PclRasterStart;
const std::string& RasterEnd = ExpectedPrint::PclRasterEnd;

// Decimal without leading zeros: one, two and three digits, and 0; five
// digits, the most a 16-bit count has, fit the command too.
TEST(RowCommand, WritesTheByteCountInDecimal) {
  // The count 0 still has one digit, because RowCommand writes a digit before it tests for the
  // end. 10000 shows that inner zeros stay, and 65535 fills all nine bytes of the array.
  const struct {
    std::uint16_t bytesPerLine;
    std::vector<std::uint8_t> command;
  } cases[] = {
      {0, Hex("1B 2A 62 30 57")},
      {8, Hex("1B 2A 62 38 57")},
      {16, Hex("1B 2A 62 31 36 57")},
      {80, Hex("1B 2A 62 38 30 57")},
      {104, Hex("1B 2A 62 31 30 34 57")},
      {120, Hex("1B 2A 62 31 32 30 57")},
      {10000, Hex("1B 2A 62 31 30 30 30 30 57")},
      {65535, Hex("1B 2A 62 36 35 35 33 35 57")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytesPerLine);
    // The command needs a name of its own: View returns a span into its bytes, which would dangle
    // if it were taken from a temporary.
    const RowCommandBytes command = RowCommand(c.bytesPerLine);
    const auto bytes = command.View();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
              c.command);
  }
}

TEST(RunLaserPrint, PrintsTwoRowsOfEightyBytes) {
  // Row 1: runs of 63 and 17 black bytes; row 2: the literals 00h to 4Fh.
  std::string data = AsText(Hex("FF 00 D1 00"));
  std::string row2;
  // Bytes below C0h are no run counts and stand for themselves, so the row needs no encoding; 4Fh,
  // for one, is printed as B0h.
  for (int i = 0; i < 80; ++i) {
    data += static_cast<char>(i);
    row2 += static_cast<char>(255 - i);
  }
  const auto run =
      Print(RunLaserPrint, HeaderBytes({0, 639, 1, 1, 1, 80}) + data);
  EXPECT_EQ(run.exitCode, 0);
  const std::string command = "\x1B*b80W";
  const std::string expected = RasterStart + command + std::string(80, '\xFF') +
                               command + row2 + RasterEnd;
  EXPECT_EQ(PrinterText(run.fake), expected);
  EXPECT_EQ(run.fake.printer.size(), 188u);
  // One write each for the start, the two rows and the end. A row's 86 bytes are the six of its
  // command and 80 of data, sent together; 11 + 86 + 86 + 5 gives the 188 above.
  EXPECT_EQ(run.fake.printerWrites, (std::vector<std::size_t>{11, 86, 86, 5}));
  EXPECT_EQ(run.fake.output,
            Dialogue("WIDTH = 640  LENGTH =   2\r\n80 bytes/line\r\n") +
                "  1\r  2\rSUCCESSFULL\r\n");
  EXPECT_EQ(run.fake.OpenHandles(), 0u);
}

// Lengths below 1 send no row; one row; counts that widen past 999.
TEST(RunLaserPrint, PrintsEveryRow) {
  // The length is Ymax + 1 as a signed 16-bit number, since Ymin is 0 here: 65535 wraps to 0,
  // 32767 to -32768, and 65534 gives -1.
  const struct {
    std::uint16_t Ymax;
    int rows;
    const char* length;
  } cases[] = {
      {65535, 0, "  0"}, {32767, 0, "-32768"}, {65534, 0, " -1"},
      {0, 1, "  1"},     {1000, 1001, "1001"},
  };
  // A row takes one pair FF FF, a run of 63 cut at eight bytes, so 1001 rows use 2002 of the 8008
  // bytes and none of them meets the end of the file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ymax);
    // All white: every file bit 1, so every printer data byte is 00h.
    const auto run =
        Print(RunLaserPrint, HeaderBytes({0, 63, c.Ymax, 1, 1, 8}) +
                                 std::string(8 * 1001, '\xFF'));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.fake.output,
              Dialogue(std::string("WIDTH =  64  LENGTH = ") + c.length +
                       "\r\n 8 bytes/line\r\n") +
                  Counts(c.rows, 1) + "SUCCESSFULL\r\n");
    // With no rows this stays empty, and the start is followed directly by the end: the page is
    // still ejected.
    std::string rows;
    for (int row = 1; row <= c.rows; ++row) {
      rows += "\x1B*b8W" + std::string(8, '\0');
    }
    EXPECT_EQ(PrinterText(run.fake), RasterStart + rows + RasterEnd);
  }
}

// Three literals leave room for five of the eight 0Fh, and the other three are dropped. Were they
// carried over, row 2 would begin with F0h instead of eight times 80h.
TEST(RunLaserPrint, DropsTheRunPastTheRowsEnd) {
  const auto run = Print(RunLaserPrint,
                         PcxFile({0, 63, 1, 1, 1, 8}, "01 02 03 C8 0F  C8 7F"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(PrinterText(run.fake),
            RasterStart + "\x1B*b8W" + AsText(Hex("FE FD FC F0 F0 F0 F0 F0")) +
                "\x1B*b8W" + std::string(8, '\x80') + RasterEnd);
}

// Three rows of no bytes still send their commands, each with the count 0. The two bytes after the
// header are there to show that the program does not ask for them.
TEST(RunLaserPrint, EmptyRowsReadNothing) {
  const auto run =
      Print(RunLaserPrint, HeaderBytes({0, 0, 2, 1, 1, 0}) + "\x12\x34");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(PrinterText(run.fake),
            RasterStart + "\x1B*b0W\x1B*b0W\x1B*b0W" + RasterEnd);
  EXPECT_EQ(run.fake.CallCount(Call::ReadFile), 1);  // the header alone
}

// 120 bytes is RowCapacity, the widest row. The second run of 63 is cut after 57 bytes, which
// fills the row, and the last pair is left over.
TEST(RunLaserPrint, TakesRowsOf120Bytes) {
  const auto run = Print(RunLaserPrint,
                         PcxFile({0, 959, 0, 1, 1, 120}, "FF 0F FF 0F C2 0F"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(PrinterText(run.fake), RasterStart + "\x1B*b120W" +
                                       std::string(120, '\xF0') + RasterEnd);
}

TEST(RunLaserPrint, PrintsTheRowsAfterTheFileEndsBlank) {
  // 480 rows; the data ends after three bytes of row 10.
  std::string data;
  // C8 00 is a run of eight zero bytes, one whole black row.
  for (int row = 1; row <= 9; ++row) data += AsText(Hex("C8 00"));
  data += AsText(Hex("3F 3F 3F"));
  const auto run =
      Print(RunLaserPrint, HeaderBytes({0, 63, 479, 1, 1, 8}) + data);
  EXPECT_EQ(run.exitCode, 0);
  std::string rows;
  for (int row = 1; row <= 9; ++row) {
    rows += "\x1B*b8W" + std::string(8, '\xFF');
  }
  // The three literals 3Fh are printed as C0h. The other five bytes keep the 0 that DecodeRow set
  // before decoding; they are not complemented, so the missing part is white and not black.
  rows += "\x1B*b8W" + AsText(Hex("C0 C0 C0 00 00 00 00 00"));
  for (int row = 11; row <= 480; ++row) {
    rows += "\x1B*b8W" + std::string(8, '\0');
  }
  EXPECT_EQ(PrinterText(run.fake), RasterStart + rows + RasterEnd);
  EXPECT_EQ(run.fake.output,
            Dialogue("WIDTH =  64  LENGTH = 480\r\n 8 bytes/line\r\n") +
                Counts(480, 1) + "SUCCESSFULL\r\n");
}

// The first ReadFile call fetches the header, so the second is the first one for image data. The
// start has been sent by then, but neither a row nor the end follows, and no count is shown: the
// error ends the run inside RowDecoded.
TEST(RunLaserPrint, AFailedImageReadIsARunTimeError) {
  const auto run = Print(
      RunLaserPrint, PcxFile({0, 63, 2, 1, 1, 8}, "C8 00"), "Y\r\n",
      [](FakePlatform& fake) { fake.FailCall(Call::ReadFile, 2, 161); });
  EXPECT_EQ(run.exitCode, 161);
  EXPECT_EQ(PrinterText(run.fake), RasterStart);
  EXPECT_EQ(run.fake.output,
            Dialogue("WIDTH =  64  LENGTH =   3\r\n 8 bytes/line\r\n") +
                RuntimeErrorLine(161, "pcxlaser", "RowDecoded"));
}

// The longest image a header gives, 32767 rows, with the data of its first
// row only: every row after the end of the file is printed blank. (The fuzz
// targets bound the rows after the end of the file; this is that path.)
TEST(RunLaserPrint, PrintsTheLongestImageAfterItsFileEnds) {
  // 32766 + 1 is the largest signed 16-bit length. PrintRows counts in an int, which can step past
  // 32767 and so end the loop; a 16-bit counter could not hold the value that ends it.
  const auto run = Print(RunLaserPrint, HeaderBytes({0, 63, 32766, 1, 1, 8}) +
                                            std::string(8, '\0'));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.fake.output,
            Dialogue("WIDTH =  64  LENGTH = 32767\r\n 8 bytes/line\r\n") +
                Counts(32767, 1) + "SUCCESSFULL\r\n");
  std::string rows = "\x1B*b8W" + std::string(8, '\xFF');
  for (int row = 2; row <= 32767; ++row) {
    rows += "\x1B*b8W" + std::string(8, '\0');
  }
  EXPECT_EQ(PrinterText(run.fake), RasterStart + rows + RasterEnd);
}

// The wide print leaves FFh in its row buffer. The narrow file has no image data at all, so any
// byte kept from the first run would show among its eight zeros.
TEST(RunLaserPrint, RunsAgainFromAFreshState) {
  // A wide print, then a narrow one in the same process.
  const auto wide = Print(RunLaserPrint,
                          PcxFile({0, 959, 0, 1, 1, 120}, "FF 00 FF 00 C2 00"));
  ASSERT_EQ(wide.exitCode, 0);
  const auto narrow = Print(RunLaserPrint, HeaderBytes({0, 63, 0, 1, 1, 8}));
  EXPECT_EQ(narrow.exitCode, 0);
  EXPECT_EQ(PrinterText(narrow.fake),
            RasterStart + "\x1B*b8W" + std::string(8, '\0') + RasterEnd);
}

}  // namespace
