#include "pcx/pcx_reader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "common/checked_io.h"
#include "common/stop.h"
#include "pcx/pcx_test_image.h"
#include "pcxdot/dot_print.h"
#include "testing/failure_places.h"
#include "testing/fake_platform.h"

namespace {

constexpr PcxDialogue DotLimits{0x1301, 80, "BAD LINE LENGTH"};
constexpr PcxDialogue LaserLimits{0x1401, 120, "BAD PCX FORMAT"};
constexpr int Confirmed = 42;  // the test program's exit after a "Y"

const std::string Prompt = "Which PCX file to print? ";
const std::string Question = "\r\nPrinter Ready, Continue? Y/N ";

// What the test program uses and keeps, since RunOnFake takes a plain
// function.
const PcxDialogue* dialogue = &DotLimits;
int bandsToDecode = 0;
std::vector<BandBuffer> decoded;
ReaderState confirmed;  // the reader after the dialogue returned

// The dialogue as a program of its own, then the bands asked for (pcxdot's
// band decoding); it ends with exit code Confirmed when the dialogue
// returned.
int DialogueThenBands(DotRun& run) {
  decoded.clear();
  if (const auto ended = AskPcxFile(run, *dialogue)) return *ended;
  for (int band = 1; band <= bandsToDecode; ++band) {
    DecodeBand(run);
    decoded.push_back(run.state.band);
  }
  confirmed = run.reader;
  return EndRun(run, {0x7E57, 0x0001}, Confirmed);
}

int RunReader(FakePlatform& fake, const PcxDialogue& limits, int bands = 0) {
  dialogue = &limits;
  bandsToDecode = bands;
  return RunOnFake(fake, DialogueThenBands);
}

FakePlatform WithImage(const std::string& image, const std::string& input) {
  FakePlatform fake;
  fake.PutFile("image.pcx", image);
  fake.input = "image.pcx\r\n" + input;
  return fake;
}

std::string DefaultReport(const char* bytesPerLine = "80") {
  return std::string("WIDTH = 640  LENGTH = 480\r\n") + bytesPerLine +
         " bytes/line\r\n";
}

// Answers: the first character decides, Y or y only; the rest of the line
// is dropped; an empty line, the end of input and a leading blank decline.
constexpr struct {
  const char* input;
  int exitCode;
} Answers[] = {
    {"Y\r\n", Confirmed}, {"y\n", Confirmed},     {"yes\r\n", Confirmed},
    {"Yno", Confirmed},   {"N\r\n", 0},           {"\r\n", 0},
    {"", 0},              {" Y\r\n", 0},          {"\x1AY\r\n", 0},
    {"n", 0},
};

TEST(AskPcxFile, OnlyYOrLowerYConfirms) {
  for (const auto& c : Answers) {
    SCOPED_TRACE(c.input);
    FakePlatform fake = WithImage(HeaderBytes({}), c.input);
    EXPECT_EQ(RunReader(fake, DotLimits), c.exitCode);
    EXPECT_EQ(fake.output, Prompt + DefaultReport() + Question);
    // A declined print closes the image; a confirmed one leaves it open.
    EXPECT_EQ(fake.OpenHandles(), c.exitCode == 0 ? 0u : 1u);
    EXPECT_TRUE(fake.printer.empty());
  }
}

// The header report: widths of 3 and 2 that widen, Xmin not read, the
// 16-bit wrap of Xmax and Ymax plus one, bits per pixel not read, and the
// line-length checks in the order width, multiple of 8, planes.
constexpr struct {
  const char* what;
  TestHeader header;
  const PcxDialogue* limits;
  const char* shown;  // after the prompt
  int exitCode;
} Headers[] = {
    {"small image", {0, 7, 2, 1, 1, 8}, &DotLimits,
     "WIDTH =   8  LENGTH =   3\r\n 8 bytes/line\r\n", Confirmed},
    {"Xmin is not read", {10, 649, 479, 1, 1, 80}, &DotLimits,
     "WIDTH = 650  LENGTH = 480\r\n80 bytes/line\r\n", Confirmed},
    {"Ymax 65535 is length 0", {0, 639, 65535, 1, 1, 80}, &DotLimits,
     "WIDTH = 640  LENGTH =   0\r\n80 bytes/line\r\n", Confirmed},
    {"Ymax 32767 wraps", {0, 65535, 32767, 1, 1, 80}, &DotLimits,
     "WIDTH =   0  LENGTH = -32768\r\n80 bytes/line\r\n", Confirmed},
    {"wide numbers widen", {0, 9999, 40000, 1, 1, 80}, &DotLimits,
     "WIDTH = 10000  LENGTH = -25535\r\n80 bytes/line\r\n", Confirmed},
    {"8 bits per pixel, one plane", {0, 639, 479, 8, 1, 80}, &DotLimits,
     "WIDTH = 640  LENGTH = 480\r\n80 bytes/line\r\n", Confirmed},
    {"no bytes per line", {0, 639, 479, 1, 1, 0}, &DotLimits,
     "WIDTH = 640  LENGTH = 480\r\n 0 bytes/line\r\n", Confirmed},
    {"81", {0, 639, 479, 1, 1, 81}, &DotLimits,
     "WIDTH = 640  LENGTH = 480\r\n81 bytes/line\r\nWIDTH TOO LARGE!\r\n", 1},
    {"88", {0, 639, 479, 1, 1, 88}, &DotLimits,
     "WIDTH = 640  LENGTH = 480\r\n88 bytes/line\r\nWIDTH TOO LARGE!\r\n", 1},
    {"256", {0, 639, 479, 1, 1, 256}, &DotLimits,
     "WIDTH = 640  LENGTH = 480\r\n256 bytes/line\r\nWIDTH TOO LARGE!\r\n", 1},
    {"top bit set", {0, 639, 479, 1, 1, 0x8000}, &DotLimits,
     "WIDTH = 640  LENGTH = 480\r\n32768 bytes/line\r\nWIDTH TOO LARGE!\r\n",
     1},
    {"all bits set", {0, 639, 479, 1, 1, 0xFFF8}, &LaserLimits,
     "WIDTH = 640  LENGTH = 480\r\n65528 bytes/line\r\nWIDTH TOO LARGE!\r\n",
     1},
    {"12", {0, 639, 479, 1, 1, 12}, &DotLimits,
     "WIDTH = 640  LENGTH = 480\r\n12 bytes/line\r\nBAD LINE LENGTH\r\n", 1},
    {"four planes", {0, 639, 479, 1, 4, 80}, &DotLimits,
     "WIDTH = 640  LENGTH = 480\r\n80 bytes/line\r\n"
     "NOT A MONOCHROME PCX FILE\r\n",
     1},
    {"no plane", {0, 639, 479, 1, 0, 80}, &LaserLimits,
     "WIDTH = 640  LENGTH = 480\r\n80 bytes/line\r\n"
     "NOT A MONOCHROME PCX FILE\r\n",
     1},
    {"four planes, too wide", {0, 639, 479, 1, 4, 88}, &DotLimits,
     "WIDTH = 640  LENGTH = 480\r\n88 bytes/line\r\nWIDTH TOO LARGE!\r\n", 1},
    {"four planes, bad length", {0, 639, 479, 1, 4, 12}, &DotLimits,
     "WIDTH = 640  LENGTH = 480\r\n12 bytes/line\r\nBAD LINE LENGTH\r\n", 1},
    {"laser takes 120", {0, 959, 479, 1, 1, 120}, &LaserLimits,
     "WIDTH = 960  LENGTH = 480\r\n120 bytes/line\r\n", Confirmed},
    {"laser refuses 128", {0, 1023, 479, 1, 1, 128}, &LaserLimits,
     "WIDTH = 1024  LENGTH = 480\r\n128 bytes/line\r\nWIDTH TOO LARGE!\r\n",
     1},
    {"laser refuses 121", {0, 639, 479, 1, 1, 121}, &LaserLimits,
     "WIDTH = 640  LENGTH = 480\r\n121 bytes/line\r\nWIDTH TOO LARGE!\r\n", 1},
    {"laser 100", {0, 799, 479, 1, 1, 100}, &LaserLimits,
     "WIDTH = 800  LENGTH = 480\r\n100 bytes/line\r\nBAD PCX FORMAT\r\n", 1},
    {"laser 12, four planes", {0, 639, 479, 1, 4, 12}, &LaserLimits,
     "WIDTH = 640  LENGTH = 480\r\n12 bytes/line\r\nBAD PCX FORMAT\r\n", 1},
    {"laser 88, one plane", {0, 703, 479, 1, 1, 88}, &LaserLimits,
     "WIDTH = 704  LENGTH = 480\r\n88 bytes/line\r\n", Confirmed},
};

TEST(AskPcxFile, ReportsAndChecksTheHeader) {
  for (const auto& c : Headers) {
    SCOPED_TRACE(c.what);
    FakePlatform fake = WithImage(HeaderBytes(c.header), "Y\r\n");
    EXPECT_EQ(RunReader(fake, *c.limits), c.exitCode);
    const std::string tail = c.exitCode == Confirmed ? Question : "";
    EXPECT_EQ(fake.output, Prompt + c.shown + tail);
    // A refused image stays open for the platform to close at exit.
    EXPECT_EQ(fake.OpenHandles(), 1u);
  }
}

TEST(AskPcxFile, SetsTheHeaderValues) {
  FakePlatform fake =
      WithImage(HeaderBytes({0, 65533, 40000, 1, 1, 72}), "y\r\n");
  ASSERT_EQ(RunReader(fake, DotLimits), Confirmed);
  EXPECT_EQ(confirmed.ImageWidth, -2);
  EXPECT_EQ(confirmed.ImageLength, -25535);
  EXPECT_EQ(confirmed.BytesPerLine, 72);
  EXPECT_TRUE(confirmed.IsMonochrome);
}

// Names: as typed; a longer one is refused, the message repeating the 79
// characters read; an empty name, the end of input and a directory fail
// the open.
TEST(AskPcxFile, RefusesAFileThatCannotBeOpened) {
  const std::string longName(100, 'n');
  const std::string kept(79, 'n');
  const struct {
    const char* what;
    std::string input;
    std::string shown;
  } cases[] = {
      {"missing", "no such.pcx \r\nY\r\n", "CANNOT READ FILE no such.pcx \r\n"},
      {"long name", longName + "\r\nY\r\n",
       "CANNOT READ FILE " + kept + "\r\n"},
      {"empty name", "\r\nY\r\n", "CANNOT READ FILE \r\n"},
      {"end of input", "", "CANNOT READ FILE \r\n"},
      {"other case", "IMAGE.PCX\r\n", "CANNOT READ FILE IMAGE.PCX\r\n"},
      {"a directory", "images\r\nY\r\n", "CANNOT READ FILE images\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.PutFile("image.pcx", HeaderBytes({}));
    fake.files["images"].directory = true;
    fake.input = c.input;
    EXPECT_EQ(RunReader(fake, DotLimits), 1);
    EXPECT_EQ(fake.output, Prompt + c.shown);
  }
}

// A name opens its image whole up to the host's limit (79, 80 and 200
// characters, the limit itself), never cut to the image that its first
// characters name; one past the limit is refused though its first
// characters name an image, and every message shows the first 79
// characters, as read; after a NUL the characters before it name the
// image. Both printing programs.
TEST(AskPcxFile, OpensANameWholeUpToTheHostsLimit) {
  const std::string limit(TypedNameRoom, 'n');
  // Lengths of the first characters of a longer name that name files.
  constexpr std::size_t FirstLengths[] = {79, 80, 200};
  const std::string shown = "CANNOT READ FILE " + limit.substr(0, 79) + "\r\n";
  const struct {
    std::string typed;
    int exitCode;
    std::string shown;
  } cases[] = {
      {limit.substr(0, 79), Confirmed, DefaultReport() + Question},
      {limit.substr(0, 80), Confirmed, DefaultReport() + Question},
      {limit.substr(0, 200), Confirmed, DefaultReport() + Question},
      {limit, Confirmed, DefaultReport() + Question},
      {limit.substr(0, 200) + std::string(1, '\0') + "x", Confirmed,
       DefaultReport() + Question},
      {limit.substr(0, 81), 1, shown},
      {limit + "x", 1, shown},
      {limit + std::string(300, 'x'), 1, shown},
  };
  for (const PcxDialogue* limits : {&DotLimits, &LaserLimits}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.typed.size() << " characters, " << limits->widthLimit);
      FakePlatform fake;
      // The images that the first characters of a longer name would name,
      // and none of 81 characters.
      for (const std::size_t length : FirstLengths) {
        fake.PutFile(limit.substr(0, length), HeaderBytes({}));
      }
      fake.PutFile(limit, HeaderBytes({}));
      fake.input = c.typed + "\nY\n";
      EXPECT_EQ(RunReader(fake, *limits), c.exitCode);
      EXPECT_EQ(fake.output, Prompt + c.shown);
    }
  }
}

