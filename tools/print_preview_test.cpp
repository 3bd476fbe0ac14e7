/*
 * Holds the stream reader to account from both ends. Small helpers assemble ESC/P and PCL streams
 * from the shared expected command bytes, so that a test knows beforehand which dots, size or
 * refusal must come out. One group of tests reads well-formed streams and compares the page dot by
 * dot; a table of altered streams pins the offset and the reason of the refusal; a third test
 * tells the languages apart by their first bytes. The last test runs pcxdot and pcxlaser on a
 * made-up image and reads back what they sent, which ties the reader to the programs rather than
 * to the helpers.
 */
#include "tools/print_preview.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pcx/pcx_test_image.h"
#include "pcxdot/dot_print.h"
#include "pcxlaser/laser_print.h"
#include "testing/expected_printer_bytes.h"
#include "testing/print_run.h"

namespace {

// The string's length counts, not a terminator, so the zero bytes that fill most bands and rows
// here are kept.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The reader gets a view of `bytes`, which lives only as long as this call; the result can outlast
// it because the page keeps its dots in a vector of its own.
PreviewResult Read(const std::string& stream, PrinterLanguage language) {
  const std::vector<std::uint8_t> bytes = Bytes(stream);
  return ReadPrinterStream(bytes, language);
}

// The page's rows as text, "#" for a dot, for readable failures.
std::vector<std::string> Picture(const PrintedPage& page) {
  std::vector<std::string> rows;
  // Counted from 1 because Dot takes its row and column that way; the strings made from them are
  // indexed from 0 as usual.
  for (std::size_t row = 1; row <= page.height; ++row) {
    std::string text;
    for (std::size_t column = 1; column <= page.width; ++column) {
      text += page.Dot(row, column) ? '#' : '.';
    }
    rows.push_back(text);
  }
  return rows;
}

// The offsets in the refusal table below rest on the lengths of these four: 5 bytes of set-up, 2
// of reset, 11 of raster start (7 for the resolution, 4 for ESC * r A) and 5 of raster end, its
// form feed included.
const std::string& EscPSetUp = ExpectedPrint::EscPSetUp;
const std::string& EscPReset = ExpectedPrint::EscPReset;
const std::string& RasterStart = ExpectedPrint::PclRasterStart;
const std::string& RasterEnd = ExpectedPrint::PclRasterEnd;

// The dot count goes out low byte first: 640 is 0280h and becomes 80h 02h. It is not compared with
// the size of `data`, so the caller keeps the two in step. A band takes 5 + dots + 2 bytes, 71 for
// 64 dots.
std::string Band(std::uint16_t dots, const std::string& data) {
  return std::string("\x1B*\x04", 3) + static_cast<char>(dots & 0xFF) +
         static_cast<char>(dots >> 8) + data + "\r\n";
}

// The count is decimal text taken from the data itself, so the command grows with it: 8 bytes of
// data give ESC * b 8 W, 5 bytes, and a row of 13; 120 bytes of data need a command of 7.
std::string Row(const std::string& data) {
  return "\x1B*b" + std::to_string(data.size()) + "W" + data;
}

// The first dot columns of two bands: bit 7 fires the top pin (row 1 of the
// band), bit 0 the bottom one; data byte k is dot column k.
TEST(ReadPrinterStream, TransposesEscPBandsIntoRows) {
  const std::string diagonal = AsText(Hex("80 40 20 10 08 04 02 01"));
  // In the second band FFh prints column 1 in rows 9 to 16, 01h adds column 2 in row 16 alone, and
  // 80h adds column 8 in row 9 alone. Bits read upside down or columns swapped would change the
  // picture.
  const std::string stream =
      EscPSetUp + Band(64, diagonal + std::string(56, '\0')) +
      Band(64, AsText(Hex("FF 01 00 00 00 00 00 80")) + std::string(56, '\0')) +
      EscPReset;
  const PreviewResult result = Read(stream, PrinterLanguage::EscP);
  // The message after << is evaluated only when the assertion fails, that is when there is a fault
  // to take the reason from.
  ASSERT_FALSE(result.fault) << result.fault->reason;
  EXPECT_EQ(result.page.language, PrinterLanguage::EscP);
  ASSERT_EQ(result.page.width, 64u);
  ASSERT_EQ(result.page.height, 16u);
  std::vector<std::string> left;
  for (const std::string& row : Picture(result.page))
    left.push_back(row.substr(0, 8));
  EXPECT_EQ(left, (std::vector<std::string>{
                      "#.......", ".#......", "..#.....", "...#....",
                      "....#...", ".....#..", "......#.", ".......#",
                      "#......#", "#.......", "#.......", "#.......",
                      "#.......", "#.......", "#.......", "##......"}));
  // Columns 9 to 64 got zero bytes only, so a dot there would have strayed from another column.
  for (const std::string& row : Picture(result.page)) {
    EXPECT_EQ(row.substr(8), std::string(56, '.'));
  }
}

// The widest band, and the last dot of a row.
TEST(ReadPrinterStream, TakesTheWidestEscPBand) {
  std::string data(640, '\0');
  data[639] = '\x01';  // the bottom pin of the last column
  const PreviewResult result =
      Read(EscPSetUp + Band(640, data) + EscPReset, PrinterLanguage::EscP);
  ASSERT_FALSE(result.fault) << result.fault->reason;
  ASSERT_EQ(result.page.width, 640u);
  ASSERT_EQ(result.page.height, 8u);
  // The dot must sit exactly in the corner: the two neighbours, one pin up and one column left,
  // catch a slip by one in either direction.
  EXPECT_TRUE(result.page.Dot(8, 640));
  EXPECT_FALSE(result.page.Dot(7, 640));
  EXPECT_FALSE(result.page.Dot(8, 639));
}

TEST(ReadPrinterStream, CopiesPclRows) {
  // Raster bytes already lie along the row, so they must come through without the transposing that
  // bands need: 8 bytes make 64 dots, 80h the leftmost and 01h the rightmost.
  const std::string stream =
      RasterStart + Row(AsText(Hex("80 00 00 00 00 00 00 01"))) +
      Row(AsText(Hex("FF 00 00 00 00 00 00 00"))) + RasterEnd;
  const PreviewResult result = Read(stream, PrinterLanguage::Pcl);
  ASSERT_FALSE(result.fault) << result.fault->reason;
  EXPECT_EQ(result.page.language, PrinterLanguage::Pcl);
  EXPECT_EQ(
      Picture(result.page),
      (std::vector<std::string>{"#" + std::string(62, '.') + "#",
                                std::string(8, '#') + std::string(56, '.')}));
  EXPECT_EQ(PbmImage(result.page),
            Bytes("P4\n64 2\n" + AsText(Hex("80 00 00 00 00 00 00 01 "
                                            "FF 00 00 00 00 00 00 00"))));
}

// Streams that print nothing are read, as pages without dots.
TEST(ReadPrinterStream, ReadsEmptyPages) {
  // Height counts even where width is 0: two bands of 0 dots still make 2 * 8 = 16 rows, and three
  // rows of 0 bytes make 3.
  const struct {
    const char* what;
    std::string stream;
    PrinterLanguage language;
    std::size_t width;
    std::size_t height;
  } cases[] = {
      {"no band", EscPSetUp + EscPReset, PrinterLanguage::EscP, 0, 0},
      {"bands of 0 dots", EscPSetUp + Band(0, "") + Band(0, "") + EscPReset,
       PrinterLanguage::EscP, 0, 16},
      {"no row", RasterStart + RasterEnd, PrinterLanguage::Pcl, 0, 0},
      {"rows of 0 bytes", RasterStart + "\x1B*b0W\x1B*b0W\x1B*b0W" + RasterEnd,
       PrinterLanguage::Pcl, 0, 3},
      {"rows of 120 bytes, all white",
       RasterStart + Row(std::string(120, '\0')) + RasterEnd,
       PrinterLanguage::Pcl, 960, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PreviewResult result = Read(c.stream, c.language);
    ASSERT_FALSE(result.fault) << result.fault->reason;
    EXPECT_EQ(result.page.width, c.width);
    EXPECT_EQ(result.page.height, c.height);
    // For the white row this is 960 / 8 * 1 = 120 bytes; with a width or height of 0 no byte may
    // be stored.
    EXPECT_EQ(result.page.dots.size(), c.width / 8 * c.height);
    for (const std::uint8_t byte : result.page.dots) EXPECT_EQ(byte, 0);
  }
}

// Every way a stream can leave what the two programs send: wrong and
// missing commands, sizes the programs never use, a change of size, data
// cut short, bytes after the end. The offset is that of the first byte
// that does not fit, or the stream's size when it ends too early.
TEST(ReadPrinterStream, RefusesWhatTheProgramsNeverSend) {
  const std::string band64 = Band(64, std::string(64, '\0'));
  const std::string row8 = Row(std::string(8, '\0'));
  const struct {
    const char* what;
    // Where ESC is followed by A or E the literal is split in two, since both letters are hex
    // digits and \x1B would swallow them.
    std::string stream;
    PrinterLanguage language;
    // Counted over the whole stream. A size is refused at its first count byte: the second band of
    // 128 dots at 5 + 71 + 3 = 79, the row of 12 bytes at 11 + 3 = 14. A stream cut short gives
    // its own size: 5 + 30 = 35 for the cut band data.
    std::size_t offset;
    // A fragment that the reason must contain, so the rest of the sentence may be reworded without
    // touching this table.
    const char* reason;
  } cases[] = {
      {"empty ESC/P", "", PrinterLanguage::EscP, 0, "set-up"},
      {"line spacing 9/72",
       "\x1B@\x1B"
       "A\x09" +
           EscPReset,
       PrinterLanguage::EscP, 4, "set-up"},
      {"a form feed for a band", EscPSetUp + "\x0C" + EscPReset,
       PrinterLanguage::EscP, 5, "expected a band"},
      {"bit image mode 5", EscPSetUp + "\x1B*\x05", PrinterLanguage::EscP, 7,
       "expected a band"},
      {"65 dots", EscPSetUp + Band(65, std::string(65, '\0')) + EscPReset,
       PrinterLanguage::EscP, 8, "band 1 has 65 dots"},
      {"704 dots", EscPSetUp + Band(704, std::string(704, '\0')) + EscPReset,
       PrinterLanguage::EscP, 8, "band 1 has 704 dots"},
      {"a change of width",
       EscPSetUp + band64 + Band(128, std::string(128, '\0')),
       PrinterLanguage::EscP, 5 + 71 + 3, "band 2 has 128 dots, band 1 had 64"},
      {"a band command cut short", EscPSetUp + "\x1B*\x04\x40",
       PrinterLanguage::EscP, 9, "inside a band command"},
      {"band data cut short", EscPSetUp + band64.substr(0, 30),
       PrinterLanguage::EscP, 35, "inside the data of band 1"},
      {"CR CR for CR LF", EscPSetUp + band64.substr(0, 70) + "\r\r" + EscPReset,
       PrinterLanguage::EscP, 5 + 70, "CR LF after the data of band 1"},
      {"no final ESC @", EscPSetUp + band64, PrinterLanguage::EscP, 76,
       "before the final ESC @"},
      {"a form feed at the end", EscPSetUp + EscPReset + "\x0C",
       PrinterLanguage::EscP, 7, "after the final ESC @"},
      {"PCL read as ESC/P", RasterStart + RasterEnd, PrinterLanguage::EscP, 1,
       "set-up"},

      {"empty PCL", "", PrinterLanguage::Pcl, 0, "start"},
      {"another resolution", ExpectedPrint::PclForeignRasterStart + RasterEnd,
       PrinterLanguage::Pcl, 3, "start"},
      {"a printer reset",
       RasterStart +
           "\x1B"
           "E" +
           RasterEnd,
       PrinterLanguage::Pcl, 12, "expected a row"},
      {"cursor positioning", RasterStart + "\x1B*p0X" + RasterEnd,
       PrinterLanguage::Pcl, 13, "expected a row"},
      {"a leading zero", RasterStart + "\x1B*b08W" + std::string(8, '\0'),
       PrinterLanguage::Pcl, 15, "without leading zeros"},
      {"four digits", RasterStart + "\x1B*b1200W", PrinterLanguage::Pcl, 17,
       "1 to 3 digits"},
      {"no count", RasterStart + "\x1B*bW", PrinterLanguage::Pcl, 14,
       "1 to 3 digits"},
      {"12 bytes", RasterStart + Row(std::string(12, '\0')) + RasterEnd,
       PrinterLanguage::Pcl, 14, "row 1 has 12 bytes"},
      {"128 bytes", RasterStart + Row(std::string(128, '\0')) + RasterEnd,
       PrinterLanguage::Pcl, 14, "row 1 has 128 bytes"},
      {"a change of width", RasterStart + row8 + Row(std::string(16, '\0')),
       PrinterLanguage::Pcl, 11 + 13 + 3, "row 2 has 16 bytes, row 1 had 8"},
      {"X for W", RasterStart + "\x1B*b8X", PrinterLanguage::Pcl, 15,
       "expected W"},
      {"a row command cut short", RasterStart + "\x1B*b8", PrinterLanguage::Pcl,
       15, "inside a row command"},
      {"row data cut short", RasterStart + row8.substr(0, 9),
       PrinterLanguage::Pcl, 20, "inside the data of row 1"},
      {"a second start", RasterStart + row8 + "\x1B*rA", PrinterLanguage::Pcl,
       11 + 13 + 3, "expected the end"},
      {"no end", RasterStart + row8, PrinterLanguage::Pcl, 24,
       "before ESC * r B"},
      {"no form feed", RasterStart + "\x1B*rB", PrinterLanguage::Pcl, 15,
       "before the form feed"},
      {"CR for the form feed", RasterStart + "\x1B*rB\r", PrinterLanguage::Pcl,
       15, "expected the form feed"},
      {"a byte after the form feed", RasterStart + RasterEnd + "\x1B",
       PrinterLanguage::Pcl, 16, "after the form feed"},
      {"ESC/P read as PCL", EscPSetUp + EscPReset, PrinterLanguage::Pcl, 1,
       "start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PreviewResult result = Read(c.stream, c.language);
    // Ends the whole test at the first stream that is accepted, as the checks below look inside
    // the fault; the trace names the case.
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->offset, c.offset);
    EXPECT_NE(result.fault->reason.find(c.reason), std::string::npos)
        << result.fault->reason;
  }
}

// The first bytes of each program's stream, and what is neither.
TEST(DetectLanguage, TellsTheStreamsApart) {
  // The shortest prefixes that decide are listed too: two bytes for ESC/P, three for PCL. ESC *
  // alone is not enough, as 1B 2A 72 shows.
  const struct {
    const char* hex;
    std::optional<PrinterLanguage> language;
  } cases[] = {
      {"1B 40 1B 41 08", PrinterLanguage::EscP},
      {"1B 40", PrinterLanguage::EscP},
      {"1B 2A 74 31 35 30 52", PrinterLanguage::Pcl},
      {"1B 2A 74", PrinterLanguage::Pcl},
      {"", std::nullopt},
      {"1B", std::nullopt},
      {"1B 2A 72 41", std::nullopt},
      {"1B 45", std::nullopt},
      {"0C", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(DetectLanguage(Hex(c.hex)), c.language);
  }
}

// The printing programs themselves, run on the fake: what they send for an
// image is read back as that image, black where the file has a 0 bit.
// 20 rows of 16 bytes: noise, a black row 5, and a diagonal of single
// black pixels in byte column 1. Every byte is coded as a run of one.
std::string ImageRows() {
  std::string rows;
  for (int y = 1; y <= 20; ++y) {
    for (int c = 1; c <= 16; ++c) {
      // Noise that differs along rows and columns, so that a shifted byte shows: row 1, column 2
      // gives 37 + 22 = 59, 3Bh; row 20, column 16 gives 916, cut to 94h.
      auto byte = static_cast<std::uint8_t>((y * 37 + c * 11) & 0xFF);
      if (y == 5) byte = 0x00;
      // Comes after the black row and overrides it: in row 5 this byte is ~08h = F7h, black in its
      // fifth pixel alone, and only byte columns 2 to 16 are black throughout.
      if (c == 1) byte = static_cast<std::uint8_t>(~(0x80u >> ((y - 1) % 8)));
      // PCX marks a run by the two top bits and keeps the count in the other six, so C1h is a run
      // of one. Without it a value of C0h or more would be taken for a count itself.
      rows += static_cast<char>(0xC1);
      rows += static_cast<char>(byte);
    }
  }
  return rows;
}

void ExpectPageIsImage(const PrintedPage& page, const std::string& rows,
                       std::size_t height) {
  // These two guard the indexing below. Being in a helper, a failure leaves only this function,
  // and the caller goes on to its next program.
  ASSERT_EQ(page.width, 128u);
  ASSERT_EQ(page.height, height);
  for (std::size_t y = 1; y <= height; ++y) {
    for (std::size_t c = 1; c <= 16; ++c) {
      // Each image byte takes two in `rows`, its run byte and its value: row 2, byte column 3 is
      // at (16 + 2) * 2 + 1 = 37, and on the page at 18.
      const auto fileByte =
          static_cast<std::uint8_t>(rows[((y - 1) * 16 + c - 1) * 2 + 1]);
      // The file's 0 is black and the page's 1 is a dot, hence the complement. The cast is needed
      // because ~ works on int: ~3Bh is negative until cut back to C4h.
      EXPECT_EQ(page.dots[(y - 1) * 16 + c - 1],
                static_cast<std::uint8_t>(~fileByte))
          << "row " << y << ", byte column " << c;
    }
  }
}

TEST(ReadPrinterStream, ShowsWhatThePrintingProgramsPrint) {
  const std::string rows = ImageRows();
  const std::string image = HeaderBytes({0, 127, 19, 1, 1, 16}) + rows;
  const struct {
    const char* what;
    PrintProgram program;
    PrinterLanguage language;
    // Of the 20 rows, two bands of 8 cover the first 16; rows 17 to 20 are not compared for
    // pcxdot.
    std::size_t height;  // pcxdot prints whole bands only
  } cases[] = {
      {"pcxdot", RunDotPrint, PrinterLanguage::EscP, 16},
      {"pcxlaser", RunLaserPrint, PrinterLanguage::Pcl, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PrintRun run = Print(c.program, image);
    // Checked before the stream is read, so that a program that failed reports its own output
    // instead of a puzzling fault in what it sent.
    ASSERT_EQ(run.exitCode, 0) << run.fake.output;
    EXPECT_EQ(DetectLanguage(run.fake.printer), c.language);
    const PreviewResult result =
        ReadPrinterStream(run.fake.printer, c.language);
    ASSERT_FALSE(result.fault) << result.fault->reason;
    ExpectPageIsImage(result.page, rows, c.height);
  }
}

}  // namespace
