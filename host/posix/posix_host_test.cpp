#include "host/posix/posix_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HostFiles : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/host_platform_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(HostFiles, LooksUpOpensAndCreatesAsDosWould) {
  PosixHost host(Path("printer").c_str());
  std::ofstream(Path("table")) << "12345";
  std::uint64_t size = 0;
  EXPECT_EQ(host.FindFirst(Path("table").c_str(), size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(host.FindFirst(Path("missing").c_str(), size), 2);
  EXPECT_EQ(host.FindFirst("", size), 2);
  EXPECT_EQ(host.FindFirst(dir_.c_str(), size), 0);  // directories are found

  FileHandle handle = -1;
  EXPECT_EQ(host.OpenFile(Path("missing").c_str(), handle), 2);
  EXPECT_EQ(host.OpenFile(dir_.c_str(), handle), 5);
  EXPECT_EQ(host.OpenFile("", handle), 2);
  EXPECT_EQ(host.CreateFile(dir_.c_str(), handle), 5);
  EXPECT_EQ(host.CreateFile(Path("no/such/dir").c_str(), handle), 2);
  EXPECT_EQ(host.CreateFile(Path("table/below").c_str(), handle), 3);
  EXPECT_EQ(host.CreateFile("", handle), 2);

  ASSERT_EQ(host.OpenFile(Path("table").c_str(), handle), 0);
  std::uint8_t buffer[10];
  std::size_t got = 0;
  EXPECT_EQ(host.ReadFile(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(host.CloseFile(handle), 0);

  ASSERT_EQ(host.CreateFile(Path("table").c_str(), handle), 0);
  EXPECT_EQ(fs::file_size(Path("table")), 0u);  // emptied
  EXPECT_EQ(host.WriteFile(handle, buffer, 3), 0);
  EXPECT_EQ(host.CloseFile(handle), 0);
  EXPECT_EQ(fs::file_size(Path("table")), 3u);
}

TEST_F(HostFiles, AFullDiskIs101) {
  PosixHost host(Path("printer").c_str());
  FileHandle handle = -1;
  ASSERT_EQ(host.CreateFile("/dev/full", handle), 0);
  const std::uint8_t bytes[4] = {};
  EXPECT_EQ(host.WriteFile(handle, bytes, sizeof bytes), 101);
  EXPECT_EQ(host.CloseFile(handle), 0);
}

TEST_F(HostFiles, APrinterFileIsEmptiedAndCapturesTheStream) {
  std::ofstream(Path("printer")) << "old contents";
  PosixHost host(Path("printer").c_str());
  ASSERT_EQ(host.OpenPrinter(), 0);
  EXPECT_EQ(fs::file_size(Path("printer")), 0u);
  const std::uint8_t bytes[] = {0x1B, 0x40};
  EXPECT_EQ(host.WritePrinter(bytes, sizeof bytes), 0);
  EXPECT_EQ(fs::file_size(Path("printer")), 2u);
}

// Two runs at once (two hosts, each with its own descriptors, as two
// processes have): the file that one creates is held for its run, and the
// second create is refused (5) without emptying it; once the first lets go,
// the second creates it. A capture printer is held the same way: a second
// print stops at its printer open with 152.
TEST_F(HostFiles, AFileThatARunCreatesIsHeldForTheRun) {
  PosixHost first(Path("printer").c_str());
  PosixHost second(Path("printer").c_str());
  FileHandle held = -1;
  ASSERT_EQ(first.CreateFile(Path("table").c_str(), held), 0);
  const std::uint8_t bytes[] = {'a', 'b', 'c'};
  ASSERT_EQ(first.WriteFile(held, bytes, sizeof bytes), 0);
  FileHandle refused = -1;
  EXPECT_EQ(second.CreateFile(Path("table").c_str(), refused), 5);
  EXPECT_EQ(fs::file_size(Path("table")), 3u);
  // Reading a held file is still allowed, as on Windows.
  FileHandle reader = -1;
  ASSERT_EQ(second.OpenFile(Path("table").c_str(), reader), 0);
  EXPECT_EQ(second.CloseFile(reader), 0);
  EXPECT_EQ(first.CloseFile(held), 0);
  FileHandle after = -1;
  ASSERT_EQ(second.CreateFile(Path("table").c_str(), after), 0);
  EXPECT_EQ(fs::file_size(Path("table")), 0u);
  EXPECT_EQ(second.CloseFile(after), 0);

  std::ofstream(Path("printer")) << "old print";
  ASSERT_EQ(first.OpenPrinter(), 0);
  ASSERT_EQ(first.WritePrinter(bytes, sizeof bytes), 0);
  EXPECT_EQ(second.OpenPrinter(), 152);
  EXPECT_EQ(fs::file_size(Path("printer")), 3u);
  EXPECT_EQ(first.ClosePrinter(), 0);
  EXPECT_EQ(second.OpenPrinter(), 0);
  EXPECT_EQ(fs::file_size(Path("printer")), 0u);
  EXPECT_EQ(second.ClosePrinter(), 0);
}

// A device is neither held nor emptied: two runs may both write /dev/null.
TEST_F(HostFiles, ADeviceIsNotHeld) {
  PosixHost first(Path("printer").c_str());
  PosixHost second(Path("printer").c_str());
  FileHandle a = -1;
  FileHandle b = -1;
  ASSERT_EQ(first.CreateFile("/dev/null", a), 0);
  EXPECT_EQ(second.CreateFile("/dev/null", b), 0);
  EXPECT_EQ(first.CloseFile(a), 0);
  EXPECT_EQ(second.CloseFile(b), 0);
}

TEST_F(HostFiles, AMissingPrinterIsNeverCreated) {
  PosixHost host(Path("printer").c_str());
  EXPECT_EQ(host.OpenPrinter(), 2);
  EXPECT_FALSE(fs::exists(Path("printer")));
  PosixHost directory(dir_.c_str());
  EXPECT_EQ(directory.OpenPrinter(), 5);
}

// A capture build makes its missing file (mode 0666 less the umask) and
// empties one that is there; a folder or a missing folder still fails.
TEST_F(HostFiles, ACaptureBuildMakesItsMissingFile) {
  PosixHost host(Path("print.prn").c_str(), true);
  ASSERT_EQ(host.OpenPrinter(), 0);
  EXPECT_TRUE(fs::is_regular_file(Path("print.prn")));
  const std::uint8_t bytes[] = {0x1B, 0x40};
  EXPECT_EQ(host.WritePrinter(bytes, sizeof bytes), 0);
  EXPECT_EQ(host.ClosePrinter(), 0);
  EXPECT_EQ(fs::file_size(Path("print.prn")), 2u);
  ASSERT_EQ(host.OpenPrinter(), 0);
  EXPECT_EQ(fs::file_size(Path("print.prn")), 0u);
  EXPECT_EQ(PosixHost(Path("none/print.prn").c_str(), true).OpenPrinter(), 2);
  EXPECT_EQ(PosixHost(dir_.c_str(), true).OpenPrinter(), 5);
}

TEST_F(HostFiles, APrinterWithoutPaperIs159) {
  PosixHost host("/dev/full");
  ASSERT_EQ(host.OpenPrinter(), 0);
  const std::uint8_t bytes[] = {0x1B, 0x40};
  EXPECT_EQ(host.WritePrinter(bytes, sizeof bytes), 159);
}

// A FIFO with no reader: the open says not ready at once instead of
// waiting for one.
TEST_F(HostFiles, APrinterFifoWithoutAReaderIsNotReady) {
  ASSERT_EQ(mkfifo(Path("printer").c_str(), 0600), 0);
  PosixHost host(Path("printer").c_str());
  EXPECT_EQ(host.OpenPrinter(), 152);
}

// With a reader, the printer's writes wait for room as usual: the writes
// fill the pipe before the reader takes a byte, and the stream arrives
// whole.
TEST_F(HostFiles, APrinterFifoWithAReaderWaitsForRoom) {
  ASSERT_EQ(mkfifo(Path("printer").c_str(), 0600), 0);
  const int reader = open(Path("printer").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PosixHost host(Path("printer").c_str());
  ASSERT_EQ(host.OpenPrinter(), 0);
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  std::vector<std::uint8_t> stream(static_cast<std::size_t>(capacity) * 4);
  for (std::size_t i = 1; i <= stream.size(); ++i) {
    stream[i - 1] = static_cast<std::uint8_t>(i * 7);
  }
  std::vector<std::uint8_t> got;
  std::atomic<bool> written = false;
  std::thread drain([&] {
    // Nothing is taken until the pipe is full, so that the writer has met
    // a full pipe before any byte leaves it; then everything, up to an
    // empty pipe after the write has returned.
    int queued = 0;
    while (ioctl(reader, FIONREAD, &queued) == 0 && queued < capacity) {
      std::this_thread::yield();
    }
    std::uint8_t block[4096];
    for (;;) {
      const bool last = written;
      const ssize_t n = read(reader, block, sizeof block);
      if (n > 0) {
        got.insert(got.end(), block, block + n);
      } else if (last || n == 0 || errno != EAGAIN) {
        break;
      }
    }
  });
  EXPECT_EQ(host.WritePrinter(stream.data(), stream.size()), 0);
  written = true;
  drain.join();
  close(reader);
  EXPECT_EQ(got, stream);
}

// How many descriptors of this process are open on the file at `path`,
// found among all that /proc/self/fd lists: a library of the process (a
// preloaded one, the C library's own) may hold others of any number, so
// no number is taken to be free.
int DescriptorsOn(const std::string& path) {
  struct stat file = {};
  if (stat(path.c_str(), &file) != 0) return -1;
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    struct stat open = {};
    if (stat(entry.path().c_str(), &open) == 0 && open.st_dev == file.st_dev &&
        open.st_ino == file.st_ino) {
      ++count;
    }
  }
  return count;
}

// A host holds one printer descriptor at most, however often it opens the
// printer, and lets it go when it ends.
TEST_F(HostFiles, AHostReleasesItsPrinter) {
  std::ofstream(Path("printer")) << "";
  ASSERT_EQ(DescriptorsOn(Path("printer")), 0);
  {
    PosixHost host(Path("printer").c_str());
    ASSERT_EQ(host.OpenPrinter(), 0);
    ASSERT_EQ(host.OpenPrinter(), 0);
    EXPECT_EQ(DescriptorsOn(Path("printer")), 1);
  }
  EXPECT_EQ(DescriptorsOn(Path("printer")), 0);
}

// A pseudo-terminal with the other side held by the test. A machine may
// have none to give (a build chroot without /dev/pts): the tests are then
// skipped, saying why, since what they test needs a terminal.
class PrinterTerminal : public HostFiles {
 protected:
  void SetUp() override {
    HostFiles::SetUp();
    // A build machine without /dev/pts (a bare chroot) has no terminal to
    // give: nothing here can be tried there.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    const char* const line = master_ >= 0 && grantpt(master_) == 0 &&
                                     unlockpt(master_) == 0
                                 ? ptsname(master_)
                                 : nullptr;
    // The test's own descriptor of the line keeps its settings between
    // the hosts' opens.
    if (line != nullptr) {
      line_ = line;
      slave_ = open(line, O_RDWR | O_NOCTTY);
    }
    if (slave_ < 0) {
      GTEST_SKIP() << "no pseudo-terminal can be had here: "
                   << std::strerror(errno);
    }
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    HostFiles::TearDown();
  }
  termios Mode() const {
    termios mode = {};
    EXPECT_EQ(tcgetattr(slave_, &mode), 0);
    return mode;
  }
  // The bytes that reach the line, up to `size`.
  std::vector<std::uint8_t> Received(std::size_t size) const {
    std::vector<std::uint8_t> got(size);
    std::size_t length = 0;
    while (length < size) {
      const ssize_t n = read(master_, got.data() + length, size - length);
      if (n <= 0) break;
      length += static_cast<std::size_t>(n);
    }
    got.resize(length);
    return got;
  }
  int master_ = -1;
  int slave_ = -1;
  std::string line_;
};

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// A serial printer as the user set it up with stty (9600 bit/s, 7 bits and
// even parity, XON/XOFF both ways, RTS/CTS, LF sent as CR LF): while the
// host has it, only output processing is off, so the bytes reach the line
// as sent, an LF without a CR before it; once the host lets it go (a
// second open, the end of the host), every setting is as it was.
TEST_F(PrinterTerminal, OnlyOutputProcessingGoesOffAndComesBack) {
  termios user = Mode();
  user.c_iflag |= IXON | IXOFF;
  user.c_oflag |= OPOST | ONLCR;
  user.c_cflag = (user.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 |
                 PARENB | CRTSCTS;
  ASSERT_EQ(cfsetispeed(&user, B9600), 0);
  ASSERT_EQ(cfsetospeed(&user, B9600), 0);
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &user), 0);
  const termios before = Mode();
  termios raw = before;
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  const std::uint8_t bytes[] = {'A', '\n', 0x1B, 0x40, '\n'};
  {
    PosixHost host(line_.c_str());
    ASSERT_EQ(host.OpenPrinter(), 0);
    EXPECT_TRUE(SameMode(Mode(), raw));
    EXPECT_EQ(host.WritePrinter(bytes, sizeof bytes), 0);
    EXPECT_EQ(Received(sizeof bytes),
              std::vector<std::uint8_t>(bytes, bytes + sizeof bytes));
    // A second open puts the mode back before it takes the line again.
    ASSERT_EQ(host.OpenPrinter(), 0);
    EXPECT_TRUE(SameMode(Mode(), raw));
  }
  EXPECT_TRUE(SameMode(Mode(), before));
}

// A line whose output processing is off already is left as it is, and so
// are its settings at the end.
TEST_F(PrinterTerminal, ARawLineIsLeftAlone) {
  termios user = Mode();
  user.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &user), 0);
  const termios before = Mode();
  {
    PosixHost host(line_.c_str());
    ASSERT_EQ(host.OpenPrinter(), 0);
    EXPECT_TRUE(SameMode(Mode(), before));
    // The user changes the line meanwhile; the host has nothing of it to
    // put back.
    termios changed = before;
    changed.c_iflag ^= IXOFF;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &changed), 0);
  }
  EXPECT_NE(Mode().c_iflag, before.c_iflag);
}

