#include "host/posix/posix_host.h"

#include "host/host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/dos_errors.h"
#include "host/posix/print_queue.h"

namespace {

using namespace DosError;

struct ErrorRow {
  int hostError;
  int dosError;
};

// Errors that every kind of call shares.
constexpr std::array<ErrorRow, 12> CommonErrors{{
    {ENOENT, FileNotFound},
    {ENOTDIR, PathNotFound},
    {ENAMETOOLONG, PathNotFound},
    {ELOOP, PathNotFound},
    {EMFILE, TooManyOpenFiles},
    {ENFILE, TooManyOpenFiles},
    {EACCES, AccessDenied},
    {EPERM, AccessDenied},
    {EROFS, AccessDenied},
    {EISDIR, AccessDenied},
    {ETXTBSY, AccessDenied},
    {EBADF, InvalidHandle},
}};

// A write to a file, or the close that ends it: the disk, a quota or the
// file-size limit is full.
constexpr std::array<ErrorRow, 3> FileWriteErrors{{
    {ENOSPC, DiskFull},
    {EDQUOT, DiskFull},
    {EFBIG, DiskFull},
}};

// A write to the printer, or to a standard output that is a device or a
// pipe: out of paper, or not ready (EAGAIN only reaches here from the
// printer: a standard output is waited for).
constexpr std::array<ErrorRow, 6> DeviceWriteErrors{{
    {ENOSPC, OutOfPaper},
    {EAGAIN, NotReady},
    {EBUSY, NotReady},
    {ENODEV, NotReady},
    {ENXIO, NotReady},
    {ETIMEDOUT, NotReady},
}};

// Errors of opening the printer that say the device cannot take bytes now:
// a FIFO with no reader, a device node with no device behind it, a port that
// another program holds, one that does not answer.
// A capture file that another print holds (EWOULDBLOCK) is such a port too.
constexpr std::array<ErrorRow, 5> PrinterOpenErrors{{
    {ENXIO, NotReady},
    {ENODEV, NotReady},
    {EBUSY, NotReady},
    {ETIMEDOUT, NotReady},
    {EWOULDBLOCK, NotReady},
}};

template <std::size_t N>
int Find(const std::array<ErrorRow, N>& rows, int hostError) {
  for (const auto& row : rows) {
    if (row.hostError == hostError) return row.dosError;
  }
  return 0;
}

// Runs one host call again for as long as a signal interrupts it (-1 with
// EINTR), and returns what the call returned at last: the one place where
// every host call but close is retried. close is never retried: Linux
// releases the descriptor even when it reports EINTR, and a second close
// could close a descriptor that was meanwhile given to another file.
template <typename Call>
auto Retried(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// Terminals whose mode the host changed (serial printers), each with the
// mode it had: put back when the host lets its printer go, and however the
// program ends (Exit, Ctrl-C, a signal that ends it). A signal handler reads
// them, so they are filled in before their descriptor is set, and put back
// with tcsetattr alone, which is safe in a handler. Each record holds a
// descriptor of its own, so that closing the printer never leaves a record
// with a number that a later open may take. One host has one printer; the
// rest is room for the tests' hosts.
struct ChangedTerminal {
  volatile sig_atomic_t fd;  // -1 for a free record
  termios mode;
};
constexpr int MostChangedTerminals = 4;
ChangedTerminal changedTerminals[MostChangedTerminals] = {
    {-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}};

// Keeps `mode` as the one to put back on terminal `fd`: the record's number,
// or -1 with errno set.
int KeepMode(int fd, const termios& mode) {
  for (int i = 1; i <= MostChangedTerminals; ++i) {
    ChangedTerminal& record = changedTerminals[i - 1];
    if (record.fd != -1) continue;
    const int own = Retried([&] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); });
    if (own < 0) return -1;
    record.mode = mode;
    std::atomic_signal_fence(std::memory_order_release);
    record.fd = own;
    return i - 1;
  }
  errno = EMFILE;
  return -1;
}

