/*
 * Runs small programs against an in-memory platform and checks how they end: the exit code, the
 * exact output and what reached the files or the printer. In most tests a lambda plays the program
 * inside RunOnFake, which hands back the code given to Exit. The last two tests make a run
 * directly, because errors that are returned to the caller never stop the program. Where a place
 * is given, its number in the message shows which step stopped the run.
 */
#include "common/stop.h"

#include <gtest/gtest.h>

#include <string>

#include "common/checked_io.h"
#include "common/console.h"
#include "testing/fake_platform.h"

namespace {

constexpr Place TestPlace{0x1201, 0x0008};

// The file has 3 bytes and the buffer 10, so ReadExact fails with error 100. The text written
// earlier must come out ahead of the message.
TEST(CheckIo, WritesTheBufferThenTheMessageAndExitsWithTheNumber) {
  FakePlatform fake;
  fake.outputIsDevice = false;
  fake.PutFile("short", "abc");
  // The leading :: is needed: inside a test body plain Run would find the member function Run of
  // testing::Test.
  const int code = RunOnFake(fake, [](::Run& run) {
    WriteText(run, "before ");
    FileHandle handle = -1;
    EXPECT_EQ(OpenByName(run, "short", handle), 0);
    std::uint8_t buffer[10];
    ReadExact(run, handle, buffer, TestPlace);
    // Reached only if ReadExact comes back after the short read, which would let a program go on
    // with a half-filled buffer.
    ADD_FAILURE() << "a failed read returned";
  });
  EXPECT_EQ(code, 100);
  EXPECT_EQ(fake.output, "before Runtime error 100 at 1201:0008.\r\n");
}

TEST(CheckIo, ReturnsWhenNothingFailed) {
  FakePlatform fake;
  const int code = RunOnFake(fake, [](::Run& run) {
    WriteLine(run, "fine");
    CheckIo(run, TestPlace);
    // EndRun only returns the 7; the explicit Exit does here what main would do with it.
    run.dos.Exit(EndRun(run, TestPlace, 7));
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(fake.output, "fine\r\n");
}

// A console step that failed and is not checked yet: the next checked
// operation does nothing and stops at its own place with that error.
TEST(PendingError, StopsTheNextCheckedOperationBeforeItsCall) {
  FakePlatform fake;
  fake.PutFile("in", std::string(20, 'x'));
  // Only the first write fails. The message is a later write and gets through, while the prompt's
  // text is lost.
  fake.FailCall(Call::WriteOutput, 1, 160);
  const int code = RunOnFake(fake, [](::Run& run) {
    FileHandle in = -1;
    EXPECT_EQ(OpenByName(run, "in", in), 0);
    WritePrompt(run, "never shown");
    std::uint8_t buffer[20];
    ReadExact(run, in, buffer, {0x1202, 0x0003});
  });
  EXPECT_EQ(code, 160);
  // The file holds the 20 bytes asked for, so a read would have succeeded; the count of 0 shows
  // that the pending error stopped it beforehand.
  EXPECT_EQ(fake.CallCount(Call::ReadFile), 0);
  EXPECT_EQ(fake.output, "Runtime error 160 at 1202:0003.\r\n");
}

// The open reports nothing by itself. Its error 2 stays pending, keeps the prompt from being shown
// and comes out at the CheckIo after it, padded to 002.
TEST(PrinterChannel, AFailedOpenStopsTheProgramAtTheFirstPrompt) {
  FakePlatform fake;
  fake.printerOpenError = 2;
  const int code = RunOnFake(fake, [](::Run& run) {
    OpenPrinterChannel(run);
    WritePrompt(run, "Which PCX file to print? ");
    CheckIo(run, {0x1301, 0x0001});
  });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(fake.output, "Runtime error 002 at 1301:0001.\r\n");
}

TEST(PrinterChannel, KeepsWhatWasSentBeforeThePaperRanOut) {
  FakePlatform fake;
  // There is paper for 3 of the 5 bytes: those stay printed, the run ends with 159, and the single
  // call shows that the rest is not tried again.
  fake.paper = 3;
  const int code = RunOnFake(fake, [](::Run& run) {
    OpenPrinterChannel(run);
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    SendToPrinter(run, bytes, {0x1301, 0x0002});
    ADD_FAILURE() << "a failed printer write returned";
  });
  EXPECT_EQ(code, 159);
  EXPECT_EQ(fake.printer, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(fake.CallCount(Call::WritePrinter), 1);
}

// The close after the last byte is checked: a capture file that cannot
// keep its bytes is a printer write error at the close's place.
TEST(PrinterChannel, AFailedCloseIsARuntimeErrorAtItsPlace) {
  FakePlatform fake;
  fake.FailCall(Call::ClosePrinter, 1, 159);
  const int code = RunOnFake(fake, [](::Run& run) {
    OpenPrinterChannel(run);
    const std::uint8_t bytes[] = {1, 2};
    SendToPrinter(run, bytes, {0x1302, 0x0004});
    ClosePrinterChannel(run, {0x1302, 0x0007});
    ADD_FAILURE() << "a failed close returned";
  });
  EXPECT_EQ(code, 159);
  // The send uses step 0004 and the close 0007, so this place proves that the send passed and the
  // close failed.
  EXPECT_EQ(fake.output, "Runtime error 159 at 1302:0007.\r\n");
  EXPECT_EQ(fake.printer, (std::vector<std::uint8_t>{1, 2}));
}

TEST(PrinterChannel, ClosesAnOpenPrinterOnce) {
  FakePlatform fake;
  const int code = RunOnFake(fake, [](::Run& run) {
    OpenPrinterChannel(run);
    ClosePrinterChannel(run, {0x1302, 0x0007});
    // The interface has no PrinterOpen, so the cast goes back to the fake that the run was made
    // on.
    EXPECT_FALSE(static_cast<FakePlatform&>(run.dos).PrinterOpen());
    ClosePrinterChannel(run, {0x1302, 0x0008});
  });
  EXPECT_EQ(code, 6);
  // Step 0008 belongs to the second close, so the first one succeeded; closing a printer that is
  // no longer open gives error 6.
  EXPECT_EQ(fake.output, "Runtime error 006 at 1302:0008.\r\n");
}

TEST(WriteExact, AFullDiskIs101AndKeepsTheBytesThatFit) {
  FakePlatform fake;
  // Room for 4 of the 6 bytes: "abcd" stays in the file although the write as a whole fails with
  // 101.
  fake.diskSpace = 4;
  const int code = RunOnFake(fake, [](::Run& run) {
    FileHandle out = -1;
    EXPECT_EQ(CreateByName(run, "out", out), 0);
    const std::uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    WriteExact(run, out, bytes, TestPlace);
  });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(fake.FileText("out"), "abcd");
}

TEST(EndRun, AFailingLastFlushIsARuntimeError) {
  FakePlatform fake;
  fake.outputIsDevice = false;
  fake.FailCall(Call::WriteOutput, 1, 101);
  const int code = RunOnFake(fake, [](::Run& run) {
    // The line's 12 bytes fit the 128-byte console buffer, so the first write, the one that fails,
    // is the flush in EndRun. The exit code is then 101, not the 0 passed in.
    WriteLine(run, "SUCCESSFUL");
    run.dos.Exit(EndRun(run, {0x1100, 0x00FF}, 0));
  });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(fake.output, "Runtime error 101 at 1100:00FF.\r\n");
}

// Up to its room, a NUL ends the name early.
TEST(HostName, UsesTheFirstCharactersUpToANul) {
  const std::string longer(HostNameLength + 100, 'a');
  EXPECT_EQ(std::string(HostName(longer)), longer.substr(0, HostNameLength));
  // The explicit length 5 carries the NUL and "cd" into the string; built from the literal alone,
  // it would already end at "ab".
  EXPECT_EQ(std::string(HostName(std::string("ab\0cd", 5))), "ab");
  EXPECT_EQ(std::string(HostName("")), "");
}

// A name is used whole up to the host's limit, its last byte too: 79, 80
// and 200 characters, and the limit itself. One past it names no file, also
// where its first characters name one; a NUL ends a name before its length
// counts.
TEST(OwnReportedCalls, UseANameWholeUpToTheHostsLimit) {
  const std::string limit(TypedNameRoom, 'f');
  const std::string past = limit + "g";
  const std::string farPast = limit + std::string(300, 'g');
  FakePlatform fake;
  const std::string names[] = {std::string(79, 'f'), std::string(80, 'f'),
                               std::string(200, 'f'), limit};
  // Each file holds the first five characters of its own name, so a lookup that succeeds must give
  // size 5.
  for (const std::string& name : names) fake.PutFile(name, name.substr(0, 5));
  ::Run run(fake);
  std::uint64_t size = 0;
  FileHandle handle = -1;
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    EXPECT_EQ(LookUpFile(run, name, size), 0);
    EXPECT_EQ(size, 5u);
    // With the limit itself as the name, this string is two bytes past the limit, yet it is found
    // because the NUL ends it first.
    EXPECT_EQ(LookUpFile(run, name + std::string(1, '\0') + "x", size), 0);
    EXPECT_EQ(OpenByName(run, name, handle), 0);
    EXPECT_EQ(fake.CloseFile(handle), 0);
    // The first 78 characters are the same in all four names, so each pass creates the same
    // 81-character file again.
    EXPECT_EQ(CreateByName(run, name.substr(0, 78) + "new", handle), 0);
    EXPECT_EQ(fake.CloseFile(handle), 0);
  }
  for (const std::string& name : {past, farPast}) {
    SCOPED_TRACE(name.size());
    EXPECT_EQ(LookUpFile(run, name, size), 3);
    // The lookups before this left 5 in `size`; a refused one must set it back to 0 and not leave
    // the old value.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(OpenByName(run, name, handle), 3);
    EXPECT_EQ(CreateByName(run, name, handle), 3);
    EXPECT_EQ(handle, -1);
  }
  // The four files put in at the start and the one ending in "new"; the refused creates added
  // none.
  EXPECT_EQ(fake.files.size(), 5u);
  // Had a name past the limit been cut to it, the create would have emptied this file.
  EXPECT_EQ(fake.FileText(limit), "fffff");
  EXPECT_EQ(run.pending, 0);
}

TEST(OwnReportedCalls, ReturnTheErrorOfTheHost) {
  FakePlatform fake;
  ::Run run(fake);
  std::uint64_t size = 0;
  EXPECT_EQ(LookUpFile(run, "missing", size), 2);
  FileHandle handle = -1;
  EXPECT_EQ(OpenByName(run, "", handle), 2);
  EXPECT_EQ(CreateByName(run, "", handle), 2);
  // These errors are the caller's to report; left pending, they would stop the program at its next
  // check.
  EXPECT_EQ(run.pending, 0);
}

}  // namespace
