#include "constants/dbase_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

TEST(DbaseTable, HeaderOfATableWrittenOn17May2024) {
  const TableHeaderImage image = BuildTableHeader(2024, 5, 17);
  EXPECT_EQ(Bytes(image.data(), 32),
            std::string("\x03\x7C\x05\x11\x6C\0\0\0\x01\x02\xA1\0", 12) +
                std::string(20, '\0'));
  EXPECT_EQ(image[512], 0x0D);
  const auto numbers = ReadHeaderNumbers(std::span(image).first<32>());
  EXPECT_EQ(numbers.RecordCount, 108u);
  EXPECT_EQ(numbers.HeaderLength, 513u);
  EXPECT_EQ(numbers.RecordLength, 161u);
}

// The first and last years that the system clock gives, the turn of the
// century, and the month and day bytes at their ends.
TEST(DbaseTable, DateBytesArePlainBinary) {
  constexpr struct {
    int year, month, day;
    std::array<std::uint8_t, 3> bytes;
  } Dates[] = {
      {1980, 1, 1, {0x50, 0x01, 0x01}},
      {2000, 2, 29, {0x64, 0x02, 0x1D}},
      {2099, 12, 31, {0xC7, 0x0C, 0x1F}},
  };
  for (const auto& d : Dates) {
    SCOPED_TRACE(d.year);
    const TableHeaderImage image = BuildTableHeader(d.year, d.month, d.day);
    EXPECT_EQ(Bytes(image.data() + 1, 3), Bytes(d.bytes.data(), 3));
  }
}

// Descriptor n lies at 32 + 32 x (n - 1). H1 is the first numeric field,
// COMMENTS the last field and the longest name.
TEST(DbaseTable, FieldDescriptorsFollowTableFields) {
  const TableHeaderImage image = BuildTableHeader(2024, 5, 17);
  const std::string h1 = std::string("\x48\x31", 2) + std::string(9, '\0') +
                         "\x4E" + std::string(4, '\0') + "\x09\x03" +
                         std::string(14, '\0');
  const std::string comments = std::string("COMMENTS") + std::string(3, '\0') +
                               "\x43" + std::string(4, '\0') + "\x18" +
                               std::string(15, '\0');
  EXPECT_EQ(Bytes(image.data() + 32 + 32 * 1, 32), h1);
  EXPECT_EQ(Bytes(image.data() + 32 + 32 * 14, 32), comments);
  for (int n = 1; n <= TableFieldCount; ++n) {
    SCOPED_TRACE(n);
    const std::uint8_t* descriptor =
        image.data() + 32 + 32 * static_cast<std::size_t>(n - 1);
    const TableField& field = Field(n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(descriptor)),
              field.FieldName);
    EXPECT_EQ(descriptor[11], static_cast<std::uint8_t>(field.FieldType));
    EXPECT_EQ(descriptor[16], field.FieldLength);
    EXPECT_EQ(descriptor[17], field.FieldType == 'N' ? 3 : 0);
  }
}

// The ends of the record range and the first record of the second group.
TEST(DbaseTable, RecordOffsets) {
  EXPECT_EQ(RecordOffset(1), 513u);
  EXPECT_EQ(RecordOffset(RecordNumber(2, 1)), 1962u);
  EXPECT_EQ(RecordOffset(RecordNumber(12, 9)), 17740u);
  EXPECT_EQ(RecordOffset(108) + TableRecordLength, TableFileSize);
  EXPECT_EQ(RecordNumber(12, 9), TableRecordCount);
}

TEST(DbaseTable, FieldTextIsTheFieldsBytesInARecord) {
  std::array<std::uint8_t, TableRecordLength> record{};
  std::string text = " EGTA" + std::string(21, ' ');
  for (int n = 1; n <= 8; ++n) text += "    " + std::to_string(n) + ".000";
  text += "Ca ";
  for (int n = 9; n <= 12; ++n) {
    text += (n < 10 ? "    " : "   ") + std::to_string(n) + ".000";
  }
  text += "a comment" + std::string(15, ' ');
  ASSERT_EQ(text.size(), TableRecordLength);
  for (std::size_t b = 1; b <= TableRecordLength; ++b) {
    record[b - 1] = static_cast<std::uint8_t>(text[b - 1]);
  }
  EXPECT_EQ(FieldText(record, ChelatorField), "EGTA                     ");
  EXPECT_EQ(FieldText(record, HField(1)), "    1.000");
  EXPECT_EQ(FieldText(record, DHField(4)), "    8.000");
  EXPECT_EQ(FieldText(record, MetalField), "Ca ");
  EXPECT_EQ(FieldText(record, MLField), "    9.000");
  EXPECT_EQ(FieldText(record, DMHLField), "   12.000");
  EXPECT_EQ(FieldText(record, CommentsField), "a comment               ");
}

TEST(DbaseTable, HeaderNumbersAreReadInAll32Bits) {
  std::array<std::uint8_t, 32> header{};
  header[4] = 0x6C;
  header[7] = 0x01;  // 108 + 2^24
  header[8] = 0x01;
  header[9] = 0x82;
  header[10] = 0xA1;
  header[11] = 0xFF;
  const auto numbers = ReadHeaderNumbers(header);
  EXPECT_EQ(numbers.RecordCount, 0x0100006Cu);
  EXPECT_EQ(numbers.HeaderLength, 0x8201u);
  EXPECT_EQ(numbers.RecordLength, 0xFFA1u);
}

}  // namespace
