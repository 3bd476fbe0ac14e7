// The spooler's queue against a fake spooler: the refusals at the open, the
// job made at the first byte, its end checked, and the cancel.
#include "host/windows/spooler_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A spooler with one printer, "Laser", whose answers each test sets.
class FakeSpooler final : public Spooler {
 public:
  unsigned long defaultError = 0;
  unsigned long openError = 0;
  unsigned long status = 0;           // at the open
  unsigned long statusLater = 0;      // at the first byte
  unsigned long startError = 0;
  unsigned long writeError = 0;
  unsigned long mostPerWrite = 1000;  // bytes that one write takes
  unsigned long endError = 0;

  std::wstring opened;
  std::vector<std::wstring> jobs;  // the names of the jobs started
  std::vector<std::uint8_t> bytes;
  int ended = 0;
  int aborted = 0;
  int closed = 0;

  unsigned long DefaultPrinter(wchar_t* name, unsigned long capacity) override {
    if (defaultError != 0) return defaultError;
    std::swprintf(name, capacity, L"Laser");
    return 0;
  }
  unsigned long Open(const wchar_t* name, Handle& printer,
                     unsigned long& state) override {
    if (openError != 0) return openError;
    opened = name;
    printer = this;
    state = status;
    return 0;
  }
  unsigned long Status(Handle, unsigned long& state) override {
    state = statusLater;
    return 0;
  }
  unsigned long StartDoc(Handle, const wchar_t* document) override {
    if (startError != 0) return startError;
    jobs.emplace_back(document);
    return 0;
  }
  unsigned long Write(Handle, const std::uint8_t* data, unsigned long size,
                      unsigned long& written) override {
    if (writeError != 0) return writeError;
    written = size < mostPerWrite ? size : mostPerWrite;
    bytes.insert(bytes.end(), data, data + written);
    return 0;
  }
  unsigned long EndDoc(Handle) override {
    ++ended;
    return endError;
  }
  void Abort(Handle) override { ++aborted; }
  void Close(Handle) override { ++closed; }
};

const std::vector<std::uint8_t> Stream{0x1B, 0x40, 0x0D, 0x0A, 0x00, 0xFF};

// Every way the open fails, and the printer states that refuse a print:
// paused, in error, offline, and one of them among other bits.
TEST(SpoolerQueue, RefusesAtTheOpenAsDosWould) {
  constexpr struct {
    const wchar_t* name;
    unsigned long defaultError, openError, status;
    int dos;
  } Cases[] = {
      {L"", SpoolerCode::FileNotFound, 0, 0, 2},  // no default printer
      {L"Nowhere", 0, SpoolerCode::InvalidPrinterName, 0, 2},
      {L"Laser", 0, SpoolerCode::AccessDenied, 0, 5},
      {L"Laser", 0, SpoolerCode::Timeout, 0, 152},  // no answer in 10 s
      {L"Laser", 0, 1722, 0, 152},                  // a server not reached
      {L"Laser", 0, 0, SpoolerCode::StatusPaused, 152},
      {L"Laser", 0, 0, SpoolerCode::StatusError, 152},
      {L"Laser", 0, 0, SpoolerCode::StatusOffline, 152},
      {L"", 0, 0, 0x400 | SpoolerCode::StatusPaused, 152},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.dos);
    FakeSpooler spooler;
    spooler.defaultError = c.defaultError;
    spooler.openError = c.openError;
    spooler.status = c.status;
    SpoolerQueue queue(spooler, c.name);
    EXPECT_EQ(queue.Open(), c.dos);
    EXPECT_TRUE(spooler.jobs.empty());
    EXPECT_EQ(spooler.closed, c.status != 0 ? 1 : 0);  // an opened printer is let go
    EXPECT_EQ(queue.Write(Stream.data(), Stream.size()), 6);
  }
}

