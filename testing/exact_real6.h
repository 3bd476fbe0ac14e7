// The exact Real6 reference of the tests and the fuzz targets, written
// apart from the code under test so that a fault there is not repeated
// here: the value of six Real6 bytes as an integer and a power of two, the
// Real6 nearest to a rational number (and to n / 1000), a value rounded to
// thousandths, and the grammar of a numeric field text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace exact {

__extension__ typedef unsigned __int128 U128;
using Bytes6 = std::array<std::uint8_t, 6>;

constexpr std::uint64_t HiddenBit = std::uint64_t{1} << 39;

// value = (-1)^negative x significand x 2^exponent; the significand is 0
// for a zero (exponent byte 0), else from 2^39 to 2^40 - 1.
struct Value {
  bool negative = false;
  std::uint64_t significand = 0;
  int exponent = 0;
};

inline Value ValueOf(const Bytes6& b) {
  Value v;
  v.negative = (b[5] & 0x80) != 0;
  if (b[0] == 0) return v;
  std::uint64_t fraction = b[5] & 0x7Fu;
  for (std::size_t i = 4; i >= 1; --i) fraction = fraction * 256 + b[i];
  v.significand = HiddenBit + fraction;
  v.exponent = b[0] - 168;
  return v;
}

inline int BitCount(U128 x) {
  int n = 0;
  while (x != 0) {
    ++n;
    x >>= 1;
  }
  return n;
}

inline bool IsZero(const Bytes6& b) {
  for (const std::uint8_t byte : b) {
    if (byte != 0) return false;
  }
  return true;
}

// The Real6 nearest to (-1)^negative x numerator / denominator x
// 2^exponent, halfway cases away from zero; a magnitude that rounds below
// 2^-128 is six bytes 00h, and one that rounds to 2^127 or more is empty.
// Both numbers must stay below 2^87, so that every shift here fits.
inline std::optional<Bytes6> Nearest(bool negative, U128 numerator,
                                     U128 denominator, int exponent) {
  if (numerator == 0) return Bytes6{};
  // Find t with 2^39 <= numerator x 2^t / denominator < 2^40.
  int t = 39 - (BitCount(numerator) - BitCount(denominator));
  U128 q = 0;
  U128 rest = 0;
  U128 divisor = 0;
  for (;;) {
    const U128 n = t >= 0 ? numerator << t : numerator;
    divisor = t >= 0 ? denominator : denominator << -t;
    q = n / divisor;
    rest = n % divisor;
    if (q < HiddenBit) {
      ++t;
      continue;
    }
    if (q >= 2 * U128{HiddenBit}) {
      --t;
      continue;
    }
    break;
  }
  std::uint64_t m = static_cast<std::uint64_t>(q);
  int exponentByte = exponent - t + 168;
  if (2 * rest >= divisor) ++m;
  if (m == 2 * HiddenBit) {
    m = HiddenBit;
    ++exponentByte;
  }
  if (exponentByte > 255) return std::nullopt;
  if (exponentByte < 1) return Bytes6{};
  const std::uint64_t fraction = m - HiddenBit;
  Bytes6 b{};
  b[0] = static_cast<std::uint8_t>(exponentByte);
  for (std::size_t i = 1; i <= 4; ++i) {
    b[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
  }
  b[5] = static_cast<std::uint8_t>((fraction >> 32) | (negative ? 0x80 : 0));
  return b;
}

// The Real6 nearest to (-1)^negative x thousandths / 1000, halfway cases
// away from zero; six bytes 00h for 0.
inline Bytes6 NearestToThousandths(bool negative, std::uint64_t thousandths) {
  return *Nearest(negative, thousandths, 1000, 0);  // always in range
}

// The magnitude of six Real6 bytes rounded half up to thousandths, as a
// count of them: floor(|value| x 1000 + 1/2). The magnitude must be below
// 2^53, so that the count fits.
inline std::uint64_t Thousandths(const Bytes6& b) {
  const Value v = ValueOf(b);
  if (v.significand == 0) return 0;
  const U128 scaled = U128{v.significand} * 1000;  // below 2^50
  if (v.exponent >= 0) return static_cast<std::uint64_t>(scaled << v.exponent);
  const int shift = -v.exponent;
  if (shift >= 100) return 0;  // far below a half
  return static_cast<std::uint64_t>((scaled + (U128{1} << (shift - 1))) >>
                                    shift);
}

inline U128 PowerOfTen(int n) {
  U128 p = 1;
  for (int i = 1; i <= n; ++i) p *= 10;
  return p;
}

// A numeric field text read by its grammar: blanks, a sign, integer
// digits, a point and fraction digits, an exponent in decimal or "$" and
// hexadecimal from -63 to 63, nothing after. Empty for an invalid text.
struct Written {
  bool negative = false;
  std::uint64_t digits = 0;  // all the digits as one integer N
  int scale = 0;             // k: the exponent less the fraction digits
};

inline std::optional<Written> ReadWritten(std::string_view t) {
  std::size_t i = 0;
  const auto at = [&](char c) { return i < t.size() && t[i] == c; };
  const auto digitAt = [&] {
    return i < t.size() && t[i] >= '0' && t[i] <= '9';
  };
  while (at(' ')) ++i;
  if (i == t.size()) return std::nullopt;
  Written w;
  if (at('-') || at('+')) w.negative = t[i++] == '-';
  int integerDigits = 0;
  while (digitAt()) {
    w.digits = w.digits * 10 + static_cast<std::uint64_t>(t[i++] - '0');
    ++integerDigits;
  }
  int fractionDigits = 0;
  if (at('.')) {
    ++i;
    while (digitAt()) {
      w.digits = w.digits * 10 + static_cast<std::uint64_t>(t[i++] - '0');
      ++fractionDigits;
    }
  } else if (integerDigits == 0) {
    return std::nullopt;
  }
  int exponent = 0;
  if (at('E') || at('e')) {
    ++i;
    bool negativeExponent = false;
    if (at('-') || at('+')) negativeExponent = t[i++] == '-';
    const bool hexadecimal = at('$');
    if (hexadecimal) ++i;
    int count = 0;
    for (;; ++i, ++count) {
      if (i == t.size()) break;
      const char c = t[i];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (hexadecimal && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (hexadecimal && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (digit < 0) break;
      exponent = exponent * (hexadecimal ? 16 : 10) + digit;
      if (exponent > 1000) exponent = 1000;
    }
    if (count == 0 || exponent > 63) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != t.size()) return std::nullopt;
  w.scale = exponent - fractionDigits;
  return w;
}

}  // namespace exact
