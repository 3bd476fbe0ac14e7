// The dBase III table that holds the constants: a 513-byte header (the
// header proper, 15 field descriptors and the terminator 0Dh), then 108
// records of 161 bytes, and nothing after them: 17901 bytes in all.
//
// Record r (1 to 108) carries chelator i and metal slot j, r = 9 x (i - 1)
// + j. Byte 0 of a record is its deletion flag, a blank; the 15 fields of
// TableFields follow back to back. Numbers of more than one byte are
// little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/checked_index.h"

constexpr int TableFieldCount = 15;
constexpr int TableRecordCount = 108;
constexpr std::size_t TableHeaderLength = 513;  // 32 + 15 x 32 + 1
constexpr std::size_t TableRecordLength = 161;  // 1 + the field lengths
constexpr std::size_t TableFileSize =
    TableHeaderLength + TableRecordCount * TableRecordLength;  // 17901
static_assert(TableFileSize == 17901);

constexpr std::uint8_t TableVersion = 0x03;  // dBase III, no memo fields
constexpr std::uint8_t HeaderTerminator = 0x0D;
// Byte 0 of a record: a blank for a record in use, '*' for one marked
// deleted (which dbf2const imports all the same).
constexpr std::uint8_t DeletionFlagKept = 0x20;
constexpr std::uint8_t DeletionFlagDeleted = 0x2A;
constexpr std::size_t NumericFieldWidth = 9;     // every N field
constexpr std::uint8_t NumericDecimalCount = 3;  // every N field

// The header proper, 32 bytes.
struct DbfHeader {
  std::uint8_t Version = 0;
  // Year less 1900 as an unsigned byte, month 1 to 12, day 1 to 31: plain
  // binary numbers.
  std::array<std::uint8_t, 3> LastUpdate = {};
  std::array<std::uint8_t, 4> RecordCount = {};   // unsigned 32-bit
  std::array<std::uint8_t, 2> HeaderLength = {};  // unsigned 16-bit
  std::array<std::uint8_t, 2> RecordLength = {};  // unsigned 16-bit
  std::array<std::uint8_t, 20> reserved = {};     // all 00h
};
static_assert(sizeof(DbfHeader) == 32);
static_assert(offsetof(DbfHeader, Version) == 0);
static_assert(offsetof(DbfHeader, LastUpdate) == 1);
static_assert(offsetof(DbfHeader, RecordCount) == 4);
static_assert(offsetof(DbfHeader, HeaderLength) == 8);
static_assert(offsetof(DbfHeader, RecordLength) == 10);
static_assert(offsetof(DbfHeader, reserved) == 12);

// One field descriptor, 32 bytes.
struct DbfFieldDescriptor {
  // Upper-case ASCII, then 00h up to and including byte 10.
  std::array<std::uint8_t, 11> FieldName = {};
  std::uint8_t FieldType = 0;                         // 'C' (43h) or 'N' (4Eh)
  std::array<std::uint8_t, 4> FieldDataAddress = {};  // all 00h
  std::uint8_t FieldLength = 0;                       // characters
  std::uint8_t DecimalCount = 0;                      // 3 for N, 0 for C
  std::array<std::uint8_t, 14> reserved = {};         // all 00h
};
static_assert(sizeof(DbfFieldDescriptor) == 32);
static_assert(offsetof(DbfFieldDescriptor, FieldName) == 0);
static_assert(offsetof(DbfFieldDescriptor, FieldType) == 11);
static_assert(offsetof(DbfFieldDescriptor, FieldDataAddress) == 12);
static_assert(offsetof(DbfFieldDescriptor, FieldLength) == 16);
static_assert(offsetof(DbfFieldDescriptor, DecimalCount) == 17);
static_assert(offsetof(DbfFieldDescriptor, reserved) == 18);

// One entry of TableFields; `offset` is in bytes from the start of the
// record, whose byte 0 is the deletion flag.
struct TableField {
  std::string_view FieldName;
  char FieldType = 'C';
  std::uint8_t FieldLength = 0;
  std::uint8_t DecimalCount = 0;
  std::size_t offset = 0;
};

