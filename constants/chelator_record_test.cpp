#include "constants/chelator_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

// Every element numbered k or j lands at the offset the file gives it: the
// accessors count from 1. (Where each array starts the header asserts.)
TEST(ChelatorRecord, ElementsLieAtTheirFileOffsets) {
  ChelatorRecord record{};
  const auto bytes = RecordBytes(record);
  const auto offsetOf = [&](const void* element) {
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(element) -
                                    bytes.data());
  };
  for (int k = 1; k <= HCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(offsetOf(&record.H(k)),
              8u + 6u * static_cast<std::size_t>(k - 1));
    EXPECT_EQ(offsetOf(&record.DH(k)),
              32u + 6u * static_cast<std::size_t>(k - 1));
  }
  for (int j = 1; j <= MetalSlotCount; ++j) {
    SCOPED_TRACE(j);
    const auto slot = static_cast<std::size_t>(j - 1);
    EXPECT_EQ(offsetOf(&record.MetalName(j)), 56u + 4u * slot);
    EXPECT_EQ(offsetOf(&record.ML(j)), 92u + 6u * slot);
    EXPECT_EQ(offsetOf(&record.MHL(j)), 146u + 6u * slot);
    EXPECT_EQ(offsetOf(&record.DML(j)), 200u + 6u * slot);
    EXPECT_EQ(offsetOf(&record.DMHL(j)), 254u + 6u * slot);
    EXPECT_EQ(offsetOf(&record.Comment(j)), 308u + 21u * slot);
  }
  EXPECT_EQ(offsetOf(&record.Comment(9).characters[19]), 496u);
}

// A record filled through the accessors gives the byte image of the file.
TEST(ChelatorRecord, ByteImageHoldsStringsAndNumbersAsStored) {
  ChelatorRecord record{};
  record.ChelatorName.Assign("EGTA");
  record.H(4) = {0x81, 1, 2, 3, 4, 0x85};
  record.MetalName(9).Assign("Ca");
  record.DMHL(1) = {0x84, 0, 0, 0, 0, 0x20};
  record.Comment(2).Assign("a comment longer than twenty");

  std::string image(RecordBytes(record).begin(), RecordBytes(record).end());
  EXPECT_EQ(image.substr(0, 5), std::string("\x04"
                                            "EGTA"));
  EXPECT_EQ(image.substr(26, 6), std::string("\x81\x01\x02\x03\x04\x85", 6));
  EXPECT_EQ(image.substr(88, 3), std::string("\x02"
                                             "Ca"));
  EXPECT_EQ(image.substr(254, 6), std::string("\x84\0\0\0\0\x20", 6));
  EXPECT_EQ(image.substr(329, 21), std::string("\x14"
                                               "a comment longer tha"));
  EXPECT_EQ(record.Comment(2).Text(), "a comment longer tha");
}

// Length 0, a length within the capacity, the capacity, and lengths above it
// from a damaged file, which count as the capacity.
TEST(ChelatorRecord, StringTextIsCutToTheCapacity) {
  constexpr struct {
    std::uint8_t length;
    const char* text;
  } Cases[] = {{0, ""}, {2, "AB"}, {3, "ABC"}, {4, "ABC"}, {255, "ABC"}};
  for (const auto& c : Cases) {
    SCOPED_TRACE(int{c.length});
    ChelatorRecord record{};
    record.MetalName(1).Assign("ABC");
    record.MetalName(2).Assign("XYZ");
    record.MetalName(1).length = c.length;
    EXPECT_EQ(record.MetalName(1).Text(), c.text);
  }
}

TEST(ChelatorRecord, AssignKeepsBytesPastTheText) {
  ChelatorRecord record{};
  record.ChelatorName.Assign("1234567");
  record.ChelatorName.Assign("AB");
  EXPECT_EQ(record.ChelatorName.length, 2);
  EXPECT_EQ(std::string(record.ChelatorName.characters.begin(),
                        record.ChelatorName.characters.end()),
            "AB34567");
}

}  // namespace