// Run-time errors: a short header, failed reads of the file and of the
// console, a failed console write.
TEST(AskPcxFile, StopsWithRunTimeErrors) {
  const struct {
    const char* what;
    std::string image;
    Call call;
    int nth;
    int error;
    std::string shown;
    int exitCode;
  } cases[] = {
      {"127-byte file", HeaderBytes({}).substr(0, 127), Call::ReadFile, 0, 0,
       RuntimeErrorLine(100, "pcxdot", "HeaderRead"), 100},
      {"empty file", "", Call::ReadFile, 0, 0,
       RuntimeErrorLine(100, "pcxdot", "HeaderRead"), 100},
      {"header read fails", HeaderBytes({}), Call::ReadFile, 1, 161,
       RuntimeErrorLine(161, "pcxdot", "HeaderRead"), 161},
      {"name read fails", HeaderBytes({}), Call::ReadInput, 1, 5,
       RuntimeErrorLine(5, "pcxdot", "NameRead"), 5},
      {"prompt write fails", HeaderBytes({}), Call::WriteOutput, 1, 160,
       RuntimeErrorLine(160, "pcxdot", "PromptShown"), 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake = WithImage(c.image, "Y\r\n");
    if (c.nth > 0) fake.FailCall(c.call, c.nth, c.error);
    EXPECT_EQ(RunReader(fake, DotLimits), c.exitCode);
    const std::string before = c.call == Call::WriteOutput ? "" : Prompt;
    EXPECT_EQ(fake.output, before + c.shown);
  }
}

TEST(AskPcxFile, AnswerReadFailureIsARunTimeError) {
  FakePlatform fake = WithImage(HeaderBytes({}), "Y\r\n");
  fake.inputChunk = 11;  // the name line alone, so the answer needs a read
  fake.FailCall(Call::ReadInput, 2, 5);
  EXPECT_EQ(RunReader(fake, DotLimits), 5);
  EXPECT_EQ(fake.output, Prompt + DefaultReport() + Question +
                             RuntimeErrorLine(5, "pcxdot", "AnswerRead"));
}

TEST(AskPcxFile, UsesTheProgramsModuleInItsPlaces) {
  FakePlatform fake = WithImage(HeaderBytes({}).substr(0, 100), "Y\r\n");
  EXPECT_EQ(RunReader(fake, LaserLimits), 100);
  EXPECT_EQ(fake.output,
            Prompt + RuntimeErrorLine(100, "pcxlaser", "HeaderRead"));
}

std::string Rows(std::initializer_list<const char*> rowsHex) {
  std::string text;
  for (const char* row : rowsHex) text += std::string(row) + "|";
  return text;
}

// A band as text, one row of BytesPerLine bytes after another, for readable
// comparisons.
std::string BandText(const BandBuffer& band, std::size_t bytesPerLine) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const auto& row : band) {
    for (std::size_t c = 1; c <= bytesPerLine; ++c) {
      if (c > 1) text += ' ';
      text += digits[row[c - 1] >> 4];
      text += digits[row[c - 1] & 0xF];
    }
    text += '|';
  }
  return text;
}

