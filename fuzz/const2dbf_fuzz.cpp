// The whole of const2dbf on any constants file, through the fake host.
//
// Properties: a file shorter than 5964 bytes stops with run-time error 100
// at the record read and creates no table; any other file gives
// "SUCCESSFUL" and a table of exactly 17901 bytes: the dated header with
// its 15 descriptors, then 108 records whose texts come from the stored
// strings (a length above the capacity counting as the capacity) and whose
// numbers are the first 9 characters of their formatted text. Every file
// is closed and the constants file untouched; nothing crashes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/fake_platform.h"
#include "const2dbf/export.h"
#include "constants/format_constant.h"
#include "testing/failure_places.h"

namespace {

constexpr std::size_t ConstantsSize = 5964;
constexpr std::size_t ChelatorSize = 497;
constexpr std::size_t TableSize = 17901;
constexpr int Chelators = 12;
constexpr int Slots = 9;

const std::string ConstantsName = "const.kdt";
const std::string TableName = "table.dbf";
const std::string ConstantsPrompt = "NAME OF PLIX CONSTANTS FILE TO CONVERT? ";
const std::string TablePrompt = "NAME OF DBASEIII FILE TO SAVE TO? ";

struct FieldLayout {
  std::string_view name;
  char type;
  std::uint8_t length;
  std::uint8_t decimals;
};
constexpr std::array<FieldLayout, 15> Fields{{
    {"CHELATOR", 'C', 25, 0},
    {"H1", 'N', 9, 3},
    {"H2", 'N', 9, 3},
    {"H3", 'N', 9, 3},
    {"H4", 'N', 9, 3},
    {"DH1", 'N', 9, 3},
    {"DH2", 'N', 9, 3},
    {"DH3", 'N', 9, 3},
    {"DH4", 'N', 9, 3},
    {"METAL", 'C', 3, 0},
    {"ML", 'N', 9, 3},
    {"MHL", 'N', 9, 3},
    {"DML", 'N', 9, 3},
    {"DMHL", 'N', 9, 3},
    {"COMMENTS", 'C', 24, 0},
}};

// The reference model below is left without coverage instrumentation: its
// branches tell the fuzzer nothing about the program.
#define MODEL_CODE __attribute__((no_sanitize("coverage")))

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "const2dbf: %s\n", what);
  std::abort();
}

// The header of a table written on 17 May 2024, the fake host's date.
MODEL_CODE std::vector<std::uint8_t> ExpectedHeader() {
  std::vector<std::uint8_t> header = {0x03, 0x7C, 0x05, 0x11, 0x6C, 0x00,
                                      0x00, 0x00, 0x01, 0x02, 0xA1, 0x00};
  header.resize(32, 0x00);
  for (const FieldLayout& field : Fields) {
    std::vector<std::uint8_t> descriptor(32, 0x00);
    for (std::size_t c = 1; c <= field.name.size(); ++c) {
      descriptor[c - 1] = static_cast<std::uint8_t>(field.name[c - 1]);
    }
    descriptor[11] = static_cast<std::uint8_t>(field.type);
    descriptor[16] = field.length;
    descriptor[17] = field.decimals;
    header.insert(header.end(), descriptor.begin(), descriptor.end());
  }
  header.push_back(0x0D);
  return header;
}

// The text of a stored string of capacity `capacity` at `at`.
MODEL_CODE std::string_view StoredText(const std::uint8_t* file, std::size_t at,
                                       std::size_t capacity) {
  const std::size_t length = file[at] < capacity ? file[at] : capacity;
  return {reinterpret_cast<const char*>(file + at + 1), length};
}

MODEL_CODE std::string NumberText(const std::uint8_t* file, std::size_t at) {
  const Real6 value{file[at],     file[at + 1], file[at + 2],
                    file[at + 3], file[at + 4], file[at + 5]};
  const ConstantText text = FormatConstant(value);
  return std::string(text.View().substr(0, 9));
}

MODEL_CODE std::vector<std::uint8_t> ExpectedTable(const std::uint8_t* file) {
  std::vector<std::uint8_t> table = ExpectedHeader();
  for (int i = 1; i <= Chelators; ++i) {
    const std::size_t base = ChelatorSize * static_cast<std::size_t>(i - 1);
    std::array<std::string, 15> texts;
    texts[0] = StoredText(file, base, 7);
    for (std::size_t k = 1; k <= 4; ++k) {
      texts[k] = NumberText(file, base + 8 + 6 * (k - 1));
      texts[4 + k] = NumberText(file, base + 32 + 6 * (k - 1));
    }
    for (std::size_t j = 1; j <= Slots; ++j) {
      texts[9] = StoredText(file, base + 56 + 4 * (j - 1), 3);
      texts[10] = NumberText(file, base + 92 + 6 * (j - 1));
      texts[11] = NumberText(file, base + 146 + 6 * (j - 1));
      texts[12] = NumberText(file, base + 200 + 6 * (j - 1));
      texts[13] = NumberText(file, base + 254 + 6 * (j - 1));
      texts[14] = StoredText(file, base + 308 + 21 * (j - 1), 20);
      table.push_back(' ');
      for (std::size_t n = 1; n <= Fields.size(); ++n) {
        std::string field = texts[n - 1];
        field.resize(Fields[n - 1].length, ' ');
        table.insert(table.end(), field.begin(), field.end());
      }
    }
  }
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FakePlatform fake;
  fake.files[ConstantsName].bytes.assign(data, data + size);
  fake.input = ConstantsName + "\r\n" + TableName + "\r\n";
  const int exitCode = RunOnFake(fake, RunExport);

  if (fake.files[ConstantsName].bytes !=
      std::vector<std::uint8_t>(data, data + size)) {
    Fail("the constants file was changed");
  }
  if (size < ConstantsSize) {
    if (exitCode != 100) Fail("a short file must stop with 100");
    if (fake.output !=
        ConstantsPrompt + RuntimeErrorLine(100, "const2dbf", "ReadRecords")) {
      Fail("wrong console output for a short file");
    }
    if (fake.files.count(TableName) != 0) Fail("table created");
    return 0;
  }
  if (exitCode != 0) Fail("exit code not 0");
  if (fake.OpenHandles() != 0) Fail("a file was left open");
  if (fake.output != ConstantsPrompt + TablePrompt + "SUCCESSFUL\r\n") {
    Fail("wrong console output");
  }
  const auto& table = fake.files[TableName].bytes;
  if (table.size() != TableSize) Fail("wrong table size");
  if (table != ExpectedTable(data)) Fail("wrong table");
  return 0;
}
