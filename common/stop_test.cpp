#include "common/checked_io.h"
#include "common/stop.h"
#include "common/pending_error.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "common/fake_platform.h"

namespace {

constexpr Place TestPlace{0x1201, 0x0008};

int ExitCodeOf(FakePlatform& fake, void (*steps)(Platform&)) {
  return RunOnFake(fake, steps);
}

TEST(CheckIo, WritesTheBufferThenTheMessageAndExitsWithTheNumber) {
  FakePlatform fake;
  fake.outputIsDevice = false;
  fake.PutFile("short", "abc");
  const int code = ExitCodeOf(fake, [](Platform& dos) {
    StartRun(dos);
    WriteText(dos, "before ");
    FileHandle handle = -1;
    EXPECT_EQ(OpenByName(dos, "short", handle), 0);
    std::uint8_t buffer[10];
    ReadExact(dos, handle, buffer, sizeof buffer);
    CheckIo(dos, TestPlace);
    ADD_FAILURE() << "CheckIo returned after a failure";
  });
  EXPECT_EQ(code, 100);
  EXPECT_EQ(fake.output, "before Runtime error 100 at 1201:0008.\r\n");
}

TEST(CheckIo, ReturnsWhenNothingFailed) {
  FakePlatform fake;
  const int code = ExitCodeOf(fake, [](Platform& dos) {
    StartRun(dos);
    WriteLine(dos, "fine");
    CheckIo(dos, TestPlace);
    EndProgram(dos, TestPlace, 0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(fake.output, "fine\r\n");
}

TEST(PendingError, MakesLaterOperationsDoNothing) {
  FakePlatform fake;
  fake.PutFile("in", std::string(20, 'x'));
  fake.FailCall(Call::ReadFile, 1, 161);
  const int code = ExitCodeOf(fake, [](Platform& dos) {
    StartRun(dos);
    FileHandle in = -1;
    FileHandle out = -1;
    EXPECT_EQ(OpenByName(dos, "in", in), 0);
    EXPECT_EQ(CreateByName(dos, "out", out), 0);
    std::uint8_t buffer[20];
    ReadExact(dos, in, buffer, sizeof buffer);
    WriteExact(dos, out, buffer, sizeof buffer);
    CloseChecked(dos, out);
    WritePrompt(dos, "never shown");
    SendToPrinter(dos, buffer, 1);
    CheckIo(dos, {0x1202, 0x0003});
  });
  EXPECT_EQ(code, 161);
  EXPECT_EQ(fake.CallCount(Call::WriteFile), 0);
  EXPECT_EQ(fake.CallCount(Call::CloseFile), 0);
  EXPECT_EQ(fake.CallCount(Call::WritePrinter), 0);
  EXPECT_EQ(fake.output, "Runtime error 161 at 1202:0003.\r\n");
}

TEST(PrinterChannel, AFailedOpenStopsTheProgramAtTheFirstPrompt) {
  FakePlatform fake;
  fake.printerOpenError = 2;
  const int code = ExitCodeOf(fake, [](Platform& dos) {
    StartRun(dos);
    OpenPrinterChannel(dos);
    WritePrompt(dos, "Which PCX file to print? ");
    CheckIo(dos, {0x1301, 0x0001});
  });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(fake.output, "Runtime error 002 at 1301:0001.\r\n");
}

TEST(PrinterChannel, KeepsWhatWasSentBeforeThePaperRanOut) {
  FakePlatform fake;
  fake.paper = 3;
  const int code = ExitCodeOf(fake, [](Platform& dos) {
    StartRun(dos);
    OpenPrinterChannel(dos);
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    SendToPrinter(dos, bytes, sizeof bytes);
    SendToPrinter(dos, bytes, sizeof bytes);
    CheckIo(dos, {0x1301, 0x0002});
  });
  EXPECT_EQ(code, 159);
  EXPECT_EQ(fake.printer, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(fake.CallCount(Call::WritePrinter), 1);
}

TEST(WriteExact, AFullDiskIs101AndKeepsTheBytesThatFit) {
  FakePlatform fake;
  fake.diskSpace = 4;
  const int code = ExitCodeOf(fake, [](Platform& dos) {
    StartRun(dos);
    FileHandle out = -1;
    EXPECT_EQ(CreateByName(dos, "out", out), 0);
    const std::uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    WriteExact(dos, out, bytes, sizeof bytes);
    CheckIo(dos, TestPlace);
  });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(fake.FileText("out"), "abcd");
}

TEST(EndProgram, AFailingLastFlushIsARuntimeError) {
  FakePlatform fake;
  fake.outputIsDevice = false;
  fake.FailCall(Call::WriteOutput, 1, 101);
  const int code = ExitCodeOf(fake, [](Platform& dos) {
    StartRun(dos);
    WriteLine(dos, "SUCCESSFUL");
    EndProgram(dos, {0x1100, 0x00FF}, 0);
  });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(fake.output, "Runtime error 101 at 1100:00FF.\r\n");
}

// Up to 79 characters, a NUL ends the name early.
TEST(MakeHostName, UsesTheFirst79CharactersUpToANul) {
  const std::string hundred(100, 'a');
  EXPECT_EQ(std::string(MakeHostName(hundred).text), hundred.substr(0, 79));
  EXPECT_EQ(std::string(MakeHostName(std::string("ab\0cd", 5)).text), "ab");
  EXPECT_EQ(std::string(MakeHostName("").text), "");
}

TEST(OwnReportedCalls, UseTheHostNameAndReturnTheError) {
  FakePlatform fake;
  const std::string longName = std::string(79, 'f') + "EXTRA";
  fake.PutFile(std::string(79, 'f'), "12345");
  StartRun(fake);
  std::uint64_t size = 0;
  EXPECT_EQ(LookUpFile(fake, longName, size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(LookUpFile(fake, "missing", size), 2);
  FileHandle handle = -1;
  EXPECT_EQ(OpenByName(fake, "", handle), 2);
  EXPECT_EQ(CreateByName(fake, "", handle), 2);
  EXPECT_EQ(PendingError(), 0);
}

}  // namespace
