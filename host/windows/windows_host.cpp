#include "host/windows/windows_host.h"

#include "host/host.h"

#include <windows.h>
// The Platform call of that name, not the Windows macro.
#undef CreateFile

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "host/windows/console_window.h"
#include "host/windows/windows_errors.h"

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

// Ends the process at once with exit code 255: nothing more is written,
// nothing is flushed, as when DOS ends a program at Ctrl-C.
[[noreturn]] void EndAtOnce() {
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

// Room for any name that the programs pass: at most 79 typed bytes inside
// the quotes, each one character or less.
constexpr int NameCapacity = 256;
static_assert(NameCapacity > MaxNameLength);

// The name inside one pair of double quotes, as Explorer's "Copy as path"
// and a file dropped on a console window give it; any other name as it is.
// Windows forbids '"' in a name, so a quoted name could name no file; a
// name with other quotes is left whole, and names none.
std::string_view Unquoted(std::string_view name) {
  if (name.size() < 2 || name.front() != '"' || name.back() != '"') {
    return name;
  }
  const std::string_view inside = name.substr(1, name.size() - 2);
  return inside.find('"') == std::string_view::npos ? inside : name;
}

// The typed `name` as the wide name that Windows is given, in `wide`: the
// name inside its quotes, refused when it is too long, in the code page of
// typed names. 0, or the DOS error of `call` on it.
int WideName(HostCall call, unsigned codePage, const char* name,
             wchar_t (&wide)[NameCapacity]) {
  const std::string_view plain = Unquoted(name);
  if (NameTooLong(plain)) return DosError::PathNotFound;
  if (!Widen(codePage, plain, wide, NameCapacity)) {
    return DosErrorOf(call, ::GetLastError());
  }
  return 0;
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
  // What standard output is, asked once: a character device (a console,
  // NUL) gets every output step at once, a file on a disk the error numbers
  // of a file.
  const DWORD type = ::GetFileType(output_);
  outputIsFile_ = type == FILE_TYPE_DISK;
  outputIsDevice_ = type == FILE_TYPE_CHAR;
}

// A destructor has no one to tell of a failing close.
WindowsHost::~WindowsHost() {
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
  wchar_t wide[NameCapacity];
  if (const int error = WideName(HostCall::Lookup, nameCodePage_, name, wide)) {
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
  wchar_t wide[NameCapacity];
  if (const int error = WideName(HostCall::Open, nameCodePage_, name, wide)) {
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
  return Opened(file, handle);
}

int WindowsHost::CreateFile(const char* name, FileHandle& handle) {
  handle = -1;
  wchar_t wide[NameCapacity];
  if (const int error = WideName(HostCall::Open, nameCodePage_, name, wide)) {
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
  if (printer_ == nullptr) return DosError::InvalidHandle;
  const DWORD error = WriteAll(printer_, data, size);
  return error == 0 ? 0 : DosErrorOf(HostCall::DeviceWrite, error);
}

int WindowsHost::ClosePrinter() {
  // The last bytes of a capture file may fail only here: a failed printer
  // write. The handle is gone whatever the close reports.
  if (printer_ == nullptr) return DosError::InvalidHandle;
  void* const printer = printer_;
  printer_ = nullptr;
  if (!::CloseHandle(printer)) {
    return DosErrorOf(HostCall::DeviceWrite, ::GetLastError());
  }
  return 0;
}

void WindowsHost::Exit(int code) {
  HoldOwnConsoleWindow();
  ::ExitProcess(static_cast<UINT>(code & 0xFF));
}

Platform& StartHost(const char* printerPath, bool makeCapture) {
  static WindowsHost host(printerPath, makeCapture);
  return host;
}
