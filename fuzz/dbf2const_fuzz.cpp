// The whole of dbf2const on any table file, through the fake host.
//
// Properties: a file that is not 17901 bytes long, or whose header does not
// give 108 records of 161 bytes after 513 header bytes, gets "NOT A PROPER
// PLIX DATABASE FILE" and no constants file; any other file gives
// "SUCCESSFUL" and a constants file of exactly 5964 bytes, each record laid
// out from the table's fixed field offsets: names, metals and comments
// copied at their full capacity, numbers parsed. Every run ends with exit
// code 0, every file closed, the table untouched; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "constants/parse_constant.h"
#include "dbf2const/import.h"
#include "testing/fake_platform.h"

namespace {

constexpr std::size_t TableSize = 17901;
constexpr std::size_t HeaderSize = 513;
constexpr std::size_t RecordSize = 161;
constexpr std::size_t ChelatorSize = 497;
constexpr int Chelators = 12;
constexpr int Slots = 9;

const std::string TableName = "table.dbf";
const std::string ConstantsName = "const.kdt";
const std::string TablePrompt = "NAME OF DBASEIII FILE TO CONVERT? ";
const std::string ConstantsPrompt = "NAME OF PLIX CONSTANTS FILE TO SAVEAS? ";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "dbf2const: %s\n", what);
  std::abort();
}

unsigned Little(const std::uint8_t* bytes, int count) {
  unsigned value = 0;
  for (int i = count; i >= 1; --i) value = value * 256 + bytes[i - 1];
  return value;
}

bool HeaderIsProper(const std::uint8_t* table) {
  return Little(table + 4, 4) == 108 && Little(table + 8, 2) == 513 &&
         Little(table + 10, 2) == 161;
}

// The constants file that the table makes, from the field offsets of the
// table layout: CHELATOR 1, H1 to H4 26, DH1 to DH4 62, METAL 98, ML 101,
// MHL 110, DML 119, DMHL 128, COMMENTS 137, each numeric field 9 wide.
std::vector<std::uint8_t> ExpectedConstants(const std::uint8_t* table) {
  std::vector<std::uint8_t> file(ChelatorSize * Chelators, 0);
  const auto record = [table](int r) {
    return table + HeaderSize + RecordSize * static_cast<std::size_t>(r - 1);
  };
  const auto put = [&file](std::size_t at, const std::uint8_t* from,
                           std::size_t count) {
    for (std::size_t c = 1; c <= count; ++c) file[at + c - 1] = from[c - 1];
  };
  const auto number = [&put](std::size_t at, const std::uint8_t* field) {
    const Real6 value = ParseConstant(
        std::string_view(reinterpret_cast<const char*>(field), 9));
    put(at, value.data(), value.size());
  };
  for (int i = 1; i <= Chelators; ++i) {
    const std::size_t base = ChelatorSize * static_cast<std::size_t>(i - 1);
    const std::uint8_t* first = record(9 * (i - 1) + 1);
    file[base] = 7;
    put(base + 1, first + 1, 7);
    for (std::size_t k = 1; k <= 4; ++k) {
      number(base + 8 + 6 * (k - 1), first + 26 + 9 * (k - 1));
      number(base + 32 + 6 * (k - 1), first + 62 + 9 * (k - 1));
    }
    for (std::size_t j = 1; j <= Slots; ++j) {
      const std::uint8_t* slot = record(9 * (i - 1) + static_cast<int>(j));
      file[base + 56 + 4 * (j - 1)] = 3;
      put(base + 56 + 4 * (j - 1) + 1, slot + 98, 3);
      number(base + 92 + 6 * (j - 1), slot + 101);
      number(base + 146 + 6 * (j - 1), slot + 110);
      number(base + 200 + 6 * (j - 1), slot + 119);
      number(base + 254 + 6 * (j - 1), slot + 128);
      file[base + 308 + 21 * (j - 1)] = 20;
      put(base + 308 + 21 * (j - 1) + 1, slot + 137, 20);
    }
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FakePlatform fake;
  fake.files[TableName].bytes.assign(data, data + size);
  fake.input = TableName + "\r\n" + ConstantsName + "\r\n";
  const int exitCode = RunOnFake(fake, RunImport);

  if (exitCode != 0) Fail("exit code not 0");
  if (fake.files[TableName].bytes !=
      std::vector<std::uint8_t>(data, data + size)) {
    Fail("the table was changed");
  }
  if (fake.OpenHandles() != 0) Fail("a file was left open");
  const bool proper = size == TableSize && HeaderIsProper(data);
  if (!proper) {
    if (fake.output != TablePrompt + "NOT A PROPER PLIX DATABASE FILE\r\n") {
      Fail("wrong console output for a refused table");
    }
    if (fake.files.count(ConstantsName) != 0) Fail("constants file created");
    return 0;
  }
  if (fake.output != TablePrompt + ConstantsPrompt + "SUCCESSFUL\r\n") {
    Fail("wrong console output for a converted table");
  }
  const auto& written = fake.files[ConstantsName].bytes;
  if (written.size() != ChelatorSize * Chelators) Fail("wrong file size");
  if (written != ExpectedConstants(data)) Fail("wrong constants file");
  return 0;
}
