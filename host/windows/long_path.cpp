#include "host/windows/long_path.h"

#include <windows.h>

#include <cwchar>
#include <string_view>

namespace {

bool StartsWith(const wchar_t* text, std::wstring_view start) {
  return std::wstring_view(text).substr(0, start.size()) == start;
}

}  // namespace

unsigned long LongPathForm(const wchar_t* name, wchar_t* path,
                           std::size_t capacity) {
  if (capacity == 0) return ERROR_FILENAME_EXCED_RANGE;
  if (name[0] == L'\0') {
    path[0] = L'\0';
    return 0;
  }
  // Room for the longest prefix before the full path.
  constexpr std::wstring_view Long = L"\\\\?\\";
  constexpr std::wstring_view LongShare = L"\\\\?\\UNC\\";
  if (capacity <= LongShare.size()) return ERROR_FILENAME_EXCED_RANGE;
  wchar_t* const full = path + LongShare.size();
  const DWORD room = static_cast<DWORD>(capacity - LongShare.size());
  const DWORD length = ::GetFullPathNameW(name, room, full, nullptr);
  if (length == 0) return ::GetLastError();
  if (length >= room) return ERROR_FILENAME_EXCED_RANGE;
  // A path that fits (with its NUL) in MAX_PATH, or one already in a form
  // that no rule changes (\\?\, and devices as \\.\), goes as it is.
  const bool fits = length < MAX_PATH;
  if (fits || StartsWith(full, Long) || StartsWith(full, L"\\\\.\\")) {
    std::wmemmove(path, full, length + 1);
    return 0;
  }
  // A share (\\server\share\...) becomes \\?\UNC\server\share\...
  if (StartsWith(full, L"\\\\")) {
    std::wmemcpy(path, LongShare.data(), LongShare.size());
    std::wmemmove(path + LongShare.size(), full + 2, length - 1);
    return 0;
  }
  std::wmemmove(path + Long.size(), full, length + 1);
  std::wmemcpy(path, Long.data(), Long.size());
  return 0;
}
