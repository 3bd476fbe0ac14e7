/*
 * Rows of a table become the bytes of a CSV file or of an xlsx workbook, both under the same
 * header row. The CSV is put together in memory, field by field. The workbook goes through
 * libxlsxwriter, which writes to a path, so it is made in a scratch folder, read back whole and
 * removed with the folder. Its columns carry formats and input checks that steer an editor towards
 * values the import accepts. XlsxBytes reports a failure through its string and then returns no
 * bytes.
 */
#include "sheet/sheet_write.h"

#include <xlsxwriter.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <system_error>

#include "constants/dbase_table.h"
#include "tools/tool_files.h"

namespace {

// A comma or a line break would otherwise end the field or the row early, and a quote would be
// taken for the start of a quoted field.
bool NeedsQuotes(const std::string& field) {
  return field.find_first_of(",\"\r\n") != std::string::npos;
}

// Within quotes each quote is doubled, so a"b is written as "a""b". All other bytes, UTF-8
// sequences included, pass unchanged.
void AddField(std::vector<std::uint8_t>& out, const std::string& field) {
  if (!NeedsQuotes(field)) {
    out.insert(out.end(), field.begin(), field.end());
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(static_cast<std::uint8_t>(c));
  }
  out.push_back('"');
}

// An empty field leaves nothing between its commas, so each line has 15 separators whatever the
// row holds. The last line ends in CR LF like the others.
void AddLine(std::vector<std::uint8_t>& out, const SheetRow& row) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c > 0) out.push_back(',');
    AddField(out, row[c]);
  }
  out.push_back('\r');
  out.push_back('\n');
}

SheetRow HeaderRow() {
  SheetRow header;
  const auto names = SheetColumnNames();
  for (std::size_t c = 0; c < header.size(); ++c) header[c] = std::string(names[c]);
  return header;
}

// The value of a field's text of three decimals ("-12.345"), exact to the
// nearest binary64: its thousandths are an integer, divided once.
double NumberValue(const std::string& text) {
  // The point and any blanks are skipped, so the text must have exactly three decimals: "-12.345"
  // gathers 12345 and gives -12.345, but "1.5" would gather 15 and give 0.015. A field of 9
  // characters stays far below 2^53, so the integer converts exactly and only the division rounds.
  long long thousandths = 0;
  bool negative = false;
  for (const char c : text) {
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') thousandths = thousandths * 10 + (c - '0');
  }
  const double value = static_cast<double>(thousandths) / 1000.0;
  return negative ? -value : value;
}

