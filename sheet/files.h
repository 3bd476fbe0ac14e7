// The files of dbf2sheet and sheet2dbf: an input read whole, and OUT
// replaced whole or not at all, in one place for both tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The file's bytes, at most `most` and one more (so that a longer file is
// seen to be longer); empty with `failure` set when it cannot be read.
std::vector<std::uint8_t> ReadWhole(const std::string& name, std::size_t most, std::string& failure);

// Writes `bytes` to OUT whole: under a name of its own beside OUT first,
// then put in OUT's place in one step, so that OUT is never seen empty or
// partial. "" when written; otherwise why not, and OUT is as it was.
std::string ReplaceOut(const std::string& out, std::span<const std::uint8_t> bytes);

// Whether the two names name one existing file.
bool SameFile(const std::string& a, const std::string& b);

// The name ends in `suffix` (".xlsx"), case aside.
bool EndsWith(const std::string& name, const std::string& suffix);
