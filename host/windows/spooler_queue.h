// LPT1 as a printer of the Windows spooler ("spooler:" for the default
// printer, "spooler:NAME" for another), for the Windows host: the same
// printer calls as a device, the bytes sent as one RAW job. The spooler's
// calls are behind a seam (Spooler), so that the states, refusals and the
// cancel are tested with a fake one; this file uses no Windows header.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The spooler's calls that a queue build makes, each returning 0 or the
// Windows error code of its failure.
class Spooler {
 public:
  using Handle = void*;
  virtual ~Spooler() = default;
  // The default printer's name (GetDefaultPrinterW), in at most `capacity`
  // characters with the NUL.
  virtual unsigned long DefaultPrinter(wchar_t* name,
                                       unsigned long capacity) = 0;
  // Opens the printer `name` (OpenPrinterW) and reads its status
  // (GetPrinterW, level 2), waiting at most 10 s for both.
  virtual unsigned long Open(const wchar_t* name, Handle& printer,
                             unsigned long& status) = 0;
  // The printer's status as it is now.
  virtual unsigned long Status(Handle printer, unsigned long& status) = 0;
  // Starts a RAW job named `document` (StartDocPrinterW, StartPagePrinter).
  virtual unsigned long StartDoc(Handle printer, const wchar_t* document) = 0;
  // Writes up to `size` bytes (WritePrinter): `written` says how many.
  virtual unsigned long Write(Handle printer, const std::uint8_t* data,
                              unsigned long size, unsigned long& written) = 0;
  // Ends the job (EndPagePrinter, EndDocPrinter).
  virtual unsigned long EndDoc(Handle printer) = 0;
  // Cancels the job (AbortPrinter), from any thread.
  virtual void Abort(Handle printer) = 0;
  virtual void Close(Handle printer) = 0;
};

// The spooler's own codes that the queue reads (winspool.h, winerror.h),
// checked against the Windows headers by the real spooler.
namespace SpoolerCode {
constexpr unsigned long StatusPaused = 0x1;    // PRINTER_STATUS_PAUSED
constexpr unsigned long StatusError = 0x2;     // PRINTER_STATUS_ERROR
constexpr unsigned long StatusOffline = 0x80;  // PRINTER_STATUS_OFFLINE
constexpr unsigned long FileNotFound = 2;      // no default printer
constexpr unsigned long AccessDenied = 5;
constexpr unsigned long NotReady = 21;
constexpr unsigned long SemTimeout = 121;
constexpr unsigned long Busy = 170;
constexpr unsigned long Timeout = 1460;        // the 10 s of the open
constexpr unsigned long InvalidPrinterName = 1801;
}  // namespace SpoolerCode

class SpoolerQueue {
 public:
  // `name` empty: the default printer. `program`, UTF-16, names the jobs
  // with the image.
  SpoolerQueue(Spooler& spooler, const wchar_t* name);
  ~SpoolerQueue();
  SpoolerQueue(const SpoolerQueue&) = delete;
  SpoolerQueue& operator=(const SpoolerQueue&) = delete;

  // Looks the printer up: 0; 2 for an unknown printer or no default
  // printer; 5 for one the user may not use; 152 for one paused, in error
  // or offline, or a spooler that does not answer in 10 s. A job still
  // open is cancelled first.
  [[nodiscard]] int Open();
  // The job's name, UTF-16 with its NUL, as the next job will have it.
  void NameJob(const wchar_t* name);
  // Sends every byte; the first write starts the job (152 when the printer
  // was paused or went offline since the open). A write that the spooler
  // refuses is 160, one it reports as not ready 152; 6 when not open.
  [[nodiscard]] int Write(const std::uint8_t* data, std::size_t size);
  // Ends the job: 0, or 160 when the spooler refuses its end; 6 when not
  // open. A printer opened and never written to has no job.
  [[nodiscard]] int Close();
  // Cancels the job being sent, if any, so that no part of it prints: the
  // run ends before its end. Safe from the console-control thread while
  // the run's own thread writes.
  void Cancel();

 private:
  void Release();

  Spooler& spooler_;
  wchar_t name_[256] = {};
  wchar_t jobName_[256] = {};
  Spooler::Handle printer_ = nullptr;
  bool open_ = false;
  bool started_ = false;
  bool failed_ = false;
  // The printer whose job is being sent, for Cancel: set while a job is
  // started and not yet ended.
  std::atomic<Spooler::Handle> sending_{nullptr};
};
