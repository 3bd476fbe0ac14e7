// The DOS services on a POSIX host (Linux): POSIX calls, with host errors
// turned into the DOS error numbers that the programs report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/platform.h"
#include "host/host_call.h"
#include "host/marked_input.h"

class PrintQueue;

class PosixHost final : public Platform {
 public:
  // `printerPath` stands for LPT1. Installs the Ctrl-C handling: SIGINT and
  // SIGQUIT end the program at once with exit code 255; SIGPIPE and SIGXFSZ
  // are ignored, so that a write to a closed pipe or past the file-size
  // limit fails like any other write; every other signal that ends a
  // program (SIGTERM, SIGHUP, a timer, a limit, a crash), unless ignored,
  // still ends it by that signal, once the printer's terminal mode is put
  // back. Asks once what standard input and output are. A capture build
  // (`makeCapture`) makes the file of `printerPath` when it is missing; any
  // other never creates its printer. A queue build's `printerPath` may name
  // a print queue ("cups:", "cups:QUEUE"): the printer calls then print to
  // it, one job per print.
  explicit PosixHost(const char* printerPath, bool makeCapture = false);
  // Lets the printer go: its terminal mode as it was, its descriptor
  // closed.
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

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
  // Puts back the printer line's mode, then closes it.
  int ClosePrinter() override;
  // Puts back every terminal mode that the host changed, then ends.
  [[noreturn]] void Exit(int code) override;

 private:
  // Reads standard input as it comes: the bytes typed ahead first, a
  // non-blocking descriptor waited for, a 03h from a raw terminal the end.
  [[nodiscard]] int ReadRaw(std::uint8_t* buffer, std::size_t size,
                            std::size_t& got);
  // Puts the printer's terminal mode back as it was at the open, if the
  // host changed it: 0, or the errno of a terminal that refused it. The
  // descriptor stays open. Called before the printer is closed; again, it
  // does nothing.
  [[nodiscard]] int PutBackPrinterMode();
  // Ends the program as at Ctrl-C if a 03h waits on a terminal that is
  // standard input with its signal keys off, without waiting for input;
  // every other byte waiting there is kept for the next read. Reads
  // nothing when the program is not in the terminal's foreground, where the
  // bytes are its shell's.
  void LookForCtrlC();

  char printerPath_[4096] = {};
  bool makeCapture_ = false;
  // The print queue that stands for LPT1 in a queue build, or null for a
  // device (host/posix/print_queue.h).
  PrintQueue* queue_ = nullptr;
  // Bytes typed ahead that LookForCtrlC took from the terminal, first in
  // the next reads: as much as a terminal's input queue holds; once full,
  // the rest stays in the terminal.
  std::uint8_t typedAhead_[4096] = {};
  std::size_t typedAheadLength_ = 0;
  // A redirected standard input that begins with a byte-order mark is
  // given to the program as UTF-8 (host/marked_input.h).
  MarkDecoder decoder_;
  DecodedInput<MarkDecoder> decoded_;
  int printer_ = -1;       // the printer's descriptor, or -1 for none
  int printerMode_ = -1;   // the record of its changed mode, or -1
  bool inputIsTerminal_ = false;
  bool outputIsFile_ = false;
  bool outputIsDevice_ = false;
};
