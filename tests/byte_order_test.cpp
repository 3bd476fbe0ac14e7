// The byte order of the machine the tests run on. Every file and printer
// image is assembled by shifts, so the other tests expect the same bytes on
// either order; this one names the order of the run (scripts/test-cross shows
// it for each machine) and checks that memory holds numbers in the order the
// compiler built for.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// How memory holds 0x01020304: "big-endian" (01 first), "little-endian"
// (04 first) or the four bytes in hex. The word is stored whole and read
// byte by byte, both volatile, so that the machine does it, not the
// compiler.
std::string MemoryOrder() {
  volatile std::uint32_t word = 0x01020304;
  const volatile unsigned char* bytes =
      reinterpret_cast<const volatile unsigned char*>(&word);
  if (bytes[0] == 1 && bytes[1] == 2 && bytes[2] == 3 && bytes[3] == 4) {
    return "big-endian";
  }
  if (bytes[0] == 4 && bytes[1] == 3 && bytes[2] == 2 && bytes[3] == 1) {
    return "little-endian";
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02x %02x %02x %02x", bytes[0], bytes[1],
                bytes[2], bytes[3]);
  return text;
}

TEST(ByteOrder, MemoryHoldsTheCompilersOrder) {
  const std::string order = MemoryOrder();
  std::printf("byte order of this machine: %s\n", order.c_str());
  const char* compiler = std::endian::native == std::endian::big ? "big-endian"
                         : std::endian::native == std::endian::little
                             ? "little-endian"
                             : "mixed";
  EXPECT_EQ(order, compiler);
}

}  // namespace
