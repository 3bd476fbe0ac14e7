// An in-memory host for the tests: files, scripted console input, captured
// standard output and printer bytes, a fixed date, and calls that can be
// made to fail. Exit throws FakeExit, which RunOnFake catches.
//
// RunOnFake runs a whole program as main does: a fresh run on the fake,
// the program, then Exit of its result.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/run.h"

enum class Call {
  ReadInput,
  WriteOutput,
  FindFirst,
  OpenFile,
  CreateFile,
  ReadFile,
  WriteFile,
  CloseFile,
  GetDate,
  OpenPrinter,
  WritePrinter,
  ClosePrinter,
};
// The number of kinds of call, for a table over all of them.
constexpr int CallKinds = static_cast<int>(Call::ClosePrinter) + 1;

struct FakeExit {
  int code;
};

class FakePlatform final : public Platform {
 public:
  struct FakeFile {
    std::vector<std::uint8_t> bytes;
    bool directory = false;
    bool readOnly = false;
  };

  // Files by their full name, as the host sees it. A name with a '/' can be
  // created only when the part before the last '/' is a directory here.
  std::map<std::string, FakeFile> files;

  // Standard input, handed out at most `inputChunk` bytes per read.
  std::string input;
  std::size_t inputChunk = 128;
  // Standard output: whether it is a character device, what was written,
  // and the size of every write.
  bool outputIsDevice = true;
  std::string output;
  std::vector<std::size_t> outputWrites;

  DosDate date{2024, 5, 17};

  // The printer: the DOS error of its open (0 opens it), the bytes it took,
  // the size of every write, and the bytes it can take before it runs out of
  // paper (a write then takes what fits and fails with 159). Whether it is
  // open now.
  int printerOpenError = 0;
  std::vector<std::uint8_t> printer;
  std::vector<std::size_t> printerWrites;
  std::optional<std::size_t> paper;
  bool PrinterOpen() const { return printerOpen_; }

  // Bytes that all file writes together may still take; a write then takes
  // what fits and fails with 101.
  std::optional<std::size_t> diskSpace;

  // Every call made, in order.
  std::vector<Call> log;

  // The `nth` call (1-based) of kind `call` fails with `error`, doing
  // nothing. Several failures may be set.
  void FailCall(Call call, int nth, int error);
  int CallCount(Call call) const;
  // The files that are open now.
  std::size_t OpenHandles() const { return handles_.size(); }
  // A file's contents as text, for comparisons; empty when missing.
  std::string FileText(const std::string& name) const;
  void PutFile(const std::string& name, const std::string& bytes);

  int ReadInput(std::uint8_t* buffer, std::size_t size,
                std::size_t& got) override;
  int WriteOutput(const std::uint8_t* data, std::size_t size) override;
  bool OutputIsDevice() override { return outputIsDevice; }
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

 private:
  struct OpenFileState {
    std::string name;
    std::size_t position = 0;
    bool writing = false;
  };
  // The error to fail this call with, counting it; 0 to go ahead.
  int Enter(Call call);

  std::map<Call, std::map<int, int>> failures_;
  std::map<Call, int> counts_;
  std::map<FileHandle, OpenFileState> handles_;
  FileHandle nextHandle_ = 5;
  std::size_t inputPosition_ = 0;
  bool printerOpen_ = false;
};

// A whole program as the tests run it: `int RunX(XRun&)` for any program's
// run type XRun made from a Platform&.
class FakeProgram {
 public:
  template <typename ProgramRun>
  FakeProgram(int (*run)(ProgramRun&))  // NOLINT: converts like a pointer
      : start_([run](FakePlatform& fake) {
          ProgramRun fresh(fake);
          fake.Exit(run(fresh));
        }) {}

  // A fresh run on `fake`, the program, then Exit of its result: always
  // ends by throwing FakeExit.
  void Start(FakePlatform& fake) const { start_(fake); }

 private:
  std::function<void(FakePlatform&)> start_;
};

// Runs a whole program on the fake, as main does, and returns its exit
// code.
int RunOnFake(FakePlatform& fake, const FakeProgram& program);
// Runs some steps on a fresh run of the fake, and returns the exit code of
// the Exit that ends them (-1 if they return).
int RunOnFake(FakePlatform& fake, void (*steps)(Run&));
