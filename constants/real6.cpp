#include "constants/real6.h"

#include <bit>
#include <cassert>
#include <cmath>

namespace {

constexpr std::uint64_t HiddenBit = std::uint64_t{1} << 39;
constexpr int ExponentBias = 129;
// value = significand x 2^(E - SignificandOffset)
constexpr int SignificandOffset = 168;

// The number of bits of v, 0 for zero.
int BitLength(UInt128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  const auto low = static_cast<std::uint64_t>(v);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(low);
}

// The six bytes of a significand m (2^39 to 2^40 - 1) and exponent byte E.
Real6 PackReal6(bool negative, std::uint64_t m, int exponentByte) {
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

}  // namespace

Real6Parts SplitReal6(const Real6& bytes) {
  Real6Parts parts;
  parts.negative = (bytes[5] & 0x80) != 0;
  if (bytes[0] == 0) return parts;
  const std::uint64_t fraction =
      std::uint64_t{bytes[1]} | (std::uint64_t{bytes[2]} << 8) |
      (std::uint64_t{bytes[3]} << 16) | (std::uint64_t{bytes[4]} << 24) |
      (std::uint64_t{bytes[5] & 0x7Fu} << 32);
  parts.significand = HiddenBit | fraction;
  parts.binaryExponent = bytes[0] - SignificandOffset;
  return parts;
}

DecodedReal6 DecodeReal6(const Real6& bytes) {
  const Real6Parts parts = SplitReal6(bytes);
  if (parts.significand == 0) return {0.0, parts.negative};
  // 40 significant bits and a binary exponent of -167 to 87: exact.
  const double magnitude = std::ldexp(static_cast<double>(parts.significand),
                                      parts.binaryExponent);
  return {parts.negative ? -magnitude : magnitude, parts.negative};
}

std::optional<Real6> EncodeReal6Ratio(bool negative, UInt128 numerator,
                                      UInt128 denominator,
                                      int binaryExponent) {
  assert(denominator != 0);
  assert(BitLength(denominator) <= 88);
  if (numerator == 0) return Real6Zero;

  // Scale so that q = floor(n / d) has 40 or 41 bits, exactly: the ratio of
  // numerator and denominator lies within a factor two of
  // 2^(bits of numerator - bits of denominator).
  const int shift = 40 - (BitLength(numerator) - BitLength(denominator));
  UInt128 n = numerator;
  UInt128 d = denominator;
  if (shift >= 0) {
    n <<= shift;  // at most 88 + 40 bits
  } else {
    d <<= -shift;  // at most the bits of the numerator, less 40
  }
  const UInt128 q = n / d;
  const UInt128 r = n % d;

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
  if (m == HiddenBit << 1) {
    m = HiddenBit;
    ++e;
  }

  const int exponentByte = e + ExponentBias;
  if (exponentByte > 255) return std::nullopt;
  if (exponentByte < 1) return Real6Zero;
  return PackReal6(negative, m, exponentByte);
}

std::optional<Real6> EncodeReal6(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0.0) return Real6Zero;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  // 0.5 <= fraction < 1, so fraction x 2^53 is a whole number below 2^53.
  const auto significand =
      static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return EncodeReal6Ratio(value < 0.0, significand, 1, exponent - 53);
}

std::optional<Real6> MultiplyReal6(const Real6& a, const Real6& b) {
  const Real6Parts x = SplitReal6(a);
  const Real6Parts y = SplitReal6(b);
  if (x.significand == 0 || y.significand == 0) return Real6Zero;
  return EncodeReal6Ratio(x.negative != y.negative,
                          UInt128{x.significand} * y.significand, 1,
                          x.binaryExponent + y.binaryExponent);
}

std::optional<Real6> DivideReal6(const Real6& dividend,
                                 const Real6& divisor) {
  const Real6Parts x = SplitReal6(dividend);
  const Real6Parts y = SplitReal6(divisor);
  if (y.significand == 0) return std::nullopt;
  if (x.significand == 0) return Real6Zero;
  return EncodeReal6Ratio(x.negative != y.negative, x.significand,
                          y.significand,
                          x.binaryExponent - y.binaryExponent);
}
