#include "host/marked_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// What the program reads of `input` when it comes `chunk` bytes at a time.
std::string Decoded(const std::string& input, std::size_t chunk,
                    InputMark& mark) {
  MarkDecoder decoder;
  std::string out;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    const std::string part = input.substr(at, chunk);
    decoder.Take(reinterpret_cast<const std::uint8_t*>(part.data()),
                 part.size(), out);
  }
  decoder.End(out);
  mark = decoder.Mark();
  return out;
}

// The three marks and none; inputs shorter than a mark, and ones that begin
// like a mark but are none; UTF-16 beyond the first plane, half a surrogate
// pair, an odd last byte; 1Ah and CR LF kept as they are.
TEST(MarkDecoder, ReadsAMarkedInputAsUtf8AndAnyOtherAsItIs) {
  const struct {
    std::string input;
    std::string read;
    InputMark mark;
  } Cases[] = {
      {"sample.kdt\r\n", "sample.kdt\r\n", InputMark::None},
      {"", "", InputMark::None},
      {"\xEF", "\xEF", InputMark::None},
      {"\xEF\xBB", "\xEF\xBB", InputMark::None},
      {"\xEF\xBBx", "\xEF\xBBx", InputMark::None},
      {"\xFF", "\xFF", InputMark::None},
      {"\xFEx", "\xFEx", InputMark::None},
      {"\x8A\xF3" "d\x9F.prn\r\n", "\x8A\xF3" "d\x9F.prn\r\n", InputMark::None},
      {"\xEF\xBB\xBF", "", InputMark::Utf8},
      {"\xEF\xBB\xBF\xC5\x81\xC3\xB3\x64\xC5\xBA.prn\r\n",
       "\xC5\x81\xC3\xB3\x64\xC5\xBA.prn\r\n", InputMark::Utf8},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx", InputMark::Utf8},
      {std::string("\xFF\xFE", 2), "", InputMark::Utf16Le},
      {std::string("\xFF\xFE\x41\x01\xF3\x00\x64\x00\x7A\x01\r\0\n\0\x1A\0", 16),
       "\xC5\x81\xC3\xB3\x64\xC5\xBA\r\n\x1A", InputMark::Utf16Le},
      {std::string("\xFE\xFF\x01\x41\x00\xF3\x20\xAC\x00\r\x00\n", 12),
       "\xC5\x81\xC3\xB3\xE2\x82\xAC\r\n", InputMark::Utf16Be},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80",
       InputMark::Utf16Le},
      {std::string("\xFF\xFE\x3D\xD8x\0", 6), "\xEF\xBF\xBDx",
       InputMark::Utf16Le},
      {std::string("\xFF\xFE\x00\xDEx\0", 6), "\xEF\xBF\xBDx",
       InputMark::Utf16Le},
      {std::string("\xFF\xFEx\0y", 5), "x\xEF\xBF\xBD", InputMark::Utf16Le},
      {std::string("\xFF\xFE\x3D\xD8", 4), "\xEF\xBF\xBD", InputMark::Utf16Le},
      {std::string("\xFF\xFE\0\0a\0", 6), std::string("\0a", 2),
       InputMark::Utf16Le},
  };
  constexpr std::size_t Chunks[] = {1, 2, 3, 128};  // bytes a read
  for (const auto& c : Cases) {
    for (const std::size_t chunk : Chunks) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(c.input)
                                      << " in chunks of " << chunk);
      InputMark mark = InputMark::Undecided;
      EXPECT_EQ(Decoded(c.input, chunk, mark), c.read);
      EXPECT_EQ(mark, c.mark);
    }
  }
}

}  // namespace
