#include "pcxdot/dot_print.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "pcx/pcx_test_image.h"
#include "testing/fake_platform.h"
#include "testing/print_run.h"

namespace {

const std::string PrinterSetUp = "\x1B@\x1B" "A\x08";
const std::string PrinterReset = "\x1B@";

BandBuffer BandOf(std::initializer_list<std::uint8_t> column1) {
  BandBuffer band = {};
  std::size_t r = 1;
  for (const std::uint8_t value : column1) band[r++ - 1][0] = value;
  return band;
}

// The transposition: the diagonal, the top row alone (top pin), the bottom
// row's left half (bottom pin, left four columns), one pixel in the middle.
const struct {
  const char* what;
  BandBuffer band;
  std::vector<std::uint8_t> dots;
} Transpositions[] = {
    {"diagonal", BandOf({0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}),
     Hex("80 40 20 10 08 04 02 01")},
    {"top row", BandOf({0xFF, 0, 0, 0, 0, 0, 0, 0}),
     Hex("80 80 80 80 80 80 80 80")},
    {"bottom row, left half", BandOf({0, 0, 0, 0, 0, 0, 0, 0xF0}),
     Hex("01 01 01 01 00 00 00 00")},
    {"row 3, pixel 6", BandOf({0, 0, 0x04, 0, 0, 0, 0, 0}),
     Hex("00 00 00 00 00 20 00 00")},
    {"all set", BandOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
     Hex("FF FF FF FF FF FF FF FF")},
};

TEST(ColumnBytes, TransposesAnEightByEightBlock) {
  for (const auto& c : Transpositions) {
    SCOPED_TRACE(c.what);
    const auto dots = ColumnBytes(c.band, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(dots.begin(), dots.end()), c.dots);
  }
}

// Every bit of random blocks against the rule itself: bit 7 - (k - 1) of
// row r becomes bit 7 - (r - 1) of output byte k.
TEST(ColumnBytes, AgreesWithTheBitRuleOnRandomBlocks) {
  std::uint32_t seed = 12345;
  for (int round = 1; round <= 200; ++round) {
    BandBuffer band = {};
    for (auto& row : band) {
      for (auto& byte : row) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
      }
    }
    for (std::size_t c = 1; c <= BandColumns; c += 13) {
      const auto dots = ColumnBytes(band, c);
      for (std::size_t k = 1; k <= 8; ++k) {
        for (std::size_t r = 1; r <= BandRows; ++r) {
          const bool pixel = (band[r - 1][c - 1] >> (8 - k)) & 1;
          const bool dot = (dots[k - 1] >> (8 - r)) & 1;
          ASSERT_EQ(dot, pixel) << "round " << round << " c " << c << " k "
                                << k << " r " << r;
        }
      }
    }
  }
}

TEST(ColumnBytes, TakesTheColumnAskedFor) {
  BandBuffer band = {};
  band[0][79] = 0x01;  // row 1, byte column 80, rightmost pixel
  band[1][0] = 0x80;   // row 2, byte column 1, leftmost pixel
  const auto last = ColumnBytes(band, 80);
  EXPECT_EQ(std::vector<std::uint8_t>(last.begin(), last.end()),
            Hex("00 00 00 00 00 00 00 80"));
  const auto first = ColumnBytes(band, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(first.begin(), first.end()),
            Hex("40 00 00 00 00 00 00 00"));
}

// n = 8 x BytesPerLine, low byte first.
TEST(BandCommand, CountsTheDataBytes) {
  const struct {
    std::uint16_t bytesPerLine;
    std::vector<std::uint8_t> command;
  } cases[] = {
      {0, Hex("1B 2A 04 00 00")},
      {8, Hex("1B 2A 04 40 00")},
      {24, Hex("1B 2A 04 C0 00")},
      {32, Hex("1B 2A 04 00 01")},
      {80, Hex("1B 2A 04 80 02")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytesPerLine);
    const auto command = BandCommand(c.bytesPerLine);
    EXPECT_EQ(std::vector<std::uint8_t>(command.begin(), command.end()),
              c.command);
  }
}