// Puts the mode of record `i` back on its terminal and frees the record,
// whether the terminal takes it or not: 0, or the errno of tcsetattr. A
// signal in between puts it back once more, which changes nothing.
int PutBackMode(int i) {
  ChangedTerminal& record = changedTerminals[i];
  const int fd = record.fd;
  if (fd == -1) return 0;
  const int error =
      Retried([&] { return ::tcsetattr(fd, TCSANOW, &record.mode); }) == 0
          ? 0
          : errno;
  record.fd = -1;
  ::close(fd);
  return error;
}

// Puts back every kept mode, from a signal handler too: no memory, no
// locks, no waiting for output to drain (a line held by XOFF could hold the
// end of the program).
void PutBackEveryMode() {
  for (const ChangedTerminal& record : changedTerminals) {
    const int fd = record.fd;
    if (fd == -1) continue;
    std::atomic_signal_fence(std::memory_order_acquire);
    while (::tcsetattr(fd, TCSANOW, &record.mode) == -1 && errno == EINTR) {
    }
  }
}

// Ctrl-C: exit code 255, nothing more written or flushed.
[[noreturn]] void EndAtOnce() {
  PutBackEveryMode();
  ::_exit(255);
}

extern "C" void EndOnInterrupt(int) { EndAtOnce(); }

// A signal that ends the program as it always does, once the terminal modes
// are back: the action is the default again on entry (SA_RESETHAND), so the
// signal raised again ends the process, with that signal as its status. It
// is blocked while the handler runs, so it ends the process when the
// handler returns; a crash signal of a faulting instruction would end it
// again there anyway.
extern "C" void EndBySignal(int signal) {
  const int error = errno;
  PutBackEveryMode();
  errno = error;
  ::raise(signal);
}

// Sets the action of `signal`: whether sigaction took it.
bool TrySetAction(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  return ::sigaction(signal, &action, nullptr) == 0;
}

// Sets the action of `signal`. sigaction fails only for a signal number or
// an action that is not valid, a fault of this code and never of the user's
// setup: the process stops at once then, rather than run without the
// handling it promises.
void SetAction(int signal, void (*handler)(int), int flags) {
  if (!TrySetAction(signal, handler, flags)) std::abort();
}

// How a signal that ends the program is set up: on the crash stack or not,
// and whether the system may refuse it. An emulator (qemu-user) keeps some
// real-time signals for itself and refuses them: they stay as they were.
enum class Ending { OnItsStack, OnTheCrashStack, RealTime };

// The action of `signal` ends the process unless the parent set it to be
// ignored (nohup), which it stays.
void EndBySignalUnlessIgnored(int signal, Ending ending) {
  struct sigaction current = {};
  if (::sigaction(signal, nullptr, &current) != 0) {
    if (ending == Ending::RealTime) return;
    std::abort();
  }
  if (current.sa_handler == SIG_IGN) return;
  // The C library writes the flags as unsigned numbers; sa_flags is int.
  const int flags = static_cast<int>(SA_RESETHAND);
  switch (ending) {
    case Ending::OnItsStack:
      SetAction(signal, EndBySignal, flags);
      return;
    case Ending::OnTheCrashStack:
      SetAction(signal, EndBySignal, flags | static_cast<int>(SA_ONSTACK));
      return;
    case Ending::RealTime:
      static_cast<void>(TrySetAction(signal, EndBySignal, flags));
      return;
  }
}

