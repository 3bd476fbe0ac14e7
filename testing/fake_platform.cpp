/*
 * Answers a program's platform calls from memory, so that a test can lay out files, input, disk
 * space and paper, run the program and look at what it left. The calls other than Exit go through
 * Enter first, which logs and counts them and may return a planned error before the call does its
 * work. Handles from OpenFile only read and those from CreateFile only write. Exit throws, and
 * RunOnFake catches that and returns the code.
 */
#include "testing/fake_platform.h"

#include <algorithm>

#include "common/dos_errors.h"

namespace {
using namespace DosError;
constexpr std::uint64_t DirectorySize = 4096;
}  // namespace

// `nth` counts from 1 over the calls of that kind: FailCall(Call::ReadFile, 2, 5) makes the second
// ReadFile return 5, while the first and third go through.
void FakePlatform::FailCall(Call call, int nth, int error) {
  failures_[call][nth] = error;
}

// Failed calls count too, since Enter counts before it looks for a failure.
int FakePlatform::CallCount(Call call) const {
  const auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

// A file that is not there and an empty one both give an empty text.
std::string FakePlatform::FileText(const std::string& name) const {
  const auto found = files.find(name);
  if (found == files.end()) return {};
  return {found->second.bytes.begin(), found->second.bytes.end()};
}

// Replaces the bytes but keeps the directory and readOnly marks of an entry already there.
void FakePlatform::PutFile(const std::string& name, const std::string& bytes) {
  files[name].bytes.assign(bytes.begin(), bytes.end());
}

int FakePlatform::Enter(Call call) {
  log.push_back(call);
  const int count = ++counts_[call];
  const auto kind = failures_.find(call);
  if (kind == failures_.end()) return 0;
  const auto nth = kind->second.find(count);
  return nth == kind->second.end() ? 0 : nth->second;
}

int FakePlatform::ReadInput(std::uint8_t* buffer, std::size_t size,
                            std::size_t& got) {
  got = 0;
  if (const int error = Enter(Call::ReadInput)) return error;
  // Unsigned, so `input` must not become shorter than what was already read.
  const std::size_t left = input.size() - inputPosition_;
  // Gives short reads on purpose: 10 bytes left, a chunk of 4 and a size of 8 give 4, 4 and 2,
  // then 0 without an error at the end.
  got = std::min({size, inputChunk, left});
  std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(inputPosition_), got,
              buffer);
  inputPosition_ += got;
  return 0;
}

int FakePlatform::WriteOutput(const std::uint8_t* data, std::size_t size) {
  if (const int error = Enter(Call::WriteOutput)) return error;
  output.append(reinterpret_cast<const char*>(data), size);
  outputWrites.push_back(size);
  return 0;
}

int FakePlatform::FindFirst(const char* name, std::uint64_t& size) {
  size = 0;
  if (const int error = Enter(Call::FindFirst)) return error;
  if (NameTooLong(name)) return PathNotFound;
  const auto found = files.find(name);
  if (found == files.end()) return FileNotFound;
  size = found->second.directory ? DirectorySize : found->second.bytes.size();
  return 0;
}

int FakePlatform::OpenFile(const char* name, FileHandle& handle) {
  handle = -1;
  if (const int error = Enter(Call::OpenFile)) return error;
  if (NameTooLong(name)) return PathNotFound;
  const auto found = files.find(name);
  if (found == files.end()) return FileNotFound;
  if (found->second.directory) return AccessDenied;
  handle = nextHandle_++;
  handles_[handle] = {name, 0, false};
  return 0;
}