// Fills the stack to its end: each call holds a page that the compiler
// cannot drop, and none returns (the flag is never set).
volatile bool stackFull = false;
int FillStack(int depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  if (stackFull) return page[0];
  return FillStack(depth + 1) + page[0];
}

void OverflowTheStack() { static_cast<void>(FillStack(1)); }
void Abort() { std::abort(); }

// How a child process ends: by `signal`, or with exit code `code` when
// `signal` is 0; -2 for a child that was stopped by `signal` (and is then
// killed).
struct Ended {
  int signal = 0;
  int code = -1;
};

// Runs `body` in a child process that leaves no core file, and tells how
// the child ended.
template <typename Body>
Ended InChild(Body body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    body();
    _exit(200);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, WUNTRACED) != pid) return {};
  if (WIFSTOPPED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return {WSTOPSIG(status), -2};
  }
  if (WIFSIGNALED(status)) return {WTERMSIG(status), -1};
  return {0, WEXITSTATUS(status)};
}

// The ends of a program that holds a serial printer other than those of
// its own: a crash of a full stack (whose handler needs a stack of its
// own), abort, Ctrl-C (255), each signal sent to it that ends a program, the
// first real-time one; a signal that the parent ignored stays ignored (the
// program goes on and ends itself, 0), but Ctrl-C ends it even then.
struct ChildEnd {
  std::string name;
  int ignored;      // a signal that the parent set to be ignored, or 0
  int raised;       // a signal that the child sends itself, or 0
  void (*crash)();  // how it crashes when it raises nothing
  Ended ended;
};

