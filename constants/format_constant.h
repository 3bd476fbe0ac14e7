// The text of a Real6 in a numeric field of the table: exactly three
// decimals, right-aligned in 9 characters, longer when it does not fit.
#pragma once

#include <cstddef>

#include "common/fixed_text.h"
#include "constants/real6.h"

// The longest text: a minus sign, 39 integer digits, the point and three
// decimals.
constexpr std::size_t ConstantTextCapacity = 44;

using ConstantText = FixedText<ConstantTextCapacity>;

// The text of x, computed from its exact value. A minus sign stands in
// front whenever the sign bit is set, even for a zero or a value that
// rounds to zero. The magnitude is cut to its first twelve significant
// digits, then rounded half up at the third decimal, or at the eleventh
// significant digit when that comes first; every later position is written
// as 0, and a magnitude below 0.0001 has no digit left. A text shorter than
// 9 characters gets blanks in front up to 9; a longer one is returned whole
// (the field then takes its first 9 characters). Never fails.
ConstantText FormatConstant(const Real6& x);
