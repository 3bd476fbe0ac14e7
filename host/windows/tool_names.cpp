/*
 * Carries names from the UTF-16 command line to UTF-8 and back. A name from Utf8Arguments can go
 * to OpenUtf8, which has WidePath turn it into a wide path for _wfopen. A failed conversion in
 * either direction gives an empty string.
 */
#include "host/windows/tool_names.h"

#include <windows.h>

#include <cerrno>
#include <cwchar>

#include "host/windows/long_path.h"

namespace {

// Windows' own limit of a name, with its NUL and the room of \\?\UNC\.
constexpr std::size_t PathRoom = 32767 + 1 + 8;

std::string Utf8(const wchar_t* wide) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0,
                                      nullptr, nullptr);
  // The length -1 makes n count the NUL: 0 is a failure, 1 an empty string, and "abc" gives 4, cut
  // to 3 below.
  if (n <= 1) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(n - 1));
  return text;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  // The program's own name, argv[0], is kept as the first element.
  for (int i = 1; i <= argc; ++i) arguments.push_back(Utf8(argv[i - 1]));
  return arguments;
}

std::wstring WidePath(const std::string& name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                      name.data(), size, nullptr, 0);
  if (n <= 0 || n > 32767) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size,
                        wide.data(), n);
  std::wstring path(PathRoom, L'\0');
  if (LongPathForm(wide.c_str(), path.data(), path.size()) != 0) return {};
  // Drops the NULs that fill the rest of the buffer, so that size() is the path's length.
  path.resize(std::wcslen(path.c_str()));
  return path;
}

std::FILE* OpenUtf8(const std::string& name, const char* mode) {
  const std::wstring path = WidePath(name);
  if (path.empty()) {
    // _wfopen is not reached here, so errno must be set by hand.
    errno = name.empty() ? ENOENT : ENAMETOOLONG;
    return nullptr;
  }
  std::wstring wideMode;
  for (const char* c = mode; *c != '\0'; ++c) wideMode += static_cast<wchar_t>(*c);
  return ::_wfopen(path.c_str(), wideMode.c_str());
}
