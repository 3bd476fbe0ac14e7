// The Windows spooler behind SpoolerQueue: winspool's calls, on their own
// here so that winspool.h's macros (OpenPrinter, WritePrinter) never meet
// the Platform calls of those names.
#include <windows.h>
#include <winspool.h>

#include <cwchar>

#include "host/windows/spooler_queue.h"
#include "host/windows/windows_spooler.h"

static_assert(SpoolerCode::StatusPaused == PRINTER_STATUS_PAUSED);
static_assert(SpoolerCode::StatusError == PRINTER_STATUS_ERROR);
static_assert(SpoolerCode::StatusOffline == PRINTER_STATUS_OFFLINE);
static_assert(SpoolerCode::FileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(SpoolerCode::AccessDenied == ERROR_ACCESS_DENIED);
static_assert(SpoolerCode::NotReady == ERROR_NOT_READY);
static_assert(SpoolerCode::SemTimeout == ERROR_SEM_TIMEOUT);
static_assert(SpoolerCode::Busy == ERROR_BUSY);
static_assert(SpoolerCode::Timeout == ERROR_TIMEOUT);
static_assert(SpoolerCode::InvalidPrinterName == ERROR_INVALID_PRINTER_NAME);

namespace {

constexpr wchar_t QueuePrefix[] = L"spooler:";
constexpr std::size_t QueuePrefixLength =
    sizeof QueuePrefix / sizeof QueuePrefix[0] - 1;

// The longest wait for the spooler while a printer is looked up, in
// milliseconds: a network printer's server may not answer at all.
constexpr DWORD LookupMilliseconds = 10000;

// The status of `printer` by GetPrinterW at level 2: 0, or the error.
DWORD ReadStatus(HANDLE printer, unsigned long& status) {
  DWORD needed = 0;
  ::GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return ::GetLastError();
  auto* info = static_cast<PRINTER_INFO_2W*>(
      ::HeapAlloc(::GetProcessHeap(), 0, needed));
  if (info == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD error = 0;
  if (::GetPrinterW(printer, 2, reinterpret_cast<BYTE*>(info), needed,
                    &needed)) {
    status = info->Status;
  } else {
    error = ::GetLastError();
  }
  ::HeapFree(::GetProcessHeap(), 0, info);
  return error;
}

// One lookup, run on a thread of its own so that the run waits for it at
// most LookupMilliseconds. A lookup that has not ended by then is left to
// its thread, which frees it: the run has gone on without it.
struct Lookup {
  wchar_t name[256];
  HANDLE printer = nullptr;
  unsigned long status = 0;
  DWORD error = 0;
  volatile LONG abandoned = 0;
};

DWORD WINAPI LookUp(void* argument) {
  auto* lookup = static_cast<Lookup*>(argument);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!::OpenPrinterW(lookup->name, &printer, &access)) {
    lookup->error = ::GetLastError();
  } else {
    lookup->printer = printer;
    lookup->error = ReadStatus(printer, lookup->status);
  }
  if (::InterlockedExchange(&lookup->abandoned, 1) == 1) {
    if (lookup->printer != nullptr) ::ClosePrinter(lookup->printer);
    delete lookup;
  }
  return 0;
}

class WindowsSpooler final : public Spooler {
 public:
  unsigned long DefaultPrinter(wchar_t* name, unsigned long capacity) override {
    DWORD size = capacity;
    return ::GetDefaultPrinterW(name, &size) ? 0 : ::GetLastError();
  }

  unsigned long Open(const wchar_t* name, Handle& printer,
                     unsigned long& status) override {
    auto* lookup = new Lookup;
    std::swprintf(lookup->name, sizeof lookup->name / sizeof lookup->name[0],
                  L"%ls", name);
    const HANDLE thread =
        ::CreateThread(nullptr, 0, LookUp, lookup, 0, nullptr);
    if (thread == nullptr) {
      const DWORD error = ::GetLastError();
      delete lookup;
      return error;
    }
    const DWORD waited = ::WaitForSingleObject(thread, LookupMilliseconds);
    ::CloseHandle(thread);
    if (waited != WAIT_OBJECT_0 &&
        ::InterlockedExchange(&lookup->abandoned, 1) == 0) {
      return ERROR_TIMEOUT;
    }
    const DWORD error = lookup->error;
    if (error != 0 && lookup->printer != nullptr) {
      ::ClosePrinter(lookup->printer);
    } else {
      printer = lookup->printer;
      status = lookup->status;
    }
    delete lookup;
    return error;
  }

  unsigned long Status(Handle printer, unsigned long& status) override {
    return ReadStatus(printer, status);
  }

  unsigned long StartDoc(Handle printer, const wchar_t* document) override {
    DOC_INFO_1W info = {const_cast<wchar_t*>(document), nullptr,
                        const_cast<wchar_t*>(L"RAW")};
    if (::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)) == 0) {
      return ::GetLastError();
    }
    if (!::StartPagePrinter(printer)) {
      const DWORD error = ::GetLastError();
      ::AbortPrinter(printer);
      return error;
    }
    return 0;
  }

  unsigned long Write(Handle printer, const std::uint8_t* data,
                      unsigned long size, unsigned long& written) override {
    DWORD n = 0;
    if (!::WritePrinter(printer, const_cast<std::uint8_t*>(data), size, &n)) {
      return ::GetLastError();
    }
    written = n;
    return 0;
  }

  unsigned long EndDoc(Handle printer) override {
    if (!::EndPagePrinter(printer)) return ::GetLastError();
    return ::EndDocPrinter(printer) ? 0 : ::GetLastError();
  }

  void Abort(Handle printer) override { ::AbortPrinter(printer); }
  void Close(Handle printer) override { ::ClosePrinter(printer); }
};

}  // namespace

SpoolerQueue* SpoolerQueueFor(const wchar_t* path) {
  if (std::wcsncmp(path, QueuePrefix, QueuePrefixLength) != 0) return nullptr;
  static WindowsSpooler spooler;
  static SpoolerQueue queue(spooler, path + QueuePrefixLength);
  return &queue;
}
