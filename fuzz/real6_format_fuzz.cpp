// DecodeReal6, EncodeReal6 and FormatConstant on any 6 bytes.
//
// Properties: decoding gives the exact value and hands back the sign bit;
// encoding the decoded value gives the same six bytes (a zero comes back as
// six bytes 00h); the text is exactly the one computed here from the exact
// value (a minus sign for the sign bit, three decimals, at most 44
// characters, blanks in front up to 9); and when the text fits in the
// 9-character field, parsing the field gives the Real6 nearest to the value
// rounded to three decimals.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "constants/format_constant.h"
#include "constants/parse_constant.h"
#include "constants/real6.h"
#include "testing/decode_real6.h"
#include "testing/exact_real6.h"

namespace {

using exact::U128;

constexpr std::size_t FieldWidth = 9;
constexpr std::size_t LongestText = 44;

[[noreturn]] void Fail(const char* what, const exact::Bytes6& b,
                       std::string_view got = {}, std::string_view want = {}) {
  std::fprintf(
      stderr, "%02X %02X %02X %02X %02X %02X: %s [%.*s] expected [%.*s]\n",
      b[0], b[1], b[2], b[3], b[4], b[5], what, static_cast<int>(got.size()),
      got.data(), static_cast<int>(want.size()), want.data());
  std::abort();
}

std::string Decimal(U128 n) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + n % 10));
    n /= 10;
  } while (n != 0);
  return digits;
}

// The value rounded half up at the third decimal, or at the eleventh
// significant digit when that comes first: q x 10^-places.
struct Rounded {
  U128 q = 0;
  int places = 3;
};

Rounded RoundMagnitude(const exact::Value& v) {
  Rounded r;
  if (v.significand == 0) return r;
  const int s = -v.exponent;  // the magnitude is significand / 2^s
  U128 whole = 0;
  if (s <= 0) {
    whole = U128{v.significand} << -s;
  } else if (s < 64) {
    whole = v.significand >> s;
  }
  const int integerDigits =
      whole == 0 ? 0 : static_cast<int>(Decimal(whole).size());
  r.places = integerDigits > 8 ? 11 - integerDigits : 3;
  if (r.places >= 0) {
    const U128 scaled = U128{v.significand} * exact::PowerOfTen(r.places);
    if (s <= 0) {
      r.q = scaled << -s;
    } else if (s < 128) {
      r.q = (scaled + (U128{1} << (s - 1))) >> s;
    }
    return r;
  }
  const U128 divisor = exact::PowerOfTen(-r.places);
  if (s <= 0) {
    r.q = (whole + divisor / 2) / divisor;
  } else {
    const U128 denominator = divisor << s;
    r.q = (2 * U128{v.significand} + denominator) / (2 * denominator);
  }
  return r;
}

std::string ExpectedText(const exact::Value& v) {
  const Rounded r = RoundMagnitude(v);
  std::string text = v.negative ? "-" : "";
  if (r.places >= 0) {
    const U128 unit = exact::PowerOfTen(r.places);
    const auto places = static_cast<std::size_t>(r.places);
    std::string decimals = places == 0 ? "" : Decimal(r.q % unit);
    decimals.insert(0, places - decimals.size(), '0');
    decimals.append(3 - places, '0');
    text += Decimal(r.q / unit) + "." + decimals;
  } else {
    text += Decimal(r.q * exact::PowerOfTen(-r.places)) + ".000";
  }
  if (text.size() < FieldWidth) text.insert(0, FieldWidth - text.size(), ' ');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  exact::Bytes6 b{};
  for (std::size_t i = 0; i < b.size() && i < size; ++i) b[i] = data[i];
  const Real6 bytes{b[0], b[1], b[2], b[3], b[4], b[5]};
  const exact::Value v = exact::ValueOf(b);

  const DecodedReal6 decoded = DecodeReal6(bytes);
  if (decoded.negative != v.negative) Fail("sign bit not handed back", b);
  const double want =
      v.significand == 0
          ? 0.0
          : std::ldexp(static_cast<double>(v.significand), v.exponent) *
                (v.negative ? -1.0 : 1.0);
  if (decoded.value != want ||
      std::signbit(decoded.value) != std::signbit(want)) {
    Fail("decoded value not exact", b);
  }

  const auto encoded = EncodeReal6(decoded.value);
  if (!encoded) Fail("decoded value out of range", b);
  const Real6 again = b[0] == 0 ? Real6Zero : bytes;
  if (*encoded != again) Fail("encoding again changes the bytes", b);

  const ConstantText text = FormatConstant(bytes);
  const std::string wantText = ExpectedText(v);
  if (text.View().size() > LongestText) Fail("text too long", b, text.View());
  if (text.View() != wantText) Fail("wrong text", b, text.View(), wantText);

  if (text.View().size() == FieldWidth) {
    const Rounded r = RoundMagnitude(v);
    const auto nearest = exact::Nearest(v.negative, r.q, 1000, 0);
    const Real6 parsed = ParseConstant(text.View());
    const exact::Bytes6 got{parsed[0], parsed[1], parsed[2],
                            parsed[3], parsed[4], parsed[5]};
    if (!nearest || got != *nearest) {
      Fail("field does not parse back to the rounded value", b, text.View());
    }
  }
  return 0;
}
