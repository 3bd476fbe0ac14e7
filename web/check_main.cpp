// The page's table checker: dbfcheck behind one call, for a table of the
// working folder. It gives the page dbfcheck's report, line for line as
// dbfcheck writes it, its exit status, and the mended table when there is
// one; with an ORIGINAL, the change report after it, as dbfcheck --against
// writes it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/table_check.h"

namespace {

// What the page reads back, as six 32-bit words: the exit status that
// dbfcheck would end with, the report (lines ending with LF) and its size in
// bytes, whether a mended table was made, and where it is and its size.
struct CheckOut {
  std::uint32_t status = 0;
  const char* report = nullptr;
  std::uint32_t reportSize = 0;
  std::uint32_t mended = 0;
  const std::uint8_t* table = nullptr;
  std::uint32_t tableSize = 0;
};

TableCheck check;
std::string report;
CheckOut out;

}  // namespace

// Checks the table `name`; with `repair`, the report ends as dbfcheck
// --repair's does for the file `outName`, and a table that takes no guess
// is handed back. With `originalName` not null, the `originalSize` bytes
// at `original` are ORIGINAL of --against: their constants order the
// records and the change report follows; a file that holds none is
// refused with status 2, before anything is checked. The answer stays
// valid until the next call.
extern "C" __attribute__((used)) const CheckOut* check_table(
    const std::uint8_t* data, std::size_t size, const char* name, int repair, const char* outName,
    const std::uint8_t* original, std::size_t originalSize, const char* originalName) {
  out = {};
  report.clear();
  const std::span<const std::uint8_t> table(data, size);
  std::optional<ConstantsTable> constants;
  if (originalName != nullptr) {
    std::string why;
    constants = OriginalConstants(std::span<const std::uint8_t>(original, originalSize), why);
    if (!constants) {
      report = "dbfcheck: " + std::string(originalName) + ": " + why + "\n";
      out.report = report.data();
      out.reportSize = static_cast<std::uint32_t>(report.size());
      out.status = 2;
      return &out;
    }
  }
  check = CheckTable(table, constants ? &*constants : nullptr);
  for (const std::string& line : CheckReport(check, name, repair != 0, outName)) {
    report += line + "\n";
  }
  if (constants) {
    for (const std::string& line :
         CheckChangeReport(check, table, *constants, name, repair != 0, outName, originalName)) {
      report += line + "\n";
    }
  }
  out.report = report.data();
  out.reportSize = static_cast<std::uint32_t>(report.size());
  const bool mended = repair != 0 && check.Mendable();
  out.status = mended || check.findings.empty() ? 0 : 1;
  if (mended) {
    out.mended = 1;
    out.table = check.repaired.data();
    out.tableSize = static_cast<std::uint32_t>(check.repaired.size());
  }
  return &out;
}
