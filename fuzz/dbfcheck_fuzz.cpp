// The table checker on any bytes, and dbf2const on the tables it passes or
// mends, through the fake host.
//
// Properties: the check ends on any file, without a crash, and says
// something of every file that dbf2const would not import as it stands. A
// file without findings is dbf2const's to import ("SUCCESSFUL") and is
// "mended" into itself. A file whose every finding can be mended gives a
// table of 17901 bytes that has no finding left and that dbf2const
// imports; any other file gives no table.
//
// Against an ORIGINAL (the file's own first 5964 bytes as a constants file,
// and, for a table that dbf2const takes, its import with the records in
// reverse, which puts them out of order): the same holds, a mended table
// has no finding left against ORIGINAL either, a table without findings
// has none against ORIGINAL, and the change report ends
// with its count, one line for each change, none of them holding a line
// end or another control byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dbf2const/import.h"
#include "testing/fake_platform.h"
#include "tools/table_check.h"

namespace {

constexpr std::size_t TableSize = 17901;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "dbfcheck: %s\n", what);
  std::abort();
}

// Whether dbf2const takes the table and writes its 5964 bytes.
bool Imports(const std::vector<std::uint8_t>& table) {
  FakePlatform fake;
  fake.files["t"].bytes = table;
  fake.input = "t\r\nc\r\n";
  if (RunOnFake(fake, RunImport) != 0) Fail("dbf2const: exit code not 0");
  const bool written = fake.files.count("c") != 0;
  if (written != (fake.output.find("SUCCESSFUL\r\n") != std::string::npos)) {
    Fail("dbf2const: SUCCESSFUL and the constants file disagree");
  }
  return written && fake.files["c"].bytes.size() == 5964;
}

// The properties above for one check, with or without ORIGINAL.
void CheckProperties(const std::vector<std::uint8_t>& file, const ConstantsTable* original) {
  const TableCheck check = CheckTable(file, original);
  if (original != nullptr && !check.findings.empty() && CheckTable(file).findings.empty()) {
    Fail("ORIGINAL turns a table without findings into one with");
  }
  for (const Finding& finding : check.findings) {
    if (finding.where.empty() || finding.what.empty()) Fail("a finding without words");
    // FindingLine joins these with words of its own.
    for (const std::string* part : {&finding.where, &finding.what, &finding.guess}) {
      if (part->find('\n') != std::string::npos) Fail("a finding of two lines");
    }
  }
  const bool mendable = check.Mendable();
  if (check.findings.empty()) {
    if (!mendable || !std::ranges::equal(check.repaired, file)) Fail("a table without findings is not itself");
    if (!Imports(check.repaired)) Fail("dbf2const refuses a table without findings");
    return;
  }
  if (!mendable) {
    if (!check.repaired.empty()) Fail("a table for findings that need a guess");
    return;
  }
  if (check.repaired.size() != TableSize) Fail("a mended table not of 17901 bytes");
  const TableCheck again = CheckTable(check.repaired, original);
  if (!again.findings.empty()) {
    std::fprintf(stderr, "%s\n", FindingLine(again.findings.front()).c_str());
    Fail("the mended table has a finding");
  }
  if (!Imports(check.repaired)) Fail("dbf2const refuses the mended table");
}

// The change report of `table` against the constants file `original`.
void CheckChangeReport(const std::vector<std::uint8_t>& original,
                       const std::vector<std::uint8_t>& table) {
  const ChangeList list = ChangeReport(original, table, "t", "c");
  if (!list.refusal.empty()) {
    if (!list.lines.empty()) Fail("a refused change report with lines");
    return;
  }
  if (list.lines.size() != list.changed + 1 || list.exported > list.changed) {
    Fail("the change report's lines do not agree with its count");
  }
  for (const std::string& line : list.lines) {
    for (const char c : line) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) Fail("a control byte in a change");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  CheckProperties(file, nullptr);
  // The file's first bytes as a constants file, the rest 00h.
  std::vector<std::uint8_t> constants(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(
                                                                      std::min<std::size_t>(size, 5964)));
  constants.resize(5964);
  ConstantsTable own{};
  std::memcpy(own.data(), constants.data(), constants.size());
  CheckProperties(file, &own);
  CheckChangeReport(constants, file);
  std::string why;
  if (!OriginalConstants(file, why) && why.empty()) Fail("no constants, and no reason");
  if (size != TableSize || !Imports(file)) return 0;
  // The table's import with its records in reverse, as the constants file
  // it might have been exported from.
  auto reversed = std::make_unique<TableImage>();
  std::memcpy(reversed->data(), data, 513);
  for (int r = 1; r <= 108; ++r) {
    std::memcpy(reversed->data() + 513 + 161 * (r - 1), data + 513 + 161 * (108 - r), 161);
  }
  ConstantsTable backwards{};
  ConvertTableImage(*reversed, backwards);
  CheckProperties(file, &backwards);
  return 0;
}