// The signals whose default ends the process, other than those that the
// host handles itself (SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ) and the real-time
// signals: a request to end, a timer or a limit.
constexpr int EndingSignals[] = {
    SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The signals of a crash, which may come of a stack that is full: their
// handler runs on a stack of its own.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                SIGABRT, SIGTRAP, SIGSYS};

// The stack of the crash signals' handler: far more than the handler needs
// (one tcsetattr per terminal) and than the kernel's frame of a signal on
// any machine. Without it (a system that refuses it) the handler runs on the
// stack of the crash, which serves every crash but a stack overflow.
alignas(16) unsigned char crashStack[64 * 1024];

void UseCrashStack() {
  stack_t stack = {};
  stack.ss_sp = crashStack;
  stack.ss_size = sizeof crashStack;
  stack.ss_flags = 0;
  static_cast<void>(::sigaltstack(&stack, nullptr));
}

void InstallSignals() {
  SetAction(SIGINT, EndOnInterrupt, 0);
  SetAction(SIGQUIT, EndOnInterrupt, 0);
  SetAction(SIGPIPE, SIG_IGN, 0);
  // A file-size limit is then a write that fails with EFBIG, like a full
  // disk, rather than the end of the program.
  SetAction(SIGXFSZ, SIG_IGN, 0);
  for (const int signal : EndingSignals) {
    EndBySignalUnlessIgnored(signal, Ending::OnItsStack);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    EndBySignalUnlessIgnored(signal, Ending::RealTime);
  }
  UseCrashStack();
  for (const int signal : CrashSignals) {
    EndBySignalUnlessIgnored(signal, Ending::OnTheCrashStack);
  }
}

// Waits until descriptor `fd` is ready for `events` (or has failed, which
// the next call then reports): 0, or the errno of poll.
int WaitFor(int fd, short events) {
  pollfd ready = {fd, events, 0};
  return Retried([&] { return ::poll(&ready, 1, -1); }) < 0 ? errno : 0;
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Writes every byte, completing partial writes; the errno of the call that
// failed, or 0. A write that takes nothing counts as ENOSPC. With
// `waitForRoom`, a descriptor that the parent left non-blocking is waited
// for when full, as a blocking write would wait, without changing the
// descriptor, which the parent shares.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size,
             bool waitForRoom) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n =
        Retried([&] { return ::write(fd, data + written, size - written); });
    if (n < 0 && waitForRoom && WouldBlock(errno)) {
      if (const int error = WaitFor(fd, POLLOUT)) return error;
      continue;
    }
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

// A descriptor of the program's own, moved above 0 to 2: when standard
// input or output was closed at the start, a file opened later must not take
// its place, so that console reads and writes still fail as they should.
int AboveStandard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = Retried([&] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); });
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

