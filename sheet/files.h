// The files of dbf2sheet and sheet2dbf (an input is read whole by
// ReadWhole, tools/tool_files.h; OUT is replaced whole by ReplaceWhole,
// host/file_replace.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Whether the two names name one existing file.
bool SameFile(const std::string& a, const std::string& b);

// The name ends in `suffix` (".xlsx"), case aside.
bool EndsWith(const std::string& name, const std::string& suffix);
