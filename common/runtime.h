// The run-time error stop and the checked input and output operations.
//
// An operation that fails leaves its DOS error number pending; every later
// checked operation then does nothing, until the next CheckIo writes
//   "Runtime error NNN at XXXX:XXXX." CR LF
// to standard output and ends the program with NNN as its exit code.
// Failures that a program reports with its own message (a lookup, an open or
// a create by a typed name) are returned instead and never left pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/platform.h"

// The place of a checked step, shown as "XXXX:XXXX": the first four digits
// name the program and module, the last four the step.
struct Place {
  std::uint16_t module = 0;
  std::uint16_t step = 0;
};

// Program numbers, the first two hexadecimal digits of every module.
constexpr std::uint16_t ExportProgram = 0x1100;
constexpr std::uint16_t ImportProgram = 0x1200;
constexpr std::uint16_t DotProgram = 0x1300;
constexpr std::uint16_t LaserProgram = 0x1400;

// A file name as the host sees it: the first 79 characters of the name as
// typed, ended early by a NUL, and always NUL-terminated.
struct HostName {
  char text[80] = {};
};
HostName MakeHostName(std::string_view typed);

// Starts a run: all console and error state back to zero, as in a new
// process, and the kind of standard output asked once.
void StartRun(Platform& dos);

// The pending DOS error number, 0 for none.
int PendingError();
// Leaves `error` pending unless an earlier one is (0 leaves nothing).
void SetPending(int error);

// Stops the program with the run-time error of the pending failure, if any:
// writes what is buffered for standard output, then the message, then exits
// with the error number. Returns only when nothing failed.
void CheckIo(Platform& dos, Place place);

// Ends a run that did not stop with a run-time error: standard output is
// flushed (a failure there is the run-time error at `place`), then Exit.
[[noreturn]] void EndProgram(Platform& dos, Place place, int exitCode);

// Own-reported operations: each returns the DOS error number of the call on
// the first 79 characters of the typed name. They do nothing and return the
// pending error when one is pending.
[[nodiscard]] int LookUpFile(Platform& dos, std::string_view typedName,
                             std::uint64_t& size);
[[nodiscard]] int OpenByName(Platform& dos, std::string_view typedName,
                             FileHandle& handle);
[[nodiscard]] int CreateByName(Platform& dos, std::string_view typedName,
                               FileHandle& handle);

// Checked operations: they do nothing while an error is pending, and leave
// their own failure pending for the next CheckIo.
//
// Reads exactly `size` bytes; fewer is error 100.
void ReadExact(Platform& dos, FileHandle handle, std::uint8_t* buffer,
               std::size_t size);
// Reads up to `size` bytes and returns how many came; 0 at the end of the
// file and while an error is pending.
std::size_t ReadSome(Platform& dos, FileHandle handle, std::uint8_t* buffer,
                     std::size_t size);
// Writes all `size` bytes; a disk that fills is error 101.
void WriteExact(Platform& dos, FileHandle handle, const std::uint8_t* data,
                std::size_t size);
void CloseChecked(Platform& dos, FileHandle handle);
// Today's date; zero fields when an error is pending or the call failed.
DosDate GetDateChecked(Platform& dos);

// The printer channel. The open's failure stays pending, so that the first
// console output does nothing and the check after it stops the program.
void OpenPrinterChannel(Platform& dos);
void SendToPrinter(Platform& dos, const std::uint8_t* data, std::size_t size);
