#include "common/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Plain and accented names kept; every control (C0, DEL, C1) and every byte
// that is no UTF-8 (stray continuation, a cut sequence, overlong forms,
// surrogates, past U+10FFFF, FEh/FFh) escaped byte by byte; a four-byte
// character kept.
constexpr struct {
  std::string_view name;
  std::string_view shown;
} Names[] = {
    {"table.dbf", "table.dbf"},
    {"", ""},
    {"\xC5\x81\xC3\xB3" "d\xC5\xBA.png", "\xC5\x81\xC3\xB3" "d\xC5\xBA.png"},
    {"evil\x1B]0;PWNED\x07\x1B[2J.dbf", "evil\\x1B]0;PWNED\\x07\\x1B[2J.dbf"},
    {"a\rb\nc\td", "a\\x0Db\\x0Ac\\x09d"},
    {"del\x7F", "del\\x7F"},
    {"csi\xC2\x9B" "2J", "csi\\xC2\\x9B2J"},
    {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
    {"latin1 \xE9t\xE9", "latin1 \\xE9t\\xE9"},
    {"stray\x80", "stray\\x80"},
    {"cut\xE2\x82", "cut\\xE2\\x82"},
    {"overlong\xC0\xAF", "overlong\\xC0\\xAF"},
    {"overlong3\xE0\x80\xAF", "overlong3\\xE0\\x80\\xAF"},
    {"surrogate\xED\xA0\x80", "surrogate\\xED\\xA0\\x80"},
    {"past\xF4\x90\x80\x80", "past\\xF4\\x90\\x80\\x80"},
    {"\xFE\xFF", "\\xFE\\xFF"},
    {"emoji\xF0\x9F\x98\x80", "emoji\xF0\x9F\x98\x80"},
    {"back\\x1B", "back\\x1B"},
};

TEST(ShownName, KeepsUtf8AndEscapesControlsAndUndecodableBytes) {
  for (const auto& c : Names) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(ShownName(c.name), c.shown);
  }
}

TEST(ShownName, EscapesANulInTheMiddle) {
  EXPECT_EQ(ShownName("a\0b"s), "a\\x00b");
}

// The C0 controls and DEL escaped; ASCII kept; the high half decoded, at
// both of its ends and at a box-drawing character and a Greek letter.
constexpr struct {
  std::string_view bytes;
  std::string_view shown;
} Cp437Texts[] = {
    {"EDTA", "EDTA"},
    {"\x1B" "9.3", "\\x1B9.3"},
    {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
    {"\x80", "\xC3\x87"},
    {"\x81" "ber", "\xC3\xBC" "ber"},
    {"\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},
    {"\xE0\xE1", "\xCE\xB1\xC3\x9F"},
    {"\xFF", "\xC2\xA0"},
    {"~ ", "~ "},
};

TEST(ShownCp437, DecodesTheCodePageAndEscapesControls) {
  for (const auto& c : Cp437Texts) {
    SCOPED_TRACE(std::string(c.bytes));
    EXPECT_EQ(ShownCp437(c.bytes), c.shown);
  }
}

TEST(ShownCp437, EveryHighByteBecomesOneCharacterThatIsNoControl) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    const std::string shown = ShownCp437(std::string(1, static_cast<char>(b)));
    // Decoded, it is shown as it is: the name rule keeps it whole.
    EXPECT_EQ(ShownName(shown), shown);
    EXPECT_GE(shown.size(), 2u);
    EXPECT_NE(shown[0], '\\');
  }
}

TEST(ShownCp437, EscapesANul) { EXPECT_EQ(ShownCp437("H1\0"s), "H1\\x00"); }

}  // namespace
