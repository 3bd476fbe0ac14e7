// The table checker on any bytes, and dbf2const on the tables it passes or
// mends, through the fake host.
//
// Properties: the check ends on any file, without a crash, and says
// something of every file that dbf2const would not import as it stands. A
// file without findings is dbf2const's to import ("SUCCESSFUL") and is
// "mended" into itself. A file whose every finding can be mended gives a
// table of 17901 bytes that has no finding left and that dbf2const
// imports; any other file gives no table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const TableCheck check = CheckTable(file);
  for (const Finding& finding : check.findings) {
    if (finding.where.empty() || finding.what.empty()) Fail("a finding without words");
    // FindingLine joins these with words of its own.
    for (const std::string* part : {&finding.where, &finding.what, &finding.guess}) {
      if (part->find('\n') != std::string::npos) Fail("a finding of two lines");
    }
  }
  const bool mendable = check.Mendable();
  if (check.findings.empty()) {
    if (!mendable || !std::ranges::equal(check.repaired, file)) {
      Fail("a table without findings is not itself");
    }
    if (!Imports(check.repaired)) Fail("dbf2const refuses a table without findings");
    return 0;
  }
  if (!mendable) {
    if (!check.repaired.empty()) Fail("a table for findings that need a guess");
    return 0;
  }
  if (check.repaired.size() != TableSize) Fail("a mended table not of 17901 bytes");
  const TableCheck again = CheckTable(check.repaired);
  if (!again.findings.empty()) {
    std::fprintf(stderr, "%s\n", FindingLine(again.findings.front()).c_str());
    Fail("the mended table has a finding");
  }
  if (!Imports(check.repaired)) Fail("dbf2const refuses the mended table");
  return 0;
}
