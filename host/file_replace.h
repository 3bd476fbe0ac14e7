// How the tools with a command line (dbfcheck, printpreview) write a user's
// file: whole or not at all, never in place, never through a link planted at
// another name, and never over a file that one of the four programs is
// writing. The one place where a tool writes a file; each host has its own
// source (host/posix, host/windows).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What identifies an input as it was when it was read: the file (device and
// number, or the volume and index on Windows), its size and the times of its
// last change. `name` is the name it was read by, for the message that says
// it changed.
struct FileStamp {
  std::string name;
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds (Windows: 100 ns units)
  std::int64_t changed = 0;   // the same unit; 0 where the host has none

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file that `path` names now (a link's target), or nothing
// when it cannot be looked up. Taken before an input is read, it shows any
// change made while or after it is read.
std::optional<FileStamp> StampOf(const std::string& path);

// Replaces the file `out` whole with `bytes`:
//   - `out`, where it exists, must be a regular file that the user may
//     write, with one name: a device, FIFO, socket, folder, read-only or
//     hard-linked file is refused; a symbolic link names its target, which is
//     replaced (the link stays); a link to nothing is refused;
//   - two tools replacing one file take turns (the lock file `.NAME.lock`
//     beside it, gone again afterwards), and a file that one of the four
//     programs holds is refused as in use;
//   - the bytes go to a new file in the same folder, made under a name that
//     cannot already exist (never through a link), written whole and flushed
//     to the disk; it gets the old file's mode, owner and group (as far as
//     the user may set them), access list and extended attributes, a new file
//     0666 less the umask; when `input` is given, that input must still match
//     its stamp; the new file is then renamed over `out`, and the folder
//     flushed.
// Returns "" when `out` holds `bytes`. Otherwise one line for the user (the
// names in it shown safely) saying why nothing was written; `out` is then as
// it was and the new file gone. The caller adds its own name and exit code.
std::string ReplaceWhole(const std::string& out, std::span<const std::uint8_t> bytes,
                         const FileStamp* input = nullptr);

// Whether standard output is a terminal (a console window on Windows; the
// device NUL is none): a tool's binary output refuses one.
bool StandardOutputIsTerminal();