// Decoding with BytesPerLine 8: literals below C0h, runs above it with any
// value byte, the complement, a run cut at the row's end, the byte C0h, a
// count byte at the end of the file, and the end of the file inside a row.
constexpr const char* Blank = "00 00 00 00 00 00 00 00";
const struct {
  const char* what;
  const char* dataHex;
  std::string band1;
  std::string band2;
} Decodings[] = {
    {"literals and short runs", "3F C3 00 C1 F0 00 00 00  FF 55",
     Rows({"C0 FF FF FF 0F FF FF FF", "AA AA AA AA AA AA AA AA", Blank, Blank,
           Blank, Blank, Blank, Blank}),
     Rows({Blank, Blank, Blank, Blank, Blank, Blank, Blank, Blank})},
    {"a run of 63 ends the row", "FF 55 01 BF",
     Rows({"AA AA AA AA AA AA AA AA", "FE 40 00 00 00 00 00 00", Blank, Blank,
           Blank, Blank, Blank, Blank}),
     Rows({Blank, Blank, Blank, Blank, Blank, Blank, Blank, Blank})},
    {"C0h stores nothing, the next byte is a code", "C0 05 C0 C7 00",
     Rows({"FA FF FF FF FF FF FF FF", Blank, Blank, Blank, Blank, Blank, Blank,
           Blank}),
     Rows({Blank, Blank, Blank, Blank, Blank, Blank, Blank, Blank})},
    {"count byte last in the file", "01 02 C5",
     Rows({"FE FD 00 00 00 00 00 00", Blank, Blank, Blank, Blank, Blank, Blank,
           Blank}),
     Rows({Blank, Blank, Blank, Blank, Blank, Blank, Blank, Blank})},
    {"ends inside the fifth row",
     "C8 0F C8 1F C8 3F C8 7F 00 01 02",
     Rows({"F0 F0 F0 F0 F0 F0 F0 F0", "E0 E0 E0 E0 E0 E0 E0 E0",
           "C0 C0 C0 C0 C0 C0 C0 C0", "80 80 80 80 80 80 80 80",
           "FF FE FD 00 00 00 00 00", Blank, Blank, Blank}),
     Rows({Blank, Blank, Blank, Blank, Blank, Blank, Blank, Blank})},
    {"second band follows the first",
     "C8 FF C8 FF C8 FF C8 FF C8 FF C8 FF C8 FF C8 FF  C2 00 C6 80",
     Rows({Blank, Blank, Blank, Blank, Blank, Blank, Blank, Blank}),
     Rows({"FF FF 7F 7F 7F 7F 7F 7F", Blank, Blank, Blank, Blank, Blank, Blank,
           Blank})},
    {"header only", "",
     Rows({Blank, Blank, Blank, Blank, Blank, Blank, Blank, Blank}),
     Rows({Blank, Blank, Blank, Blank, Blank, Blank, Blank, Blank})},
};