// Holds the file open in `fd` (opened by `name`, without truncating it) for
// this run, and then empties it, so that two runs never write one file at
// once: a regular file gets flock(LOCK_EX | LOCK_NB) first, and is emptied
// only once held. 0; EWOULDBLOCK when another run holds it; ESTALE when the
// file held is no longer the one at `name` (a tool renamed a new file over
// it meanwhile), to be opened again; or the errno of a call that failed. A
// device or a FIFO is neither held nor emptied, as O_TRUNC leaves them; a
// file system without locks (ENOLCK, EOPNOTSUPP, EINVAL) leaves the file
// unheld, as before.
int HoldAndEmpty(int fd, const char* name) {
  struct stat info = {};
  if (Retried([&] { return ::fstat(fd, &info); }) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return 0;
  if (Retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    if (WouldBlock(errno)) return EWOULDBLOCK;
  } else {
    struct stat atName = {};
    const int found = Retried([&] { return ::stat(name, &atName); });
    if ((found != 0 && errno == ENOENT) ||
        (found == 0 && (atName.st_dev != info.st_dev || atName.st_ino != info.st_ino))) {
      return ESTALE;
    }
  }
  return Retried([&] { return ::ftruncate(fd, 0); }) == 0 ? 0 : errno;
}

// Opens `name` with `flags` (never O_TRUNC) as a descriptor above the
// standard ones, held and emptied (HoldAndEmpty): the descriptor, or -1
// with errno set.
int OpenHeld(const char* name, int flags) {
  for (int tries = 1;; ++tries) {
    const int fd = AboveStandard(Retried([&] { return ::open(name, flags, 0666); }));
    if (fd < 0) return -1;
    const int error = HoldAndEmpty(fd, name);
    if (error == 0) return fd;
    ::close(fd);
    // Another file at the name each time is a name that keeps changing:
    // the last one is taken as it is.
    if (error == ESTALE && tries < 100) continue;
    errno = error == ESTALE ? EWOULDBLOCK : error;
    return -1;
  }
}

// Closes `fd`: 0, or the errno of a close that failed. Interrupted, the
// close has still released the descriptor (see Retried): it is done.
int CloseDescriptor(int fd) {
  return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

// How a host errno becomes a DOS error number, by the kind of operation:
// the tables above, the first that has the error.
int DosErrorOf(HostCall call, int hostError) {
  if (call == HostCall::FileWrite || call == HostCall::Close) {
    if (const int dos = Find(FileWriteErrors, hostError)) return dos;
  }
  if (call == HostCall::DeviceWrite) {
    if (const int dos = Find(DeviceWriteErrors, hostError)) return dos;
  }
  if (call == HostCall::PrinterOpen) {
    if (const int dos = Find(PrinterOpenErrors, hostError)) return dos;
  }
  if (const int dos = Find(CommonErrors, hostError)) return dos;
  return DefaultDosError(call);
}

}  // namespace

PosixHost::PosixHost(const char* printerPath, bool makeCapture)
    : makeCapture_(makeCapture), queue_(PrintQueueFor(printerPath)) {
  std::snprintf(printerPath_, sizeof printerPath_, "%s", printerPath);
  InstallSignals();
  // A terminal's Ctrl-C arrives as a byte when its signal keys are off.
  inputIsTerminal_ = ::isatty(0) == 1;
  // What standard output is, asked once: a character device gets every
  // output step at once, a regular file the error numbers of a file.
  struct stat info = {};
  const bool known = Retried([&] { return ::fstat(1, &info); }) == 0;
  outputIsFile_ = known && S_ISREG(info.st_mode);
  outputIsDevice_ = known && S_ISCHR(info.st_mode);
}

int PosixHost::ReadInput(std::uint8_t* buffer, std::size_t size,
                         std::size_t& got) {
  if (inputIsTerminal_) return ReadRaw(buffer, size, got);
  // A file or a pipe: after a byte-order mark, its text as UTF-8.
  return decoded_.Read(decoder_, buffer, size, got,
                       [this](std::uint8_t* bytes, std::size_t most, std::size_t& n) {
                         return ReadRaw(bytes, most, n);
                       });
}

int PosixHost::ReadRaw(std::uint8_t* buffer, std::size_t size,
                       std::size_t& got) {
  got = 0;
  if (typedAheadLength_ > 0) {
    // Bytes taken while looking for Ctrl-C, none of them 03h.
    got = std::min(size, typedAheadLength_);
    std::memcpy(buffer, typedAhead_, got);
    std::memmove(typedAhead_, typedAhead_ + got, typedAheadLength_ - got);
    typedAheadLength_ -= got;
    return 0;
  }
  for (;;) {
    const ssize_t n = Retried([&] { return ::read(0, buffer, size); });
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      // Ctrl-C typed at a terminal whose signal keys are off (raw): the
      // program ends as at SIGINT, before any byte of the read is used. From
      // a file or a pipe, 03h is a byte like any other.
      if (inputIsTerminal_ && std::memchr(buffer, 0x03, got) != nullptr) {
        EndAtOnce();
      }
      return 0;
    }
    if (!WouldBlock(errno)) return DosErrorOf(HostCall::Read, errno);
    // A standard input that the parent left non-blocking: wait for input
    // as a blocking read would, without changing the descriptor, which the
    // parent shares.
    if (const int error = WaitFor(0, POLLIN)) {
      return DosErrorOf(HostCall::Read, error);
    }
  }
}

