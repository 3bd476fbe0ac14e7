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
#include <bit>
#include <cassert>
#include <cstdint>
#include <optional>

using Real6 = std::array<std::uint8_t, 6>;

// Every zero this system writes: six bytes 00h.
constexpr Real6 Real6Zero{};

// An unsigned 128-bit integer: wide enough for the exact product of two
// 40-bit significands and for the exact scaled quotients below.
__extension__ typedef unsigned __int128 UInt128;

// The value as an integer significand and a power of two:
// value = (-1)^negative x significand x 2^binaryExponent. The significand
// is 0 for a zero (exponent byte 0), else from 2^39 to 2^40 - 1.
struct Real6Parts {
  bool negative = false;
  std::uint64_t significand = 0;
  int binaryExponent = 0;
};

constexpr Real6Parts SplitReal6(const Real6& bytes);

// The Real6 nearest to the exact value of a binary64. Empty when the value
// is out of range, infinite or not a number. Both zeros give Real6Zero.
std::optional<Real6> EncodeReal6(double value);

// The Real6 nearest to the exact value
//   (-1)^negative x numerator / denominator x 2^binaryExponent.
// Empty when out of range. `denominator` must be nonzero and below 2^88
// (the code asserts it); `numerator` may use all 128 bits.
constexpr std::optional<Real6> EncodeReal6Ratio(bool negative,
                                                UInt128 numerator,
                                                UInt128 denominator,
                                                int binaryExponent);

// Real6 arithmetic: the exact product or quotient, rounded once as above.
// Empty when the result is out of range or the divisor is zero. A zero
// result is Real6Zero.
constexpr std::optional<Real6> MultiplyReal6(const Real6& a, const Real6& b);
constexpr std::optional<Real6> DivideReal6(const Real6& dividend,
                                           const Real6& divisor);

// The exact rounding below is constexpr, so that constant tables are made
// by the same rule as the values computed at run time.

namespace real6_detail {

constexpr std::uint64_t HiddenBit = std::uint64_t{1} << 39;
constexpr int ExponentBias = 129;
// value = significand x 2^(E - SignificandOffset)
constexpr int SignificandOffset = 168;

// The number of bits of v, 0 for zero.
constexpr int BitLength(UInt128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  const auto low = static_cast<std::uint64_t>(v);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(low);
}

// The six bytes of a significand m (2^39 to 2^40 - 1) and exponent byte E.
constexpr Real6 PackReal6(bool negative, std::uint64_t m, int exponentByte) {
  const std::uint64_t fraction = m - HiddenBit;
  Real6 bytes{};
  bytes[0] = static_cast<std::uint8_t>(exponentByte);
  bytes[1] = static_cast<std::uint8_t>(fraction & 0xFF);
  bytes[2] = static_cast<std::uint8_t>((fraction >> 8) & 0xFF);
  bytes[3] = static_cast<std::uint8_t>((fraction >> 16) & 0xFF);
  bytes[4] = static_cast<std::uint8_t>((fraction >> 24) & 0xFF);
  bytes[5] = static_cast<std::uint8_t>(((fraction >> 32) & 0x7F) |
                                       (negative ? 0x80 : 0x00));
  return bytes;
}

}  // namespace real6_detail

constexpr Real6Parts SplitReal6(const Real6& bytes) {
  Real6Parts parts;
  parts.negative = (bytes[5] & 0x80) != 0;
  if (bytes[0] == 0) return parts;
  const std::uint64_t fraction =
      std::uint64_t{bytes[1]} | (std::uint64_t{bytes[2]} << 8) |
      (std::uint64_t{bytes[3]} << 16) | (std::uint64_t{bytes[4]} << 24) |
      (std::uint64_t{bytes[5] & 0x7Fu} << 32);
  parts.significand = real6_detail::HiddenBit | fraction;
  parts.binaryExponent = bytes[0] - real6_detail::SignificandOffset;
  return parts;
}

constexpr std::optional<Real6> EncodeReal6Ratio(bool negative,
                                                UInt128 numerator,
                                                UInt128 denominator,
                                                int binaryExponent) {
  assert(denominator != 0);
  assert(real6_detail::BitLength(denominator) <= 88);
  if (numerator == 0) return Real6Zero;

  // Scale so that q = floor(n / d) has 40 or 41 bits, exactly: the ratio of
  // numerator and denominator lies within a factor two of
  // 2^(bits of numerator - bits of denominator).
  const int shift = 40 - (real6_detail::BitLength(numerator) -
                          real6_detail::BitLength(denominator));
  UInt128 n = numerator;
  UInt128 d = denominator;
  if (shift >= 0) {
    n <<= shift;  // at most 88 + 40 bits
  } else if (denominator == 1) {
    n >>= -shift;  // the bits shifted out lie below half a unit
  } else {
    d <<= -shift;  // at most the bits of the numerator, less 40
  }
  // A denominator of 1 (products, whole numbers) needs no division: q is
  // then n shifted, and the rest is never looked at since q has 41 bits.
  const UInt128 q = d == 1 ? n : n / d;
  const UInt128 r = d == 1 ? 0 : n % d;

  // The value is (n / d) x 2^(binaryExponent - shift) = m x 2^(e - 39).
  std::uint64_t m = 0;
  int e = 0;
  bool roundUp = false;
  if (q >> 40 == 0) {
    m = static_cast<std::uint64_t>(q);
    e = binaryExponent - shift + 39;
    roundUp = r >= d - r;  // the rest is half a unit or more
  } else {
    // The dropped bit q mod 2 is worth half a unit; with it, any rest makes
    // more than a half, and without it the rest is below a half.
    m = static_cast<std::uint64_t>(q >> 1);
    e = binaryExponent - shift + 40;
    roundUp = (q & 1) != 0;
  }
  if (roundUp) ++m;
  if (m == real6_detail::HiddenBit << 1) {
    m = real6_detail::HiddenBit;
    ++e;
  }

  const int exponentByte = e + real6_detail::ExponentBias;
  if (exponentByte > 255) return std::nullopt;
  if (exponentByte < 1) return Real6Zero;
  return real6_detail::PackReal6(negative, m, exponentByte);
}

constexpr std::optional<Real6> MultiplyReal6(const Real6& a, const Real6& b) {
  const Real6Parts x = SplitReal6(a);
  const Real6Parts y = SplitReal6(b);
  if (x.significand == 0 || y.significand == 0) return Real6Zero;
  return EncodeReal6Ratio(x.negative != y.negative,
                          UInt128{x.significand} * y.significand, 1,
                          x.binaryExponent + y.binaryExponent);
}

constexpr std::optional<Real6> DivideReal6(const Real6& dividend,
                                           const Real6& divisor) {
  const Real6Parts x = SplitReal6(dividend);
  const Real6Parts y = SplitReal6(divisor);
  if (y.significand == 0) return std::nullopt;
  if (x.significand == 0) return Real6Zero;
  return EncodeReal6Ratio(x.negative != y.negative, x.significand,
                          y.significand, x.binaryExponent - y.binaryExponent);
}
