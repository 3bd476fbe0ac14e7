#include "common/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Empty, shorter than the capacity, the capacity, longer; a text replaced
// by a shorter one shows only the new characters.
TEST(FixedText, AssignKeepsTheFirstCapacityCharacters) {
  const struct {
    const char* value;
    const char* view;
  } Cases[] = {{"", ""}, {"ab", "ab"}, {"abcd", "abcd"}, {"abcdef", "abcd"}};
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.value);
    FixedText<4> text;
    text.Assign("wxyz");
    text.Assign(c.value);
    EXPECT_EQ(text.View(), c.view);
    EXPECT_EQ(text.length, std::string(c.view).size());
  }
}

TEST(FixedText, HoldsAnyByte) {
  FixedText<80> text;
  text.Assign(std::string_view("\0\x1A\xFF", 3));
  EXPECT_EQ(text.View(), std::string_view("\0\x1A\xFF", 3));
}

}  // namespace
