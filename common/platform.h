// The DOS services that the four programs use, as one small interface.
//
// Every call returns a DOS error number, 0 for none. The host implementation
// maps the host's errors to those numbers; the fake used by the tests keeps
// everything in memory. Nothing above this seam knows which one it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

using FileHandle = int;

// The host's own limit of a file name, a constant of each host's build.
// A name is used whole up to it; a longer one names no file: it is refused,
// never cut (cut, it could name another file, which would then be read or
// written as if asked for), and Find First, Open File and Create File fail
// on it with error 3, path not found.
//
// TypedNameRoom is the most bytes of a typed line that can hold a name
// within the limit: the console keeps that many and one more, so that a
// longer line is seen to be longer.
#if defined(__EMSCRIPTEN__)
// The browser's folder: 255 bytes of UTF-8.
constexpr std::size_t MostNameBytes = 255;
constexpr std::size_t TypedNameRoom = MostNameBytes;
#elif defined(_WIN32)
// Windows: 32767 UTF-16 characters, counted by the host once the name is
// converted. Each is at most three bytes of the console's code page (UTF-8
// at most), and a name may come inside a pair of double quotes.
constexpr std::size_t MostNameUnits = 32767;
constexpr std::size_t TypedNameRoom = 3 * MostNameUnits + 2;
#else
// Linux: PATH_MAX (4096) less its NUL.
constexpr std::size_t MostNameBytes = 4095;
constexpr std::size_t TypedNameRoom = MostNameBytes;
#endif

// Whether a name is past what any name within the host's limit takes (on
// Windows the host counts the UTF-16 characters as well).
constexpr bool NameTooLong(std::string_view name) {
  return name.size() > TypedNameRoom;
}

struct DosDate {
  int year = 0;   // full year, such as 2024
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Standard input (handle 0): reads up to `size` bytes; `got` 0 is the end
  // of the input.
  [[nodiscard]] virtual int ReadInput(std::uint8_t* buffer, std::size_t size,
                                      std::size_t& got) = 0;
  // Standard output (handle 1): writes all `size` bytes or fails.
  [[nodiscard]] virtual int WriteOutput(const std::uint8_t* data,
                                        std::size_t size) = 0;
  // Get Device Information on handle 1: true for a character device.
  [[nodiscard]] virtual bool OutputIsDevice() = 0;

  // Names are NUL-terminated, as the program was given them, and may be
  // longer than the host's limit (NameTooLong).
  //
  // Find First: whether an entry of that name exists, and its size in bytes.
  [[nodiscard]] virtual int FindFirst(const char* name,
                                      std::uint64_t& size) = 0;
  // Open File for reading only.
  [[nodiscard]] virtual int OpenFile(const char* name, FileHandle& handle) = 0;
  // Create File: creates or empties the file for writing.
  [[nodiscard]] virtual int CreateFile(const char* name,
                                       FileHandle& handle) = 0;
  // Read: up to `size` bytes; `got` below `size` only at the end of the file.
  [[nodiscard]] virtual int ReadFile(FileHandle handle, std::uint8_t* buffer,
                                     std::size_t size, std::size_t& got) = 0;
  // Write: all `size` bytes, or the bytes that fit and an error (101 when
  // the disk is full).
  [[nodiscard]] virtual int WriteFile(FileHandle handle,
                                      const std::uint8_t* data,
                                      std::size_t size) = 0;
  [[nodiscard]] virtual int CloseFile(FileHandle handle) = 0;

  // Get Date: today's local date.
  [[nodiscard]] virtual int GetDate(DosDate& date) = 0;

  // The printer device LPT1: opened for writing in raw mode, never created.
  [[nodiscard]] virtual int OpenPrinter() = 0;
  // Writes all `size` bytes to the printer, or fails with 152, 159 or 160;
  // the bytes taken before a failure stay sent.
  [[nodiscard]] virtual int WritePrinter(const std::uint8_t* data,
                                         std::size_t size) = 0;
  // Closes the printer after the last write. A failure (the last bytes of
  // a capture file that could not be kept) is numbered as a failed printer
  // write: 152, 159 or 160; 6 when the printer is not open.
  [[nodiscard]] virtual int ClosePrinter() = 0;

  // Terminate with Return Code.
  [[noreturn]] virtual void Exit(int code) = 0;
};
