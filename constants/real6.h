// The 6-byte floating-point number of the constants file, and its exact
// rounding.
//
// Bytes: 0 the exponent byte E (bias 129; 0 means zero), 1 to 4 the fraction
// bits 0 to 31, 5 the fraction bits 32 to 38 in bits 0 to 6 and the sign in
// bit 7. A nonzero value is (-1)^s x (2^39 + F) x 2^(E - 168): a 40-bit
// significand with a hidden leading 1. There are no infinities and nothing
// below 2^-128 but zero.
//
// Every rounding here is of an exact value to the nearest Real6, a value
// halfway between two of them going to the larger magnitude. A magnitude
// that rounds below 2^-128 becomes zero, without its sign; one that rounds to
// 2^127 or more is out of range, which is reported and never stored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

using Real6 = std::array<std::uint8_t, 6>;

// Every zero this system writes: six bytes 00h.
constexpr Real6 Real6Zero{};

// An unsigned 128-bit integer: wide enough for the exact product of two
// 40-bit significands and for the exact scaled quotients below.
__extension__ typedef unsigned __int128 UInt128;

// The exact value of a Real6 and its sign bit. `value` is a binary64, which
// holds every Real6 exactly; a zero (exponent byte 0) has `value` +0.0 and
// hands back the sign bit of byte 5 unchanged.
struct DecodedReal6 {
  double value = 0.0;
  bool negative = false;
};

// The value as an integer significand and a power of two:
// value = (-1)^negative x significand x 2^binaryExponent. The significand
// is 0 for a zero (exponent byte 0), else from 2^39 to 2^40 - 1.
struct Real6Parts {
  bool negative = false;
  std::uint64_t significand = 0;
  int binaryExponent = 0;
};

// Reads the six bytes; never fails.
DecodedReal6 DecodeReal6(const Real6& bytes);
Real6Parts SplitReal6(const Real6& bytes);

// The Real6 nearest to the exact value of a binary64. Empty when the value
// is out of range, infinite or not a number. Both zeros give Real6Zero.
std::optional<Real6> EncodeReal6(double value);

// The Real6 nearest to the exact value
//   (-1)^negative x numerator / denominator x 2^binaryExponent.
// Empty when out of range. `denominator` must be nonzero and below 2^88
// (the code asserts it); `numerator` may use all 128 bits.
std::optional<Real6> EncodeReal6Ratio(bool negative, UInt128 numerator,
                                      UInt128 denominator,
                                      int binaryExponent);

// Real6 arithmetic: the exact product or quotient, rounded once as above.
// Empty when the result is out of range or the divisor is zero. A zero
// result is Real6Zero.
std::optional<Real6> MultiplyReal6(const Real6& a, const Real6& b);
std::optional<Real6> DivideReal6(const Real6& dividend, const Real6& divisor);
