#include "tools/tool_files.h"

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
