// How a Windows error code becomes the DOS error number that a user of the
// DOS programs would see, by the kind of call that failed. Plain data and
// constexpr functions, with the codes as numbers: windows_host.cpp checks
// every one against <windows.h>, and the unit test reads the table as the
// host does.
#pragma once

#include <array>

#include "common/dos_errors.h"
#include "host/host_call.h"

// The Windows error codes that the table names (winerror.h).
namespace WindowsError {
constexpr unsigned long FileNotFound = 2;      // ERROR_FILE_NOT_FOUND
constexpr unsigned long InvalidHandle = 6;     // ERROR_INVALID_HANDLE
constexpr unsigned long WriteProtect = 19;     // ERROR_WRITE_PROTECT
constexpr unsigned long NotReady = 21;         // ERROR_NOT_READY
constexpr unsigned long OutOfPaper = 28;       // ERROR_OUT_OF_PAPER
constexpr unsigned long WriteFault = 29;       // ERROR_WRITE_FAULT
constexpr unsigned long ReadFault = 30;        // ERROR_READ_FAULT
constexpr unsigned long GenFailure = 31;       // ERROR_GEN_FAILURE
constexpr unsigned long SharingViolation = 32;  // ERROR_SHARING_VIOLATION
constexpr unsigned long LockViolation = 33;     // ERROR_LOCK_VIOLATION
constexpr unsigned long HandleDiskFull = 39;   // ERROR_HANDLE_DISK_FULL
constexpr unsigned long BrokenPipe = 109;      // ERROR_BROKEN_PIPE
constexpr unsigned long DiskFull = 112;        // ERROR_DISK_FULL
constexpr unsigned long SemTimeout = 121;      // ERROR_SEM_TIMEOUT
constexpr unsigned long Busy = 170;            // ERROR_BUSY
constexpr unsigned long NoData = 232;          // ERROR_NO_DATA
constexpr unsigned long OperationAborted = 995;  // ERROR_OPERATION_ABORTED
constexpr unsigned long DiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED
constexpr unsigned long Timeout = 1460;        // ERROR_TIMEOUT
}  // namespace WindowsError

namespace WindowsErrorTable {

// Codes first to last become dosFirst onward, one for one.
struct CodeRange {
  unsigned long first;
  unsigned long last;
  int dosFirst;
};

struct CodeRow {
  unsigned long code;
  int dosError;
};

// For every kind of call: file not found to invalid handle (2 to 6) are the
// DOS numbers themselves; the device errors from write protect to general
// failure (19 to 31) are the DOS critical errors 150 to 162, the code plus
// 131 (21 not ready is 152, 28 out of paper 159, 29 write fault 160, 30
// read fault 161).
constexpr std::array<CodeRange, 2> SameForEveryCall{{
    {2, 6, DosError::FileNotFound},
    {WindowsError::WriteProtect, WindowsError::GenFailure, DosError::DeviceErrorFirst},
}};
// The range that the documents give (common/dos_errors.h) is this one.
constexpr int DeviceError(unsigned long code) {
  return DosError::DeviceErrorFirst + static_cast<int>(code - WindowsError::WriteProtect);
}
static_assert(DeviceError(WindowsError::GenFailure) == DosError::DeviceErrorLast);
static_assert(DeviceError(WindowsError::NotReady) == DosError::NotReady &&
              DeviceError(WindowsError::OutOfPaper) == DosError::OutOfPaper &&
              DeviceError(WindowsError::WriteFault) == DosError::WriteFault &&
              DeviceError(WindowsError::ReadFault) == DosError::ReadFault);

// For every kind of call: a device that is busy or did not answer in
// time is not ready, as the device's own "not ready" (21) is.
constexpr std::array<CodeRow, 3> NotReadyErrors{{
    {WindowsError::SemTimeout, DosError::NotReady},
    {WindowsError::Busy, DosError::NotReady},
    {WindowsError::Timeout, DosError::NotReady},
}};

// A write to a file, or the close that ends it: the disk or a quota is
// full.
constexpr std::array<CodeRow, 3> FileWriteErrors{{
    {WindowsError::DiskFull, DosError::DiskFull},
    {WindowsError::HandleDiskFull, DosError::DiskFull},
    {WindowsError::DiskQuotaExceeded, DosError::DiskFull},
}};

// A write to the printer, or to a standard output that is a device or a
// pipe: a full disk behind it is out of paper, as on Linux. A pipe whose
// reader has gone (ERROR_NO_DATA, ERROR_BROKEN_PIPE) is a write's default,
// a write fault.
constexpr std::array<CodeRow, 2> DeviceWriteErrors{{
    {WindowsError::DiskFull, DosError::OutOfPaper},
    {WindowsError::HandleDiskFull, DosError::OutOfPaper},
}};

// Opening the printer: a capture file that another print holds (its
// sharing refuses the open) is a port that another program holds, not
// ready. At a create the same codes are the default, access denied.
constexpr std::array<CodeRow, 2> PrinterOpenErrors{{
    {WindowsError::SharingViolation, DosError::NotReady},
    {WindowsError::LockViolation, DosError::NotReady},
}};

template <std::size_t N>
constexpr int Find(const std::array<CodeRow, N>& rows, unsigned long code) {
  for (const auto& row : rows) {
    if (row.code == code) return row.dosError;
  }
  return 0;
}

}  // namespace WindowsErrorTable

// The DOS error number of Windows error `code` of a call of kind `call`;
// never 0, so that a failure stays a failure whatever its code.
constexpr int DosErrorOf(HostCall call, unsigned long code) {
  using namespace WindowsErrorTable;
  for (const auto& range : SameForEveryCall) {
    if (code >= range.first && code <= range.last) {
      return range.dosFirst + static_cast<int>(code - range.first);
    }
  }
  if (const int dos = Find(NotReadyErrors, code)) return dos;
  if (call == HostCall::FileWrite || call == HostCall::Close) {
    if (const int dos = Find(FileWriteErrors, code)) return dos;
  }
  if (call == HostCall::DeviceWrite) {
    if (const int dos = Find(DeviceWriteErrors, code)) return dos;
  }
  if (call == HostCall::PrinterOpen) {
    if (const int dos = Find(PrinterOpenErrors, code)) return dos;
  }
  return DefaultDosError(call);
}
