// One chelator with its nine metal slots as the constants file stores it
// (497 bytes), and the twelve of them that make the whole file.
//
// The record is a byte image: it is read and written as its 497 bytes, with
// no byte converted on the way. The metal data lies element by element
// (nine metal names, then nine ML values, ...), not slot by slot.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "common/checked_index.h"
#include "constants/real6.h"

// A string of capacity `Capacity`: a length byte, then the characters.
// Bytes past the length carry no meaning. Characters are single bytes,
// stored as they come.
template <std::size_t Capacity>
struct LengthPrefixedString {
  std::uint8_t length = 0;
  std::array<std::uint8_t, Capacity> characters = {};

  // The characters that the length counts. A length above the capacity,
  // found only in a damaged file, counts as the capacity, so the text never
  // takes bytes of the elements that follow.
  std::string_view Text() const {
    const std::size_t size = length < Capacity ? length : Capacity;
    return {reinterpret_cast<const char*>(characters.data()), size};
  }

  // Stores the first `Capacity` characters of `text`, unchanged, and their
  // number as the length; the bytes past them are left as they were.
  void Assign(std::string_view text) {
    const std::size_t size = text.size() < Capacity ? text.size() : Capacity;
    std::copy_n(text.begin(), size, characters.begin());
    length = static_cast<std::uint8_t>(size);
  }
};

constexpr std::size_t ChelatorNameCapacity = 7;
constexpr std::size_t MetalNameCapacity = 3;
constexpr std::size_t CommentCapacity = 20;
using ChelatorNameText = LengthPrefixedString<ChelatorNameCapacity>;
using MetalNameText = LengthPrefixedString<MetalNameCapacity>;
using CommentText = LengthPrefixedString<CommentCapacity>;

constexpr int HCount = 4;          // H[1..4] and DH[1..4]
constexpr int MetalSlotCount = 9;  // metal slots 1 to 9
constexpr int ChelatorCount = 12;  // chelators 1 to 12
constexpr std::size_t ChelatorRecordSize = 497;
constexpr std::size_t ConstantsFileSize = 5964;  // twelve records

// The elements are reached by their 1-based numbers: H(k) for k = 1 to 4,
// MetalName(j) for the metal slot j = 1 to 9, and so on. The arrays behind
// them are 0-based, as in the file.
struct ChelatorRecord {
  ChelatorNameText ChelatorName = {};                         // offset 0
  std::array<Real6, HCount> HValues = {};                     // offset 8
  std::array<Real6, HCount> DHValues = {};                    // offset 32
  std::array<MetalNameText, MetalSlotCount> MetalNames = {};  // offset 56
  std::array<Real6, MetalSlotCount> MLValues = {};            // offset 92
  std::array<Real6, MetalSlotCount> MHLValues = {};           // offset 146
  std::array<Real6, MetalSlotCount> DMLValues = {};           // offset 200
  std::array<Real6, MetalSlotCount> DMHLValues = {};          // offset 254
  std::array<CommentText, MetalSlotCount> Comments = {};      // offset 308

  Real6& H(int k) { return HValues[HIndex(k)]; }
  Real6& DH(int k) { return DHValues[HIndex(k)]; }
  MetalNameText& MetalName(int j) { return MetalNames[SlotIndex(j)]; }
  Real6& ML(int j) { return MLValues[SlotIndex(j)]; }
  Real6& MHL(int j) { return MHLValues[SlotIndex(j)]; }
  Real6& DML(int j) { return DMLValues[SlotIndex(j)]; }
  Real6& DMHL(int j) { return DMHLValues[SlotIndex(j)]; }
  CommentText& Comment(int j) { return Comments[SlotIndex(j)]; }

  const Real6& H(int k) const { return HValues[HIndex(k)]; }
  const Real6& DH(int k) const { return DHValues[HIndex(k)]; }
  const MetalNameText& MetalName(int j) const {
    return MetalNames[SlotIndex(j)];
  }
  const Real6& ML(int j) const { return MLValues[SlotIndex(j)]; }
  const Real6& MHL(int j) const { return MHLValues[SlotIndex(j)]; }
  const Real6& DML(int j) const { return DMLValues[SlotIndex(j)]; }
  const Real6& DMHL(int j) const { return DMHLValues[SlotIndex(j)]; }
  const CommentText& Comment(int j) const { return Comments[SlotIndex(j)]; }

 private:
  // Checked in every build type: a number out of range ends the process.
  static std::size_t HIndex(int k) { return Index1(k, HCount); }
  static std::size_t SlotIndex(int j) { return Index1(j, MetalSlotCount); }
};

static_assert(std::is_standard_layout_v<ChelatorRecord>);
static_assert(std::is_trivially_copyable_v<ChelatorRecord>);
static_assert(sizeof(ChelatorRecord) == ChelatorRecordSize);
static_assert(offsetof(ChelatorRecord, ChelatorName) == 0);
static_assert(offsetof(ChelatorRecord, HValues) == 8);
static_assert(offsetof(ChelatorRecord, DHValues) == 32);
static_assert(offsetof(ChelatorRecord, MetalNames) == 56);
static_assert(offsetof(ChelatorRecord, MLValues) == 92);
static_assert(offsetof(ChelatorRecord, MHLValues) == 146);
static_assert(offsetof(ChelatorRecord, DMLValues) == 200);
static_assert(offsetof(ChelatorRecord, DMHLValues) == 254);
static_assert(offsetof(ChelatorRecord, Comments) == 308);

// Chelator i is ConstantsTable[i - 1]; record i lies at file offset
// 497 x (i - 1), with nothing before, between or after the records.
using ConstantsTable = std::array<ChelatorRecord, ChelatorCount>;
static_assert(sizeof(ConstantsTable) == ConstantsFileSize);

// The 497 bytes of a record, for one read or one write of the whole record.
inline std::span<std::uint8_t, ChelatorRecordSize> RecordBytes(
    ChelatorRecord& record) {
  return std::span<std::uint8_t, ChelatorRecordSize>(
      reinterpret_cast<std::uint8_t*>(&record), ChelatorRecordSize);
}
inline std::span<const std::uint8_t, ChelatorRecordSize> RecordBytes(
    const ChelatorRecord& record) {
  return std::span<const std::uint8_t, ChelatorRecordSize>(
      reinterpret_cast<const std::uint8_t*>(&record), ChelatorRecordSize);
}
