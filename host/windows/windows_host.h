// The DOS services on a Windows host: Windows API calls, with Windows error
// codes turned into the DOS error numbers that the programs report
// (host/windows/windows_errors.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/platform.h"
#include "host/windows/marked_lines.h"

class SpoolerQueue;

class WindowsHost final : public Platform {
 public:
  // `printerPath` (UTF-8) stands for LPT1: the device "LPT1" itself, or a
  // file of a capture build. Installs the Ctrl-C handling: Ctrl-C and
  // Ctrl-Break end the program at once with exit code 255, also when the
  // parent turned them off. Sets the error mode so that no critical-error
  // box asks the user. Asks once what standard input and output are, and
  // which code page typed names use.
  // A capture build (`makeCapture`) makes the file of `printerPath` when it
  // is missing; any other never creates its printer. A queue build's
  // `printerPath` may name a printer of the spooler ("spooler:",
  // "spooler:NAME"): the printer calls then print to it, one RAW job per
  // print, cancelled at Ctrl-C or at an early end.
  explicit WindowsHost(const char* printerPath, bool makeCapture = false);
  // Lets the printer and every open file go.
  ~WindowsHost() override;
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  int ReadInput(std::uint8_t* buffer, std::size_t size,
                std::size_t& got) override;
  int WriteOutput(const std::uint8_t* data, std::size_t size) override;
  bool OutputIsDevice() override;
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
  int ClosePrinter() override;
  [[noreturn]] void Exit(int code) override;

  // The code page that typed names are read in: the console's input code
  // page, whatever standard input is, or the OEM code page when the
  // program has no console.
  unsigned NameCodePage() const { return nameCodePage_; }

 private:
  // Reads standard input as it comes; Ctrl-C at a console ends the program.
  [[nodiscard]] int ReadRaw(std::uint8_t* buffer, std::size_t size,
                            std::size_t& got);
  // Open files: FileHandle n is slot n (from 1), a Windows handle, or null
  // for a free slot. Two files are open at most at once; the rest is room
  // to spare.
  static constexpr int MaxOpenFiles = 8;
  void* files_[MaxOpenFiles] = {};
  void* input_ = nullptr;
  void* output_ = nullptr;
  void* printer_ = nullptr;
  wchar_t printerPath_[4096] = {};
  bool makeCapture_ = false;
  // A redirected standard input with a byte-order mark
  // (host/windows/marked_lines.h), read through host/marked_input.h's loop.
  MarkedLines marked_{0};
  DecodedInput<MarkedLines> decoded_;
  unsigned nameCodePage_ = 0;
  bool inputIsConsole_ = false;
  bool outputIsFile_ = false;
  bool outputIsDevice_ = false;

  // The spooler's printer standing for LPT1, or null for a device or file.
  SpoolerQueue* queue_ = nullptr;

  void* HandleOf(FileHandle handle) const;
  // Names the queue's job after the program and the image `image`.
  void NameJob(const wchar_t* image);
  int Opened(void* file, FileHandle& handle);
};
