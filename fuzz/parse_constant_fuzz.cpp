// ParseConstant on any 9 bytes of a numeric field.
//
// Properties: the result is a canonical Real6 (a zero is six bytes 00h and
// never carries the sign bit); an invalid text gives zero; a valid text
// whose scale |k| is at most 17 (every text without an exponent among them)
// gives exactly the Real6 nearest to its decimal value; any other valid
// text gives a value within a few units of the last place of it, or zero
// where it lies beyond the range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "constants/parse_constant.h"
#include "testing/exact_real6.h"

namespace {

constexpr std::size_t FieldWidth = 9;

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "ParseConstant(\"%.*s\"): %s\n",
               static_cast<int>(text.size()), text.data(), what);
  std::abort();
}

// The decimal value N x 10^k, exactly, as the nearest Real6.
exact::Bytes6 NearestOfDecimal(const exact::Written& w) {
  const auto nearest =
      w.scale >= 0 ? exact::Nearest(w.negative,
                                    w.digits * exact::PowerOfTen(w.scale), 1, 0)
                   : exact::Nearest(w.negative, w.digits,
                                    exact::PowerOfTen(-w.scale), 0);
  // Every value of 9 digits and |k| <= 17 lies well inside the range.
  if (!nearest) std::abort();
  return *nearest;
}

// Texts with an exponent that reach past 10^17 either way are scaled in
// rounded steps; the result is then close to the decimal value.
void CheckScaledInSteps(const exact::Written& w, const exact::Bytes6& got,
                        std::string_view text) {
  if (w.digits == 0 || w.scale > 38) {
    if (!exact::IsZero(got)) Fail("should be zero", text);
    return;
  }
  const long double value =
      static_cast<long double>(w.digits) * std::pow(10.0L, w.scale);
  const long double largest = std::ldexp(1.0L, 127);
  const long double smallest = std::ldexp(1.0L, -128);
  // Close to either end of the range the rounded steps may decide either
  // way; nothing is asserted there but canonical bytes.
  if (value > largest * 0.999999L || value < smallest * 1.000001L) {
    if (value > largest * 1.000001L && !exact::IsZero(got)) {
      Fail("out of range, should be zero", text);
    }
    if (value < smallest * 0.999999L && !exact::IsZero(got)) {
      Fail("below the smallest Real6, should be zero", text);
    }
    return;
  }
  if (exact::IsZero(got)) Fail("in range, should not be zero", text);
  const exact::Value v = exact::ValueOf(got);
  if (v.negative != w.negative) Fail("wrong sign", text);
  const long double magnitude =
      std::ldexp(static_cast<long double>(v.significand), v.exponent);
  // At most five roundings of 2^-40 each on the way.
  if (std::fabs(magnitude - value) > value * std::ldexp(1.0L, -36)) {
    Fail("too far from the decimal value", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  char field[FieldWidth];
  for (std::size_t i = 0; i < FieldWidth; ++i) {
    field[i] = i < size ? static_cast<char>(data[i]) : ' ';
  }
  const std::string_view text(field, FieldWidth);
  const Real6 result = ParseConstant(text);
  const exact::Bytes6 got{result[0], result[1], result[2],
                          result[3], result[4], result[5]};

  if (got[0] == 0 && !exact::IsZero(got)) Fail("zero not canonical", text);

  const auto written = exact::ReadWritten(text);
  if (!written) {
    if (!exact::IsZero(got)) Fail("invalid text, should be zero", text);
    return 0;
  }
  if (written->scale >= -17 && written->scale <= 17) {
    if (got != NearestOfDecimal(*written)) {
      Fail("not the nearest Real6 to the decimal value", text);
    }
    return 0;
  }
  CheckScaledInSteps(*written, got, text);
  return 0;
}
