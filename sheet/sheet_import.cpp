/*
 * Takes the bytes of a sheet through to a finished table or a list of reasons against it.
 * ImportSheet first turns away files that are too long or of another kind, then picks a reader by
 * content, and hands the grid to SheetToTable. Each way out fills the same SheetImport: notes come
 * before refusals, and a refusal sets status 1 and leaves the table empty.
 */
#include "sheet/sheet_import.h"

#include <ctime>

#include "sheet/csv_read.h"
#include "sheet/xlsx_read.h"

namespace {

// What kind of file SHEET is, when it is no sheet at all; "" for a sheet.
std::string NoSheet(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 4 && bytes[0] == 0xD0 && bytes[1] == 0xCF && bytes[2] == 0x11 && bytes[3] == 0xE0) {
    return "an Excel 97-2003 workbook (.xls) or an encrypted one: save it as .xlsx, "
           "without a password";
  }
  if (IsTableFile(bytes)) return "a dBase table, no sheet: dbf2const imports it, dbfcheck checks it";
  return "";
}

// An ORIGINAL in the constants form fails IsTableFile and so falls through to today's date.
void DateOf(const std::vector<std::uint8_t>* original, SheetOptions& sheet) {
  if (original != nullptr && IsTableFile(*original)) {
    sheet.year = 1900 + (*original)[1];
    sheet.month = (*original)[2];
    sheet.day = (*original)[3];
    return;
  }
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  // Without a local time the date that SheetOptions starts with stays.
  if (local == nullptr) return;
  sheet.year = local->tm_year + 1900;
  sheet.month = local->tm_mon + 1;
  sheet.day = local->tm_mday;
}

}  // namespace

SheetImport ImportSheet(std::span<const std::uint8_t> bytes,
                        const std::vector<std::uint8_t>* originalFile,
                        std::optional<DecimalMark> mark, const std::string& sheetName,
                        const std::string& outName) {
  SheetImport result;
  const std::string notWritten = outName + ": not written";
  const auto refuse = [&](const std::string& why) {
    result.lines.push_back(sheetName + ": " + why);
    result.lines.push_back(notWritten);
    result.status = 1;
    return result;
  };
  // The length is tested before the bytes go to a reader.
  if (bytes.size() > MostSheetBytes) {
    return refuse("more than 64 MiB, far more than a sheet of 108 records");
  }
  if (const std::string kind = NoSheet(bytes); !kind.empty()) return refuse(kind);
  const ReadResult read = LooksLikeZip(bytes) ? ReadXlsx(bytes) : ReadCsv(bytes, SheetColumnNames());
  if (!read.failure.empty()) return refuse(read.failure);
  const std::optional<TableBytes> original =
      originalFile != nullptr ? OriginalTable(*originalFile) : std::nullopt;
  SheetOptions sheetOptions;
  sheetOptions.mark = mark;
  // This points into the local `original`, which must therefore live until SheetToTable has
  // returned.
  sheetOptions.original = original ? &*original : nullptr;
  DateOf(originalFile, sheetOptions);
  SheetTable sheet = SheetToTable(read.grid, sheetOptions);
  for (const std::string& note : sheet.notes) result.lines.push_back(sheetName + ": " + note);
  // The notes are already in the report here, so a refused sheet still shows which columns were
  // ignored.
  if (!sheet.refusals.empty()) {
    for (const std::string& refusal : sheet.refusals) result.lines.push_back(sheetName + ": " + refusal);
    const std::size_t count = sheet.refusals.size();
    result.lines.push_back(notWritten + ": " + std::to_string(count) +
                           (count == 1 ? " cell or row" : " cells or rows") + " to mend first");
    result.status = 1;
    return result;
  }
  result.table = std::move(sheet.table);
  return result;
}
