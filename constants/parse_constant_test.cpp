#include "constants/parse_constant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "constants/format_constant.h"
#include "testing/exact_real6.h"

namespace {

constexpr Real6 Zero{};

struct TextCase {
  const char* text;
  Real6 bytes;
};

// Texts as the table holds them: three decimals behind blanks, a full
// field, both zeros, blanks only, and numbers with something after them.
constexpr TextCase FieldTexts[] = {
    {"    1.063", {0x81, 0xD3, 0x4D, 0x62, 0x10, 0x08}},
    {"    1.234", {0x81, 0xA2, 0x45, 0xB6, 0xF3, 0x1D}},
    {"   -2.500", {0x82, 0x00, 0x00, 0x00, 0x00, 0xA0}},
    {"12345.678", {0x8E, 0xA2, 0x45, 0xB6, 0xE6, 0x40}},
    {"99999.999", {0x91, 0x3B, 0xDF, 0xFF, 0x4F, 0x43}},
    {"    0.001", {0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03}},
    {"    0.000", Zero},
    {"   -0.000", Zero},
    {"         ", Zero},
    {"1.5      ", Zero},
    {"   1 .500", Zero},
    {"  1.5E+03", {0x8B, 0x00, 0x00, 0x00, 0x80, 0x3B}},
    {"    1e-01", {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    {"     2E38", Zero},
    {"    1E-39", Zero},
};

TEST(ParseConstant, FieldTextsGiveTheirValues) {
  for (const auto& c : FieldTexts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseConstant(c.text), c.bytes);
  }
}

// Each part of the grammar present and missing: sign, integer digits,
// point, fraction digits, exponent letter in both cases, exponent sign,
// decimal and hexadecimal exponent digits at the limit of 63 and past it.
constexpr TextCase Forms[] = {
    {"5", {0x83, 0, 0, 0, 0, 0x20}},
    {"5.", {0x83, 0, 0, 0, 0, 0x20}},
    {"+5", {0x83, 0, 0, 0, 0, 0x20}},
    {".5", {0x80, 0, 0, 0, 0, 0x00}},
    {"-.5", {0x80, 0, 0, 0, 0, 0x80}},
    {"-0.5", {0x80, 0, 0, 0, 0, 0x80}},
    {".", Zero},
    {"-.", Zero},
    {"+.E5", Zero},
    {"123456789", {0x9B, 0x00, 0xA0, 0xA2, 0x79, 0x6B}},
    {"-99999999", {0x9B, 0x00, 0xE0, 0x1F, 0xBC, 0xBE}},
    {".00000001", {0x66, 0x84, 0x11, 0x77, 0xCC, 0x2B}},
    {"2.5E-$A", {0x61, 0x37, 0x41, 0x5F, 0x70, 0x09}},
    {"25e-$0b", {0x61, 0x37, 0x41, 0x5F, 0x70, 0x09}},
    {"1E17", {0xB9, 0xC5, 0x2E, 0xBC, 0xA2, 0x31}},
    {"1E+$11", {0xB9, 0xC5, 0x2E, 0xBC, 0xA2, 0x31}},
    {"7E-17", {0x4B, 0xF0, 0xEB, 0xB4, 0x68, 0x21}},
    {"0.7e-0016", {0x4B, 0xF0, 0xEB, 0xB4, 0x68, 0x21}},
    {"1E-63", Zero},  // an exponent of -63 is read, the value is too small
    {"0E$3F", Zero},  // 63 is read, the scale is past 38
    {"", Zero},
    {"-", Zero},
    {"+-1", Zero},
    {"1-", Zero},
    {"\t1", Zero},  // only 20h counts as a blank
    {"1E", Zero},
    {"1E+", Zero},
    {"1E$", Zero},
    {"1E$G", Zero},
    {"1E$-1", Zero},
    {"1E64", Zero},
    {"1E-64", Zero},
    {"1E$40", Zero},
    {"1E1.5", Zero},
    {"1.2.3", Zero},
    {"1,5", Zero},
    {"$10", Zero},
    {"E5", Zero},
    {"1e5 ", Zero},
};

TEST(ParseConstant, AcceptsExactlyTheNumberForms) {
  for (const auto& c : Forms) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseConstant(c.text), c.bytes);
  }
}