std::vector<ChildEnd> ChildEnds() {
  std::vector<ChildEnd> ends = {
      {"a full stack", 0, 0, OverflowTheStack, {SIGSEGV, -1}},
      {"abort", 0, 0, Abort, {SIGABRT, -1}},
      {"SIGINT", 0, SIGINT, nullptr, {0, 255}},
      {"SIGQUIT", 0, SIGQUIT, nullptr, {0, 255}},
      {"SIGINT, ignored by the parent", SIGINT, SIGINT, nullptr, {0, 255}},
      {"SIGHUP, ignored by the parent", SIGHUP, SIGHUP, nullptr, {0, 0}},
      {"SIGTERM, ignored by the parent", SIGTERM, SIGTERM, nullptr, {0, 0}},
      {"SIGSEGV, ignored by the parent", SIGSEGV, SIGSEGV, nullptr, {0, 0}},
  };
  const int sent[] = {SIGTERM, SIGHUP,  SIGALRM, SIGUSR1, SIGUSR2,
                      SIGVTALRM, SIGPROF, SIGXCPU, SIGSEGV, SIGBUS,
                      SIGFPE,  SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
                      SIGIO,   SIGPWR,  SIGRTMIN};
  for (const int signal : sent) {
    ends.push_back({strsignal(signal), 0, signal, nullptr, {signal, -1}});
  }
  return ends;
}

