/*
 * Pins the byte layout of the constants table by comparing built headers, offsets and field slices
 * with literals written out by hand. The header tests build an image from a date and check it byte
 * by byte, then read its counts back. The record tests need no header: they work from offsets and
 * from one record composed as text. A change to the layout has to be made in these literals too.
 */
#include "constants/dbase_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

// The explicit size keeps bytes 00h, where a C string would stop at the first one.
std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

TEST(DbaseTable, HeaderOfATableWrittenOn17May2024) {
  const TableHeaderImage image = BuildTableHeader(2024, 5, 17);
  // The year is stored less 1900, so 2024 gives 7Ch. Numbers are little-endian: 01 02 is 513,
  // which is 32 + 15 x 32 + 1 for the 0Dh.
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

// Every descriptor as a reader of the table finds it, at 32 + 32 x (n - 1):
// the name padded with 00h to 11 bytes, the type, four bytes 00h, the
// length and the decimals, then 14 bytes 00h.
TEST(DbaseTable, FieldDescriptorsAreThoseOfTheConstantsTable) {
  constexpr struct {
    const char* name;
    char type;
    std::uint8_t length;
    std::uint8_t decimals;
  } Descriptors[] = {
      {"CHELATOR", 'C', 25, 0}, {"H1", 'N', 9, 3},   {"H2", 'N', 9, 3},
      {"H3", 'N', 9, 3},        {"H4", 'N', 9, 3},   {"DH1", 'N', 9, 3},
      {"DH2", 'N', 9, 3},       {"DH3", 'N', 9, 3},  {"DH4", 'N', 9, 3},
      {"METAL", 'C', 3, 0},     {"ML", 'N', 9, 3},   {"MHL", 'N', 9, 3},
      {"DML", 'N', 9, 3},       {"DMHL", 'N', 9, 3}, {"COMMENTS", 'C', 24, 0},
  };
  const TableHeaderImage image = BuildTableHeader(2024, 5, 17);
  std::string expected;
  for (const auto& d : Descriptors) {
    std::string descriptor(32, '\0');
    // Replaces as many characters as the name has, so the descriptor stays 32 long and the rest of
    // the name stays 00h.
    descriptor.replace(0, std::string(d.name).size(), d.name);
    descriptor[11] = d.type;
    descriptor[16] = static_cast<char>(d.length);
    descriptor[17] = static_cast<char>(d.decimals);
    expected += descriptor;
  }
  EXPECT_EQ(Bytes(image.data() + 32, 15 * 32), expected);
}

// The ends of the record range and the first record of the second group.
TEST(DbaseTable, RecordOffsets) {
  EXPECT_EQ(RecordOffset(1), 513u);
  // Groups hold nine records, so this is record 10: 513 + 9 x 161 = 1962.
  EXPECT_EQ(RecordOffset(RecordNumber(2, 1)), 1962u);
  EXPECT_EQ(RecordOffset(RecordNumber(12, 9)), 17740u);
  EXPECT_EQ(RecordNumber(12, 9), 108);
}

TEST(DbaseTable, FieldTextIsTheFieldsBytesInARecord) {
  std::array<std::uint8_t, TableRecordLength> record{};
  // The first blank is the byte ahead of the fields; 1 + 25 + 8 x 9 + 3 + 4 x 9 + 24 makes 161.
  std::string text = " EGTA" + std::string(21, ' ');
  for (int n = 1; n <= 8; ++n) text += "    " + std::to_string(n) + ".000";
  text += "Ca ";
  for (int n = 9; n <= 12; ++n) {
    text += (n < 10 ? "    " : "   ") + std::to_string(n) + ".000";
  }
  text += "a comment" + std::string(15, ' ');
  // Stops the test here, since the loop below would index past a shorter text.
  ASSERT_EQ(text.size(), TableRecordLength);
  for (std::size_t b = 1; b <= TableRecordLength; ++b) {
    record[b - 1] = static_cast<std::uint8_t>(text[b - 1]);
  }
  // Trailing blanks belong to the result.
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
  // High bytes are set so that a dropped byte or a sign extension would change a number.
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
