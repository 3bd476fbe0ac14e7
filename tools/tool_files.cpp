/*
 * Opens files by name and reads them into memory, stopping once a size limit is passed. ReadWhole
 * turns folders away, then opens through OpenNamed. Failures go into the caller's string, which
 * success leaves untouched, so it must be passed in empty.
 */
#include "tools/tool_files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/shown_text.h"

#ifdef _WIN32
#include "host/windows/tool_names.h"
#endif

std::FILE* OpenNamed(const std::string& name, const char* mode) {
#ifdef _WIN32
  return OpenUtf8(name, mode);
#else
  return std::fopen(name.c_str(), mode);
#endif
}

std::filesystem::path NamedPath(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

bool IsOptionWord(const std::string& arg) {
#ifdef _WIN32
  if (arg.size() > 1 && arg[0] == '/') return true;
#endif
  return arg.size() > 1 && arg[0] == '-';
}

namespace {

std::string Reason() { return errno == 0 ? "" : std::string(": ") + std::strerror(errno); }

}  // namespace

std::vector<std::uint8_t> ReadWhole(const std::string& name, std::size_t most, std::string& failure) {
  std::vector<std::uint8_t> bytes;
  std::error_code error;
  // With an error code, a missing name gives false instead of throwing, so the open below reports
  // why.
  if (std::filesystem::is_directory(NamedPath(name), error)) {
    failure = ShownName(name) + " is a folder";
    return bytes;
  }
  errno = 0;
  std::FILE* file = OpenNamed(name, "rb");
  if (file == nullptr) {
    failure = ShownName(name) + " cannot be opened" + Reason();
    return bytes;
  }
  constexpr std::size_t Block = 65536;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + Block);
    errno = 0;
    const std::size_t got = std::fread(bytes.data() + had, 1, Block, file);
    bytes.resize(had + got);
    // A short read means the end or an error, told apart by ferror below: 70000 bytes come as
    // 65536, then 4464.
    if (bytes.size() > most || got < Block) break;
  }
  if (std::ferror(file)) failure = ShownName(name) + " cannot be read" + Reason();
  std::fclose(file);  // read only: its close loses nothing
  return bytes;
}