TEST(DecodeBand, DecodesRowsOfEightBytes) {
  for (const auto& c : Decodings) {
    SCOPED_TRACE(c.what);
    FakePlatform fake =
        WithImage(PcxFile({0, 63, 15, 1, 1, 8}, c.dataHex), "Y\r\n");
    ASSERT_EQ(RunReader(fake, DotLimits, 2), Confirmed);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(BandText(decoded[0], 8), c.band1);
    EXPECT_EQ(BandText(decoded[1], 8), c.band2);
  }
}

TEST(DecodeBand, FillsOnlyTheColumnsOfARow) {
  // With 16 bytes per line, a run of 20 fills columns 1 to 16 and stops;
  // columns 17 to 80 are never touched.
  FakePlatform fake = WithImage(PcxFile({0, 127, 7, 1, 1, 16}, "D4 00"), "Y\n");
  ASSERT_EQ(RunReader(fake, DotLimits, 1), Confirmed);
  const auto& row1 = decoded.at(0)[0];
  for (std::size_t c = 1; c <= BandColumns; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(row1[c - 1], c <= 16 ? 0xFF : 0x00);
  }
}

TEST(DecodeBand, ReadsNothingWhenRowsAreEmpty) {
  FakePlatform fake =
      WithImage(PcxFile({0, 0, 15, 1, 1, 0}, "00 00 00"), "Y\n");
  ASSERT_EQ(RunReader(fake, DotLimits, 2), Confirmed);
  EXPECT_EQ(fake.CallCount(Call::ReadFile), 1);  // the header alone
  EXPECT_EQ(BandText(decoded.at(1), 80), BandText(BandBuffer{}, 80));
}

