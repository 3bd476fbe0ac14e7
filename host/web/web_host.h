// The DOS services in a web page: the program runs in a worker of the page
// (host/web/run_worker.js), and this host hands every service to it.
//
// The console is the page's terminal: a read of standard input waits, by
// Asyncify, until the user has typed a line (or Ctrl-D); standard output is
// a character device. The working folder is a MemoryFolder filled by the
// page before the run, and every change to it is reported to the page at
// once. LPT1 is a capture in memory that starts empty at every run; it
// never fails. The date is the browser's local date.
#pragma once

#include "common/platform.h"
#include "host/web/memory_folder.h"

class WebHost final : public Platform {
 public:
  explicit WebHost(MemoryFolder& folder) : folder_(folder) {}

  int ReadInput(std::uint8_t* buffer, std::size_t size,
                std::size_t& got) override;
  int WriteOutput(const std::uint8_t* data, std::size_t size) override;
  bool OutputIsDevice() override { return true; }
  int FindFirst(const char* name, std::uint64_t& size) override;
  int OpenFile(const char* name, FileHandle& handle) override;
  int CreateFile(const char* name, FileHandle& handle) override;
  int ReadFile(FileHandle handle, std::uint8_t* buffer, std::size_t size,
               std::size_t& got) override;
  int WriteFile(FileHandle handle, const std::uint8_t* data,
                std::size_t size) override;
  int CloseFile(FileHandle handle) override;
  int GetDate(DosDate& date) override;
  int OpenPrinter() override;
  int WritePrinter(const std::uint8_t* data, std::size_t size) override;
  // The capture has nothing to close.
  int ClosePrinter() override;
  [[noreturn]] void Exit(int code) override;

 private:
  MemoryFolder& folder_;
};