// One band of each width: eight data bytes per byte column, right behind
// the band command, then CR LF. Row 8 of byte column 1 has its rightmost
// pixel set, row 1 of byte column 17 its leftmost, so their printer columns
// are data bytes 8 (bottom pin, 0x01) and 129 (top pin, 0x80).
TEST(RunDotPrint, SendsEightDataBytesPerByteColumn) {
  for (const std::uint16_t bytesPerLine :
       std::initializer_list<std::uint16_t>{8, 16, 24, 72, 80}) {
    SCOPED_TRACE(bytesPerLine);
    std::string rows;
    for (std::size_t r = 1; r <= 8; ++r) {
      for (std::size_t col = 1; col <= bytesPerLine; ++col) {
        std::uint8_t value = 0;
        if (r == 1 && col == 17) value = 0x80;
        if (r == 8 && col == 1) value = 0x01;
        rows += '\xC1';
        rows += static_cast<char>(~value);
      }
    }
    const auto run =
        Print(RunDotPrint, HeaderBytes({0, 639, 7, 1, 1, bytesPerLine}) + rows);
    ASSERT_EQ(run.exitCode, 0);
    std::string data(8u * bytesPerLine, '\0');
    data[7] = '\x01';
    if (bytesPerLine >= 24) data[128] = '\x80';
    const auto command = BandCommand(bytesPerLine);
    EXPECT_EQ(PrinterText(run.fake),
              PrinterSetUp + AsText({command.begin(), command.end()}) + data +
                  "\r\n" + PrinterReset);
  }
}

std::string BandLine(const std::string& command, const std::string& data) {
  return command + data + "\r\n";
}

// Whole prints: bands, counts and the exact printer stream.
TEST(RunDotPrint, PrintsTheDiagonalBand) {
  // Column 1 holds the diagonal from top left to bottom right, the other
  // seven byte columns are white.
  const auto run =
      Print(RunDotPrint,
            PcxFile({0, 63, 7, 1, 1, 8},
                    "C1 7F C7 FF  C1 BF C7 FF  C1 DF C7 FF  C1 EF C7 FF"
                    "C1 F7 C7 FF  C1 FB C7 FF  C1 FD C7 FF  C1 FE C7 FF"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.fake.output,
            Dialogue("WIDTH =  64  LENGTH =   8\r\n 8 bytes/line\r\n") +
                "  8\rSUCCESSFULL\r\n");
  EXPECT_EQ(PrinterText(run.fake),
            PrinterSetUp +
                BandLine("\x1B*\x04\x40" + std::string(1, '\0'),
                     AsText(Hex("80 40 20 10 08 04 02 01")) +
                         std::string(56, '\0')) +
                PrinterReset);
  EXPECT_EQ(run.fake.OpenHandles(), 0u);
}

// Lengths: none, fewer than 8 rows, a partial last band, counts that widen.
TEST(RunDotPrint, PrintsWholeBandsOnly) {
  const struct {
    std::uint16_t Ymax;
    int bands;
    const char* length;
  } cases[] = {
      {65535, 0, "  0"}, {40000, 0, "-25535"}, {6, 0, "  7"},
      {20, 2, " 21"},    {479, 60, "480"},     {1007, 126, "1008"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ymax);
    // All white: every file bit 1, so every printer data byte is 00h.
    const auto run =
        Print(RunDotPrint, HeaderBytes({0, 63, c.Ymax, 1, 1, 8}) +
                               std::string(8 * 1008, '\xFF'));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.fake.output,
              Dialogue(std::string("WIDTH =  64  LENGTH = ") + c.length +
                       "\r\n 8 bytes/line\r\n") +
                  Counts(c.bands, 8) + "SUCCESSFULL\r\n");
    std::string bands;
    for (int band = 1; band <= c.bands; ++band) {
      bands += BandLine("\x1B*\x04\x40" + std::string(1, '\0'),
                    std::string(64, '\0'));
    }
    EXPECT_EQ(PrinterText(run.fake), PrinterSetUp + bands + PrinterReset);
  }
}

// The longest image a header gives, 32767 rows, with the data of its first
// band only: 4095 bands, every one after the end of the file blank. (The
// fuzz targets bound the rows after the end of the file; this is that path.)
TEST(RunDotPrint, PrintsTheLongestImageAfterItsFileEnds) {
  const auto run = Print(RunDotPrint, HeaderBytes({0, 63, 32766, 1, 1, 8}) +
                                          std::string(64, '\0'));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.fake.output,
            Dialogue("WIDTH =  64  LENGTH = 32767\r\n 8 bytes/line\r\n") +
                Counts(4095, 8) + "SUCCESSFULL\r\n");
  const std::string command = "\x1B*\x04\x40" + std::string(1, '\0');
  std::string bands = BandLine(command, std::string(64, '\xFF'));
  for (int band = 2; band <= 4095; ++band) {
    bands += BandLine(command, std::string(64, '\0'));
  }
  EXPECT_EQ(PrinterText(run.fake), PrinterSetUp + bands + PrinterReset);
}