// A folder of our own for the workbook: created anew (never one that
// exists), removed with everything in it at the end.
class ScratchFolder {
 public:
  // A constructor that fails leaves its reason in failure and path_ empty; the caller has to look
  // at failure before it uses Path().
  explicit ScratchFolder(std::string& failure) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
      failure = "no folder for temporary files: " + error.message();
      return;
    }
    std::random_device random;
    for (int attempt = 1; attempt <= 20; ++attempt) {
      const std::filesystem::path candidate =
          base / ("dbf2sheet-" + std::to_string(random()) + std::to_string(random()));
      // For a name that already exists, create_directory returns false without an error, and the
      // next attempt draws another name. Only a folder made by this very call is kept, so the
      // destructor never deletes one that was there before.
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
        return;
      }
    }
    // The error is that of the last attempt; it is unset when that name was merely taken, and then
    // no reason is added.
    failure = "no folder of its own can be made in " + base.string() +
              (error ? ": " + error.message() : "");
  }
  ~ScratchFolder() {
    std::error_code error;
    // The test for an empty path covers a constructor that failed. The overload with an error code
    // keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The check on the cells of column c (0 for RECORD): what its field holds.
lxw_data_validation Validation(int c) {
  // The structure holds bare pointers to its texts. They point to literals or to the field names,
  // which outlive the returned copy; a text built here in a local string would be left dangling.
  // libxlsxwriter limits titles to 32 characters and messages to 255.
  lxw_data_validation validation{};
  validation.show_input = LXW_VALIDATION_ON;
  validation.show_error = LXW_VALIDATION_ON;
  validation.error_type = LXW_VALIDATION_ERROR_TYPE_STOP;
  // Emptying a cell passes the check, which the import relies on for 0.000 and for emptied slots.
  validation.ignore_blank = LXW_VALIDATION_ON;
  if (c == 0) {
    validation.validate = LXW_VALIDATION_TYPE_INTEGER;
    validation.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
    validation.minimum_number = 1;
    validation.maximum_number = TableRecordCount;
    validation.input_title = const_cast<char*>("RECORD");
    validation.input_message = const_cast<char*>(
        "The record's place in the table (1 to 108). Leave it as it is: it puts the rows "
        "back in their order after any sort or filter.");
    validation.error_title = const_cast<char*>("RECORD");
    validation.error_message = const_cast<char*>("A record number from 1 to 108.");
    return validation;
  }
  const TableField& field = Field(c);
  if (field.FieldType == 'N') {
    validation.validate = LXW_VALIDATION_TYPE_DECIMAL;
    validation.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
    validation.minimum_number = SmallestFieldNumber;
    validation.maximum_number = LargestFieldNumber;
    validation.error_title = const_cast<char*>("A number");
    validation.error_message = const_cast<char*>(
        "A number from -9999.999 to 99999.999 (9 characters with 3 decimals), or an empty "
        "cell for 0.000. A text such as n.d. is no number.");
    // The number fields before METAL are the H and DH values that belong to the chelator; those
    // after it belong to the single metal slot.
    const bool ofChelator = c < MetalField;
    validation.input_message = const_cast<char*>(
        ofChelator ? "A number from -9999.999 to 99999.999, kept with 3 decimals. The "
                     "chelator's H and DH values: the same in all nine rows of the chelator."
                   : "A number from -9999.999 to 99999.999, kept with 3 decimals; an empty "
                     "cell is 0.000.");
  } else {
    validation.validate = LXW_VALIDATION_TYPE_LENGTH;
    validation.criteria = LXW_VALIDATION_CRITERIA_LESS_THAN_OR_EQUAL_TO;
    validation.error_title = const_cast<char*>("Too long");
    if (c == ChelatorField) {
      validation.value_number = 7;
      validation.input_message = const_cast<char*>(
          "The chelator's name, up to 7 characters of code page 437: the same in all nine "
          "rows of the chelator.");
      validation.error_message = const_cast<char*>("A chelator's name has up to 7 characters.");
    } else if (c == MetalField) {
      validation.value_number = 3;
      validation.input_message = const_cast<char*>(
          "The metal, up to 3 characters. To empty a slot, empty its cells in place.");
      validation.error_message = const_cast<char*>("A metal has up to 3 characters.");
    } else {
      validation.value_number = 20;
      validation.input_message = const_cast<char*>(
          "A comment of up to 20 characters of code page 437 (letters such as \xC3\xA9, "
          "\xCE\xB1, \xC2\xB5 and \xC2\xB0 are; others are refused on import).");
      validation.error_message = const_cast<char*>("A comment has up to 20 characters.");
    }
  }
  // The name is passed without a length, so it has to be zero-terminated where it is stored.
  validation.input_title = const_cast<char*>(Field(c).FieldName.data());
  return validation;
}

// Column widths in characters: each field's, the header's at the least.
double ColumnWidth(int c) {
  // The two blanks of margin come on top of the longer of value and name: METAL keeps 3 characters
  // but its name has 5, so its width is 7, and COMMENTS gets 20 + 2 = 22.
  if (c == 0) return 8;
  const TableField& field = Field(c);
  std::size_t characters = field.FieldLength;
  // The width follows the characters a name or comment may have, not the length of the field in
  // the table.
  if (c == ChelatorField) characters = 7;
  if (c == CommentsField) characters = 20;
  return static_cast<double>(std::max<std::size_t>(characters, field.FieldName.size()) + 2);
}

std::string LxwFailure(lxw_error error) { return lxw_strerror(error); }

}  // namespace

std::vector<std::uint8_t> CsvBytes(const std::vector<SheetRow>& rows) {
  // The byte order mark tells spreadsheets that the file is UTF-8; without it Excel may read
  // letters such as Greek ones in a local code page.
  std::vector<std::uint8_t> out{0xEF, 0xBB, 0xBF};
  AddLine(out, HeaderRow());
  for (const SheetRow& row : rows) AddLine(out, row);
  return out;
}

