#include "constants/parse_constant.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "constants/dbase_table.h"

namespace {

constexpr Real6 Ten{0x84, 0x00, 0x00, 0x00, 0x00, 0x20};
constexpr int LargestExponent = 63;  // the written exponent, either sign
constexpr int LargestScale = 38;     // |k| after the first division
constexpr int FirstDivisionBelow = -36;
constexpr std::size_t LastPowerOfTen = 9;
// A field of 9 characters holds at most 9 digits; a longer text with more
// digits than a 64-bit N holds is refused rather than wrapped.
constexpr int MostDigits = 18;

// A number as written: sign, all its digits as one integer N, and the
// power of ten k that N is to be scaled by.
struct WrittenNumber {
  bool negative = false;
  std::uint64_t digits = 0;
  int scale = 0;
};

// Reads the text from left to right; every test of a character first
// checks that one is left.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  bool Take(char c) {
    if (AtEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // The value of a decimal digit next, taken; or -1, taking nothing.
  int TakeDigit() {
    if (AtEnd() || text_[at_] < '0' || text_[at_] > '9') return -1;
    return text_[at_++] - '0';
  }
  int TakeHexDigit() {
    if (AtEnd()) return -1;
    const char c = text_[at_];
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (value >= 0) ++at_;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Digits in base 10 or 16 (at least one) as an exponent magnitude; values
// above 63 count as 64, which no check lets through.
std::optional<int> ReadExponentDigits(TextReader& reader, bool hexadecimal) {
  const int base = hexadecimal ? 16 : 10;
  int value = 0;
  int count = 0;
  for (;;) {
    const int digit = hexadecimal ? reader.TakeHexDigit() : reader.TakeDigit();
    if (digit < 0) break;
    ++count;
    value = value * base + digit;
    if (value > LargestExponent) value = LargestExponent + 1;
  }
  if (count == 0) return std::nullopt;
  return value;
}

// The grammar of a valid number; empty for an invalid text.
std::optional<WrittenNumber> ReadNumber(std::string_view text) {
  TextReader reader(text);
  while (reader.Take(' ')) {
  }
  if (reader.AtEnd()) return std::nullopt;

  WrittenNumber number;
  if (reader.Take('-')) {
    number.negative = true;
  } else {
    reader.Take('+');
  }

  int digitCount = 0;
  int integerDigits = 0;
  int fractionDigits = 0;
  for (int digit = reader.TakeDigit(); digit >= 0; digit = reader.TakeDigit()) {
    number.digits = number.digits * 10 + static_cast<std::uint64_t>(digit);
    ++integerDigits;
    ++digitCount;
    if (digitCount > MostDigits) return std::nullopt;
  }
  const bool point = reader.Take('.');
  if (integerDigits == 0 && !point) return std::nullopt;
  if (point) {
    for (int digit = reader.TakeDigit(); digit >= 0;
         digit = reader.TakeDigit()) {
      number.digits = number.digits * 10 + static_cast<std::uint64_t>(digit);
      ++fractionDigits;
      ++digitCount;
      if (digitCount > MostDigits) return std::nullopt;
    }
  }

  int exponent = 0;
  if (reader.Take('E') || reader.Take('e')) {
    bool negativeExponent = false;
    if (reader.Take('-')) {
      negativeExponent = true;
    } else {
      reader.Take('+');
    }
    const auto magnitude = ReadExponentDigits(reader, reader.Take('$'));
    if (!magnitude || *magnitude > LargestExponent) return std::nullopt;
    exponent = negativeExponent ? -*magnitude : *magnitude;
  }
  if (!reader.AtEnd()) return std::nullopt;

  number.scale = exponent - fractionDigits;
  return number;
}

// P for |k| = 0 to 38: entry |k| div 4 of PowersOfTen, then multiplied by
// ten |k| mod 4 times, each product rounded. All of them lie in range.
constexpr std::array<Real6, LargestScale + 1> ScalePowers = [] {
  std::array<Real6, LargestScale + 1> powers{};
  for (int magnitude = 0; magnitude <= LargestScale; ++magnitude) {
    Real6 power = PowersOfTen[static_cast<std::size_t>(magnitude / 4)];
    for (int step = 1; step <= magnitude % 4; ++step) {
      power = MultiplyReal6(power, Ten).value();
    }
    powers[static_cast<std::size_t>(magnitude)] = power;
  }
  return powers;
}();

// N x 10^k in rounded Real6 steps. For |k| up to 17 every power of ten and
// every product on the way to it is exact, so the only rounding is the
// last product or quotient: the nearest Real6 to the decimal value.
std::optional<Real6> Scale(std::uint64_t digits, int scale) {
  std::optional<Real6> x = EncodeReal6Ratio(false, digits, 1, 0);
  if (scale < FirstDivisionBelow) {
    x = DivideReal6(*x, PowersOfTen[LastPowerOfTen]);
    scale -= FirstDivisionBelow;
  }
  if (!x || scale < -LargestScale || scale > LargestScale) {
    return std::nullopt;
  }
  const Real6& power =
      ScalePowers[static_cast<std::size_t>(scale < 0 ? -scale : scale)];
  return scale >= 0 ? MultiplyReal6(*x, power) : DivideReal6(*x, power);
}

}  // namespace

ReadConstantResult ReadConstant(std::string_view text) {
  assert(text.size() <= NumericFieldWidth);
  const auto number = ReadNumber(text);
  if (!number) return {ConstantReading::NoNumber, Real6Zero};
  auto x = Scale(number->digits, number->scale);
  if (!x) return {ConstantReading::OutOfRange, Real6Zero};
  if (number->negative && (*x)[0] != 0) (*x)[5] |= 0x80;
  return {ConstantReading::Number, *x};
}

Real6 ParseConstant(std::string_view text) { return ReadConstant(text).value; }