TEST(RunDotPrint, SendsEachBandInOneWrite) {
  // 80 bytes per line, three bands of black: 647 bytes per band.
  const auto run = Print(RunDotPrint, HeaderBytes({0, 639, 23, 1, 1, 80}) +
                                          std::string(3 * 640, '\0'));
  EXPECT_EQ(run.exitCode, 0);
  const std::string band =
      BandLine("\x1B*\x04\x80\x02", std::string(640, '\xFF'));
  EXPECT_EQ(PrinterText(run.fake),
            PrinterSetUp + band + band + band + PrinterReset);
  EXPECT_EQ(run.fake.printerWrites,
            (std::vector<std::size_t>{5, 647, 647, 647, 2}));
}

TEST(RunDotPrint, EmptyRowsSendOnlyTheCommandAndLineEnd) {
  const auto run =
      Print(RunDotPrint, HeaderBytes({0, 0, 15, 1, 1, 0}) + "\x12\x34");
  EXPECT_EQ(run.exitCode, 0);
  const std::string band = BandLine("\x1B*\x04" + std::string(2, '\0'), "");
  EXPECT_EQ(PrinterText(run.fake), PrinterSetUp + band + band + PrinterReset);
  EXPECT_EQ(run.fake.output,
            Dialogue("WIDTH =   1  LENGTH =  16\r\n 0 bytes/line\r\n") +
                "  8\r 16\rSUCCESSFULL\r\n");
}

TEST(RunDotPrint, PrintsTheBandsAfterTheFileEndsBlank) {
  // Four bands; the data stops inside row 2 of band 1.
  const auto run =
      Print(RunDotPrint, PcxFile({0, 63, 31, 1, 1, 8}, "C8 00 C3 00"));
  EXPECT_EQ(run.exitCode, 0);
  const std::string command = "\x1B*\x04\x40" + std::string(1, '\0');
  // Band 1: column 1 to 3 have rows 1 and 2 set (C0h), 4 to 8 row 1 (80h).
  const std::string first = AsText(Hex(
      "C0 C0 C0 C0 C0 C0 C0 C0  C0 C0 C0 C0 C0 C0 C0 C0"
      "C0 C0 C0 C0 C0 C0 C0 C0  80 80 80 80 80 80 80 80"
      "80 80 80 80 80 80 80 80  80 80 80 80 80 80 80 80"
      "80 80 80 80 80 80 80 80  80 80 80 80 80 80 80 80"));
  const std::string blank = BandLine(command, std::string(64, '\0'));
  EXPECT_EQ(PrinterText(run.fake),
            PrinterSetUp + BandLine(command, first) + blank + blank + blank +
                PrinterReset);
  EXPECT_EQ(run.fake.output,
            Dialogue("WIDTH =  64  LENGTH =  32\r\n 8 bytes/line\r\n") +
                Counts(4, 8) + "SUCCESSFULL\r\n");
}

// Standard output to a file: the same text, 351 bytes, in two blocks of
// 128 bytes and the rest at the end.
TEST(RunDotPrint, WritesTheSameBytesToAFile) {
  const auto run =
      Print(RunDotPrint, HeaderBytes({0, 63, 479, 1, 1, 8}), "Y\r\n",
            [](FakePlatform& fake) { fake.outputIsDevice = false; });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.fake.output,
            Dialogue("WIDTH =  64  LENGTH = 480\r\n 8 bytes/line\r\n") +
                Counts(60, 8) + "SUCCESSFULL\r\n");
  EXPECT_EQ(run.fake.outputWrites, (std::vector<std::size_t>{128, 128, 95}));
}

TEST(RunDotPrint, RunsAgainFromAFreshState) {
  // A wide print, then a narrow one in the same process.
  const auto wide = Print(
      RunDotPrint, HeaderBytes({0, 639, 7, 1, 1, 80}) + std::string(640, '\0'));
  ASSERT_EQ(wide.exitCode, 0);
  const auto narrow = Print(RunDotPrint, HeaderBytes({0, 63, 7, 1, 1, 8}));
  EXPECT_EQ(narrow.exitCode, 0);
  EXPECT_EQ(PrinterText(narrow.fake),
            PrinterSetUp +
                BandLine("\x1B*\x04\x40" + std::string(1, '\0'),
                     std::string(64, '\0')) +
                PrinterReset);
}

}  // namespace
