/*
 * Converts between the table's header bytes and numbers. BuildTableHeader joins the results of
 * MakeDbfHeader and MakeFieldDescriptor into one image, while ReadHeaderNumbers goes the other way
 * and takes the counts and lengths out of a header. Multi-byte numbers are split and joined with
 * shifts, so the host's byte order does not matter.
 */
#include "constants/dbase_table.h"

#include <cstring>

DbfHeaderNumbers ReadHeaderNumbers(
    std::span<const std::uint8_t, sizeof(DbfHeader)> header) {
  DbfHeaderNumbers numbers;
  // Each byte is widened to unsigned 32 bits before its shift; as a plain int, a top byte of 80h
  // or more would be shifted into the sign bit.
  numbers.RecordCount =
      std::uint32_t{header[4]} | (std::uint32_t{header[5]} << 8) |
      (std::uint32_t{header[6]} << 16) | (std::uint32_t{header[7]} << 24);
  numbers.HeaderLength =
      static_cast<std::uint16_t>(header[8] | (header[9] << 8));
  numbers.RecordLength =
      static_cast<std::uint16_t>(header[10] | (header[11] << 8));
  return numbers;
}

DbfHeader MakeDbfHeader(int year, int month, int day) {
  // The member defaults zero the reserved bytes.
  DbfHeader header;
  header.Version = TableVersion;
  // One unsigned byte each; a year past 2155 would wrap, as the byte does.
  header.LastUpdate[0] = static_cast<std::uint8_t>((year - 1900) & 0xFF);
  header.LastUpdate[1] = static_cast<std::uint8_t>(month & 0xFF);
  header.LastUpdate[2] = static_cast<std::uint8_t>(day & 0xFF);
  const auto count = static_cast<std::uint32_t>(TableRecordCount);
  header.RecordCount[0] = static_cast<std::uint8_t>(count & 0xFF);
  header.RecordCount[1] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
  header.RecordCount[2] = static_cast<std::uint8_t>((count >> 16) & 0xFF);
  header.RecordCount[3] = static_cast<std::uint8_t>((count >> 24) & 0xFF);
  // Low byte first: 513 = 0201h is stored as 01h, 02h.
  header.HeaderLength[0] = static_cast<std::uint8_t>(TableHeaderLength & 0xFF);
  header.HeaderLength[1] =
      static_cast<std::uint8_t>((TableHeaderLength >> 8) & 0xFF);
  header.RecordLength[0] = static_cast<std::uint8_t>(TableRecordLength & 0xFF);
  header.RecordLength[1] =
      static_cast<std::uint8_t>((TableRecordLength >> 8) & 0xFF);
  return header;
}

DbfFieldDescriptor MakeFieldDescriptor(const TableField& field) {
  DbfFieldDescriptor descriptor;
  // The bytes after the name stay 00h and end it. The array has 11 bytes, so a name may have at
  // most 10 characters, which FieldsFillRecord checks for TableFields.
  for (std::size_t c = 1; c <= field.FieldName.size(); ++c) {
    descriptor.FieldName[c - 1] =
        static_cast<std::uint8_t>(field.FieldName[c - 1]);
  }
  descriptor.FieldType = static_cast<std::uint8_t>(field.FieldType);
  descriptor.FieldLength = field.FieldLength;
  descriptor.DecimalCount = field.DecimalCount;
  return descriptor;
}

TableHeaderImage BuildTableHeader(int year, int month, int day) {
  TableHeaderImage image{};
  // Both structs are arrays of bytes with no padding: their images are
  // their bytes.
  const DbfHeader header = MakeDbfHeader(year, month, day);
  std::memcpy(image.data(), &header, sizeof header);
  // Descriptor n starts at 32 + 32 x (n - 1); the fifteenth fills bytes 480 to 511, leaving byte
  // 512 for the terminator.
  for (int n = 1; n <= TableFieldCount; ++n) {
    const DbfFieldDescriptor descriptor = MakeFieldDescriptor(Field(n));
    std::memcpy(
        image.data() + sizeof(DbfHeader) +
            sizeof(DbfFieldDescriptor) * static_cast<std::size_t>(n - 1),
        &descriptor, sizeof descriptor);
  }
  image[TableHeaderLength - 1] = HeaderTerminator;
  return image;
}
