#include "common/console.h"

#include <gtest/gtest.h>

#include <string>

#include "common/checked_io.h"
#include "common/stop.h"
#include "testing/fake_platform.h"

namespace {

std::string ReadTwoLines(const std::string& input, std::size_t capacity,
                         std::size_t chunk, std::string& second) {
  FakePlatform fake;
  fake.input = input;
  fake.inputChunk = chunk;
  ::Run run(fake);
  LineText line;
  ReadLine(run, line, capacity);
  const std::string first(line.View());
  ReadLine(run, line, 80);
  second = std::string(line.View());
  EXPECT_EQ(run.pending, 0);
  return first;
}

// Line ends CR, LF and CR LF; capacity reached and passed; 1Ah and the end
// of descriptor 0, both met again by the next read.
constexpr struct {
  const char* input;
  std::size_t capacity;
  const char* first;
  const char* second;
} Lines[] = {
    {"abc\r\nnext\r\n", 80, "abc", "next"},
    {"abc\nnext\n", 80, "abc", "next"},
    {"abc\rnext", 80, "abc", "next"},
    {"a\r\r\nb", 80, "a", ""},
    {"  Name.PCX \r\n", 80, "  Name.PCX ", ""},
    {"abcdef\r\nnext", 3, "abc", "next"},
    {"ab\x1A"
     "cd\r\n",
     80, "ab", ""},
    {"\x1A"
     "abc\r\n",
     80, "", ""},
    {"", 80, "", ""},
    {"last", 80, "last", ""},
};

TEST(ReadLine, FollowsTheLineRules) {
  for (const auto& c : Lines) {
    for (const std::size_t chunk : {std::size_t{128}, std::size_t{1}}) {
      SCOPED_TRACE(testing::Message() << c.input << " chunk " << chunk);
      std::string second;
      EXPECT_EQ(ReadTwoLines(c.input, c.capacity, chunk, second), c.first);
      EXPECT_EQ(second, c.second);
    }
  }
}

TEST(ReadLine, KeepsEightyOfALongerLineAndDropsTheRest) {
  const std::string longName(100, 'n');
  std::string second;
  EXPECT_EQ(ReadTwoLines(longName + "\r\nnext\r\n", 80, 7, second),
            longName.substr(0, 80));
  EXPECT_EQ(second, "next");
  EXPECT_EQ(ReadTwoLines(longName + "\r\nnext\r\n", 79, 128, second),
            longName.substr(0, 79));
}

// What a line keeps as typed for the host, beside what the program reads:
// shorter than the room, the room exactly, one and many more; a capacity
// below both.
TEST(ReadLine, KeepsTheFirstCharactersAsTypedForTheHost) {
  constexpr struct {
    std::size_t length;    // characters typed
    std::size_t capacity;  // of the read
    std::size_t read;      // characters the program reads
    std::size_t typed;     // characters kept as typed
  } Cases[] = {
      {79, 79, 79, 79},
      {80, 79, 79, 80},
      {200, 80, 80, 200},
      {LineRoom - 1, 80, 80, LineRoom - 1},
      {LineRoom, 80, 80, LineRoom},
      {LineRoom + 1, 80, 80, LineRoom},
      {LineRoom + 300, 79, 79, LineRoom},
      {10, 3, 3, 10},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.length << " read " << c.capacity);
    std::string typed;
    for (std::size_t i = 1; i <= c.length; ++i) {
      typed += static_cast<char>('a' + i % 26);
    }
    FakePlatform fake;
    fake.input = typed + "\r\nnext\r\n";
    ::Run run(fake);
    LineText line;
    ReadLine(run, line, c.capacity);
    EXPECT_EQ(line.View(), typed.substr(0, c.read));
    EXPECT_EQ(line.Typed(), typed.substr(0, c.typed));
    ReadLine(run, line, 80);
    EXPECT_EQ(line.View(), "next");
    EXPECT_EQ(line.Typed(), "next");
  }
}

TEST(ReadLine, LeavesAFailedReadPendingAndReadsNoMore) {
  FakePlatform fake;
  fake.input = "abc\r\n";
  fake.FailCall(Call::ReadInput, 1, 161);
  ::Run run(fake);
  LineText line;
  ReadLine(run, line, 80);
  EXPECT_EQ(line.View(), "");
  EXPECT_EQ(line.Typed(), "");
  EXPECT_EQ(run.pending, 161);
  ReadLine(run, line, 80);
  EXPECT_EQ(fake.CallCount(Call::ReadInput), 1);
}

