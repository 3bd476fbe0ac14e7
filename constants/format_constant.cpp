#include "constants/format_constant.h"

#include <array>
#include <cassert>
#include <cmath>

#include "constants/dbase_table.h"

namespace {

constexpr int SignificantDigits = 12;
// The last digit kept, counted from the first significant one, is at most
// the eleventh.
constexpr int MostDigitsKept = 11;
constexpr int Decimals = 3;

// 10^0 to 10^38 as exact integers, made once: 10^38 is below 2^127.
constexpr std::array<UInt128, 39> PowersOfTen = [] {
  std::array<UInt128, 39> powers = {};
  UInt128 power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// 10^n for n = 0 to 38 as an exact integer.
UInt128 PowerOfTen(int n) {
  assert(n >= 0 && n <= 38);
  return PowersOfTen[static_cast<std::size_t>(n)];
}

// floor(significand x 2^binaryExponent x 10^scale), for a magnitude of
// 0.0001 or more whose result has at most twelve digits: every
// intermediate value stays below 2^127.
UInt128 ScaledFloor(std::uint64_t significand, int binaryExponent, int scale) {
  UInt128 value = significand;
  if (scale >= 0) {
    value *= PowerOfTen(scale);
    return binaryExponent >= 0 ? value << binaryExponent
                               : value >> -binaryExponent;
  }
  // A scale below 0 means a magnitude of 10^12 or more, and so a whole
  // number.
  assert(binaryExponent >= 0);
  return (value << binaryExponent) / PowerOfTen(-scale);
}

// The digits that remain after the cut and the rounding: `kept` written
// with `count` digits, the first standing for 10^exponent. Every position
// past them is 0.
struct KeptDigits {
  UInt128 kept = 0;
  int count = 0;
  int exponent = 0;

  int DigitAt(int position) const {             // the digit for 10^position
    const int index = exponent - position + 1;  // 1-based, from the first
    if (index < 1 || index > count) return 0;
    return static_cast<int>((kept / PowerOfTen(count - index)) % 10);
  }
};

// The magnitude is below 0.0001 exactly when it keeps no digit.
bool BelowOneTenThousandth(const Real6Parts& parts) {
  if (parts.binaryExponent >= 0) return false;
  if (-parts.binaryExponent >= 127) return true;
  return UInt128{parts.significand} * 10000 <
         (UInt128{1} << -parts.binaryExponent);
}

KeptDigits RoundedDigits(const Real6Parts& parts) {
  if (parts.significand == 0 || BelowOneTenThousandth(parts)) return {};

  // The decimal exponent E with d1 at 10^E: first from the binary64 value,
  // then settled exactly by the number of digits it gives.
  const double magnitude =
      std::ldexp(static_cast<double>(parts.significand), parts.binaryExponent);
  int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  if (exponent < -4) exponent = -4;
  UInt128 first12 = 0;
  for (;;) {
    first12 = ScaledFloor(parts.significand, parts.binaryExponent,
                          SignificantDigits - 1 - exponent);
    if (first12 >= PowerOfTen(SignificantDigits)) {
      ++exponent;
    } else if (first12 < PowerOfTen(SignificantDigits - 1)) {
      --exponent;
    } else {
      break;
    }
  }

  // K counts the digits down to the third decimal.
  int count = exponent + 1 + Decimals;
  if (count > MostDigitsKept) count = MostDigitsKept;
  assert(count >= 0);
  KeptDigits digits;
  digits.kept = first12 / PowerOfTen(SignificantDigits - count);
  digits.count = count;
  digits.exponent = exponent;
  const auto next = first12 / PowerOfTen(SignificantDigits - 1 - count) % 10;
  if (next >= 5) {
    ++digits.kept;
    if (digits.kept == PowerOfTen(count)) {
      // A carry out of the first digit leaves the single digit 1.
      digits.kept = 1;
      digits.count = 1;
      ++digits.exponent;
    }
  }
  return digits;
}

// The longest text (the largest Real6 in full) fits the capacity; a character
// past it would be dropped rather than written beyond the array.
void Append(ConstantText& out, char c) {
  if (out.length >= out.text.size()) return;
  out.text[out.length] = c;
  ++out.length;
}

}  // namespace

ConstantText FormatConstant(const Real6& x) {
  const Real6Parts parts = SplitReal6(x);
  const KeptDigits digits = RoundedDigits(parts);

  ConstantText whole;
  if (parts.negative) Append(whole, '-');
  if (digits.exponent < 0) {
    Append(whole, '0');
  } else {
    for (int position = digits.exponent; position >= 0; --position) {
      Append(whole, static_cast<char>('0' + digits.DigitAt(position)));
    }
  }
  Append(whole, '.');
  for (int position = -1; position >= -Decimals; --position) {
    Append(whole, static_cast<char>('0' + digits.DigitAt(position)));
  }

  if (whole.length >= NumericFieldWidth) return whole;
  ConstantText field;
  const std::size_t blanks = NumericFieldWidth - whole.length;
  for (std::size_t b = 1; b <= blanks; ++b) Append(field, ' ');
  for (std::size_t c = 1; c <= whole.length; ++c) {
    Append(field, whole.text[c - 1]);
  }
  return field;
}
