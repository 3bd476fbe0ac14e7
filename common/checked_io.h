// The checked file and printer operations.
//
// A checked operation names the place of its step: when it fails, the
// run-time error stop (common/stop.h) ends the program there, so no caller
// can forget to report a failure. While an error is pending (a console step
// not yet checked, a printer that would not open) an operation does
// nothing and stops at its place with that error. Failures that a program
// reports with its own message (a lookup, an open or a create by a typed
// name) are returned instead, never left pending, and must be used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/console.h"
#include "common/platform.h"
#include "common/run.h"
#include "common/stop.h"

// The most characters of a name that the host is given: the most that a
// line keeps as typed, enough for the host to tell a name that is too long
// (common/platform.h).
constexpr std::size_t HostNameLength = LineRoom;
static_assert(HostNameLength > TypedNameRoom);

// A file name as the host sees it: the first HostNameLength characters of
// the name as typed, ended early by a NUL, and always NUL-terminated. It is
// kept in one buffer of static storage (never on the stack), which the next
// call fills anew.
const char* HostName(std::string_view typed);

// Own-reported operations: each returns the DOS error number of the call on
// the host name of the typed name (LineText::Typed), which the host refuses
// when it is too long. Each program calls them right after a checked step,
// so that no failure is pending then.
[[nodiscard]] int LookUpFile(Run& run, std::string_view typedName,
                             std::uint64_t& size);
[[nodiscard]] int OpenByName(Run& run, std::string_view typedName,
                             FileHandle& handle);
[[nodiscard]] int CreateByName(Run& run, std::string_view typedName,
                               FileHandle& handle);

// Checked operations; each stops the program at `place` on failure.
//
// Fills all of `buffer`; fewer bytes is error 100.
void ReadExact(Run& run, FileHandle handle, std::span<std::uint8_t> buffer,
               Place place);
// Reads up to the size of `buffer` and returns how many bytes came (at most
// that size); 0 at the end of the file.
std::size_t ReadSome(Run& run, FileHandle handle,
                     std::span<std::uint8_t> buffer, Place place);
// Writes all the bytes; a disk that fills is error 101.
void WriteExact(Run& run, FileHandle handle,
                std::span<const std::uint8_t> bytes, Place place);
void CloseChecked(Run& run, FileHandle handle, Place place);
// Today's date.
DosDate GetDateChecked(Run& run, Place place);

// The printer channel. The open has no place of its own: its failure stays
// pending, so that the first console output does nothing and the check
// after it stops the program.
void OpenPrinterChannel(Run& run);
// Sends the bytes (nothing for none); those taken before a failure stay
// sent.
void SendToPrinter(Run& run, std::span<const std::uint8_t> bytes, Place place);
// Closes the printer after the last byte sent: a capture file whose last
// bytes cannot be kept fails here.
void ClosePrinterChannel(Run& run, Place place);
