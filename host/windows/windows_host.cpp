#include "host/windows/windows_host.h"

#include "host/host.h"

#include <windows.h>
// The Platform call of that name, not the Windows macro.
#undef CreateFile

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string_view>

#include "host/job_name.h"
#include "host/windows/console_window.h"
#include "host/windows/long_path.h"
#include "host/windows/windows_errors.h"
#include "host/windows/windows_spooler.h"

// The table's codes are those of the Windows headers.
static_assert(WindowsError::FileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(WindowsError::InvalidHandle == ERROR_INVALID_HANDLE);
static_assert(WindowsError::WriteProtect == ERROR_WRITE_PROTECT);
static_assert(WindowsError::NotReady == ERROR_NOT_READY);
static_assert(WindowsError::OutOfPaper == ERROR_OUT_OF_PAPER);
static_assert(WindowsError::WriteFault == ERROR_WRITE_FAULT);
static_assert(WindowsError::ReadFault == ERROR_READ_FAULT);
static_assert(WindowsError::GenFailure == ERROR_GEN_FAILURE);
static_assert(WindowsError::SharingViolation == ERROR_SHARING_VIOLATION);
static_assert(WindowsError::LockViolation == ERROR_LOCK_VIOLATION);
static_assert(WindowsError::HandleDiskFull == ERROR_HANDLE_DISK_FULL);
static_assert(WindowsError::BrokenPipe == ERROR_BROKEN_PIPE);
static_assert(WindowsError::DiskFull == ERROR_DISK_FULL);
static_assert(WindowsError::SemTimeout == ERROR_SEM_TIMEOUT);
static_assert(WindowsError::Busy == ERROR_BUSY);
static_assert(WindowsError::NoData == ERROR_NO_DATA);
static_assert(WindowsError::OperationAborted == ERROR_OPERATION_ABORTED);
// Newer than the mingw-w64 headers (the Windows SDK has it).
#ifdef ERROR_DISK_QUOTA_EXCEEDED
static_assert(WindowsError::DiskQuotaExceeded == ERROR_DISK_QUOTA_EXCEEDED);
#endif
static_assert(WindowsError::Timeout == ERROR_TIMEOUT);

namespace {

// The most that one ReadFile or WriteFile call is asked for, in bytes.
DWORD Chunk(std::size_t size) {
  constexpr DWORD Most = std::numeric_limits<DWORD>::max();
  return size > Most ? Most : static_cast<DWORD>(size);
}

// The queue whose job a Ctrl-C cancels before the process ends (a queue
// build's), or null.
std::atomic<SpoolerQueue*> queueOfTheRun{nullptr};

// Ends the process at once with exit code 255: nothing more is written,
// nothing is flushed, as when DOS ends a program at Ctrl-C. A queue's job
// being sent is cancelled first, so that no half image prints from it.
[[noreturn]] void EndAtOnce() {
  if (SpoolerQueue* const queue = queueOfTheRun.load()) queue->Cancel();
  ::TerminateProcess(::GetCurrentProcess(), 255);
  ::ExitProcess(255);  // not reached: the process ends in the call above
}

// Runs on a thread of its own when Ctrl-C or Ctrl-Break is pressed in the
// console. Other events (the console closed, a log-off) are left to the
// system's own handling.
BOOL WINAPI EndOnInterrupt(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) EndAtOnce();
  return FALSE;
}

// `text` in code page `codePage` as UTF-16 in `wide` (`capacity` characters
// with the NUL); false, with the Windows error left by the conversion, for
// bytes that are not text of that code page or a name that does not fit.
bool Widen(unsigned codePage, std::string_view text, wchar_t* wide,
           int capacity) {
  if (text.empty()) {
    wide[0] = L'\0';
    return true;
  }
  const int size = static_cast<int>(text.size());
  int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                size, wide, capacity - 1);
  // A few code pages take no flags at all.
  if (n == 0 && ::GetLastError() == ERROR_INVALID_FLAGS) {
    n = ::MultiByteToWideChar(codePage, 0, text.data(), size, wide,
                              capacity - 1);
  }
  if (n == 0) return false;
  wide[n] = L'\0';
  return true;
}

