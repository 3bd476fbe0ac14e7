#include "host/windows/windows_host.h"

#include <gtest/gtest.h>
#include <windows.h>
// The Platform call of that name, not the Windows macro.
#undef CreateFile

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/windows/windows_errors.h"

namespace {

namespace fs = std::filesystem;

// Each range at both ends and one past them; the full disk and the quota on
// a file, on a device and elsewhere; busy and timeouts on every call; a
// gone reader on writes and on other calls; the default of every kind of
// call. The same faults give the same numbers on the POSIX host
// (posix_host_test.cpp): a full disk 101 on a file and 159 on a device, a
// device that is busy or does not answer 152.
constexpr struct {
  HostCall call;
  unsigned long code;
  int dosError;
} Mapping[] = {
    {HostCall::Open, 1, 5},     // ERROR_INVALID_FUNCTION: below the range
    {HostCall::Lookup, 2, 2},   // file not found
    {HostCall::Open, 3, 3},     // path not found
    {HostCall::Open, 4, 4},     // too many open files
    {HostCall::Open, 5, 5},     // access denied
    {HostCall::Read, 6, 6},     // invalid handle
    {HostCall::Read, 7, 161},   // past the range: a read's default
    {HostCall::FileWrite, 18, 160},
    {HostCall::FileWrite, 19, 150},  // write protect
    {HostCall::PrinterOpen, 21, 152},  // not ready
    {HostCall::DeviceWrite, 21, 152},
    {HostCall::DeviceWrite, 28, 159},  // out of paper
    {HostCall::DeviceWrite, 29, 160},  // write fault
    {HostCall::Read, 30, 161},         // read fault
    {HostCall::DeviceWrite, 31, 162},  // general failure
    {HostCall::DeviceWrite, 32, 160},  // sharing violation: past the range
    {HostCall::Open, 32, 5},
    {HostCall::FileWrite, 112, 101},   // disk full
    {HostCall::FileWrite, 39, 101},    // handle disk full
    {HostCall::Close, 112, 101},
    {HostCall::DeviceWrite, 112, 159},  // a device with no room: out of paper
    {HostCall::DeviceWrite, 39, 159},
    {HostCall::Open, 112, 5},
    {HostCall::Read, 112, 161},
    {HostCall::FileWrite, 1295, 101},  // disk quota exceeded
    {HostCall::Close, 1295, 101},
    {HostCall::DeviceWrite, 1295, 160},
    {HostCall::Open, 1295, 5},
    {HostCall::DeviceWrite, 121, 152},  // semaphore timeout
    {HostCall::DeviceWrite, 170, 152},  // busy
    {HostCall::DeviceWrite, 1460, 152},  // timeout
    {HostCall::FileWrite, 170, 152},
    {HostCall::PrinterOpen, 170, 152},
    {HostCall::PrinterOpen, 121, 152},
    {HostCall::Read, 1460, 152},
    {HostCall::DeviceWrite, 120, 160},  // beside them: a write's default
    {HostCall::DeviceWrite, 171, 160},
    {HostCall::FileWrite, 232, 160},   // no data: the pipe's reader has gone
    {HostCall::DeviceWrite, 109, 160},  // broken pipe
    {HostCall::Open, 109, 5},
    {HostCall::Read, 109, 161},
    {HostCall::Lookup, 123, 5},  // invalid name
    {HostCall::Close, 1, 160},
    {HostCall::PrinterOpen, 0, 5},  // even no code at all stays a failure
    {HostCall::PrinterOpen, 32, 152},  // a capture file that another print holds
    {HostCall::PrinterOpen, 33, 152},
    {HostCall::Open, 32, 5},  // a file that another run holds: cannot be created
    {HostCall::Open, 33, 5},
};

TEST(DosErrorOf, MapsWindowsErrorsByKindOfCall) {
  for (const auto& c : Mapping) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.call) << " " << c.code);
    EXPECT_EQ(DosErrorOf(c.call, c.code), c.dosError);
  }
}

// Every device error from write protect to general failure is its code
// plus 131, whatever the call.
TEST(DosErrorOf, DeviceErrorsAreTheirCodePlus131) {
  for (unsigned long code = 19; code <= 31; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(DosErrorOf(HostCall::Open, code), static_cast<int>(code) + 131);
    EXPECT_EQ(DosErrorOf(HostCall::Read, code), static_cast<int>(code) + 131);
    EXPECT_EQ(DosErrorOf(HostCall::DeviceWrite, code),
              static_cast<int>(code) + 131);
  }
}

bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr &&
         ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A fresh folder of the test's own, made the current one so that the host
// is given short names, as typed.
class HostFiles : public testing::Test {
 protected:
  void SetUp() override {
    const auto stamp =
        std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = fs::temp_directory_path() /
           ("windows_host_test." + std::to_string(::GetCurrentProcessId()) +
            "." + std::to_string(stamp));
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static void Put(const fs::path& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  fs::path dir_;
  fs::path previous_;
};

TEST_F(HostFiles, LooksUpOpensAndCreatesAsDosWould) {
  WindowsHost host("printer");
  Put("table", "12345");
  fs::create_directory("folder");
  std::uint64_t size = 0;
  EXPECT_EQ(host.FindFirst("table", size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(host.FindFirst("missing", size), 2);
  EXPECT_EQ(host.FindFirst("folder", size), 0);  // directories are found
  EXPECT_NE(host.FindFirst("", size), 0);
  EXPECT_NE(host.FindFirst("tab*", size), 0);  // no wildcards

  FileHandle handle = -1;
  EXPECT_EQ(host.OpenFile("missing", handle), 2);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(host.OpenFile("folder", handle), 5);
  EXPECT_NE(host.OpenFile("", handle), 0);
  EXPECT_EQ(host.CreateFile("folder", handle), 5);
  EXPECT_EQ(host.CreateFile("no\\such\\dir", handle), 3);
  EXPECT_NE(host.CreateFile("", handle), 0);
  EXPECT_FALSE(fs::exists("no"));

  ASSERT_EQ(host.OpenFile("table", handle), 0);
  std::uint8_t buffer[10] = {};
  std::size_t got = 0;
  EXPECT_EQ(host.ReadFile(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(std::string(buffer, buffer + got), "12345");
  EXPECT_EQ(host.ReadFile(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);  // the end of the file
  EXPECT_EQ(host.CloseFile(handle), 0);
  EXPECT_EQ(host.CloseFile(handle), 6);  // closed: no longer a handle

  ASSERT_EQ(host.CreateFile("table", handle), 0);
  EXPECT_EQ(fs::file_size("table"), 0u);  // emptied
  EXPECT_EQ(host.WriteFile(handle, buffer, 3), 0);
  EXPECT_EQ(host.CloseFile(handle), 0);
  EXPECT_EQ(fs::file_size("table"), 3u);

  // Slots are numbered 1 to 8; nothing else is a handle.
  EXPECT_EQ(host.ReadFile(-1, buffer, 1, got), 6);
  EXPECT_EQ(host.ReadFile(0, buffer, 1, got), 6);
  EXPECT_EQ(host.WriteFile(9, buffer, 1), 6);
  EXPECT_EQ(host.CloseFile(9), 6);
}

// Sizes past 4 GiB keep their high part.
TEST_F(HostFiles, FindsTheFullSizeOfALargeFile) {
  const std::uint64_t large = (std::uint64_t{1} << 32) + 5;
  {
    std::error_code error;
    Put("large", "");
    fs::resize_file("large", large, error);
    if (error) GTEST_SKIP() << "no room for a sparse file: " << error.message();
  }
  WindowsHost host("printer");
  std::uint64_t size = 0;
  EXPECT_EQ(host.FindFirst("large", size), 0);
  EXPECT_EQ(size, large);
}

TEST_F(HostFiles, OpenFilesRunOutAtTheLimit) {
  WindowsHost host("printer");
  Put("table", "x");
  FileHandle handles[8] = {};
  for (auto& handle : handles) ASSERT_EQ(host.OpenFile("table", handle), 0);
  EXPECT_EQ(handles[0], 1);
  EXPECT_EQ(handles[7], 8);
  FileHandle more = -1;
  EXPECT_EQ(host.OpenFile("table", more), 4);
  EXPECT_EQ(host.CloseFile(handles[3]), 0);
  EXPECT_EQ(host.OpenFile("table", more), 0);
  EXPECT_EQ(more, handles[3]);  // the freed slot is taken again
  for (auto& handle : handles) EXPECT_EQ(host.CloseFile(handle), 0);
}

// A typed name is text of the console's code page: the bytes of "café" in
// it name the file that has "é" in its UTF-16 name.
TEST_F(HostFiles, TypedNamesAreTextOfTheConsoleCodePage) {
  WindowsHost host("printer");
  const wchar_t wide[] = L"caf\u00e9";
  char typed[16] = {};
  BOOL lossy = FALSE;
  if (::WideCharToMultiByte(host.NameCodePage(), 0, wide, -1, typed,
                            sizeof typed, nullptr, &lossy) == 0 ||
      lossy) {
    GTEST_SKIP() << "code page " << host.NameCodePage() << " has no e acute";
  }
  ASSERT_EQ(std::string(typed).size(), 4u) << "one byte for the e acute";
  FileHandle handle = -1;
  ASSERT_EQ(host.CreateFile(typed, handle), 0);
  EXPECT_EQ(host.CloseFile(handle), 0);
  EXPECT_TRUE(fs::exists(fs::path(wide)));
  std::uint64_t size = 1;
  EXPECT_EQ(host.FindFirst(typed, size), 0);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(host.OpenFile(typed, handle), 0);
  EXPECT_EQ(host.CloseFile(handle), 0);
}

// A name inside one pair of double quotes ("Copy as path", a file dropped on
// the window) names the file inside them, a full path too; quotes that are
// not one pair around the whole name stay, and name no file (Windows
// refuses them). A name is used whole up to Windows' limit of 32767 UTF-16
// characters, counted inside the quotes: 79, 80 and 200 characters, 300 in
// a folder, a full path past MAX_PATH (taken in its \\?\ form), with
// Windows' own rules (a dot that ends it dropped). One character past the
// limit is refused with 3, though its first characters name a file.
TEST_F(HostFiles, QuotedNamesAndLongNames) {
  WindowsHost host("printer");
  Put("sample file.kdt", "12345");
  const std::string full = (dir_ / "sample file.kdt").string();
  const std::string name79(79, 'n');
  const std::string name80(80, 'n');
  const std::string name200(200, 'n');
  const std::string folder(150, 'f');
  fs::create_directory(folder);
  const std::string name300 = folder + "\\" + std::string(149, 'p');
  for (const std::string& name : {name79, name80, name200, name300}) {
    Put(name, name.substr(0, 3));
  }
  const std::string fullLong = (dir_ / name300).string();
  ASSERT_GT(fullLong.size(), static_cast<std::size_t>(MAX_PATH));
  const std::string pastLimit(MostNameUnits + 1, 'n');
  enum class Kind { Found, NoFile, TooLong };
  const struct {
    std::string name;
    Kind kind;
    std::uint64_t size;  // when found
  } cases[] = {
      {"\"sample file.kdt\"", Kind::Found, 5},
      {"\"" + full + "\"", Kind::Found, 5},
      {"\"\"sample file.kdt\"\"", Kind::NoFile, 0},
      {"\"sample file.kdt", Kind::NoFile, 0},
      {"sample file.kdt\"", Kind::NoFile, 0},
      {"\"sample \"file.kdt\"", Kind::NoFile, 0},
      {name79, Kind::Found, 3},
      {"\"" + name79 + "\"", Kind::Found, 3},
      {name80, Kind::Found, 3},
      {name200, Kind::Found, 3},
      {"\"" + name200 + "\"", Kind::Found, 3},
      {name300, Kind::Found, 3},
      {name300 + ".", Kind::Found, 3},
      {fullLong, Kind::Found, 3},
      {"\"" + fullLong + "\"", Kind::Found, 3},
      {fullLong + " .", Kind::Found, 3},
      {name300 + "x", Kind::NoFile, 0},
      {pastLimit, Kind::TooLong, 0},
      {"\"" + pastLimit + "\"", Kind::TooLong, 0},
      {pastLimit + std::string(70000, 'x'), Kind::TooLong, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 400));
    const char* const name = c.name.c_str();
    std::uint64_t size = 0;
    FileHandle handle = -1;
    switch (c.kind) {
      case Kind::Found:
        EXPECT_EQ(host.FindFirst(name, size), 0);
        EXPECT_EQ(size, c.size);
        ASSERT_EQ(host.OpenFile(name, handle), 0);
        EXPECT_EQ(host.CloseFile(handle), 0);
        break;
      case Kind::NoFile:
        EXPECT_NE(host.FindFirst(name, size), 0);
        EXPECT_NE(host.OpenFile(name, handle), 0);
        EXPECT_EQ(handle, -1);
        break;
      case Kind::TooLong:
        EXPECT_EQ(host.FindFirst(name, size), 3);
        EXPECT_EQ(host.OpenFile(name, handle), 3);
        EXPECT_EQ(host.CreateFile(name, handle), 3);
        EXPECT_EQ(handle, -1);
        break;
    }
  }
  EXPECT_EQ(fs::file_size("sample file.kdt"), 5u);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 5);
  // Created whole: a quoted name inside its quotes, a long path in its
  // folder.
  FileHandle handle = -1;
  ASSERT_EQ(host.CreateFile("\"new file.dbf\"", handle), 0);
  EXPECT_EQ(host.CloseFile(handle), 0);
  EXPECT_TRUE(fs::exists("new file.dbf"));
  const std::string created = fullLong.substr(0, fullLong.size() - 4) + ".dbf";
  ASSERT_EQ(host.CreateFile(created.c_str(), handle), 0);
  EXPECT_EQ(host.CloseFile(handle), 0);
  EXPECT_TRUE(fs::exists(fs::path(L"\\\\?\\" + fs::path(created).wstring())));
}

TEST_F(HostFiles, APrinterFileIsEmptiedAndCapturesTheStream) {
  Put("printer", "old contents");
  WindowsHost host("printer");
  ASSERT_EQ(host.OpenPrinter(), 0);
  EXPECT_EQ(fs::file_size("printer"), 0u);
  const std::uint8_t bytes[] = {0x1B, 0x40};
  EXPECT_EQ(host.WritePrinter(bytes, sizeof bytes), 0);
  EXPECT_EQ(fs::file_size("printer"), 2u);
}

// The capture file is opened without sharing its writing: an open that
// another handle still held would fail. A second open lets the first
// printer go, and so does the end of the host.
TEST_F(HostFiles, AHostReleasesItsPrinter) {
  Put("printer", "");
  {
    WindowsHost host("printer");
    ASSERT_EQ(host.OpenPrinter(), 0);
    EXPECT_EQ(host.OpenPrinter(), 0);
  }
  WindowsHost next("printer");
  EXPECT_EQ(next.OpenPrinter(), 0);
}

// Two runs at once: a file that one creates is held for its run (others
// may only read it), so a second create is refused (5) and leaves it as it
// is; a capture printer held by one print stops the second at its open
// (152).
TEST_F(HostFiles, AFileThatARunCreatesIsHeldForTheRun) {
  WindowsHost first("printer");
  WindowsHost second("printer");
  FileHandle held = -1;
  ASSERT_EQ(first.CreateFile("held.dbf", held), 0);
  const std::uint8_t bytes[] = {'a', 'b', 'c'};
  ASSERT_EQ(first.WriteFile(held, bytes, sizeof bytes), 0);
  FileHandle refused = -1;
  EXPECT_EQ(second.CreateFile("held.dbf", refused), 5);
  EXPECT_EQ(first.CloseFile(held), 0);
  EXPECT_EQ(fs::file_size("held.dbf"), 3u);

  Put("printer", "old print");
  ASSERT_EQ(first.OpenPrinter(), 0);
  ASSERT_EQ(first.WritePrinter(bytes, sizeof bytes), 0);
  EXPECT_EQ(second.OpenPrinter(), 152);
  EXPECT_EQ(first.ClosePrinter(), 0);
  EXPECT_EQ(fs::file_size("printer"), 3u);
  EXPECT_EQ(second.OpenPrinter(), 0);
  EXPECT_EQ(second.ClosePrinter(), 0);
}

// No box may ask the user to insert a disk: the failing call fails.
TEST(HostErrorMode, NoCriticalErrorBox) {
  const UINT saved = ::SetErrorMode(0);
  {
    WindowsHost host("printer");
    const UINT mode = ::GetErrorMode();
    EXPECT_EQ(mode & SEM_FAILCRITICALERRORS, SEM_FAILCRITICALERRORS);
    EXPECT_EQ(mode & SEM_NOOPENFILEERRORBOX, SEM_NOOPENFILEERRORBOX);
  }
  ::SetErrorMode(saved);
}

TEST_F(HostFiles, AMissingPrinterIsNeverCreated) {
  WindowsHost host("printer");
  EXPECT_EQ(host.OpenPrinter(), 2);
  EXPECT_FALSE(fs::exists("printer"));
  EXPECT_EQ(host.WritePrinter(reinterpret_cast<const std::uint8_t*>("x"), 1),
            6);
  WindowsHost inFolder("no\\such\\printer");
  EXPECT_EQ(inFolder.OpenPrinter(), 3);
  fs::create_directory("folder");
  WindowsHost directory("folder");
  EXPECT_EQ(directory.OpenPrinter(), 5);
}

// A capture build makes its missing file and empties one that is there; a
// missing folder or a folder still fails.
TEST_F(HostFiles, ACaptureBuildMakesItsMissingFile) {
  WindowsHost host("print.prn", true);
  ASSERT_EQ(host.OpenPrinter(), 0);
  EXPECT_TRUE(fs::is_regular_file("print.prn"));
  const std::uint8_t bytes[] = {0x1B, 0x40};
  EXPECT_EQ(host.WritePrinter(bytes, sizeof bytes), 0);
  EXPECT_EQ(host.ClosePrinter(), 0);
  EXPECT_EQ(fs::file_size("print.prn"), 2u);
  ASSERT_EQ(host.OpenPrinter(), 0);
  EXPECT_EQ(fs::file_size("print.prn"), 0u);
  EXPECT_EQ(host.ClosePrinter(), 0);
  EXPECT_EQ(WindowsHost("no\\such\\print.prn", true).OpenPrinter(), 3);
  fs::create_directory("folder");
  EXPECT_EQ(WindowsHost("folder", true).OpenPrinter(), 5);
}

// Wine's Z: drive reaches the Linux /dev/full, a disk that is always full.
TEST_F(HostFiles, AFullDiskIs101) {
  if (!UnderWine()) GTEST_SKIP() << "needs Wine's Z:\\dev\\full";
  WindowsHost host("printer");
  FileHandle handle = -1;
  ASSERT_EQ(host.CreateFile("Z:\\dev\\full", handle), 0);
  const std::uint8_t bytes[4] = {};
  EXPECT_EQ(host.WriteFile(handle, bytes, sizeof bytes), 101);
  EXPECT_EQ(host.CloseFile(handle), 0);
}

// The host takes its standard handles when it is made: each test sets them
// first and puts the test's own back afterwards.
class HostConsole : public testing::Test {
 protected:
  void SetUp() override {
    input_ = ::GetStdHandle(STD_INPUT_HANDLE);
    output_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  }
  void TearDown() override {
    ::SetStdHandle(STD_INPUT_HANDLE, input_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, output_);
    for (HANDLE handle : opened_) ::CloseHandle(handle);
  }
  // An anonymous pipe: its read end and write end.
  std::pair<HANDLE, HANDLE> Pipe() {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    EXPECT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
    opened_.push_back(read);
    opened_.push_back(write);
    return {read, write};
  }
  void Close(HANDLE handle) {
    std::erase(opened_, handle);
    ::CloseHandle(handle);
  }
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  std::vector<HANDLE> opened_;
};

// A pipe whose writer has gone is the end of the input, met again by every
// later read, as on Linux.
TEST_F(HostConsole, APipeWithoutWriterIsTheEndOfTheInput) {
  const auto [read, write] = Pipe();
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(write, "ab\r\n", 4, &written, nullptr));
  Close(write);
  ::SetStdHandle(STD_INPUT_HANDLE, read);
  WindowsHost host("printer");
  std::uint8_t buffer[128] = {};
  std::size_t got = 0;
  EXPECT_EQ(host.ReadInput(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, buffer + got), "ab\r\n");
  EXPECT_EQ(host.ReadInput(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(host.ReadInput(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
}

// An answer file with a byte-order mark (Notepad's UTF-8 and "Unicode",
// UTF-16 big-endian): the program reads each line in the code page of
// typed names, and the name it passes back opens the file that the line
// names, whatever that code page lacks; without a mark the bytes are the
// program's, as they come.
TEST_F(HostConsole, AnAnswerFileWithAMarkNamesItsFiles) {
  const std::wstring name = L"\u0141\u00f3d\u017a \u20ac.kdt";  // Łódź €.kdt
  const std::string utf8 = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC.kdt";
  std::string le = "\xFF\xFE";
  std::string be = "\xFE\xFF";
  for (const wchar_t c : name + L"\r\n\"" + name + L"\"\r\n") {
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8);
    be += static_cast<char>(c & 0xFF);
  }
  const std::string marked[] = {
      "\xEF\xBB\xBF" + utf8 + "\r\n\"" + utf8 + "\"\r\n", le, be};
  const fs::path dir = fs::temp_directory_path() /
                       ("windows_marked." + std::to_string(::GetCurrentProcessId()));
  fs::create_directories(dir);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  std::ofstream(fs::path(name), std::ios::binary) << "12345";
  for (const std::string& answers : marked) {
    SCOPED_TRACE(testing::PrintToString(answers.substr(0, 3)));
    const auto [read, write] = Pipe();
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(write, answers.data(),
                            static_cast<DWORD>(answers.size()), &written,
                            nullptr));
    Close(write);
    ::SetStdHandle(STD_INPUT_HANDLE, read);
    WindowsHost host("printer");
    std::string got;
    for (;;) {
      std::uint8_t buffer[5] = {};
      std::size_t n = 0;
      ASSERT_EQ(host.ReadInput(buffer, sizeof buffer, n), 0);
      if (n == 0) break;
      got.append(buffer, buffer + n);
    }
    const std::size_t end = got.find("\r\n");
    ASSERT_NE(end, std::string::npos);
    const std::string line = got.substr(0, end);
    const std::string quoted = "\"" + line + "\"";
    EXPECT_EQ(got.substr(end), "\r\n" + quoted + "\r\n");
    // Never a best-fit mapping: no L for the L with stroke.
    if (host.NameCodePage() != CP_UTF8) {
      EXPECT_NE(line[0], 'L');
    }
    std::uint64_t size = 0;
    EXPECT_EQ(host.FindFirst(line.c_str(), size), 0);
    EXPECT_EQ(size, 5u);
    FileHandle handle = -1;
    ASSERT_EQ(host.OpenFile(quoted.c_str(), handle), 0);
    EXPECT_EQ(host.CloseFile(handle), 0);
    EXPECT_NE(host.FindFirst("other.kdt", size), 0);
  }
  // Without a mark, the bytes as they come.
  const auto [read, write] = Pipe();
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(write, utf8.data(), static_cast<DWORD>(utf8.size()),
                          &written, nullptr));
  Close(write);
  ::SetStdHandle(STD_INPUT_HANDLE, read);
  WindowsHost host("printer");
  std::uint8_t buffer[64] = {};
  std::size_t n = 0;
  EXPECT_EQ(host.ReadInput(buffer, sizeof buffer, n), 0);
  EXPECT_EQ(std::string(buffer, buffer + n), utf8);
  fs::current_path(previous);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

// A pipe whose reader has gone is a write fault; a pipe is no character
// device.
TEST_F(HostConsole, APipeWithoutReaderIsAWriteFault) {
  const auto [read, write] = Pipe();
  Close(read);
  ::SetStdHandle(STD_OUTPUT_HANDLE, write);
  WindowsHost host("printer");
  EXPECT_FALSE(host.OutputIsDevice());
  const std::uint8_t bytes[] = {'o', 'k'};
  EXPECT_EQ(host.WriteOutput(bytes, sizeof bytes), 160);
}

TEST_F(HostConsole, NulIsACharacterDevice) {
  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  opened_.push_back(nul);
  ::SetStdHandle(STD_INPUT_HANDLE, nul);
  ::SetStdHandle(STD_OUTPUT_HANDLE, nul);
  WindowsHost host("printer");
  EXPECT_TRUE(host.OutputIsDevice());
  const std::uint8_t bytes[] = {'o', 'k'};
  EXPECT_EQ(host.WriteOutput(bytes, sizeof bytes), 0);
  std::uint8_t buffer[4] = {};
  std::size_t got = 1;
  EXPECT_EQ(host.ReadInput(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
}

// No standard input or output at all: invalid handle, as a closed
// descriptor is on Linux.
TEST_F(HostConsole, MissingStandardHandlesAreInvalid) {
  ::SetStdHandle(STD_INPUT_HANDLE, nullptr);
  ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  WindowsHost host("printer");
  EXPECT_FALSE(host.OutputIsDevice());
  std::uint8_t buffer[4] = {};
  std::size_t got = 0;
  EXPECT_EQ(host.ReadInput(buffer, sizeof buffer, got), 6);
  EXPECT_EQ(host.WriteOutput(buffer, sizeof buffer), 6);
}

// The local date of the clock, checked against the C library's on the same
// day (taken before and after, so that midnight between them is no
// failure).
TEST(HostDate, IsToday) {
  const auto today = [] {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return DosDate{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday};
  };
  const DosDate before = today();
  WindowsHost host("printer");
  DosDate date;
  ASSERT_EQ(host.GetDate(date), 0);
  const DosDate after = today();
  if (before.day != after.day) GTEST_SKIP() << "midnight passed";
  EXPECT_EQ(date.year, before.year);
  EXPECT_EQ(date.month, before.month);
  EXPECT_EQ(date.day, before.day);
}

}  // namespace