TEST(SpoolerQueue, PrintsOneRawJobNamedAfterTheImage) {
  FakeSpooler spooler;
  spooler.mostPerWrite = 4;  // writes that take part of the bytes
  spooler.status = 0x400;    // busy printing another job: fine
  SpoolerQueue queue(spooler, L"");
  ASSERT_EQ(queue.Open(), 0);
  EXPECT_EQ(spooler.opened, L"Laser");
  queue.NameJob(L"pcxlaser sample.pcx");
  EXPECT_TRUE(spooler.jobs.empty());  // no job before the first byte
  ASSERT_EQ(queue.Write(Stream.data(), Stream.size()), 0);
  ASSERT_EQ(queue.Write(Stream.data(), 2), 0);
  EXPECT_EQ(queue.Close(), 0);
  EXPECT_EQ(spooler.jobs, std::vector<std::wstring>{L"pcxlaser sample.pcx"});
  std::vector<std::uint8_t> expected = Stream;
  expected.insert(expected.end(), Stream.begin(), Stream.begin() + 2);
  EXPECT_EQ(spooler.bytes, expected);
  EXPECT_EQ(spooler.ended, 1);
  EXPECT_EQ(spooler.closed, 1);
  queue.Cancel();  // a finished job is not cancelled
  EXPECT_EQ(spooler.aborted, 0);
  EXPECT_EQ(queue.Close(), 6);
}

TEST(SpoolerQueue, APrintDeclinedMakesNoJob) {
  FakeSpooler spooler;
  SpoolerQueue queue(spooler, L"Laser");
  ASSERT_EQ(queue.Open(), 0);
  queue.Cancel();
  EXPECT_EQ(queue.Close(), 0);
  EXPECT_TRUE(spooler.jobs.empty());
  EXPECT_EQ(spooler.aborted, 0);
  EXPECT_EQ(spooler.closed, 1);
}

// After the open: paused or offline by the first byte, a job refused at
// its start, a write refused, not ready or taking nothing, an end refused.
TEST(SpoolerQueue, ALaterRefusalIs152Or160) {
  constexpr struct {
    unsigned long statusLater, startError, writeError, mostPerWrite, endError;
    int write, close, jobs, aborted;
  } Cases[] = {
      {SpoolerCode::StatusPaused, 0, 0, 1000, 0, 152, 0, 0, 0},
      {SpoolerCode::StatusOffline, 0, 0, 1000, 0, 152, 0, 0, 0},
      {0, SpoolerCode::NotReady, 0, 1000, 0, 152, 160, 0, 0},
      {0, 63, 0, 1000, 0, 160, 160, 0, 0},  // ERROR_PRINT_CANCELLED
      {0, 0, 63, 1000, 0, 160, 0, 1, 0},
      {0, 0, SpoolerCode::NotReady, 1000, 0, 152, 0, 1, 0},
      {0, 0, 0, 0, 0, 160, 0, 1, 0},
      {0, 0, 0, 1000, 63, 0, 160, 1, 1},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.write << " " << c.close);
    FakeSpooler spooler;
    spooler.statusLater = c.statusLater;
    spooler.startError = c.startError;
    spooler.writeError = c.writeError;
    spooler.mostPerWrite = c.mostPerWrite;
    spooler.endError = c.endError;
    SpoolerQueue queue(spooler, L"Laser");
    ASSERT_EQ(queue.Open(), 0);
    EXPECT_EQ(queue.Write(Stream.data(), Stream.size()), c.write);
    EXPECT_EQ(queue.Close(), c.close);
    EXPECT_EQ(static_cast<int>(spooler.jobs.size()), c.jobs);
    EXPECT_EQ(spooler.aborted, c.aborted);
    EXPECT_EQ(spooler.closed, 1);
  }
}

TEST(SpoolerQueue, AnEarlyEndCancelsTheJobOnce) {
  FakeSpooler spooler;
  SpoolerQueue queue(spooler, L"Laser");
  ASSERT_EQ(queue.Open(), 0);
  ASSERT_EQ(queue.Write(Stream.data(), Stream.size()), 0);
  queue.Cancel();  // Ctrl-C, or a run-time error's end
  queue.Cancel();
  EXPECT_EQ(spooler.aborted, 1);
  EXPECT_EQ(spooler.ended, 0);

  // A second open cancels the job of the first.
  FakeSpooler other;
  SpoolerQueue again(other, L"Laser");
  ASSERT_EQ(again.Open(), 0);
  ASSERT_EQ(again.Write(Stream.data(), Stream.size()), 0);
  ASSERT_EQ(again.Open(), 0);
  EXPECT_EQ(other.aborted, 1);
  EXPECT_EQ(other.closed, 1);
}

}  // namespace
