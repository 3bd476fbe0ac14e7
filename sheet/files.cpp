#include "sheet/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace {

std::string Reason() { return errno == 0 ? "" : std::string(": ") + std::strerror(errno); }

}  // namespace

std::vector<std::uint8_t> ReadWhole(const std::string& name, std::size_t most, std::string& failure) {
  std::vector<std::uint8_t> bytes;
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) {
    failure = name + " is a folder";
    return bytes;
  }
  errno = 0;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    failure = name + " cannot be opened" + Reason();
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
  if (std::ferror(file)) failure = name + " cannot be read" + Reason();
  std::fclose(file);  // read only: its close loses nothing
  return bytes;
}

std::string ReplaceOut(const std::string& out, std::span<const std::uint8_t> bytes) {
  std::random_device random;
  const std::string part = out + ".part-" + std::to_string(random() % 1000000);
  errno = 0;
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return out + " cannot be written: " + part + " cannot be made" + Reason();
  std::setvbuf(file, nullptr, _IONBF, 0);
  errno = 0;
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  std::string failure = written ? "" : out + " cannot be written" + Reason();
  errno = 0;
  if (std::fclose(file) != 0 && failure.empty()) failure = out + " cannot be written" + Reason();
  std::error_code error;
  if (failure.empty()) {
    std::filesystem::rename(part, out, error);
    if (!error) return "";
    failure = out + " cannot be replaced: " + error.message();
  }
  std::filesystem::remove(part, error);
  return failure;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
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