// Scales past 10^17 go through separately rounded steps and may end one
// unit away from the nearest Real6; below 10^-36 a division by 10^36 comes
// first. The values were worked out with exact rationals.
constexpr TextCase ScaledInSteps[] = {
    {"1E22", {0xCA, 0x6E, 0x32, 0x78, 0x86, 0x07}},  // nearest ends 6F
    {"1E30", {0xE4, 0x05, 0xCD, 0xC9, 0xF2, 0x49}},  // nearest ends 04
    {"1E38", {0xFF, 0xB5, 0x50, 0x99, 0x76, 0x16}},
    {"17E37", {0xFF, 0x67, 0x3C, 0x9E, 0xC9, 0x7F}},
    {"1E-38", {0x02, 0x53, 0xED, 0xDC, 0xC7, 0x59}},     // nearest ends 54
    {"9.87E-37", {0x09, 0x66, 0xC1, 0xE9, 0xED, 0x27}},  // nearest ends 67
    {"5E-39", {0x01, 0x54, 0xED, 0xDC, 0xC7, 0x59}},
    {"-1E-18", {0x45, 0x92, 0x8E, 0xEE, 0x92, 0x93}},
    {"18E37", Zero},  // out of range
    {"1E39", Zero},
    {"2.5E-41", Zero},  // below the smallest Real6
};

TEST(ParseConstant, LargeScalesAreRoundedStepByStep) {
  for (const auto& c : ScaledInSteps) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseConstant(c.text), c.bytes);
  }
}

// Entry q is the Real6 nearest to 10^(4q): within half a unit of its last
// place, checked in exact integers.
TEST(ParseConstant, PowersOfTenAreTheNearestReal6) {
  exact::U128 power = 1;
  for (std::size_t q = 1; q <= PowersOfTen.size(); ++q) {
    SCOPED_TRACE(q - 1);
    const Real6& entry = PowersOfTen[q - 1];
    ASSERT_NE(entry[0], 0);
    const exact::Value v = exact::ValueOf(entry);
    ASSERT_FALSE(v.negative);
    const exact::U128 significand = v.significand;
    const int exponent = v.exponent;
    if (exponent < 0) {
      EXPECT_EQ(significand, power << -exponent);
    } else {
      const exact::U128 value = significand << exponent;
      const exact::U128 distance =
          value > power ? value - power : power - value;
      EXPECT_LT(2 * distance, exact::U128{1} << exponent);
    }
    power *= 10000;
  }
}

// A value exported and imported again comes back as the Real6 nearest to
// it rounded to three decimals, wherever its text fits the field. Random
// values over the exponent bytes from tiny to past the field, both signs.
TEST(ParseConstant, ExportedFieldsComeBackRoundedToThreeDecimals) {
  std::mt19937_64 random(1063);
  std::uniform_int_distribution<int> exponentByte(0x70, 0x93);
  int fitting = 0;
  for (int n = 1; n <= 50000; ++n) {
    const std::uint64_t bits = random();
    Real6 x;
    for (std::size_t b = 2; b <= 6; ++b) {
      x[b - 1] = static_cast<std::uint8_t>(bits >> (8 * (b - 2)));
    }
    x[0] = static_cast<std::uint8_t>(exponentByte(random));
    const bool negative = (x[5] & 0x80) != 0;
    const std::uint64_t thousandths = exact::Thousandths(x);
    if (thousandths >= (negative ? 10000000u : 100000000u)) continue;
    ++fitting;
    const ConstantText text = FormatConstant(x);
    ASSERT_EQ(text.length, 9) << text.View();
    ASSERT_EQ(ParseConstant(text.View()),
              exact::NearestToThousandths(negative, thousandths))
        << text.View();
  }
  EXPECT_GT(fitting, 35000);
}


}  // namespace

// The reason of a zero: a number that is zero or rounds below the smallest
// Real6, a text that is no number, and numbers beyond the range, by the
// exponent and by the scale.
constexpr struct {
  const char* text;
  ConstantReading reading;
} Readings[] = {
    {"    0.000", ConstantReading::Number},
    {"    1E-39", ConstantReading::Number},
    {"   +1.500", ConstantReading::Number},
    {"         ", ConstantReading::NoNumber},
    {"1.5      ", ConstantReading::NoNumber},
    {"    1,500", ConstantReading::NoNumber},
    {"   1E+64", ConstantReading::NoNumber},
    {"     2E38", ConstantReading::OutOfRange},
    {"  9E+38", ConstantReading::OutOfRange},
    {"   1E-60", ConstantReading::Number},
    {"    1E+63", ConstantReading::OutOfRange},
};

TEST(ReadConstant, TellsWhyAFieldReadsAsZero) {
  for (const auto& c : Readings) {
    SCOPED_TRACE(c.text);
    const ReadConstantResult result = ReadConstant(c.text);
    EXPECT_EQ(result.reading, c.reading);
    EXPECT_EQ(result.value, ParseConstant(c.text));
    if (c.reading != ConstantReading::Number) {
      EXPECT_EQ(result.value, Zero);
    }
  }
}