// The string failure must be empty on entry, because the first check after the folder is made
// cannot tell an old message from a new one. The folder lives until the function returns, after
// the workbook has been read back, and is removed on each way out.
std::vector<std::uint8_t> XlsxBytes(const std::vector<SheetRow>& rows, std::string& failure) {
  std::vector<std::uint8_t> bytes;
  ScratchFolder folder(failure);
  if (!failure.empty()) return bytes;
  // The options keep only a pointer to this text, so it is a named string and not a temporary. It
  // sends libxlsxwriter's own temporary files to the scratch folder as well, where they are
  // removed with the rest.
  const std::string scratch = folder.Path().string();
  const std::string path = (folder.Path() / "sheet.xlsx").string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_FALSE;
  options.tmpdir = const_cast<char*>(scratch.c_str());
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  if (workbook == nullptr) {
    failure = "the workbook cannot be started";
    return bytes;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "constants");
  lxw_format* header = workbook_add_format(workbook);
  format_set_bold(header);
  format_set_num_format(header, "@");
  lxw_format* number = workbook_add_format(workbook);
  format_set_num_format(number, "0.000");
  lxw_format* text = workbook_add_format(workbook);
  // With the text format, a "12" typed into such a cell stays text; as a number cell it would be
  // refused on import.
  format_set_num_format(text, "@");
  lxw_format* record = workbook_add_format(workbook);
  format_set_num_format(record, "0");
  const auto formatOf = [&](int c) {
    if (c == 0) return record;
    return Field(c).FieldType == 'N' ? number : text;
  };
  // Rows count from 0 here and the header is row 0, so the number of records is also the index of
  // the last one: 108 records fill rows 1 to 108.
  const auto lastRow = static_cast<lxw_row_t>(rows.size());
  for (int c = 0; c < SheetColumnCount; ++c) {
    const auto column = static_cast<lxw_col_t>(c);
    // The format of the column covers cells that have none of their own, such as those below the
    // last record.
    worksheet_set_column(sheet, column, column, ColumnWidth(c), formatOf(c));
    worksheet_write_string(sheet, 0, column, SheetColumnNames()[static_cast<std::size_t>(c)].data(), header);
    lxw_data_validation validation = Validation(c);
    // The check begins at row 1, so the header's names are not held to the rules of their columns.
    worksheet_data_validation_range(sheet, 1, column, lastRow, column, &validation);
  }
  for (std::size_t r = 1; r <= rows.size(); ++r) {
    const SheetRow& row = rows[r - 1];
    const auto sheetRow = static_cast<lxw_row_t>(r);
    for (int c = 0; c < SheetColumnCount; ++c) {
      const auto column = static_cast<lxw_col_t>(c);
      const std::string& value = row[static_cast<std::size_t>(c)];
      if (c == 0) {
        // The number is the row's position, not the text in its first field, so the rows must come
        // in the order of their records.
        worksheet_write_number(sheet, sheetRow, column, static_cast<double>(r), record);
      } else if (Field(c).FieldType == 'N') {
        worksheet_write_number(sheet, sheetRow, column, NumberValue(value), formatOf(c));
      } else if (value.empty()) {
        // The cell stays empty but keeps the text format for whatever is typed into it later.
        worksheet_write_blank(sheet, sheetRow, column, text);
      } else {
        worksheet_write_string(sheet, sheetRow, column, value.c_str(), text);
      }
    }
  }
  worksheet_freeze_panes(sheet, 1, 0);
  worksheet_autofilter(sheet, 0, 0, lastRow, SheetColumnCount - 1);
  // Closing writes the file and frees the workbook with its sheet and formats, on failure too, so
  // none of these pointers may be used from here on.
  const lxw_error closed = workbook_close(workbook);
  if (closed != LXW_NO_ERROR) {
    failure = "the workbook cannot be written: " + LxwFailure(closed);
    return bytes;
  }
  // Read back by C's stdio: iostreams would bring their locales into the
  // page's module (a third of its size).
  constexpr std::size_t MostWorkbookBytes = 64 * 1024 * 1024;
  std::string unread;
  bytes = ReadWhole(path, MostWorkbookBytes, unread);
  // A result above the limit counts as a failure like an error in reading, and the bytes are
  // cleared so that the caller never gets part of a workbook.
  if (!unread.empty() || bytes.size() > MostWorkbookBytes) {
    failure = "the workbook written cannot be read back";
    bytes.clear();
  }
  return bytes;
}