// However the program ends, the printer line is as the user set it up
// (output processing with LF sent as CR LF, XON/XOFF both ways, 9600
// bit/s), and the parent sees the end it expects.
TEST_F(PrinterTerminal, EveryEndPutsTheLineBack) {
  termios user = Mode();
  user.c_iflag |= IXON | IXOFF;
  user.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(cfsetispeed(&user, B9600), 0);
  ASSERT_EQ(cfsetospeed(&user, B9600), 0);
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &user), 0);
  const termios before = Mode();
  for (const ChildEnd& end : ChildEnds()) {
    SCOPED_TRACE(end.name);
    // The line as the user set it, whatever the case before left.
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before), 0);
    const Ended ended = InChild([&] {
      if (end.ignored != 0) signal(end.ignored, SIG_IGN);
      PosixHost host(line_.c_str());
      if (host.OpenPrinter() != 0) _exit(201);
      termios during = {};
      if (tcgetattr(slave_, &during) != 0 || (during.c_oflag & OPOST) != 0) {
        _exit(202);
      }
      if (end.raised != 0) {
        raise(end.raised);
      } else {
        end.crash();
      }
      host.Exit(0);
    });
    EXPECT_EQ(ended.signal, end.ended.signal);
    EXPECT_EQ(ended.code, end.ended.code);
    EXPECT_TRUE(SameMode(Mode(), before));
  }
}

