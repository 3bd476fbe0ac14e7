#include "host/job_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plain names, accents kept, each kind of byte escaped: C0 controls, DEL,
// a C1 control, a stray continuation byte, an overlong form, a surrogate,
// a lead byte cut short by the end of the name.
constexpr struct {
  const char* image;
  const char* name;
} Names[] = {
    {"sample.pcx", "pcxdot sample.pcx"},
    {"", "pcxdot "},
    {"D\xC3\xBC" "rer.pcx", "pcxdot D\xC3\xBC" "rer.pcx"},
    {"a\tb\x1B[2J", "pcxdot a\\x09b\\x1B[2J"},
    {"\x7F", "pcxdot \\x7F"},
    {"\xC2\x9B" "31m", "pcxdot \\xC2\\x9B31m"},
    {"\x80x", "pcxdot \\x80x"},
    {"\xC0\xAF", "pcxdot \\xC0\\xAF"},
    {"\xED\xA0\x80", "pcxdot \\xED\\xA0\\x80"},
    {"\xE2\x82", "pcxdot \\xE2\\x82"},
    {"\xF0\x9F\x96\xA8.pcx", "pcxdot \xF0\x9F\x96\xA8.pcx"},
};

TEST(JobName, KeepsCharactersAndEscapesEveryOtherByte) {
  for (const auto& c : Names) {
    SCOPED_TRACE(c.name);
    JobNameText name;
    MakeJobName("pcxdot", c.image, name);
    EXPECT_STREQ(name, c.name);
  }
}

// At the limit: a name that fills it exactly, and ones whose last
// character or escape would cross it, which is left out whole.
TEST(JobName, IsCutAtAWholeCharacter) {
  const std::string program = "pcxlaser";  // 8 bytes and a blank
  const std::string exact(MostJobNameBytes - 9, 'a');
  JobNameText name;
  MakeJobName(program.c_str(), exact.c_str(), name);
  EXPECT_EQ(std::string(name), program + " " + exact);

  const std::string pastLimit = exact + "b";
  MakeJobName(program.c_str(), pastLimit.c_str(), name);
  EXPECT_EQ(std::string(name), program + " " + exact);

  for (const std::string last : {"\xC3\xBC", "\x01"}) {
    const std::string image = exact.substr(1) + last;
    MakeJobName(program.c_str(), image.c_str(), name);
    SCOPED_TRACE(image);
    EXPECT_EQ(std::string(name), program + " " + exact.substr(1));
  }
}

}  // namespace
