#include "constants/real6.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "testing/decode_real6.h"

namespace {

// A decimal value numerator / denominator, or a binary value
// numerator x 2^exponent, with the bytes of the nearest Real6.
struct RatioCase {
  const char* what;
  bool negative;
  std::uint64_t numerator;
  std::uint64_t denominator;
  int exponent;
  Real6 bytes;
};

// Both signs; exponent at the bias and around it; decimal fractions that
// binary cannot hold; ties in both directions of the sign; a rounding that
// carries into the exponent; the largest and smallest magnitudes and the
// roundings just inside them.
constexpr RatioCase Known[] = {
    {"1", false, 1, 1, 0, {0x81, 0, 0, 0, 0, 0x00}},
    {"-1", true, 1, 1, 0, {0x81, 0, 0, 0, 0, 0x80}},
    {"0.5", false, 1, 2, 0, {0x80, 0, 0, 0, 0, 0x00}},
    {"10", false, 10, 1, 0, {0x84, 0, 0, 0, 0, 0x20}},
    {"-2.5", true, 5, 2, 0, {0x82, 0, 0, 0, 0, 0xA0}},
    {"10000", false, 10000, 1, 0, {0x8E, 0, 0, 0, 0x40, 0x1C}},
    {"1.234", false, 1234, 1000, 0, {0x81, 0xA2, 0x45, 0xB6, 0xF3, 0x1D}},
    {"0.001", false, 1, 1000, 0, {0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03}},
    {"12345.678",
     false,
     12345678,
     1000,
     0,
     {0x8E, 0xA2, 0x45, 0xB6, 0xE6, 0x40}},
    {"99999.999",
     false,
     99999999,
     1000,
     0,
     {0x91, 0x3B, 0xDF, 0xFF, 0x4F, 0x43}},
    {"-9999.999", true, 9999999, 1000, 0, {0x8E, 0xDB, 0xF9, 0xFE, 0x3F, 0x9C}},
    {"0.1", false, 1, 10, 0, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    {"1 + 2^-40, a tie, goes up",
     false,
     (1ull << 40) + 1,
     1,
     -40,
     {0x81, 0x01, 0, 0, 0, 0x00}},
    {"-(1 + 2^-40) goes away from zero",
     true,
     (1ull << 40) + 1,
     1,
     -40,
     {0x81, 0x01, 0, 0, 0, 0x80}},
    {"1 + 2^-40 - 2^-60 goes down",
     false,
     (1ull << 60) + (1ull << 20) - 1,
     1,
     -60,
     {0x81, 0, 0, 0, 0, 0x00}},
    {"1 + 3 x 2^-40, a tie above an odd unit",
     false,
     (1ull << 40) + 3,
     1,
     -40,
     {0x81, 0x02, 0, 0, 0, 0x00}},
    {"2 - 2^-40 carries to 2",
     false,
     (1ull << 41) - 1,
     1,
     -40,
     {0x82, 0, 0, 0, 0, 0x00}},
    {"largest",
     false,
     (1ull << 40) - 1,
     1,
     87,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    {"the tie just under the largest goes up to it",
     false,
     (1ull << 41) - 3,
     1,
     86,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    {"smallest", false, 1, 1, -128, {0x01, 0, 0, 0, 0, 0x00}},
    {"the tie under 2^-128 goes up to it",
     false,
     (1ull << 41) - 1,
     1,
     -169,
     {0x01, 0, 0, 0, 0, 0x00}},
    {"below that tie is zero, without its sign",
     true,
     (1ull << 40) - 1,
     1,
     -168,
     {0, 0, 0, 0, 0, 0}},
    {"2^-129 is zero", false, 1, 1, -129, {0, 0, 0, 0, 0, 0}},
    {"zero", false, 0, 1, 0, {0, 0, 0, 0, 0, 0}},
    {"minus zero", true, 0, 7, 5, {0, 0, 0, 0, 0, 0}},
    {"a wide numerator over a wide denominator",
     false,
     0xFFFFFFFFFFFFFFFFull,
     0xFFFFFFFFFFFFFFFFull,
     3,
     {0x84, 0, 0, 0, 0, 0x00}},
};

TEST(Real6, EncodesExactRatiosToTheNearest) {
  for (const auto& c : Known) {
    SCOPED_TRACE(c.what);
    const auto bytes =
        EncodeReal6Ratio(c.negative, c.numerator, c.denominator, c.exponent);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, c.bytes);
  }
}

// The same values through the binary64 path, where the value is exact.
TEST(Real6, EncodesExactBinary64Values) {
  int binary64Rows = 0;
  for (const auto& c : Known) {
    if ((c.denominator & (c.denominator - 1)) != 0) continue;  // not binary
    if (c.numerator >= (1ull << 53)) continue;                 // not a binary64
    ++binary64Rows;
    SCOPED_TRACE(c.what);
    const double magnitude = std::ldexp(
        static_cast<double>(c.numerator) / static_cast<double>(c.denominator),
        c.exponent);
    const auto bytes = EncodeReal6(c.negative ? -magnitude : magnitude);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, c.bytes);
  }
  // The table must keep rows that a binary64 holds exactly, or this checks
  // nothing.
  EXPECT_GT(binary64Rows, 0);
}

// Values at and past 2^127 after rounding; values a binary64 has but a
// Real6 has not.
TEST(Real6, ReportsValuesOutOfRange) {
  EXPECT_FALSE(EncodeReal6Ratio(false, 1, 1, 127).has_value());
  EXPECT_FALSE(EncodeReal6Ratio(true, 1, 1, 127).has_value());
  // (2 - 2^-40) x 2^126 is the tie between the largest value and 2^127.
  EXPECT_FALSE(EncodeReal6Ratio(false, (1ull << 41) - 1, 1, 86).has_value());
  EXPECT_FALSE(EncodeReal6(2e38).has_value());
  EXPECT_FALSE(EncodeReal6(-1e300).has_value());
  EXPECT_FALSE(EncodeReal6(INFINITY).has_value());
  EXPECT_FALSE(EncodeReal6(NAN).has_value());
  EXPECT_EQ(EncodeReal6(-0.0), Real6Zero);
  EXPECT_EQ(EncodeReal6(1e-300), Real6Zero);
}

TEST(Real6, DecodesValuesAndSign) {
  EXPECT_EQ(DecodeReal6({0x81, 0, 0, 0, 0, 0x00}).value, 1.0);
  EXPECT_EQ(DecodeReal6({0x82, 0, 0, 0, 0, 0xA0}).value, -2.5);
  EXPECT_TRUE(DecodeReal6({0x82, 0, 0, 0, 0, 0xA0}).negative);
  EXPECT_EQ(DecodeReal6({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).value,
            std::ldexp(std::ldexp(1.0, 40) - 1.0, 87));
  EXPECT_EQ(DecodeReal6({0x01, 0, 0, 0, 0, 0}).value, std::ldexp(1.0, -128));
  // An exponent byte 0 is zero whatever follows; the sign comes back.
  const DecodedReal6 minusZero = DecodeReal6({0, 0x12, 0x34, 0, 0, 0x80});
  EXPECT_EQ(minusZero.value, 0.0);
  EXPECT_FALSE(std::signbit(minusZero.value));
  EXPECT_TRUE(minusZero.negative);
  EXPECT_FALSE(DecodeReal6({0, 0xFF, 0, 0, 0, 0x7F}).negative);
}

TEST(Real6, SplitsIntoSignificandAndPowerOfTwo) {
  const Real6Parts ten = SplitReal6({0x84, 0, 0, 0, 0, 0x20});
  EXPECT_FALSE(ten.negative);
  EXPECT_EQ(ten.significand, 5ull << 37);
  EXPECT_EQ(ten.binaryExponent, 0x84 - 168);
  const Real6Parts zero = SplitReal6({0, 9, 9, 9, 9, 0x89});
  EXPECT_TRUE(zero.negative);
  EXPECT_EQ(zero.significand, 0u);
}

// Every Real6 decoded to a binary64 and encoded again gives its own bytes;
// a zero comes back as six bytes 00h.
TEST(Real6, DecodedValuesEncodeToTheSameBytes) {
  std::mt19937_64 random(20240517);
  for (int n = 1; n <= 200000; ++n) {
    Real6 bytes;
    const std::uint64_t bits = random();
    for (std::size_t b = 1; b <= 6; ++b) {
      bytes[b - 1] = static_cast<std::uint8_t>(bits >> (8 * (b - 1)));
    }
    if (n % 64 == 0) bytes[0] = 0;
    if (n % 64 == 1) bytes[0] = 0xFF;
    if (n % 64 == 2) bytes[0] = 0x01;
    const auto again = EncodeReal6(DecodeReal6(bytes).value);
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(*again, bytes[0] == 0 ? Real6Zero : bytes);
  }
}

// Products and quotients are rounded once from the exact result.
TEST(Real6, MultipliesAndDividesWithOneRounding) {
  constexpr Real6 one{0x81, 0, 0, 0, 0, 0};
  constexpr Real6 ten{0x84, 0, 0, 0, 0, 0x20};
  constexpr Real6 tenThousand{0x8E, 0, 0, 0, 0x40, 0x1C};
  constexpr Real6 minusTwoAndHalf{0x82, 0, 0, 0, 0, 0xA0};
  constexpr Real6 largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  constexpr Real6 smallest{0x01, 0, 0, 0, 0, 0};

  EXPECT_EQ(DivideReal6(one, ten), Real6({0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}));
  EXPECT_EQ(MultiplyReal6(tenThousand, tenThousand),
            EncodeReal6Ratio(false, 100000000, 1, 0));
  EXPECT_EQ(MultiplyReal6(minusTwoAndHalf, ten),
            Real6({0x85, 0, 0, 0, 0, 0xC8}));  // -25
  EXPECT_EQ(DivideReal6(minusTwoAndHalf, minusTwoAndHalf), one);
  // The nearest 0.1 times ten is exactly 1 + 2^-42, which rounds to 1.
  const auto tenth = DivideReal6(one, ten);
  ASSERT_TRUE(tenth.has_value());
  EXPECT_EQ(MultiplyReal6(*tenth, ten), one);
  EXPECT_FALSE(MultiplyReal6(largest, ten).has_value());
  EXPECT_FALSE(DivideReal6(one, Real6Zero).has_value());
  EXPECT_EQ(DivideReal6(smallest, ten), Real6Zero);
  EXPECT_EQ(MultiplyReal6(Real6Zero, minusTwoAndHalf), Real6Zero);
  EXPECT_EQ(DivideReal6({0, 0, 0, 0, 0, 0x80}, ten), Real6Zero);
}

}  // namespace