// The same pseudo-terminal as standard input, the test typing at its other
// side.
class InputTerminal : public PrinterTerminal {
 protected:
  // Sets the signal keys on or off, and reads byte by byte (no lines, no
  // echo), as a program that puts its terminal in raw mode does.
  void SetSignalKeys(bool on) {
    termios mode = Mode();
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    if (on) mode.c_lflag |= ISIG;
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0);
  }
  int Waiting() const {
    int waiting = -1;
    EXPECT_EQ(ioctl(slave_, FIONREAD, &waiting), 0);
    return waiting;
  }
  // Types `text` and waits until the terminal has all of it for a read.
  void Type(std::string_view text) {
    ASSERT_EQ(write(master_, text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
    while (Waiting() < static_cast<int>(text.size())) {
      pollfd ready = {slave_, POLLIN, 0};
      ASSERT_GE(poll(&ready, 1, -1), 0);
      std::this_thread::yield();
    }
  }
  // In a child: the terminal as standard input, standard output /dev/null.
  void UseAsConsole() const {
    dup2(slave_, 0);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
  }
};

// Writes one row count to the console, as a print does between two
// prompts; in a child, which ends with 203 if the write fails.
void WriteACount(PosixHost& host) {
  const std::uint8_t count[] = {' ', ' ', '1', '\r'};
  if (host.WriteOutput(count, sizeof count) != 0) _exit(203);
}

// Bytes waiting at the terminal when the program writes to the console
// (between two prompts, as while a print runs): with the signal keys off, a
// 03h among them ends the program then, with 255; other bytes are kept for
// the next read, in order, and nothing is left in the terminal. With the
// signal keys on, the terminal sends SIGINT itself, and the host takes
// nothing: the bytes stay in the terminal, for the shell after the
// program.
TEST_F(InputTerminal, AConsoleWriteLooksForCtrlC) {
  constexpr struct {
    const char* name;
    bool signalKeys;
    std::string_view typed;
    int code;  // the child's exit code: 0 when it read `kept`
    std::string_view kept;
    int left;  // bytes left in the terminal
  } Cases[] = {
      {"03h, signal keys off", false, "ab\x03" "c", 255, "", 0},
      {"03h alone", false, "\x03", 255, "", 0},
      {"other bytes, signal keys off", false, "ab\rc", 0, "ab\rc", 0},
      {"other bytes, signal keys on", true, "ab\rc", 0, "", 4},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(tcflush(slave_, TCIFLUSH), 0);
    SetSignalKeys(c.signalKeys);
    Type(c.typed);
    const Ended ended = InChild([&] {
      UseAsConsole();
      PosixHost host(Path("printer").c_str());
      WriteACount(host);
      if (c.kept.empty()) _exit(0);
      std::uint8_t buffer[16] = {};
      std::size_t got = 0;
      if (host.ReadInput(buffer, sizeof buffer, got) != 0) _exit(204);
      const bool same = got == c.kept.size() &&
                        std::memcmp(buffer, c.kept.data(), got) == 0;
      _exit(same ? 0 : 205);
    });
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.code, c.code);
    EXPECT_EQ(Waiting(), c.left);
  }
}