void PosixHost::LookForCtrlC() {
  if (!inputIsTerminal_ || typedAheadLength_ == sizeof typedAhead_) return;
  // With its signal keys on, the terminal sends SIGINT itself, and a line
  // typed ahead stays whole for the shell after the program.
  struct termios mode = {};
  if (::tcgetattr(0, &mode) != 0 || (mode.c_lflag & ISIG) != 0) return;
  // A background job (its terminal's foreground is another process group)
  // would take its shell's input, or be stopped for reading.
  const pid_t foreground = ::tcgetpgrp(0);
  if (foreground != -1 && foreground != ::getpgrp()) return;
  // Bytes that a read gets at once: in canonical mode those of whole
  // lines; a read of no more than that never waits, whatever VMIN says.
  int waiting = 0;
  if (::ioctl(0, FIONREAD, &waiting) != 0 || waiting <= 0) return;
  const std::size_t wanted =
      std::min(sizeof typedAhead_ - typedAheadLength_,
               static_cast<std::size_t>(waiting));
  const ssize_t n = Retried([&] {
    return ::read(0, typedAhead_ + typedAheadLength_, wanted);
  });
  // A read that fails here fails again at the next prompt, which reports it.
  if (n <= 0) return;
  const std::size_t got = static_cast<std::size_t>(n);
  if (std::memchr(typedAhead_ + typedAheadLength_, 0x03, got) != nullptr) {
    EndAtOnce();
  }
  typedAheadLength_ += got;
}

int PosixHost::WriteOutput(const std::uint8_t* data, std::size_t size) {
  // As DOS's console output did: a Ctrl-C typed meanwhile (a print runs
  // between two prompts) ends the program before it writes more.
  LookForCtrlC();
  const int error = WriteAll(1, data, size, true);
  if (error == 0) return 0;
  return DosErrorOf(outputIsFile_ ? HostCall::FileWrite : HostCall::DeviceWrite,
                    error);
}

bool PosixHost::OutputIsDevice() { return outputIsDevice_; }

