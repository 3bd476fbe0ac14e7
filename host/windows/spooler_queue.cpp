#include "host/windows/spooler_queue.h"

#include <cwchar>

#include "common/dos_errors.h"

namespace {

using namespace DosError;

bool Unavailable(unsigned long status) {
  return (status & (SpoolerCode::StatusPaused | SpoolerCode::StatusError |
                    SpoolerCode::StatusOffline)) != 0;
}

// The DOS error of a failed lookup: an unknown printer (or none by
// default) is not found, one the user may not use access denied; any other
// failure (a spooler that does not answer, a printer that cannot be
// reached) is a printer that is not ready.
int LookupError(unsigned long code) {
  switch (code) {
    case SpoolerCode::FileNotFound:
    case SpoolerCode::InvalidPrinterName:
      return FileNotFound;
    case SpoolerCode::AccessDenied:
      return AccessDenied;
    default:
      return NotReady;
  }
}

// The DOS error of a job that the spooler refused: not ready where it says
// so, a write fault otherwise.
int JobError(unsigned long code) {
  switch (code) {
    case SpoolerCode::NotReady:
    case SpoolerCode::SemTimeout:
    case SpoolerCode::Busy:
    case SpoolerCode::Timeout:
      return NotReady;
    default:
      return WriteFault;
  }
}

}  // namespace

SpoolerQueue::SpoolerQueue(Spooler& spooler, const wchar_t* name)
    : spooler_(spooler) {
  std::swprintf(name_, sizeof name_ / sizeof name_[0], L"%ls", name);
}

SpoolerQueue::~SpoolerQueue() { Release(); }

void SpoolerQueue::NameJob(const wchar_t* name) {
  std::swprintf(jobName_, sizeof jobName_ / sizeof jobName_[0], L"%ls", name);
}

int SpoolerQueue::Open() {
  Release();
  wchar_t name[256];
  if (name_[0] == L'\0') {
    if (const unsigned long error =
            spooler_.DefaultPrinter(name, sizeof name / sizeof name[0])) {
      return LookupError(error);
    }
  } else {
    std::swprintf(name, sizeof name / sizeof name[0], L"%ls", name_);
  }
  unsigned long status = 0;
  Spooler::Handle printer = nullptr;
  if (const unsigned long error = spooler_.Open(name, printer, status)) {
    return LookupError(error);
  }
  if (Unavailable(status)) {
    spooler_.Close(printer);
    return NotReady;
  }
  printer_ = printer;
  open_ = true;
  return 0;
}

int SpoolerQueue::Write(const std::uint8_t* data, std::size_t size) {
  if (!open_) return InvalidHandle;
  if (failed_) return WriteFault;
  if (!started_) {
    // Paused or offline since the open: not ready, with no job.
    unsigned long status = 0;
    if (const unsigned long error = spooler_.Status(printer_, status)) {
      return JobError(error);
    }
    if (Unavailable(status)) return NotReady;
    if (const unsigned long error = spooler_.StartDoc(printer_, jobName_)) {
      failed_ = true;
      return JobError(error);
    }
    started_ = true;
    sending_.store(printer_);
  }
  std::size_t sent = 0;
  while (sent < size) {
    constexpr std::size_t Most = 1u << 30;
    const unsigned long chunk =
        static_cast<unsigned long>(size - sent < Most ? size - sent : Most);
    unsigned long written = 0;
    if (const unsigned long error =
            spooler_.Write(printer_, data + sent, chunk, written)) {
      return JobError(error);
    }
    // A spooler that takes nothing has its job cancelled or its printer
    // deleted: the print cannot go on.
    if (written == 0) return WriteFault;
    sent += written;
  }
  return 0;
}

int SpoolerQueue::Close() {
  if (!open_) return InvalidHandle;
  int result = 0;
  if (started_) {
    if (spooler_.EndDoc(printer_) != 0) {
      // The job is not the queue's whole: it goes.
      spooler_.Abort(printer_);
      result = WriteFault;
    }
    sending_.store(nullptr);
    started_ = false;
  } else if (failed_) {
    result = WriteFault;
  }
  Release();
  return result;
}

void SpoolerQueue::Cancel() {
  if (Spooler::Handle printer = sending_.exchange(nullptr)) {
    spooler_.Abort(printer);
  }
}

void SpoolerQueue::Release() {
  Cancel();
  if (printer_ != nullptr) spooler_.Close(printer_);
  printer_ = nullptr;
  open_ = false;
  started_ = false;
  failed_ = false;
}
