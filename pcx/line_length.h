// The line lengths that the printing programs accept: a whole number of
// steps of 8 bytes, so that a line is a whole number of 64-dot blocks. The
// reader refuses any other; the print preview knows no other.
#pragma once

#include <cstddef>

inline constexpr std::size_t LineLengthStep = 8;  // bytes
