// make_sample: writes the sample constants file from its readable source.
//
//   make_sample SOURCE.txt OUTPUT.kdt
//
// The source has one "chelator" line per chelator (name, H1 to H4, DH1 to
// DH4) followed by nine "metal" lines (metal, ML, MHL, DML, DMHL, comment),
// or "metal -" for an unused slot; '#' starts a comment line. Every number
// is stored as the Real6 nearest to its decimal value, and every name and
// comment is filled with blanks to its capacity, as the import writes them.
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "constants/chelator_record.h"
#include "constants/parse_constant.h"

namespace {

[[noreturn]] void Fail(int line, const std::string& why) {
  std::cerr << "make_sample: line " << line << ": " << why << "\n";
  std::exit(1);
}

Real6 Number(std::istringstream& words, int line) {
  std::string word;
  if (!(words >> word)) Fail(line, "a number is missing");
  if (word.size() > 9) Fail(line, "'" + word + "' is wider than 9 characters");
  const std::string field = std::string(9 - word.size(), ' ') + word;
  const Real6 value = ParseConstant(field);
  if (value == Real6{} && word.find_first_not_of("+-0.") != std::string::npos) {
    Fail(line, "'" + word + "' is not a number");
  }
  return value;
}

template <std::size_t Capacity>
void Full(LengthPrefixedString<Capacity>& target, std::string text, int line) {
  if (text.size() > Capacity) Fail(line, "'" + text + "' is too long");
  text.resize(Capacity, ' ');
  target.Assign(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_sample SOURCE.txt OUTPUT.kdt\n";
    return 2;
  }
  std::ifstream source(argv[1]);
  if (!source) {
    std::cerr << "make_sample: cannot read " << argv[1] << "\n";
    return 1;
  }
  ConstantsTable table{};
  int chelators = 0;
  int slot = 0;
  std::string text;
  for (int line = 1; std::getline(source, text); ++line) {
    std::istringstream words(text);
    std::string kind;
    if (!(words >> kind) || kind[0] == '#') continue;
    if (kind == "chelator") {
      if (chelators > 0 && slot != MetalSlotCount)
        Fail(line, "nine metals expected");
      if (++chelators > ChelatorCount) Fail(line, "more than twelve chelators");
      slot = 0;
      ChelatorRecord& record = table[static_cast<std::size_t>(chelators - 1)];
      std::string name;
      words >> name;
      Full(record.ChelatorName, name, line);
      for (int k = 1; k <= HCount; ++k) record.H(k) = Number(words, line);
      for (int k = 1; k <= HCount; ++k) record.DH(k) = Number(words, line);
      continue;
    }
    if (kind != "metal" || chelators == 0) Fail(line, "unknown line");
    if (++slot > MetalSlotCount) Fail(line, "more than nine metals");
    ChelatorRecord& record = table[static_cast<std::size_t>(chelators - 1)];
    std::string metal;
    words >> metal;
    if (metal == "-") {
      Full(record.MetalName(slot), "", line);
      Full(record.Comment(slot), "", line);
      continue;
    }
    Full(record.MetalName(slot), metal, line);
    record.ML(slot) = Number(words, line);
    record.MHL(slot) = Number(words, line);
    record.DML(slot) = Number(words, line);
    record.DMHL(slot) = Number(words, line);
    std::string comment;
    std::getline(words >> std::ws, comment);
    Full(record.Comment(slot), comment, line);
  }
  if (chelators != ChelatorCount || slot != MetalSlotCount) {
    Fail(0, "twelve chelators of nine metals each expected");
  }
  std::ofstream out(argv[2], std::ios::binary);
  for (const ChelatorRecord& record : table) {
    const auto bytes = RecordBytes(record);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A failed write or close (a full disk, an I/O error that only the close
  // reports) ends the run with exit code 1, never with success.
  out.close();
  if (!out) {
    std::cerr << "make_sample: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