int FakePlatform::CreateFile(const char* name, FileHandle& handle) {
  handle = -1;
  if (const int error = Enter(Call::CreateFile)) return error;
  if (NameTooLong(name)) return PathNotFound;
  const std::string path = name;
  if (path.empty()) return FileNotFound;
  const auto slash = path.rfind('/');
  if (slash != std::string::npos) {
    // Only the direct parent is looked up: "a/b" needs an entry "a" marked as a directory.
    const auto parent = files.find(path.substr(0, slash));
    if (parent == files.end() || !parent->second.directory) return PathNotFound;
  }
  const auto found = files.find(path);
  if (found != files.end() &&
      (found->second.directory || found->second.readOnly)) {
    return AccessDenied;
  }
  // Old content is gone from here on, even when no write follows.
  files[path].bytes.clear();
  handle = nextHandle_++;
  handles_[handle] = {path, 0, true};
  return 0;
}

int FakePlatform::ReadFile(FileHandle handle, std::uint8_t* buffer,
                           std::size_t size, std::size_t& got) {
  got = 0;
  if (const int error = Enter(Call::ReadFile)) return error;
  const auto open = handles_.find(handle);
  if (open == handles_.end() || open->second.writing) return InvalidHandle;
  const auto& bytes = files[open->second.name].bytes;
  // CreateFile may have emptied the file since the last read; without this limit the subtraction
  // below would wrap.
  const std::size_t position = std::min(open->second.position, bytes.size());
  got = std::min(size, bytes.size() - position);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), got,
              buffer);
  open->second.position = position + got;
  return 0;
}

int FakePlatform::WriteFile(FileHandle handle, const std::uint8_t* data,
                            std::size_t size) {
  if (const int error = Enter(Call::WriteFile)) return error;
  const auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.writing) return InvalidHandle;
  std::size_t taken = size;
  // What fits is stored before the call fails: 16 bytes with space for 10 store 10, leave 0 and
  // return DiskFull.
  if (diskSpace) taken = std::min(size, *diskSpace);
  auto& bytes = files[open->second.name].bytes;
  bytes.insert(bytes.end(), data, data + taken);
  if (diskSpace) *diskSpace -= taken;
  return taken < size ? DiskFull : 0;
}

int FakePlatform::CloseFile(FileHandle handle) {
  // A planned failure leaves the handle open.
  if (const int error = Enter(Call::CloseFile)) return error;
  return handles_.erase(handle) == 1 ? 0 : InvalidHandle;
}

int FakePlatform::GetDate(DosDate& result) {
  if (const int error = Enter(Call::GetDate)) return error;
  result = date;
  return 0;
}

int FakePlatform::OpenPrinter() {
  if (const int error = Enter(Call::OpenPrinter)) return error;
  // Fails each open while it is set, where FailCall fails one by its number.
  if (printerOpenError != 0) return printerOpenError;
  printerOpen_ = true;
  return 0;
}

int FakePlatform::WritePrinter(const std::uint8_t* data, std::size_t size) {
  if (const int error = Enter(Call::WritePrinter)) return error;
  if (!printerOpen_) return InvalidHandle;
  std::size_t taken = size;
  if (paper) taken = std::min(size, *paper);
  printer.insert(printer.end(), data, data + taken);
  printerWrites.push_back(taken);
  if (paper) *paper -= taken;
  return taken < size ? OutOfPaper : 0;
}

int FakePlatform::ClosePrinter() {
  if (const int error = Enter(Call::ClosePrinter)) return error;
  if (!printerOpen_) return InvalidHandle;
  printerOpen_ = false;
  return 0;
}

// Throwing keeps the program from running on past its end, as a return would let it.
void FakePlatform::Exit(int code) { throw FakeExit{code}; }

int RunOnFake(FakePlatform& fake, const FakeProgram& program) {
  try {
    program.Start(fake);
  } catch (const FakeExit& end) {
    return end.code;
  }
  return -1;  // Start always ends through Exit
}

int RunOnFake(FakePlatform& fake, void (*steps)(Run&)) {
  try {
    // Made inside the try, so that an Exit during its construction is caught too.
    Run run(fake);
    steps(run);
  } catch (const FakeExit& end) {
    return end.code;
  }
  // The steps may return without an Exit; -1 stands for that.
  return -1;
}