// A program in the background of its terminal (another process group in
// the foreground) takes nothing of what is typed there, 03h or not: those
// bytes are for the foreground, and a read would stop the program.
TEST_F(InputTerminal, ABackgroundProgramTakesNothing) {
  SetSignalKeys(false);
  Type("a\x03");
  const Ended ended = InChild([&] {
    // A session of its own with the terminal as its controlling terminal,
    // and the program in a group of its own, not the foreground.
    if (setsid() < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(206);
    const Ended background = InChild([&] {
      if (setpgid(0, 0) != 0) _exit(207);
      UseAsConsole();
      PosixHost host(Path("printer").c_str());
      WriteACount(host);
      _exit(0);
    });
    _exit(background.signal == 0 ? background.code : 208);
  });
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.code, 0);
  EXPECT_EQ(Waiting(), 2);
}

// Standard output a pipe that the parent left non-blocking: the host waits
// for room as a blocking write would, and the descriptor stays
// non-blocking. The reader takes nothing until the pipe is full, so that
// the host has met a full pipe before any byte leaves it.
TEST_F(HostFiles, ANonBlockingOutputIsWaitedFor) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const int reader = ends[0];
  const int writer = ends[1];
  ASSERT_EQ(fcntl(writer, F_SETFL, fcntl(writer, F_GETFL) | O_NONBLOCK), 0);
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  std::vector<std::uint8_t> text(static_cast<std::size_t>(capacity) * 3);
  for (std::size_t i = 1; i <= text.size(); ++i) {
    text[i - 1] = static_cast<std::uint8_t>(i * 13);
  }
  // The test's own standard output is put back before anything is checked.
  std::fflush(stdout);
  const int saved = dup(1);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(writer, 1), 1);
  close(writer);
  std::vector<std::uint8_t> got;
  std::thread drain([&] {
    int queued = 0;
    while (ioctl(reader, FIONREAD, &queued) == 0 && queued < capacity) {
      std::this_thread::yield();
    }
    std::uint8_t block[4096];
    while (got.size() < text.size()) {
      const ssize_t n = read(reader, block, sizeof block);
      if (n <= 0) break;
      got.insert(got.end(), block, block + n);
    }
  });
  int result = -1;
  bool outputIsDevice = true;
  {
    PosixHost host(Path("printer").c_str());
    outputIsDevice = host.OutputIsDevice();
    result = host.WriteOutput(text.data(), text.size());
  }
  const int flags = fcntl(1, F_GETFL);
  dup2(saved, 1);
  close(saved);
  drain.join();
  close(reader);
  EXPECT_FALSE(outputIsDevice);
  EXPECT_EQ(result, 0);
  EXPECT_NE(flags & O_NONBLOCK, 0);
  EXPECT_EQ(got, text);
}

