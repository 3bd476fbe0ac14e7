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

#include "const2dbf/export.h"
#include "constants/format_constant.h"
#include "testing/failure_places.h"
#include "testing/fake_platform.h"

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
MODEL_CODE std::vector<std::uint8_t> MakeExpectedHeader() {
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

// The same for every input: made once.
const std::vector<std::uint8_t>& ExpectedHeader() {
  static const std::vector<std::uint8_t> header = MakeExpectedHeader();
  return header;
}

// The text of a stored string of capacity `capacity` at `at`.
MODEL_CODE std::string_view StoredText(const std::uint8_t* file, std::size_t at,
                                       std::size_t capacity) {
  const std::size_t length = file[at] < capacity ? file[at] : capacity;
  return {reinterpret_cast<const char*>(file + at + 1), length};
}

// FormatConstant's text of the Real6 at `at`. The texts of the values met
// before are kept (a mutated input shares most of its values with the one
// it came from): FormatConstant is a function of the six bytes alone, so a
// kept text is the text it gives.
MODEL_CODE ConstantText NumberText(const std::uint8_t* file, std::size_t at) {
  struct Kept {
    bool used = false;
    Real6 value = {};
    ConstantText text;
  };
  static std::array<Kept, 4096> kept;
  const Real6 value{file[at],     file[at + 1], file[at + 2],
                    file[at + 3], file[at + 4], file[at + 5]};
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t byte : value) hash = (hash ^ byte) * 16777619u;
  Kept& slot = kept[hash % kept.size()];
  if (!slot.used || slot.value != value) {
    slot.used = true;
    slot.value = value;
    slot.text = FormatConstant(value);
  }
  return slot.text;
}

// Whether the `width` bytes at `field` are `text`, cut to the width or
// filled up to it with blanks.
MODEL_CODE bool FieldIs(const std::uint8_t* field, std::string_view text,
                        std::size_t width) {
  for (std::size_t c = 1; c <= width; ++c) {
    const char want = c <= text.size() ? text[c - 1] : ' ';
    if (field[c - 1] != static_cast<std::uint8_t>(want)) return false;
  }
  return true;
}

// Whether `table` (TableSize bytes) is the header, then for each chelator
// and metal slot a blank and the fifteen fields, each its text cut or
// filled to the field's length.
MODEL_CODE bool TableIsExpected(const std::vector<std::uint8_t>& table,
                                const std::uint8_t* file) {
  const std::vector<std::uint8_t>& header = ExpectedHeader();
  for (std::size_t b = 1; b <= header.size(); ++b) {
    if (table[b - 1] != header[b - 1]) return false;
  }
  const std::uint8_t* out = table.data() + header.size();
  std::array<ConstantText, 8> acidity;
  for (int i = 1; i <= Chelators; ++i) {
    const std::size_t base = ChelatorSize * static_cast<std::size_t>(i - 1);
    for (std::size_t k = 1; k <= 4; ++k) {
      acidity[k - 1] = NumberText(file, base + 8 + 6 * (k - 1));
      acidity[3 + k] = NumberText(file, base + 32 + 6 * (k - 1));
    }
    for (std::size_t j = 1; j <= Slots; ++j) {
      std::array<std::string_view, 15> texts;
      texts[0] = StoredText(file, base, 7);
      for (std::size_t k = 1; k <= 8; ++k) texts[k] = acidity[k - 1].View();
      const ConstantText ml = NumberText(file, base + 92 + 6 * (j - 1));
      const ConstantText mhl = NumberText(file, base + 146 + 6 * (j - 1));
      const ConstantText dml = NumberText(file, base + 200 + 6 * (j - 1));
      const ConstantText dmhl = NumberText(file, base + 254 + 6 * (j - 1));
      texts[9] = StoredText(file, base + 56 + 4 * (j - 1), 3);
      texts[10] = ml.View();
      texts[11] = mhl.View();
      texts[12] = dml.View();
      texts[13] = dmhl.View();
      texts[14] = StoredText(file, base + 308 + 21 * (j - 1), 20);
      if (*out != ' ') return false;
      ++out;
      for (std::size_t n = 1; n <= Fields.size(); ++n) {
        const std::size_t width = Fields[n - 1].length;
        if (!FieldIs(out, texts[n - 1], width)) return false;
        out += width;
      }
    }
  }
  return true;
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
  if (!TableIsExpected(table, data)) Fail("wrong table");
  return 0;
}