// Room for a name within Windows' limit and its NUL, in UTF-16; and for
// its full path with `\\?\UNC\` before it.
constexpr int NameCapacity = MostNameUnits + 1;
constexpr std::size_t PathCapacity = MostNameUnits + 1 + 8;

// The name inside one pair of double quotes, as Explorer's "Copy as path"
// and a file dropped on a console window give it; any other name as it is.
// Windows forbids '"' in a name, so a quoted name could name no file; a
// name with other quotes is left whole, and names none.
template <typename Char>
std::basic_string_view<Char> UnquotedName(std::basic_string_view<Char> name) {
  constexpr Char Quote = '"';
  if (name.size() < 2 || name.front() != Quote || name.back() != Quote) {
    return name;
  }
  const auto inside = name.substr(1, name.size() - 2);
  return inside.find(Quote) == inside.npos ? inside : name;
}
std::string_view Unquoted(std::string_view name) { return UnquotedName(name); }
std::wstring_view UnquotedWide(std::wstring_view name) {
  return UnquotedName(name);
}

// The typed `name` as the wide path that Windows is given: the name inside
// its quotes, in the code page of typed names (or, for a name read from an
// answer file with a byte-order mark, the UTF-16 of that line), refused with
// 3 when it is past Windows' limit, then in its long-path form
// (host/windows/long_path.h). 0, or the DOS error of `call` on it. The
// result lives in one buffer of static storage, never on the stack: the
// next call fills it anew.
int WideName(HostCall call, const MarkedLines& marked, unsigned codePage,
             const char* name, const wchar_t*& path,
             const wchar_t** typed = nullptr) {
  static wchar_t wide[NameCapacity];
  static wchar_t full[PathCapacity];
  path = full;
  if (typed != nullptr) *typed = wide;
  const std::string_view plain = Unquoted(name);
  if (NameTooLong(plain)) return DosError::PathNotFound;
  const std::wstring_view read = marked.WideLineOf(name);
  if (read.data() != nullptr) {
    // The line as the answer file holds it, unquoted the same way.
    const std::wstring_view inside = UnquotedWide(read);
    if (inside.size() >= static_cast<std::size_t>(NameCapacity)) {
      return DosError::PathNotFound;
    }
    std::wmemcpy(wide, inside.data(), inside.size());
    wide[inside.size()] = L'\0';
  } else if (!Widen(codePage, plain, wide, NameCapacity)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_INSUFFICIENT_BUFFER ? DosError::PathNotFound
                                              : DosErrorOf(call, error);
  }
  const DWORD error = LongPathForm(wide, full, PathCapacity);
  if (error == ERROR_FILENAME_EXCED_RANGE) return DosError::PathNotFound;
  return error == 0 ? 0 : DosErrorOf(call, error);
}

// Writes every byte, completing partial writes: 0, or the Windows error of
// the write that failed. A write that takes nothing and reports no error is
// a full disk (on a device, out of paper), as on Linux.
DWORD WriteAll(HANDLE handle, const std::uint8_t* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    DWORD n = 0;
    if (!::WriteFile(handle, data + written, Chunk(size - written), &n,
                     nullptr)) {
      return ::GetLastError();
    }
    if (n == 0) return ERROR_DISK_FULL;
    written += n;
  }
  return 0;
}

