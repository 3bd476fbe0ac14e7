#include "constants/format_constant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

Real6 Nearest(double value) {
  const auto bytes = EncodeReal6(value);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(Real6Zero);
}

// Three decimals at both ends of the fitting range with and without a
// sign; round half up at the third decimal, with carries into a new digit;
// magnitudes below 0.0001; the cut at eleven significant digits; texts
// longer than the field.
constexpr struct {
  double value;
  const char* whole;
  const char* field;
} Examples[] = {
    {0, "    0.000", "    0.000"},
    {10.35, "   10.350", "   10.350"},
    {-1.5, "   -1.500", "   -1.500"},
    {0.0625, "    0.063", "    0.063"},
    {1.0625, "    1.063", "    1.063"},
    {-0.0625, "   -0.063", "   -0.063"},
    {-0.0001, "   -0.000", "   -0.000"},
    {0.0004, "    0.000", "    0.000"},
    {999.9996, " 1000.000", " 1000.000"},
    {99999.9994, "99999.999", "99999.999"},
    {-9999.9994, "-9999.999", "-9999.999"},
    {100000, "100000.000", "100000.00"},
    {-12345.678, "-12345.678", "-12345.67"},
    {12345678.912, "12345678.912", "12345678."},
    {123456789.123, "123456789.120", "123456789"},
    {1000000000000, "1000000000000.000", "100000000"},
    {0.000500001, "    0.001", "    0.001"},
    {0.000499999, "    0.000", "    0.000"},
    {1e-30, "    0.000", "    0.000"},
    {-0.9996, "   -1.000", "   -1.000"},
    {99999.9996, "100000.000", "100000.00"},
    {-0x1.FFFFFFFFFEp+126, "-170141183460000000000000000000000000000.000",
     "-17014118"},
};

TEST(FormatConstant, ExamplesGiveTheirTextAndField) {
  for (const auto& c : Examples) {
    SCOPED_TRACE(c.whole);
    const ConstantText text = FormatConstant(Nearest(c.value));
    EXPECT_EQ(text.View(), std::string_view(c.whole));
    EXPECT_EQ(text.View().substr(0, 9), std::string_view(c.field));
  }
}

// The sign bit alone decides the minus sign, whatever the exponent byte.
TEST(FormatConstant, ZeroBytesWithTheSignBitGiveMinusZero) {
  EXPECT_EQ(FormatConstant({0, 0, 0, 0, 0, 0x80}).View(), "   -0.000");
  EXPECT_EQ(FormatConstant({0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).View(),
            "    0.000");
  EXPECT_EQ(FormatConstant({0x01, 0, 0, 0, 0, 0x80}).View(), "   -0.000");
}

// A small unsigned big integer in base 10^9, for an exact reference that
// shares nothing with the code under test.
class BigNumber {
 public:
  explicit BigNumber(std::uint64_t value) {
    while (value != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(value % Base));
      value /= Base;
    }
  }
  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % Base);
      carry = product / Base;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  void Add(const BigNumber& other) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < other.limbs_.size() || carry != 0; ++i) {
      if (i == limbs_.size()) limbs_.push_back(0);
      const std::uint64_t sum =
          limbs_[i] + carry + (i < other.limbs_.size() ? other.limbs_[i] : 0);
      limbs_[i] = static_cast<std::uint32_t>(sum % Base);
      carry = sum / Base;
    }
  }
  void Divide(std::uint32_t divisor) {  // rounding down
    std::uint64_t rest = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      const std::uint64_t current = rest * Base + limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(current / divisor);
      rest = current % divisor;
    }
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::string Decimal() const {
    if (limbs_.empty()) return "0";
    std::string text = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(limbs_[i]);
      text += std::string(9 - part.size(), '0') + part;
    }
    return text;
  }

 private:
  static constexpr std::uint64_t Base = 1000000000;
  std::vector<std::uint32_t> limbs_;
};

// The text for the exact value M x 2^p: the magnitude rounded half up to
// the thousandth, or to the eleventh significant digit from 10^8 on, with
// exactly three decimals and the sign bit as a minus sign.
std::string ReferenceText(const Real6& x) {
  const Real6Parts parts = SplitReal6(x);
  const std::uint64_t m = parts.significand;
  const int p = parts.binaryExponent;
  // magnitude = a / 2^twos
  BigNumber a(m);
  for (int n = 1; n <= p; ++n) a.Multiply(2);
  const int twos = p < 0 ? -p : 0;

  BigNumber whole = a;
  for (int n = 1; n <= twos; ++n) whole.Divide(2);
  const std::string integerDigits = whole.Decimal();
  // The rounding unit 10^unit: a thousandth below 10^8, else the place of
  // the eleventh significant digit.
  int unit = -3;
  if (integerDigits.size() >= 9) {
    unit = static_cast<int>(integerDigits.size()) - 11;
  }
  // rounded = floor((2a x 10^-unit + 2^twos x 10^unit) / (2^(twos+1) x
  // 10^unit))
  BigNumber numerator = a;
  numerator.Multiply(2);
  for (int n = 1; n <= -unit; ++n) numerator.Multiply(10);
  BigNumber half(1);
  for (int n = 1; n <= twos; ++n) half.Multiply(2);
  for (int n = 1; n <= unit; ++n) half.Multiply(10);
  numerator.Add(half);
  for (int n = 1; n <= twos + 1; ++n) numerator.Divide(2);
  for (int n = 1; n <= unit; ++n) numerator.Divide(10);

  std::string thousandths = numerator.Decimal();
  if (thousandths != "0") thousandths += std::string(static_cast<std::size_t>(unit + 3), '0');
  if (thousandths.size() < 4) {
    thousandths = std::string(4 - thousandths.size(), '0') + thousandths;
  }
  // Appended, not "-" + ...: GCC 12 at -O3 warns of a false overlap
  // (-Wrestrict) there.
  std::string text = parts.negative ? "-" : "";
  text.append(thousandths, 0, thousandths.size() - 3).append(".");
  text.append(thousandths, thousandths.size() - 3);
  if (text.size() < 9) text = std::string(9 - text.size(), ' ') + text;
  return text;
}

// Random bytes over every exponent byte, both signs, and exponent bytes
// where the magnitude nears 0.0001, the field width and 10^8.
TEST(FormatConstant, MatchesAnExactReferenceOnRandomValues) {
  std::mt19937_64 random(5);
  std::uniform_int_distribution<int> nearBoundary(0, 5);
  constexpr int BoundaryExponents[] = {0x73, 0x74, 0x91, 0x92, 0x9B, 0x9C};
  for (int n = 1; n <= 20000; ++n) {
    const std::uint64_t bits = random();
    Real6 x;
    for (std::size_t b = 1; b <= 6; ++b) {
      x[b - 1] = static_cast<std::uint8_t>(bits >> (8 * (b - 1)));
    }
    if (n % 2 == 0)
      x[0] = static_cast<std::uint8_t>(BoundaryExponents[nearBoundary(random)]);
    if (x[0] == 0) continue;
    ASSERT_EQ(std::string(FormatConstant(x).View()), ReferenceText(x))
        << "exponent byte " << int{x[0]};
  }
}

}  // namespace
