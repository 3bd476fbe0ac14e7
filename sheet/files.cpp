#include "sheet/files.h"

#include "common/shown_text.h"
#include "tools/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::string Reason() { return errno == 0 ? "" : std::string(": ") + std::strerror(errno); }

}  // namespace

std::vector<std::uint8_t> ReadWhole(const std::string& name, std::size_t most, std::string& failure) {
  std::vector<std::uint8_t> bytes;
  std::error_code error;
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
    if (bytes.size() > most || got < Block) break;
  }
  if (std::ferror(file)) failure = ShownName(name) + " cannot be read" + Reason();
  std::fclose(file);  // read only: its close loses nothing
  return bytes;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(NamedPath(a), NamedPath(b), error) && !error;
}

bool EndsWith(const std::string& name, const std::string& suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t k = 0; k < suffix.size(); ++k) {
    char c = name[name.size() - suffix.size() + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[k]) return false;
  }
  return true;
}