// The 15 fields, n = 1 to 15 at TableFields[n - 1], in the order of the
// descriptors and of the fields inside every record.
constexpr std::array<TableField, TableFieldCount> TableFields{{
    {"CHELATOR", 'C', 25, 0, 1},
    {"H1", 'N', 9, 3, 26},
    {"H2", 'N', 9, 3, 35},
    {"H3", 'N', 9, 3, 44},
    {"H4", 'N', 9, 3, 53},
    {"DH1", 'N', 9, 3, 62},
    {"DH2", 'N', 9, 3, 71},
    {"DH3", 'N', 9, 3, 80},
    {"DH4", 'N', 9, 3, 89},
    {"METAL", 'C', 3, 0, 98},
    {"ML", 'N', 9, 3, 101},
    {"MHL", 'N', 9, 3, 110},
    {"DML", 'N', 9, 3, 119},
    {"DMHL", 'N', 9, 3, 128},
    {"COMMENTS", 'C', 24, 0, 137},
}};

// The fields lie back to back after the deletion flag and fill the record.
constexpr bool FieldsFillRecord() {
  std::size_t next = 1;
  for (int n = 1; n <= TableFieldCount; ++n) {
    const TableField& field = TableFields[static_cast<std::size_t>(n - 1)];
    if (field.offset != next || field.FieldName.size() > 10) return false;
    const bool numeric = field.FieldType == 'N';
    if (numeric && (field.FieldLength != NumericFieldWidth ||
                    field.DecimalCount != NumericDecimalCount)) {
      return false;
    }
    if (!numeric && field.DecimalCount != 0) return false;
    next += field.FieldLength;
  }
  return next == TableRecordLength;
}
static_assert(FieldsFillRecord());

// Field numbers (1-based, as in TableFields).
constexpr int ChelatorField = 1;
constexpr int HField(int k) { return 1 + k; }   // H1 to H4, k = 1 to 4
constexpr int DHField(int k) { return 5 + k; }  // DH1 to DH4, k = 1 to 4
constexpr int MetalField = 10;
constexpr int MLField = 11;
constexpr int MHLField = 12;
constexpr int DMLField = 13;
constexpr int DMHLField = 14;
constexpr int CommentsField = 15;

constexpr const TableField& Field(int n) {
  return TableFields[Index1(n, TableFields.size())];
}

// The record of chelator i (1 to 12) and metal slot j (1 to 9).
constexpr int RecordNumber(int i, int j) { return 9 * (i - 1) + j; }

// The file offset of record r (1 to 108): 513 for record 1, 17740 for 108.
constexpr std::size_t RecordOffset(int r) {
  return TableHeaderLength +
         TableRecordLength * static_cast<std::size_t>(r - 1);
}

// Field n (1 to 15) of a record image of 161 bytes: its FieldLength bytes
// at its offset, as text.
inline std::string_view FieldText(
    std::span<const std::uint8_t, TableRecordLength> record, int n) {
  const TableField& field = Field(n);
  return {reinterpret_cast<const char*>(record.data() + field.offset),
          field.FieldLength};
}

// The three header numbers that a reader checks.
struct DbfHeaderNumbers {
  std::uint32_t RecordCount = 0;
  std::uint16_t HeaderLength = 0;
  std::uint16_t RecordLength = 0;
};

// Reads RecordCount (bytes 4 to 7), HeaderLength (8, 9) and RecordLength
// (10, 11) from the first 32 bytes of a table image. Checks nothing.
DbfHeaderNumbers ReadHeaderNumbers(
    std::span<const std::uint8_t, sizeof(DbfHeader)> header);

// The header proper for a table written on the given date (full year,
// month 1 to 12, day 1 to 31). The year is stored as year - 1900 in one
// byte, so 1980 to 2099 give 50h to C7h.
DbfHeader MakeDbfHeader(int year, int month, int day);

// The descriptor of one field of TableFields.
DbfFieldDescriptor MakeFieldDescriptor(const TableField& field);

// The whole 513-byte header image: the header proper, the 15 descriptors in
// the order of TableFields and the terminator 0Dh, written in one piece.
using TableHeaderImage = std::array<std::uint8_t, TableHeaderLength>;
TableHeaderImage BuildTableHeader(int year, int month, int day);
