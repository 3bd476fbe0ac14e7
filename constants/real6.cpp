#include "constants/real6.h"

#include <cmath>

std::optional<Real6> EncodeReal6(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0.0) return Real6Zero;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  // 0.5 <= fraction < 1, so fraction x 2^53 is a whole number below 2^53.
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return EncodeReal6Ratio(value < 0.0, significand, 1, exponent - 53);
}
