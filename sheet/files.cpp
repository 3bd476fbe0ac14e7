/*
 * Compares file names, by the file they lead to or by their ending.
 */
#include "sheet/files.h"

#include "tools/tool_files.h"

#include <filesystem>
#include <system_error>

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(NamedPath(a), NamedPath(b), error) && !error;
}

bool EndsWith(const std::string& name, const std::string& suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t k = 0; k < suffix.size(); ++k) {
    char c = name[name.size() - suffix.size() + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only the name is lowered, so `suffix` must be given in lower case to match.
    if (c != suffix[k]) return false;
  }
  return true;
}
