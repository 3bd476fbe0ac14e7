// The files of dbf2sheet and sheet2dbf: an input read whole; OUT is
// replaced whole by ReplaceWhole (host/file_replace.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The file's bytes, at most `most` and one more (so that a longer file is
// seen to be longer); empty with `failure` set when it cannot be read.
std::vector<std::uint8_t> ReadWhole(const std::string& name, std::size_t most, std::string& failure);

// Whether the two names name one existing file.
bool SameFile(const std::string& a, const std::string& b);

// The name ends in `suffix` (".xlsx"), case aside.
bool EndsWith(const std::string& name, const std::string& suffix);
