// make_extreme_constants: writes a constants file of values at the edges of
// what the table can show, to try the table's readers on.
//
//   make_extreme_constants OUTPUT.kdt
//
// Chelator 1 holds negatives, values of exactly nine characters, values
// wider than a numeric field, a half-way value, a negative zero and values
// too small for three decimals. Chelator 2 has empty names and comments,
// chelator 3 names and comments filled to their capacity, a comment with
// leading blanks, one with a byte of the DOS code page (F8h, a degree sign)
// and a comment length byte above its capacity, as only a damaged file has.
// The other chelators are all zeros with empty names.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "constants/chelator_record.h"
#include "constants/real6.h"

namespace {

Real6 Value(double value) {
  const std::optional<Real6> bytes = EncodeReal6(value);
  if (!bytes) {
    std::cerr << "make_extreme_constants: " << value << " is out of range\n";
    std::exit(1);
  }
  return *bytes;
}

// Zero with the sign bit set: what a DOS program may store for -0.
constexpr Real6 NegativeZero{0x00, 0x00, 0x00, 0x00, 0x00, 0x80};

// Every numeric element of chelator 1 from one list, in the order H1 to H4,
// DH1 to DH4, then ML, MHL, DML and DMHL of slots 1 to 9.
constexpr double Numbers[] = {
    // H1 to H4: a negative, nine characters each way, ten characters.
    -23.4, -9999.999, 99999.999, -12345.678,
    // DH1 to DH4: wider than the field by one, by three and by fifteen
    // characters (2^66, exact), and exactly on a half-way step of the third
    // decimal (0.0625).
    123456.789, 10000000.0, 73786976294838206464.0, 0.0625,
    // Slot 1 to 9: negatives halfway, values below 0.0005 of both signs,
    // the largest integer part that fits, and more wide values.
    -0.0625, 0.0004, -0.0004, 99999.0,                            //
    987654321.0, -98765432.0, 1267650600228229401496703205376.0,  // 2^100
    5.0e-30,                                                      //
    -1.5, 2.0005, 123.4565, 0.001,                                //
    -99999.5, 1.0e6, -1.0e6, 65535.0,                             //
    3.14159265358979, -2.71828182845905, 1.0e-3, -1.0e-3,         //
    42.0, -42.0, 0.5, -0.5,                                       //
    7.0e7, 7.0e8, 7.0e9, -7.0e7,                                  //
    0.125, 0.375, 0.875, -0.875,                                  //
    1.0, 10.0, 100.0, 1000.0,                                     //
};
static_assert(std::size(Numbers) == 2 * HCount + 4 * MetalSlotCount);

void FillNumbers(ChelatorRecord& record) {
  std::size_t next = 0;
  for (int k = 1; k <= HCount; ++k) record.H(k) = Value(Numbers[next++]);
  for (int k = 1; k <= HCount; ++k) record.DH(k) = Value(Numbers[next++]);
  for (int j = 1; j <= MetalSlotCount; ++j) {
    record.ML(j) = Value(Numbers[next++]);
    record.MHL(j) = Value(Numbers[next++]);
    record.DML(j) = Value(Numbers[next++]);
    record.DMHL(j) = Value(Numbers[next++]);
  }
  record.DMHL(9) = NegativeZero;
}

ConstantsTable ExtremeTable() {
  ConstantsTable table{};

  ChelatorRecord& numbers = table[0];
  FillNumbers(numbers);
  numbers.ChelatorName.Assign("NUMBERS");
  for (int j = 1; j <= MetalSlotCount; ++j) {
    // Built in a buffer: GCC 12 at -O3 warns falsely on string concatenation.
    char text[16];
    std::snprintf(text, sizeof text, "M%d", j);
    numbers.MetalName(j).Assign(text);
    std::snprintf(text, sizeof text, "slot %d", j);
    numbers.Comment(j).Assign(text);
  }

  // Chelator 2: every name and comment empty, numbers negative.
  ChelatorRecord& empty = table[1];
  for (int k = 1; k <= HCount; ++k) empty.H(k) = Value(-1.0 * k);
  for (int j = 1; j <= MetalSlotCount; ++j) empty.ML(j) = Value(-0.001 * j);

  // Chelator 3: texts at their capacity and beyond.
  ChelatorRecord& texts = table[2];
  texts.ChelatorName.Assign("ABCDEFG");
  for (int j = 1; j <= MetalSlotCount; ++j) {
    texts.MetalName(j).Assign("XYZ");
    texts.Comment(j).Assign("twenty characters ok");
    texts.ML(j) = Value(j);
  }
  texts.Comment(2).Assign("  two leading blanks");
  texts.Comment(3).Assign(
      "25\xF8"
      "C I=0.1");
  texts.Comment(4).Assign("length byte FFh!....");
  texts.Comment(4).length = 0xFF;
  texts.MetalName(5).Assign("a");
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_extreme_constants OUTPUT.kdt\n";
    return 2;
  }
  const ConstantsTable table = ExtremeTable();
  std::ofstream out(argv[1], std::ios::binary);
  for (const ChelatorRecord& record : table) {
    const auto bytes = RecordBytes(record);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A failed write or close (a full disk, an I/O error that only the close
  // reports) ends the run with exit code 1, never with success.
  out.close();
  if (!out) {
    std::cerr << "make_extreme_constants: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