// Input that comes a read at a time (the first `chunk` bytes, then the
// rest), as from a terminal in raw mode: a line or an answer that ends at a
// CR at the end of a read is done without another read; what comes next
// may be the LF of that line end (dropped), another CR (an empty line), a
// line, 1Ah or nothing.
constexpr struct {
  const char* input;
  std::size_t chunk;
  bool answer;  // the first line is read as an answer
  const char* first;
  const char* second;
} CarriageReturnLast[] = {
    {"sample.kdt\r\nT.DBF\r", 11, false, "sample.kdt", "T.DBF"},
    {"sample.kdt\rT.DBF\r", 11, false, "sample.kdt", "T.DBF"},
    {"sample.kdt\r\rT.DBF\r", 11, false, "sample.kdt", ""},
    {"sample.kdt\r\n\nT.DBF\r", 11, false, "sample.kdt", ""},
    {"sample.kdt\r\x1A", 11, false, "sample.kdt", ""},
    {"sample.kdt\r", 11, false, "sample.kdt", ""},
    {"\r\nT.DBF\r", 1, false, "", "T.DBF"},
    {"Y\r\nlong.pcx\r", 2, true, "Y", "long.pcx"},
    {"yes\r\nlong.pcx\r", 4, true, "y", "long.pcx"},
    {"\r\nlong.pcx\r", 1, true, "\r", "long.pcx"},
};

TEST(ReadLine, EndsAtACarriageReturnWithoutReadingOn) {
  for (const auto& c : CarriageReturnLast) {
    SCOPED_TRACE(testing::Message() << c.input << " chunk " << c.chunk);
    FakePlatform fake;
    fake.input = c.input;
    fake.inputChunk = c.chunk;
    ::Run run(fake);
    LineText line;
    if (c.answer) {
      EXPECT_EQ(std::string(1, ReadAnswer(run)), c.first);
    } else {
      ReadLine(run, line, 80);
      EXPECT_EQ(line.View(), c.first);
    }
    EXPECT_EQ(fake.CallCount(Call::ReadInput), 1);
    ReadLine(run, line, 80);
    EXPECT_EQ(line.View(), c.second);
    EXPECT_EQ(run.pending, 0);
  }
}

// The first character of the line; an empty line, the end of the input.
constexpr struct {
  const char* input;
  char answer;
  const char* nextLine;
} Answers[] = {
    {"Y\r\nafter\r\n", 'Y', "after"},
    {"yes\r\nafter\r\n", 'y', "after"},
    {" Y\r\nafter", ' ', "after"},
    {"N\nafter", 'N', "after"},
    {"\r\nafter", '\r', "after"},
    {"\nafter", '\r', "after"},
    {"", '\x1A', ""},
    {"\x1A"
     "Y\r\n",
     '\x1A', ""},
};

TEST(ReadAnswer, TakesTheFirstCharacterAndDropsTheLine) {
  for (const auto& c : Answers) {
    SCOPED_TRACE(c.input);
    FakePlatform fake;
    fake.input = c.input;
    ::Run run(fake);
    EXPECT_EQ(ReadAnswer(run), c.answer);
    LineText line;
    ReadLine(run, line, 80);
    EXPECT_EQ(line.View(), c.nextLine);
  }
}

// Padding, widening, the minus sign.
constexpr struct {
  long value;
  int width;
  const char* text;
} Numbers[] = {
    {0, 3, "  0"},     {8, 3, "  8"},   {480, 3, "480"},
    {1000, 3, "1000"}, {-5, 3, " -5"},  {-1234, 3, "-1234"},
    {80, 2, "80"},     {120, 2, "120"}, {-32768, 3, "-32768"},
};

TEST(WriteNumber, RightAlignsAndWidens) {
  for (const auto& c : Numbers) {
    SCOPED_TRACE(c.value);
    FakePlatform fake;
    ::Run run(fake);
    WriteNumber(run, c.value, c.width);
    FlushOutput(run);
    EXPECT_EQ(fake.output, c.text);
  }
}

TEST(StandardOutput, ShowsEveryStepAtOnceOnADevice) {
  FakePlatform fake;
  fake.outputIsDevice = true;
  ::Run run(fake);
  WritePrompt(run, "NAME? ");
  EXPECT_EQ(fake.output, "NAME? ");
  WriteNumber(run, 8, 3);
  WriteText(run, "\r");
  EndStep(run);
  EXPECT_EQ(fake.outputWrites, (std::vector<std::size_t>{6, 4}));
}

TEST(StandardOutput, GoesInBlocksOf128IntoAFile) {
  FakePlatform fake;
  fake.outputIsDevice = false;
  ::Run run(fake);
  for (int i = 1; i <= 30; ++i) {
    WriteText(run, "0123456789");
    EndStep(run);
  }
  EXPECT_EQ(fake.outputWrites, (std::vector<std::size_t>{128, 128}));
  FlushOutput(run);
  EXPECT_EQ(fake.outputWrites, (std::vector<std::size_t>{128, 128, 44}));
  EXPECT_EQ(fake.output.size(), 300u);
}

}  // namespace
