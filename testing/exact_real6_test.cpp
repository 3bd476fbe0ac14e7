#include "testing/exact_real6.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Values as the constants file stores them: both signs, the smallest
// thousandth, a zero.
constexpr struct {
  bool negative;
  std::uint64_t thousandths;
  exact::Bytes6 bytes;
} Nearest[] = {
    {false, 1063, {0x81, 0xD3, 0x4D, 0x62, 0x10, 0x08}},
    {false, 1500000, {0x8B, 0x00, 0x00, 0x00, 0x80, 0x3B}},
    {true, 2500, {0x82, 0x00, 0x00, 0x00, 0x00, 0xA0}},
    {false, 1, {0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03}},
    {false, 0, {}},
};

TEST(ExactReal6, NearestToThousandthsGivesTheStoredBytes) {
  for (const auto& c : Nearest) {
    SCOPED_TRACE(c.thousandths);
    EXPECT_EQ(exact::NearestToThousandths(c.negative, c.thousandths), c.bytes);
  }
}

// A tie (1062.5 thousandths) that goes up, for both signs; fractions of a
// thousandth above and below the half; a whole number; a zero and the
// smallest Real6.
constexpr struct {
  exact::Bytes6 bytes;
  std::uint64_t thousandths;
} Rounded[] = {
    {{0x81, 0, 0, 0, 0, 0x08}, 1063},           // 1.0625
    {{0x81, 0, 0, 0, 0, 0x88}, 1063},           // -1.0625
    {{0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03}, 1},  // 0.001
    {{0x76, 0xC6, 0x6D, 0x34, 0x80, 0x37}, 1},  // 0.0007
    {{0x75, 0xE2, 0x58, 0x17, 0xB7, 0x51}, 0},  // 0.0004
    {{0x8E, 0, 0, 0, 0, 0x20}, 10240000},       // 10240
    {{0x00, 0, 0, 0, 0, 0}, 0},
    {{0x01, 0, 0, 0, 0, 0}, 0},  // 2^-128
};

TEST(ExactReal6, ThousandthsRoundsHalfUp) {
  for (const auto& c : Rounded) {
    SCOPED_TRACE(c.thousandths);
    EXPECT_EQ(exact::Thousandths(c.bytes), c.thousandths);
  }
}

}  // namespace
