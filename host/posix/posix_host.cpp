#include "host/posix/posix_host.h"

#include "host/host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "common/dos_errors.h"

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

constexpr std::array<ErrorRow, 4> FileWriteErrors{{
    {ENOSPC, DiskFull},
    {EDQUOT, DiskFull},
    {EFBIG, DiskFull},
    {EIO, WriteFault},
}};

constexpr std::array<ErrorRow, 6> DeviceWriteErrors{{
    {ENOSPC, OutOfPaper},
    {EAGAIN, NotReady},
    {EBUSY, NotReady},
    {ENODEV, NotReady},
    {ENXIO, NotReady},
    {ETIMEDOUT, NotReady},
}};

// Errors of opening the printer that say the device is not there to take
// bytes now: a FIFO with no reader, a device node with no device behind it.
constexpr std::array<ErrorRow, 2> PrinterOpenErrors{{
    {ENXIO, NotReady},
    {ENODEV, NotReady},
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

extern "C" void EndAtOnce(int) { _exit(255); }

void InstallSignals() {
  struct sigaction action = {};
  action.sa_handler = EndAtOnce;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // A file-size limit is then a write that fails with EFBIG, like a full
  // disk, rather than the end of the program.
  signal(SIGXFSZ, SIG_IGN);
}

// Writes every byte, completing partial writes; the errno of the call that
// failed, or 0. A write that takes nothing counts as ENOSPC.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n =
        Retried([&] { return ::write(fd, data + written, size - written); });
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

}  // namespace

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
  if (call == HostCall::Read && hostError == EIO) return ReadFault;
  if (const int dos = Find(CommonErrors, hostError)) return dos;
  return DefaultDosError(call);
}

PosixHost::PosixHost(const char* printerPath) {
  std::snprintf(printerPath_, sizeof printerPath_, "%s", printerPath);
  InstallSignals();
  // What standard output is, asked once: a character device gets every
  // output step at once, a regular file the error numbers of a file.
  struct stat info = {};
  const bool known = Retried([&] { return ::fstat(1, &info); }) == 0;
  outputIsFile_ = known && S_ISREG(info.st_mode);
  outputIsDevice_ = known && S_ISCHR(info.st_mode);
}

int PosixHost::ReadInput(std::uint8_t* buffer, std::size_t size,
                            std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t n = Retried([&] { return ::read(0, buffer, size); });
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return DosErrorOf(HostCall::Read, errno);
    }
    // A standard input that the parent left non-blocking: wait for input
    // as a blocking read would, without changing the descriptor, which the
    // parent shares.
    pollfd input = {0, POLLIN, 0};
    if (Retried([&] { return ::poll(&input, 1, -1); }) < 0) {
      return DosErrorOf(HostCall::Read, errno);
    }
  }
}

int PosixHost::WriteOutput(const std::uint8_t* data, std::size_t size) {
  const int error = WriteAll(1, data, size);
  if (error == 0) return 0;
  return DosErrorOf(outputIsFile_ ? HostCall::FileWrite : HostCall::DeviceWrite,
                    error);
}

bool PosixHost::OutputIsDevice() { return outputIsDevice_; }

int PosixHost::FindFirst(const char* name, std::uint64_t& size) {
  size = 0;
  struct stat info = {};
  if (Retried([&] { return ::stat(name, &info); }) != 0) {
    return DosErrorOf(HostCall::Lookup, errno);
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int PosixHost::OpenFile(const char* name, FileHandle& handle) {
  handle = -1;
  const int fd = AboveStandard(
      Retried([&] { return ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY); }));
  if (fd < 0) return DosErrorOf(HostCall::Open, errno);
  // A directory opens for reading here; the programs refuse it, as DOS does.
  struct stat info = {};
  if (Retried([&] { return ::fstat(fd, &info); }) != 0 ||
      S_ISDIR(info.st_mode)) {
    ::close(fd);
    return AccessDenied;
  }
  handle = fd;
  return 0;
}

int PosixHost::CreateFile(const char* name, FileHandle& handle) {
  handle = -1;
  const int fd = AboveStandard(Retried([&] {
    return ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY,
                  0666);
  }));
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
  const int error = WriteAll(handle, data, size);
  return error == 0 ? 0 : DosErrorOf(HostCall::FileWrite, error);
}

int PosixHost::CloseFile(FileHandle handle) {
  // Interrupted, the close has still released the descriptor (see Retried):
  // it is done.
  if (::close(handle) != 0 && errno != EINTR) {
    return DosErrorOf(HostCall::Close, errno);
  }
  return 0;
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
  // Never created: a missing device is a missing device. A regular file
  // there is a capture file and starts empty. The open never waits: not for
  // a reader of a FIFO (ENXIO at once), nor for a serial line's carrier.
  // The writes then block as usual.
  const int fd = AboveStandard(Retried([&] {
    return ::open(printerPath_,
                  O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }));
  if (fd < 0) return DosErrorOf(HostCall::PrinterOpen, errno);
  const int flags = Retried([&] { return ::fcntl(fd, F_GETFL); });
  if (flags < 0 || Retried([&] {
        return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      }) < 0) {
    const int error = errno;
    ::close(fd);
    return DosErrorOf(HostCall::PrinterOpen, error);
  }
  // A terminal (a serial printer) goes in raw mode; anything else has no
  // terminal modes to read (ENOTTY).
  struct termios mode = {};
  if (Retried([&] { return ::tcgetattr(fd, &mode); }) == 0) {
    ::cfmakeraw(&mode);
    (void)Retried([&] { return ::tcsetattr(fd, TCSANOW, &mode); });
  }
  printer_ = fd;
  return 0;
}

int PosixHost::WritePrinter(const std::uint8_t* data, std::size_t size) {
  const int error = WriteAll(printer_, data, size);
  return error == 0 ? 0 : DosErrorOf(HostCall::DeviceWrite, error);
}

int PosixHost::ClosePrinter() {
  // The last bytes of a capture file on a full or network file system may
  // fail only here: a failed printer write. Interrupted, the close has still
  // released the descriptor (see Retried): it is done.
  if (printer_ < 0) return InvalidHandle;
  const int fd = printer_;
  printer_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    return DosErrorOf(HostCall::DeviceWrite, errno);
  }
  return 0;
}

void PosixHost::Exit(int code) { ::_exit(code & 0xFF); }

Platform& StartHost(const char* printerPath) {
  static PosixHost host(printerPath);
  return host;
}
