// Text of a fixed capacity: the characters in an array, their number
// beside it. Nothing is allocated; the characters past the length carry no
// meaning.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <std::size_t Capacity>
struct FixedText {
  static_assert(Capacity <= 255, "the length is one byte");

  std::array<char, Capacity> text = {};
  std::uint8_t length = 0;

  std::string_view View() const { return {text.data(), length}; }

  // Takes the first `Capacity` characters of `value`.
  void Assign(std::string_view value) {
    length = static_cast<std::uint8_t>(
        value.size() < Capacity ? value.size() : Capacity);
    std::copy_n(value.begin(), length, text.begin());
  }
};