int PosixHost::FindFirst(const char* name, std::uint64_t& size) {
  size = 0;
  if (NameTooLong(name)) return PathNotFound;
  struct stat info = {};
  if (Retried([&] { return ::stat(name, &info); }) != 0) {
    return DosErrorOf(HostCall::Lookup, errno);
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int PosixHost::OpenFile(const char* name, FileHandle& handle) {
  handle = -1;
  if (NameTooLong(name)) return PathNotFound;
  const int fd = AboveStandard(
      Retried([&] { return ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY); }));
  if (fd < 0) return DosErrorOf(HostCall::Open, errno);
  // A directory opens for reading here; the programs refuse it, as DOS does.
  struct stat info = {};
  if (Retried([&] { return ::fstat(fd, &info); }) != 0) {
    const int error = errno;
    ::close(fd);
    return DosErrorOf(HostCall::Open, error);
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return AccessDenied;
  }
  handle = fd;
  // The printing programs open one file, their image: a queue's job is
  // named after it.
  if (queue_ != nullptr) queue_->NameJob(name);
  return 0;
}

int PosixHost::CreateFile(const char* name, FileHandle& handle) {
  handle = -1;
  if (NameTooLong(name)) return PathNotFound;
  // Held for the run before it is emptied: a second run creating the same
  // file is refused (EWOULDBLOCK, 5 at a create), as on Windows.
  const int fd = OpenHeld(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return DosErrorOf(HostCall::Open, errno);
  handle = fd;
  return 0;
}

int PosixHost::ReadFile(FileHandle handle, std::uint8_t* buffer,
                           std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n =
        Retried([&] { return ::read(handle, buffer + got, size - got); });
    if (n < 0) return DosErrorOf(HostCall::Read, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixHost::WriteFile(FileHandle handle, const std::uint8_t* data,
                            std::size_t size) {
  const int error = WriteAll(handle, data, size, false);
  return error == 0 ? 0 : DosErrorOf(HostCall::FileWrite, error);
}

int PosixHost::CloseFile(FileHandle handle) {
  const int error = CloseDescriptor(handle);
  return error == 0 ? 0 : DosErrorOf(HostCall::Close, error);
}

int PosixHost::GetDate(DosDate& date) {
  const time_t now = ::time(nullptr);
  struct tm local = {};
  if (now == static_cast<time_t>(-1) ||
      ::localtime_r(&now, &local) == nullptr) {
    // DOS's Get Date cannot fail; a host clock that cannot be read is
    // refused access, as any other failure of a host service.
    return AccessDenied;
  }
  date.year = local.tm_year + 1900;
  date.month = local.tm_mon + 1;
  date.day = local.tm_mday;
  return 0;
}

int PosixHost::OpenPrinter() {
  if (queue_ != nullptr) return queue_->Open();
  // A second open lets the first printer go: one printer at a time. What
  // its release reports has no bearing on the new open.
  static_cast<void>(PutBackPrinterMode());
  if (printer_ >= 0) ::close(printer_);
  printer_ = -1;
  // Never created: a missing device is a missing device. A regular file
  // there is a capture file, held for the whole print and then emptied: a
  // second print into it is refused (EWOULDBLOCK, 152), as a port that
  // another program holds. The open never waits: not for a reader of a FIFO
  // (ENXIO at once), nor for a serial line's carrier. The writes then block
  // as usual.
  const int fd = OpenHeld(printerPath_, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                                            (makeCapture_ ? O_CREAT : 0));
  if (fd < 0) return DosErrorOf(HostCall::PrinterOpen, errno);
  const int flags = Retried([&] { return ::fcntl(fd, F_GETFL); });
  if (flags < 0 || Retried([&] {
        return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      }) < 0) {
    const int error = errno;
    ::close(fd);
    return DosErrorOf(HostCall::PrinterOpen, error);
  }
  // A terminal (a serial printer): only its output processing goes off, so
  // that no LF becomes CR LF; its speed, parity and flow control (XON/XOFF,
  // RTS/CTS) stay as the user set them. Its mode is kept before it changes,
  // so that a Ctrl-C in between still puts it back. Anything else has no
  // terminal modes to read (ENOTTY) and passes bytes unchanged.
  struct termios mode = {};
  if (Retried([&] { return ::tcgetattr(fd, &mode); }) == 0 &&
      (mode.c_oflag & OPOST) != 0) {
    const int kept = KeepMode(fd, mode);
    struct termios raw = mode;
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (kept < 0 ||
        Retried([&] { return ::tcsetattr(fd, TCSANOW, &raw); }) != 0) {
      // A line that refuses the mode would turn every LF of the print into
      // CR LF: the printer does not open.
      const int error = errno;
      // Nothing was changed that needs putting back, so the record goes
      // whatever tcsetattr says of it.
      if (kept >= 0) static_cast<void>(PutBackMode(kept));
      ::close(fd);
      return DosErrorOf(HostCall::PrinterOpen, error);
    }
    printerMode_ = kept;
  }
  printer_ = fd;
  return 0;
}

int PosixHost::WritePrinter(const std::uint8_t* data, std::size_t size) {
  if (queue_ != nullptr) return queue_->Write(data, size);
  const int error = WriteAll(printer_, data, size, false);
  return error == 0 ? 0 : DosErrorOf(HostCall::DeviceWrite, error);
}

int PosixHost::ClosePrinter() {
  // A serial printer gets back the mode the user gave it first. The last
  // bytes of a capture file on a full or network file system may fail only
  // at the close: a failed printer write. The first failure is the one
  // reported.
  if (queue_ != nullptr) return queue_->Close();
  if (printer_ < 0) return InvalidHandle;
  const int modeError = PutBackPrinterMode();
  const int fd = printer_;
  printer_ = -1;
  const int closeError = CloseDescriptor(fd);
  const int error = modeError != 0 ? modeError : closeError;
  return error == 0 ? 0 : DosErrorOf(HostCall::DeviceWrite, error);
}

int PosixHost::PutBackPrinterMode() {
  if (printerMode_ < 0) return 0;
  const int error = PutBackMode(printerMode_);
  printerMode_ = -1;
  return error;
}

// A destructor has no one to tell of a line that hung up before its mode
// went back, or of a failing close.
PosixHost::~PosixHost() {
  static_cast<void>(PutBackPrinterMode());
  if (printer_ >= 0) ::close(printer_);
}

void PosixHost::Exit(int code) {
  PutBackEveryMode();
  ::_exit(code & 0xFF);
}

Platform& StartHost(const char* printerPath, bool makeCapture) {
  static PosixHost host(printerPath, makeCapture);
  return host;
}
