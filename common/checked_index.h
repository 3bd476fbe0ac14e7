// Indexes that stay checked in every build type.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <type_traits>

// The 0-based index of element `n` (1-based) of a list of `count`. A number
// outside 1 to `count` ends the process at once, in every build type: going
// on would reach memory that the list does not own.
template <typename Number>
constexpr std::size_t Index1(Number n, std::size_t count) {
  static_assert(std::is_integral_v<Number>);
  if (n < 1 || static_cast<std::size_t>(n) > count) std::abort();
  return static_cast<std::size_t>(n) - 1;
}
