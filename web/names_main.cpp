// The names of the page's folder as the programs' folder matches them
// (host/web/memory_folder.h), behind one call, so that the page keeps its
// copy of the folder under the same names as every run's.
#include <cstddef>
#include <string>
#include <string_view>

#include "host/web/memory_folder.h"

// Turns the `size` bytes at `name` into the name the folder matches them
// by, of the same length.
extern "C" __attribute__((used)) void folder_matched_name(char* name,
                                                         std::size_t size) {
  const std::string matched =
      MemoryFolder::MatchedName(std::string_view(name, size));
  matched.copy(name, matched.size());
}