// A file-size limit is a full disk: the write takes what fits and fails
// with 101, and the process lives on.
TEST_F(HostFiles, AFileSizeLimitIs101) {
  PosixHost host(Path("printer").c_str());
  rlimit saved = {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 1000;  // bytes
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  FileHandle handle = -1;
  const int created = host.CreateFile(Path("table").c_str(), handle);
  const std::vector<std::uint8_t> bytes(4096, 0x20);
  const int written =
      created == 0 ? host.WriteFile(handle, bytes.data(), bytes.size()) : -1;
  const int closed = created == 0 ? host.CloseFile(handle) : -1;
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_EQ(created, 0);
  EXPECT_EQ(written, 101);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(fs::file_size(Path("table")), 1000u);
}

// The date `seconds` after 1970-01-01 00:00 UTC, worked out from the rules
// of the calendar alone: eras of 400 years (146097 days) that start on
// 1 March, the leap day at the end of each year.
std::string CivilDate(long long seconds) {
  const long long days =
      (seconds >= 0 ? seconds : seconds - 86399) / 86400 + 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) /
      365;
  const long long dayOfYear =
      dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long m = (5 * dayOfYear + 2) / 153;  // 0 for March
  const long long day = dayOfYear - (153 * m + 2) / 5 + 1;
  const long long month = m < 10 ? m + 3 : m - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return std::to_string(year) + "-" + std::to_string(month) + "-" +
         std::to_string(day);
}

// The date of the local zone that TZ names, in two zones 26 hours apart:
// their dates always differ, and at least one of them differs from the UTC
// date. The host's day is that of the clock before or after the call (a
// call may cross midnight).
TEST(HostDate, IsToday) {
  const char* const tz = std::getenv("TZ");
  const bool hadTz = tz != nullptr;
  const std::string savedTz = hadTz ? tz : "";
  const struct {
    const char* tz;
    long long offset;  // seconds east of UTC
  } Zones[] = {{"EAST-14", 14 * 3600}, {"WEST+12", -12 * 3600}};
  for (const auto& zone : Zones) {
    SCOPED_TRACE(zone.tz);
    ASSERT_EQ(setenv("TZ", zone.tz, 1), 0);
    tzset();
    PosixHost host("/dev/null");
    const long long before = time(nullptr);
    DosDate date;
    ASSERT_EQ(host.GetDate(date), 0);
    const long long after = time(nullptr);
    const std::string got = std::to_string(date.year) + "-" +
                            std::to_string(date.month) + "-" +
                            std::to_string(date.day);
    const std::string first = CivilDate(before + zone.offset);
    const std::string last = CivilDate(after + zone.offset);
    EXPECT_TRUE(got == first || got == last) << got << ", expected " << first;
  }
  if (hadTz) {
    setenv("TZ", savedTz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
