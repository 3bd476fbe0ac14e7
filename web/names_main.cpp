// The names of the page's folder as the programs' folder matches them
// (host/web/memory_folder.h), behind one call, so that the page keeps its
// copy of the folder under the same names as every run's.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/platform.h"
#include "host/web/memory_folder.h"

// The name that the `size` bytes at `name` are matched by: its bytes, kept
// until the next call, and their number in `*matchedSize` (a letter's
// capital may take more or fewer bytes than the letter).
extern "C" __attribute__((used)) const char* folder_matched_name(
    const char* name, std::size_t size, std::size_t* matchedSize) {
  static std::string matched;
  matched = MemoryFolder::MatchedName(std::string_view(name, size));
  *matchedSize = matched.size();
  return matched.data();
}

// The longest name, in bytes, that the programs open: a longer one is
// refused, never cut.
extern "C" __attribute__((used)) std::size_t folder_name_limit() {
  return MostNameBytes;
}