// Opens `name` for writing with `disposition` (OPEN_EXISTING, OPEN_ALWAYS)
// and empties it when it is a file on a disk; devices (LPT1, NUL, a
// console) are taken as they are. The handle, or INVALID_HANDLE_VALUE with
// the Windows error left for GetLastError.
HANDLE OpenForWriting(const wchar_t* name, DWORD disposition) {
  const HANDLE file = ::CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (::GetFileType(file) == FILE_TYPE_DISK && !::SetEndOfFile(file)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

WindowsHost::WindowsHost(const char* printerPath, bool makeCapture)
    : makeCapture_(makeCapture) {
  // A path fixed at build time, in the UTF-8 of the build files. One that
  // is not text, or too long, stays empty: the printer then cannot open.
  if (!Widen(CP_UTF8, printerPath, printerPath_,
             static_cast<int>(sizeof printerPath_ / sizeof printerPath_[0]))) {
    printerPath_[0] = L'\0';
  }
  queue_ = SpoolerQueueFor(printerPath_);
  queueOfTheRun.store(queue_);
  // A failing call fails: no box asks the user to insert a disk or to
  // retry, whatever mode the parent left.
  constexpr UINT NeverAsk = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  ::SetErrorMode(::SetErrorMode(NeverAsk) | NeverAsk);
  // Ctrl-C on again, for a parent that turned it off for its children or
  // started this one in a process group of its own; then the handler. Both
  // only change this process's list of handlers: they fail for no reason
  // that a console program can meet.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(EndOnInterrupt, TRUE);
  input_ = ::GetStdHandle(STD_INPUT_HANDLE);
  output_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  inputIsConsole_ = ::GetConsoleMode(input_, &mode) != 0;
  // Names are bytes of the console's input code page (what chcp set), also
  // when they are piped or redirected from a file: the user wrote them for
  // that console. Only a program with no console at all takes them as text
  // of the OEM code page.
  const UINT consoleCodePage = ::GetConsoleCP();
  nameCodePage_ = consoleCodePage != 0 ? consoleCodePage : ::GetOEMCP();
  marked_ = MarkedLines(nameCodePage_);
  // What standard output is, asked once: a character device (a console,
  // NUL) gets every output step at once, a file on a disk the error numbers
  // of a file.
  const DWORD type = ::GetFileType(output_);
  outputIsFile_ = type == FILE_TYPE_DISK;
  outputIsDevice_ = type == FILE_TYPE_CHAR;
}

// A destructor has no one to tell of a failing close.
WindowsHost::~WindowsHost() {
  queueOfTheRun.store(nullptr);
  if (printer_ != nullptr) ::CloseHandle(printer_);
  for (void* const file : files_) {
    if (file != nullptr) ::CloseHandle(file);
  }
}

void* WindowsHost::HandleOf(FileHandle handle) const {
  if (handle < 1 || handle > MaxOpenFiles) return nullptr;
  return files_[handle - 1];
}

// Gives `file` the first free slot: 0 and its FileHandle, the slot's number
// from 1, or too many open files (the file is closed then).
int WindowsHost::Opened(void* file, FileHandle& handle) {
  for (int slot = 1; slot <= MaxOpenFiles; ++slot) {
    if (files_[slot - 1] == nullptr) {
      files_[slot - 1] = file;
      handle = slot;
      return 0;
    }
  }
  ::CloseHandle(file);
  return DosError::TooManyOpenFiles;
}

int WindowsHost::ReadInput(std::uint8_t* buffer, std::size_t size,
                           std::size_t& got) {
  if (inputIsConsole_) return ReadRaw(buffer, size, got);
  // A file or a pipe: after a byte-order mark, its lines in the code page
  // of typed names, kept as read for opening the files they name.
  return decoded_.Read(marked_, buffer, size, got,
                       [this](std::uint8_t* bytes, std::size_t most, std::size_t& n) {
                         return ReadRaw(bytes, most, n);
                       });
}

int WindowsHost::ReadRaw(std::uint8_t* buffer, std::size_t size,
                         std::size_t& got) {
  got = 0;
  DWORD n = 0;
  ::SetLastError(ERROR_SUCCESS);
  if (!::ReadFile(input_, buffer, Chunk(size), &n, nullptr)) {
    const DWORD error = ::GetLastError();
    // A pipe whose writer has gone has come to its end.
    if (error == ERROR_BROKEN_PIPE) return 0;
    if (inputIsConsole_ && error == ERROR_OPERATION_ABORTED) EndAtOnce();
    return DosErrorOf(HostCall::Read, error);
  }
  // A console read that Ctrl-C or Ctrl-Break cut short returns nothing,
  // with the operation aborted. It is no end of the input: the program
  // ends here, as the console handler ends it, whichever comes first.
  if (n == 0 && inputIsConsole_ &&
      ::GetLastError() == ERROR_OPERATION_ABORTED) {
    EndAtOnce();
  }
  // Ctrl-C typed at a console whose processed input is off arrives as the
  // byte 03h: the program ends as at the Ctrl-C event, before any byte of
  // the read is used. From a file or a pipe, 03h is a byte like any other.
  if (inputIsConsole_ && std::memchr(buffer, 0x03, n) != nullptr) {
    EndAtOnce();
  }
  got = n;
  return 0;
}

int WindowsHost::WriteOutput(const std::uint8_t* data, std::size_t size) {
  const DWORD error = WriteAll(output_, data, size);
  if (error == 0) return 0;
  return DosErrorOf(outputIsFile_ ? HostCall::FileWrite : HostCall::DeviceWrite,
                    error);
}

bool WindowsHost::OutputIsDevice() { return outputIsDevice_; }

int WindowsHost::FindFirst(const char* name, std::uint64_t& size) {
  size = 0;
  const wchar_t* wide = nullptr;
  if (const int error =
          WideName(HostCall::Lookup, marked_, nameCodePage_, name, wide)) {
    return error;
  }
  // The literal name: '*' and '?' are no wildcards here (Windows refuses
  // them in a name).
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!::GetFileAttributesExW(wide, GetFileExInfoStandard, &data)) {
    return DosErrorOf(HostCall::Lookup, ::GetLastError());
  }
  size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
         data.nFileSizeLow;
  return 0;
}

int WindowsHost::OpenFile(const char* name, FileHandle& handle) {
  handle = -1;
  const wchar_t* wide = nullptr;
  const wchar_t* typed = nullptr;
  if (const int error =
          WideName(HostCall::Open, marked_, nameCodePage_, name, wide, &typed)) {
    return error;
  }
  // For reading only, so that a read-only file is taken; others may go on
  // reading and writing it. A directory does not open without
  // FILE_FLAG_BACKUP_SEMANTICS: access denied, as on DOS.
  const HANDLE file = ::CreateFileW(
      wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return DosErrorOf(HostCall::Open, ::GetLastError());
  }
  // The printing programs open one file, their image: a queue's job is
  // named after it as typed, not after its full path.
  if (queue_ != nullptr) NameJob(typed);
  return Opened(file, handle);
}

int WindowsHost::CreateFile(const char* name, FileHandle& handle) {
  handle = -1;
  const wchar_t* wide = nullptr;
  if (const int error =
          WideName(HostCall::Open, marked_, nameCodePage_, name, wide)) {
    return error;
  }
  // Created, or emptied in place: an existing file keeps its attributes,
  // as it keeps its mode on Linux. A read-only file or a directory is
  // access denied.
  const HANDLE file = OpenForWriting(wide, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) {
    return DosErrorOf(HostCall::Open, ::GetLastError());
  }
  return Opened(file, handle);
}

int WindowsHost::ReadFile(FileHandle handle, std::uint8_t* buffer,
                          std::size_t size, std::size_t& got) {
  got = 0;
  void* const file = HandleOf(handle);
  if (file == nullptr) return DosError::InvalidHandle;
  while (got < size) {
    DWORD n = 0;
    if (!::ReadFile(file, buffer + got, Chunk(size - got), &n, nullptr)) {
      const DWORD error = ::GetLastError();
      // A named pipe whose writer has gone has come to its end.
      if (error == ERROR_BROKEN_PIPE) break;
      return DosErrorOf(HostCall::Read, error);
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

int WindowsHost::WriteFile(FileHandle handle, const std::uint8_t* data,
                           std::size_t size) {
  void* const file = HandleOf(handle);
  if (file == nullptr) return DosError::InvalidHandle;
  const DWORD error = WriteAll(file, data, size);
  return error == 0 ? 0 : DosErrorOf(HostCall::FileWrite, error);
}

int WindowsHost::CloseFile(FileHandle handle) {
  void* const file = HandleOf(handle);
  if (file == nullptr) return DosError::InvalidHandle;
  // The slot is free whatever the close reports.
  files_[handle - 1] = nullptr;
  if (!::CloseHandle(file)) return DosErrorOf(HostCall::Close, ::GetLastError());
  return 0;
}

int WindowsHost::GetDate(DosDate& date) {
  SYSTEMTIME local = {};
  ::GetLocalTime(&local);
  date.year = local.wYear;
  date.month = local.wMonth;
  date.day = local.wDay;
  return 0;
}

int WindowsHost::OpenPrinter() {
  if (queue_ != nullptr) return queue_->Open();
  // Never created: a missing device is a missing device (2). Whatever
  // Windows has behind LPT1 takes the bytes: a parallel port, or a printer
  // mapped to it with `net use`. A file there (a capture build) starts
  // empty. The open never waits. A second open lets the first printer go:
  // one printer at a time.
  if (printer_ != nullptr) ::CloseHandle(printer_);
  printer_ = nullptr;
  const HANDLE printer =
      OpenForWriting(printerPath_, makeCapture_ ? OPEN_ALWAYS : OPEN_EXISTING);
  if (printer == INVALID_HANDLE_VALUE) {
    return DosErrorOf(HostCall::PrinterOpen, ::GetLastError());
  }
  printer_ = printer;
  return 0;
}

int WindowsHost::WritePrinter(const std::uint8_t* data, std::size_t size) {
  if (queue_ != nullptr) return queue_->Write(data, size);
  if (printer_ == nullptr) return DosError::InvalidHandle;
  const DWORD error = WriteAll(printer_, data, size);
  return error == 0 ? 0 : DosErrorOf(HostCall::DeviceWrite, error);
}

int WindowsHost::ClosePrinter() {
  // The last bytes of a capture file may fail only here: a failed printer
  // write. The handle is gone whatever the close reports.
  if (queue_ != nullptr) return queue_->Close();
  if (printer_ == nullptr) return DosError::InvalidHandle;
  void* const printer = printer_;
  printer_ = nullptr;
  if (!::CloseHandle(printer)) {
    return DosErrorOf(HostCall::DeviceWrite, ::GetLastError());
  }
  return 0;
}

// "PROGRAM IMAGE", the program's name that of its file without ".exe".
void WindowsHost::NameJob(const wchar_t* image) {
  wchar_t module[4096];
  const DWORD length = ::GetModuleFileNameW(
      nullptr, module, static_cast<DWORD>(sizeof module / sizeof module[0]));
  const wchar_t* program = module;
  if (length == 0 || length >= sizeof module / sizeof module[0]) {
    program = L"";
  } else {
    for (const wchar_t* c = module; *c != L'\0'; ++c) {
      if (*c == L'\\' || *c == L'/') program = c + 1;
    }
    if (wchar_t* dot = std::wcsrchr(module, L'.'); dot != nullptr && dot > program) {
      *dot = L'\0';
    }
  }
  // UTF-8 takes at most three bytes for a UTF-16 unit.
  static char programText[3 * 4096 + 1];
  static char imageText[3 * NameCapacity + 1];
  if (::WideCharToMultiByte(CP_UTF8, 0, program, -1, programText,
                            sizeof programText, nullptr, nullptr) == 0) {
    programText[0] = '\0';
  }
  if (::WideCharToMultiByte(CP_UTF8, 0, image, -1, imageText,
                            sizeof imageText, nullptr, nullptr) == 0) {
    imageText[0] = '\0';
  }
  JobNameText name;
  MakeJobName(programText, imageText, name);
  wchar_t wide[MostJobNameBytes + 1];
  if (!Widen(CP_UTF8, name, wide, static_cast<int>(sizeof wide / sizeof wide[0]))) {
    wide[0] = L'\0';
  }
  queue_->NameJob(wide);
}

// A run that ends before its print's end (a run-time error) cancels the
// queue's job; a finished job is the queue's already.
void WindowsHost::Exit(int code) {
  if (queue_ != nullptr) queue_->Cancel();
  HoldOwnConsoleWindow();
  ::ExitProcess(static_cast<UINT>(code & 0xFF));
}

Platform& StartHost(const char* printerPath, bool makeCapture) {
  static WindowsHost host(printerPath, makeCapture);
  return host;
}
