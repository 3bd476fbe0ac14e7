// The checked file and printer operations.
//
// An operation that fails leaves its DOS error number pending
// (common/pending_error.h); every later checked operation then does nothing,
// until the run-time error stop reports it. Failures that a program reports
// with its own message (a lookup, an open or a create by a typed name) are
// returned instead and never left pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/platform.h"

// A file name as the host sees it: the first 79 characters of the name as
// typed, ended early by a NUL, and always NUL-terminated.
struct HostName {
  char text[80] = {};
};
HostName MakeHostName(std::string_view typed);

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
// their own failure pending for the next check.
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
