#include "common/cp437.h"

#include <gtest/gtest.h>

#include <string>

// Every byte but 00h goes to UTF-8 and comes back as itself.
TEST(Cp437, EveryByteComesBack) {
  for (unsigned b = 1; b < 0x100; ++b) {
    SCOPED_TRACE(b);
    const std::string bytes(1, static_cast<char>(b));
    const auto utf8 = Cp437ToUtf8(bytes);
    ASSERT_TRUE(utf8);
    // No control character reaches a sheet.
    char32_t c = 0;
    ASSERT_EQ(DecodeUtf8(*utf8, c), utf8->size());
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F));
    const Cp437Text back = Utf8ToCp437(*utf8);
    ASSERT_TRUE(back.Ok());
    EXPECT_EQ(back.bytes, bytes);
  }
  EXPECT_FALSE(Cp437ToUtf8(std::string("a\0b", 3)));
}

// What the laboratory types, and what code page 437 does not hold: the
// euro sign, the Greek mu (the micro sign is there), a tab, a line break.
TEST(Cp437, TakesItsCharactersAndNamesTheFirstOther) {
  constexpr struct {
    const char* utf8;
    const char* bytes;
    const char* refused;
  } Cases[] = {
      {"\xCE\xB1 20\xC2\xB0" "C \xC2\xB5M", "\xE0 20\xF8" "C \xE6M", ""},
      {"Z\xC3\xBCrich \xE2\x95\x90", "Z\x81rich \xCD", ""},
      {"\xE2\x98\xBA", "\x01", ""},
      {"5 \xE2\x82\xAC", "", "\xE2\x82\xAC"},
      {"\xCE\xBCM", "", "\xCE\xBC"},
      {"a\tb", "", "\t"},
      {"a\nb", "", "\n"},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.utf8);
    const Cp437Text text = Utf8ToCp437(c.utf8);
    EXPECT_EQ(text.refused, c.refused);
    if (*c.refused == 0) {
      EXPECT_EQ(text.bytes, c.bytes);
    }
  }
  EXPECT_TRUE(Utf8ToCp437("\xC3").invalid);
  EXPECT_TRUE(Utf8ToCp437("\xC0\x80").invalid);
}
