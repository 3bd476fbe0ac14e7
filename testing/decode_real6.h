// A Real6 as a binary64, for the tests and fuzz targets that compare what
// the programs write with the value stored: the programs themselves never
// decode a Real6 to a binary64.
#pragma once

#include <cmath>

#include "constants/real6.h"

// The exact value of a Real6 and its sign bit. `value` is a binary64, which
// holds every Real6 exactly; a zero (exponent byte 0) has `value` +0.0 and
// hands back the sign bit of byte 5 unchanged.
struct DecodedReal6 {
  double value = 0.0;
  bool negative = false;
};

// Reads the six bytes; never fails.
inline DecodedReal6 DecodeReal6(const Real6& bytes) {
  const Real6Parts parts = SplitReal6(bytes);
  if (parts.significand == 0) return {0.0, parts.negative};
  // 40 significant bits and a binary exponent of -167 to 87: exact.
  const double magnitude =
      std::ldexp(static_cast<double>(parts.significand), parts.binaryExponent);
  return {parts.negative ? -magnitude : magnitude, parts.negative};
}
