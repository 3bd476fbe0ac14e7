// A name as Windows opens it whole, past MAX_PATH too: shared by the host
// and the command-line tools.
#pragma once

#include <cstddef>

// The name in the form that CreateFileW and its kin take at any length up
// to Windows' own limit: GetFullPathNameW of `name` (so that Windows' own
// name rules apply to every name: a folder of the current directory, the
// blanks and dots that end a name dropped, device names), with `\\?\`
// (`\\?\UNC\` for a share) put before it only when it is longer than fits
// in MAX_PATH. An empty name stays empty, for the call to refuse. Fills
// `path` (`capacity` characters with the NUL) and returns 0, or the Windows
// error code: ERROR_FILENAME_EXCED_RANGE for a path that does not fit.
unsigned long LongPathForm(const wchar_t* name, wchar_t* path,
                           std::size_t capacity);