TEST(DecodeBand, ReadsTheFileInBlocks) {
  // 600 bands of 80 literal bytes of 00h each: 384000 bytes of data.
  const std::string data(600 * 8 * 80, '\0');
  FakePlatform fake = WithImage(HeaderBytes({0, 639, 4799, 1, 1, 80}) + data,
                                "Y\n");
  ASSERT_EQ(RunReader(fake, DotLimits, 600), Confirmed);
  EXPECT_EQ(decoded.back()[7][79], 0xFF);
  // The header, then one read per 4096 bytes.
  EXPECT_LE(fake.CallCount(Call::ReadFile), 1 + 384000 / 4096 + 1);
}

TEST(DecodeBand, AFailedReadIsARunTimeError) {
  FakePlatform fake =
      WithImage(PcxFile({0, 63, 15, 1, 1, 8}, "C8 00 C8 00"), "Y\r\n");
  fake.FailCall(Call::ReadFile, 2, 161);
  EXPECT_EQ(RunReader(fake, DotLimits, 2), 161);
  EXPECT_EQ(fake.output,
            Prompt + "WIDTH =  64  LENGTH =  16\r\n 8 bytes/line\r\n" +
                Question + RuntimeErrorLine(161, "pcxdot", "BandDecoded"));
}

}  // namespace
