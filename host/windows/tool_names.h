// Names for the command-line tools on Windows: their arguments as UTF-8,
// taken from the UTF-16 command line (never through the ANSI code page,
// whose best-fit mapping would change a name), and files opened by such a
// name whole, past MAX_PATH too (host/windows/long_path.h).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The arguments of wmain as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);
// `name` (UTF-8) in the form that Windows opens whole: UTF-16, after
// GetFullPathNameW, with \\?\ before a long one. Empty for a name that is
// no UTF-8 or past Windows' limit.
std::wstring WidePath(const std::string& name);
// Opens the file `name` (UTF-8) as fopen does with `mode` ("rb"); null
// with errno set when it does not open.
std::FILE* OpenUtf8(const std::string& name, const char* mode);
