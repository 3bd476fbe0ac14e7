#include "tools/table_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "common/shown_text.h"
#include "constants/chelator_record.h"
#include "constants/dbase_table.h"
#include "constants/format_constant.h"
#include "constants/parse_constant.h"
#include "constants/real6.h"
#include "dbf2const/import.h"

namespace {

constexpr std::uint8_t EndOfFileMark = 0x1A;
constexpr std::size_t DescriptorSize = sizeof(DbfFieldDescriptor);
constexpr std::size_t HeaderProperSize = sizeof(DbfHeader);
constexpr std::size_t NameBytes = 11;  // a descriptor's FieldName
// More descriptors than any dBase writer puts in a table: a header that
// goes on longer is no table.
constexpr std::size_t MostFields = 1024;
constexpr int GroupSize = MetalSlotCount;  // records of one chelator

// Why a record removed or marked deleted is not mended, and what to do.
constexpr std::string_view EmptySlotInPlace =
    "every chelator keeps its 9 slots: to remove a metal, empty the slot in place (blank its "
    "METAL, numbers and COMMENTS), in a new export";

// The fields that dbf2const takes from the first record of a chelator's
// nine only: CHELATOR, H1 to H4, DH1 to DH4.
constexpr bool ReadFromFirstOnly(int n) { return n <= DHField(HCount); }

// A field as the file describes it.
struct FileField {
  std::string name;  // the bytes of FieldName up to its first 00h
  char type = 'C';
  std::size_t length = 0;
  std::size_t decimals = 0;
  std::size_t offset = 0;  // in the record: 1 + the widths before it
};

std::string Ordinal(std::size_t n) {
  const std::size_t tens = n % 100;
  const std::size_t units = n % 10;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    if (units == 1) suffix = "st";
    if (units == 2) suffix = "nd";
    if (units == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// A text as it can be shown on one line: decoded from code page 437 (the
// exported tables' own), every control byte (below 20h, 7Fh) as \xHH, and
// (when `quotes`) a double quote or backslash as \xHH too.
std::string Printable(std::string_view text, bool quotes = false) {
  std::string quoted;
  for (std::size_t c = 1; c <= text.size(); ++c) {
    const char ch = text[c - 1];
    if (quotes && (ch == '"' || ch == '\\')) {
      quoted += ch == '"' ? "\\x22" : "\\x5C";
      continue;
    }
    quoted += ShownCp437(text.substr(c - 1, 1));
  }
  return quoted;
}

// The text in double quotes, on one line.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += Printable(text, true);
  quoted += '"';
  return quoted;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t c = 1; c <= a.size(); ++c) {
    const auto upper = [](char x) {
      return x >= 'a' && x <= 'z' ? static_cast<char>(x - 'a' + 'A') : x;
    };
    if (upper(a[c - 1]) != upper(b[c - 1])) return false;
  }
  return true;
}

// Fields are mostly blanks: they are counted eight at a time, each word
// of eight bytes less eight blanks zero where they are blanks.
constexpr std::uint64_t EightBlanks = 0x2020202020202020;
constexpr bool WordsInOrder = std::endian::native == std::endian::little;

std::uint64_t WordLessBlanks(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word ^ EightBlanks;
}

// The number of blanks that `text` starts with.
std::size_t LeadingBlanks(std::string_view text) {
  std::size_t at = 0;
  if constexpr (WordsInOrder) {
    for (; at + 8 <= text.size(); at += 8) {
      const std::uint64_t word = WordLessBlanks(text.data() + at);
      if (word != 0) return at + static_cast<std::size_t>(std::countr_zero(word)) / 8;
    }
  }
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

std::string_view TrimRight(std::string_view text) {
  std::size_t end = text.size();
  if constexpr (WordsInOrder) {
    for (; end >= 8; end -= 8) {
      const std::uint64_t word = WordLessBlanks(text.data() + end - 8);
      if (word != 0) {
        return text.substr(0, end - static_cast<std::size_t>(std::countl_zero(word)) / 8);
      }
    }
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return TrimRight(text);
}

bool Holds(std::string_view text, char wanted) {
  for (const char c : text) {
    if (c == wanted) return true;
  }
  return false;
}

// The first sequence of `text` that is one character in UTF-8 of two to
// four bytes; empty when there is none. Code page 437 texts have such byte
// pairs only by rare chance (a box-drawing character before a letter).
std::string_view FirstUtf8Sequence(std::string_view text) {
  // Most texts are ASCII alone: eight bytes at a time without a high bit
  // hold no sequence.
  std::size_t start = 0;
  for (; start + 8 <= text.size(); start += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + start, sizeof word);
    if ((word & 0x8080808080808080) != 0) break;
  }
  for (std::size_t at = start; at < text.size(); ++at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0xC2 || lead > 0xF4) continue;
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > text.size()) continue;
    // The second byte's range, narrower after E0h, EDh, F0h and F4h: no
    // character written longer than it needs, no surrogate, none past
    // U+10FFFF.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    bool continued = second >= low && second <= high;
    for (std::size_t c = 2; c < length; ++c) {
      const auto byte = static_cast<unsigned char>(text[at + c]);
      continued = continued && byte >= 0x80 && byte <= 0xBF;
    }
    if (continued) return text.substr(at, length);
  }
  return {};
}

bool IsPad(char c) { return c == ' ' || c == '\t' || c == '\0'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Puts a number's text (9 characters at most) right-aligned in a numeric
// field of ours, blanks before it.
void PutRightAligned(std::string_view text, std::span<std::uint8_t> place) {
  const auto number = place.end() - static_cast<std::ptrdiff_t>(text.size());
  std::fill(place.begin(), number, ' ');
  std::copy(text.begin(), text.end(), number);
}

// Whether `core` is a number as dBase readers take it: a sign, digits with
// a point or a comma, an exponent of decimal digits; at least one digit
// before the exponent. Sets `comma` when the point is a comma.
bool ReadersTakeNumber(std::string_view core, bool& comma) {
  std::size_t at = 0;
  const auto digits = [&] {
    std::size_t count = 0;
    while (at < core.size() && IsDigit(core[at])) ++at, ++count;
    return count;
  };
  if (at < core.size() && (core[at] == '+' || core[at] == '-')) ++at;
  std::size_t mantissa = digits();
  if (at < core.size() && (core[at] == '.' || core[at] == ',')) {
    comma = core[at] == ',';
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < core.size() && (core[at] == 'E' || core[at] == 'e')) {
    ++at;
    if (at < core.size() && (core[at] == '+' || core[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  return at == core.size();
}

// A number's digits (no exponent) without the zeros at the end of its
// decimals past the third, and then without as many more as it takes to
// fit in 9 characters; the point goes with the last decimal. The value
// stays the same; a text with an exponent is returned as it is.
std::string_view WithoutZerosAtEnd(std::string_view digits) {
  const std::size_t point = digits.find('.');
  if (point == std::string_view::npos || Holds(digits, 'E') || Holds(digits, 'e')) return digits;
  std::size_t end = digits.size();
  while (end > point + 1 && digits[end - 1] == '0' &&
         (end > point + 4 || end > NumericFieldWidth)) {
    --end;
  }
  if (end == point + 1 && end > NumericFieldWidth) --end;
  return digits.substr(0, end);
}

// A numeric field's text as a reader takes it, and what a field of ours
// holds of it.
struct NumberText {
  std::optional<FindingKind> kind;  // empty: dbf2const reads what readers read
  std::string_view core;            // the text without its padding
  std::string_view digits;          // the number without a plus sign, when it is one
  bool number = false;              // a number that fits in 9 characters, in range
  std::optional<Real6> value;       // its value, for a number with an exponent
};

// The value of a field for comparing records: a number by its value, any
// other text as readers show it (views into the file). Numbers of the
// same digits have the same value; that of others is worked out when they
// are compared, once: most records repeat the digits of the others.
struct Cell {
  bool present = false;
  bool number = false;
  std::string_view text;               // a number's digits, or the text
  mutable std::optional<Real6> value;  // a number's value, once worked out

  const Real6& Value() const {
    if (!value) value = ParseConstant(text);
    return *value;
  }
  bool operator==(const Cell& other) const {
    if (present != other.present || number != other.number) return false;
    if (text == other.text) return true;
    return number && Value() == other.Value();
  }
};

// A number as const2dbf writes it, the form of nearly every field, read at
// once: blanks, a minus sign or none, digits with a point, up to the end
// of the field; at most 9 characters after the blanks. Whatever else the
// text is, ReadNumberText reads it all the way.
bool ReadExportedNumber(std::string_view text, NumberText& number) {
  const std::size_t lead = LeadingBlanks(text);
  // Without a branch: a sign or none is as likely the one as the other.
  std::size_t at = lead + static_cast<std::size_t>(lead < text.size() && text[lead] == '-');
  std::size_t mantissa = 0;
  while (at < text.size() && IsDigit(text[at])) ++at, ++mantissa;
  if (at < text.size() && text[at] == '.') ++at;
  while (at < text.size() && IsDigit(text[at])) ++at, ++mantissa;
  if (at != text.size() || mantissa == 0 || text.size() - lead > NumericFieldWidth) return false;
  const std::string_view core = text.substr(lead);
  number.core = core;
  number.digits = core;
  number.number = true;
  return true;
}

// The number that a field's text shows, and how it must be mended. The
// value is worked out here for a number with an exponent only, which alone
// can lie out of range: nine characters without one hold less than 10^9,
// and every such text that readers take as a number ParseConstant takes.
NumberText ReadNumberText(std::string_view text) {
  NumberText number;
  if (ReadExportedNumber(text, number)) return number;
  std::size_t lead = 0;
  while (lead < text.size() && IsPad(text[lead])) ++lead;
  std::size_t trail = 0;
  while (trail < text.size() - lead && IsPad(text[text.size() - 1 - trail])) ++trail;
  number.core = text.substr(lead, text.size() - lead - trail);
  bool tab = false;
  bool nul = false;
  for (std::size_t c = 1; c <= text.size(); ++c) {
    if (c > lead && c <= text.size() - trail) continue;  // the core
    tab = tab || text[c - 1] == '\t';
    nul = nul || text[c - 1] == '\0';
  }
  if (number.core.empty()) {
    number.kind = FindingKind::Empty;
    return number;
  }
  if (Holds(number.core, '*')) {
    number.kind = FindingKind::Stars;
    return number;
  }
  bool comma = false;
  if (!ReadersTakeNumber(number.core, comma)) {
    number.kind = FindingKind::NoNumber;
    return number;
  }
  if (comma) {
    number.kind = FindingKind::DecimalComma;
    return number;
  }
  std::string_view digits = number.core;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.size() > NumericFieldWidth) {
    number.kind = FindingKind::TooWide;
    // Zeros that end the decimals hold no value: a widened column's
    // -17100.500 is -17100.50, and 10.190000000000000 is 10.190.
    const std::string_view shorter = WithoutZerosAtEnd(digits);
    if (shorter.size() > NumericFieldWidth) return number;
    number.digits = shorter;
    number.number = true;
    return number;
  }
  number.digits = digits;
  if (Holds(digits, 'E') || Holds(digits, 'e')) {
    const ReadConstantResult read = ReadConstant(digits);
    if (read.reading != ConstantReading::Number) {
      number.kind = read.reading == ConstantReading::OutOfRange ? FindingKind::OutOfRange
                                                                : FindingKind::NoNumber;
      return number;
    }
    number.value = read.value;
  }
  number.number = true;
  if (tab) {
    number.kind = FindingKind::Tab;
  } else if (nul) {
    number.kind = FindingKind::Nul;
  } else if (trail > 0) {
    number.kind = lead > 0 ? FindingKind::BlankAfter : FindingKind::LeftAligned;
  }
  return number;
}

// What dbf2const shows of a value: the text that const2dbf would write.
std::string Shown(const Real6& value) {
  const ConstantText text = FormatConstant(value);
  std::string_view view = text.View();
  while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
  return std::string(view);
}

class Checker {
 public:
  Checker(std::span<const std::uint8_t> file, const ConstantsTable* original)
      : file_(file), original_(original) {}

  TableCheck Run() {
    if (ReadLayout() && CheckSize()) {
      CheckFields();
      RestoreOrder();
      CheckRecords();
      CheckGroups();
    }
    CheckRefused();
    TableCheck check;
    const bool mendable = std::all_of(findings_.begin(), findings_.end(),
                                      [](const Finding& f) { return f.guess.empty(); });
    if (findings_.empty()) {
      check.repaired.assign(file_.begin(), file_.end());
    } else if (mendable) {
      check.repaired = Repaired();
    }
    check.findings = std::move(findings_);
    return check;
  }

 private:
  void Add(FindingKind kind, std::string where, std::string what, std::string guess = "") {
    findings_.push_back({kind, std::move(where), std::move(what), std::move(guess)});
  }

  std::uint8_t Byte(std::size_t at) const { return file_[at]; }

  // A spreadsheet's own file named as the table: a CSV or other text (its
  // header proper has no byte 00h and no control byte but tab and the line
  // ends, where a dBase header has its zeros), or a workbook (a ZIP file).
  bool IsSpreadsheetFile() {
    const auto head = file_.first(std::min(file_.size(), HeaderProperSize));
    const auto starts = [head](std::string_view bytes) {
      return head.size() >= bytes.size() &&
             std::equal(bytes.begin(), bytes.end(), head.begin(),
                        [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    const bool zip = starts("PK\x03\x04");
    // A byte-order mark of UTF-16, whose text has a byte 00h in every
    // ASCII character.
    const bool utf16 = starts("\xFF\xFE") || starts("\xFE\xFF");
    const bool text = utf16 || std::all_of(head.begin(), head.end(), [](std::uint8_t byte) {
      return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r';
    });
    if (!zip && !text) return false;
    constexpr std::string_view Route =
        "sheet2dbf makes the table of a spreadsheet's .xlsx or CSV file (man sheet2dbf)";
    if (zip) {
      Add(FindingKind::TextFile, "table",
          "a ZIP file, such as an .xlsx workbook, not a dBase table", std::string(Route));
      return true;
    }
    if (utf16) {
      Add(FindingKind::TextFile, "table",
          "a text file in UTF-16 (a spreadsheet's CSV or \"Unicode text\"), not a dBase table",
          std::string(Route));
      return true;
    }
    // A byte-order mark of UTF-8 is no part of the line shown.
    const bool mark = starts("\xEF\xBB\xBF");
    const auto begin = file_.begin() + (mark ? 3 : 0);
    const auto line =
        std::find_if(begin, file_.end(), [](std::uint8_t byte) { return byte == '\n' || byte == '\r'; });
    const auto length = static_cast<std::size_t>(line - begin);
    const std::string_view first(reinterpret_cast<const char*>(file_.data()) + (mark ? 3 : 0),
                                 std::min<std::size_t>(length, 60));
    const bool csv = Holds(first, ',') || Holds(first, ';') || Holds(first, '\t');
    Add(FindingKind::TextFile, "table",
        std::string(csv ? "a CSV file" : "a text file") + (mark ? " in UTF-8" : "") +
            ", not a dBase table; its first line " + (length > 60 ? "begins " : "") +
            Quoted(first),
        std::string(Route));
    return true;
  }

  // The header proper and the descriptors, up to the terminator 0Dh.
  bool ReadLayout() {
    // A dBase header holds its month (1 to 12) in its third byte: a file
    // whose first bytes are all text is no table at all, whatever numbers
    // its letters would make as a header.
    if (!file_.empty() && IsSpreadsheetFile()) {
      text_ = true;
      return false;
    }
    if (file_.size() < HeaderProperSize + 1) {
      Add(FindingKind::NotDbase, "table",
          std::to_string(file_.size()) + " bytes: too short for the header of a dBase table",
          "there is no table to mend");
      return false;
    }
    numbers_ = ReadHeaderNumbers(file_.first<HeaderProperSize>());
    std::size_t at = HeaderProperSize;
    std::size_t offset = 1;
    while (at < file_.size() && Byte(at) != HeaderTerminator) {
      if (at + DescriptorSize > file_.size() || fields_.size() == MostFields) {
        Add(FindingKind::NotDbase, "table",
            "the field descriptors do not end with the byte 0Dh: no dBase table",
            "there is no table to mend");
        return false;
      }
      FileField field;
      for (std::size_t c = 1; c <= NameBytes && Byte(at + c - 1) != 0; ++c) {
        field.name += static_cast<char>(Byte(at + c - 1));
      }
      field.type = static_cast<char>(Byte(at + offsetof(DbfFieldDescriptor, FieldType)));
      field.length = Byte(at + offsetof(DbfFieldDescriptor, FieldLength));
      field.decimals = Byte(at + offsetof(DbfFieldDescriptor, DecimalCount));
      field.offset = offset;
      offset += field.length;
      fields_.push_back(field);
      at += DescriptorSize;
    }
    if (at >= file_.size()) {
      Add(FindingKind::NotDbase, "table",
          "the field descriptors do not end with the byte 0Dh: no dBase table",
          "there is no table to mend");
      return false;
    }
    if (numbers_.HeaderLength < at + 1) {
      Add(FindingKind::NotDbase, "table",
          "the header length " + std::to_string(numbers_.HeaderLength) +
              " ends inside the field descriptors: no dBase table",
          "there is no table to mend");
      return false;
    }
    fieldsLength_ = offset;
    return true;
  }

  // The header's numbers against the fields and the file's size.
  bool CheckSize() {
    if (numbers_.RecordLength != fieldsLength_) {
      Add(FindingKind::RecordLength, "table",
          "the header gives records of " + std::to_string(numbers_.RecordLength) +
              " bytes, its fields make " + std::to_string(fieldsLength_),
          "where the records lie would be a guess");
      return false;
    }
    const std::uint64_t end = numbers_.HeaderLength +
                              std::uint64_t{numbers_.RecordCount} * numbers_.RecordLength;
    const std::string counted = std::to_string(numbers_.RecordCount) + " records of " +
                                std::to_string(numbers_.RecordLength) + " bytes after " +
                                std::to_string(numbers_.HeaderLength) + " header bytes";
    if (file_.size() < end) {
      Add(FindingKind::ShortFile, "table",
          "the header counts " + counted + ", " + std::to_string(end) +
              " bytes, but the file holds " + std::to_string(file_.size()),
          "the records that are missing cannot be made up");
      return false;
    }
    if (file_.size() == end + 1 && Byte(file_.size() - 1) == EndOfFileMark) {
      Add(FindingKind::EndOfFileByte, "table",
          "an end-of-file byte 1Ah after the last record");
    } else if (file_.size() > end) {
      Add(FindingKind::TrailingBytes, "table",
          std::to_string(file_.size() - end) + " bytes after the last record",
          "what they are would be a guess");
    }
    if (numbers_.RecordCount != TableRecordCount) {
      const bool fewer = numbers_.RecordCount < TableRecordCount;
      Add(FindingKind::RecordCount, "table",
          std::to_string(numbers_.RecordCount) + " records, not " +
              std::to_string(TableRecordCount) +
              (fewer ? ": records removed, packed away or filtered"
                     : ": records added, a chelator or a metal slot more"),
          fewer ? std::string(EmptySlotInPlace)
                : "the file holds 12 chelators of 9 metal slots: overwrite an unused slot or "
                  "chelator in place instead (export again and redo the edit)");
    }
    return true;
  }

  // The chelator and metal that record r of the file names, as dbf2const
  // keeps them (7 and 3 characters), without the blanks that fill them.
  std::pair<std::string_view, std::string_view> PairOf(int r) const {
    const std::string_view chelator = Text(r, ChelatorField)->substr(0, ChelatorNameCapacity);
    const std::string_view metal = Text(r, MetalField)->substr(0, MetalNameCapacity);
    return {TrimRight(chelator), TrimRight(metal)};
  }

  bool PairsKnown() const {
    return numbers_.RecordCount == TableRecordCount && of_[ChelatorField - 1] != 0 &&
           of_[MetalField - 1] != 0;
  }

  // Why records out of order are not put back, and what to do instead.
  std::string OrderGuess() const {
    constexpr std::string_view Again = "export again and redo the edit";
    if (original_ != nullptr || !PairsKnown()) {
      return "the records do not each name one chelator and metal slot of ORIGINAL: " +
             std::string(Again);
    }
    std::vector<std::pair<std::pair<std::string_view, std::string_view>, int>> pairs;
    for (int r = 1; r <= TableRecordCount; ++r) pairs.push_back({PairOf(r), r});
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t k = 1; k < pairs.size(); ++k) {
      if (pairs[k].first == pairs[k - 1].first && !SameRecord(pairs[k].second, pairs[k - 1].second)) {
        return "records of one chelator and metal differ, and which is which would be a guess: " +
               std::string(Again);
      }
    }
    return "the order of an export is not in the table, but each record names its chelator and "
           "metal slot: dbfcheck --against ORIGINAL (the constants file, or the table exported "
           "from it) puts the records back";
  }

  // With ORIGINAL: the file's records, when they are not in the order of an
  // export, put in ORIGINAL's order by each one's chelator and metal. A
  // record whose pair is not ORIGINAL's, a pair of ORIGINAL that no record
  // or more records than slots give, or records of one pair that differ
  // among themselves (which of them goes where would be a guess) leave
  // the order as it is, for the checks of the order to find.
  void RestoreOrder() {
    if (original_ == nullptr || !PairsKnown()) return;
    using Pair = std::pair<std::string_view, std::string_view>;
    std::vector<std::pair<Pair, int>> wanted;  // ORIGINAL's pair of each record, its number
    std::vector<std::pair<Pair, int>> found;   // the file's
    for (int i = 1; i <= ChelatorCount; ++i) {
      const ChelatorRecord& chelator = (*original_)[static_cast<std::size_t>(i - 1)];
      for (int j = 1; j <= MetalSlotCount; ++j) {
        wanted.push_back({{TrimRight(chelator.ChelatorName.Text()),
                           TrimRight(chelator.MetalName(j).Text())},
                          RecordNumber(i, j)});
      }
    }
    for (int r = 1; r <= TableRecordCount; ++r) found.push_back({PairOf(r), r});
    // Sorted by pair, then by number: records of one pair keep their order.
    std::sort(wanted.begin(), wanted.end());
    std::sort(found.begin(), found.end());
    std::array<int, TableRecordCount> from{};  // the file's record for each record of ORIGINAL
    bool moved = false;
    bool ambiguous = false;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      if (wanted[k].first != found[k].first) return;
      ambiguous = ambiguous || (k > 0 && found[k].first == found[k - 1].first &&
                                !SameRecord(found[k].second, found[k - 1].second));
      from[static_cast<std::size_t>(wanted[k].second - 1)] = found[k].second;
      moved = moved || wanted[k].second != found[k].second;
    }
    if (!moved) return;
    if (ambiguous) {
      Add(FindingKind::Order, "table",
          "records not in the order of ORIGINAL (sorted or filtered), and records of one "
          "chelator and metal differ",
          "which of them is which would be a guess: export again and redo the edit");
      return;
    }
    const std::size_t records = std::size_t{numbers_.HeaderLength} +
                                std::size_t{TableRecordCount} * numbers_.RecordLength;
    restored_.assign(file_.begin(), file_.begin() + static_cast<std::ptrdiff_t>(numbers_.HeaderLength));
    for (const int r : from) {
      const auto record = Record(r);
      restored_.insert(restored_.end(), record.begin(), record.end());
    }
    restored_.insert(restored_.end(), file_.begin() + static_cast<std::ptrdiff_t>(records), file_.end());
    file_ = restored_;
    Add(FindingKind::Order, "table",
        "records not in the order of an export (sorted or filtered): each names a chelator and "
        "metal slot of ORIGINAL, and is put back in its place; the records are numbered below "
        "in that order");
  }

  // Whether records a and b of the file hold the same bytes, their
  // deletion flags apart.
  bool SameRecord(int a, int b) const {
    const auto x = Record(a).subspan(1);
    const auto y = Record(b).subspan(1);
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
  }

  // Whether dbf2const takes the file: its size and its header's numbers.
  bool Taken() const { return ProperSize() && ProperHeader(); }
  bool ProperSize() const { return file_.size() == TableFileSize; }
  bool ProperHeader() const {
    return file_.size() > HeaderProperSize && numbers_.RecordCount == TableRecordCount &&
           numbers_.HeaderLength == TableHeaderLength &&
           numbers_.RecordLength == TableRecordLength;
  }

  void CheckRefused() {
    const bool properSize = ProperSize();
    const bool properHeader = ProperHeader();
    if (properSize && properHeader) return;
    std::string what;
    if (!properSize) {
      what = std::to_string(file_.size()) + " bytes, not " + std::to_string(TableFileSize);
    }
    if (!properHeader && file_.size() > HeaderProperSize && !text_) {
      if (!what.empty()) what += "; ";
      what += "the header gives " + std::to_string(numbers_.RecordCount) + " records of " +
              std::to_string(numbers_.RecordLength) + " bytes after " +
              std::to_string(numbers_.HeaderLength) + " header bytes, not 108 of 161 after 513";
    }
    // Mended only with the findings that make it: one of them that needs a
    // guess leaves this one unmended too, so that the report gives one
    // verdict.
    const auto unmended = std::count_if(findings_.begin(), findings_.end(),
                                        [](const Finding& f) { return !f.guess.empty(); });
    Add(FindingKind::Refused, "table",
        what + ": dbf2const refuses the table (\"NOT A PROPER PLIX DATABASE FILE\")",
        unmended == 0   ? ""
        : unmended == 1 ? "the finding above that makes it is not mended"
                        : "the findings above that make it are not mended");
  }

  // Each field of ours by its name in the file.
  void CheckFields() {
    std::vector<bool> used(fields_.size(), false);
    for (int n = 1; n <= TableFieldCount; ++n) {
      for (std::size_t d = 1; d <= fields_.size(); ++d) {
        if (!used[d - 1] && SameName(fields_[d - 1].name, Field(n).FieldName)) {
          of_[static_cast<std::size_t>(n - 1)] = static_cast<int>(d);
          used[d - 1] = true;
          break;
        }
      }
    }
    const auto ours = [](std::string_view name) {
      return std::any_of(TableFields.begin(), TableFields.end(),
                         [name](const TableField& f) { return SameName(f.FieldName, name); });
    };
    for (int n = 1; n <= TableFieldCount; ++n) {
      const TableField& field = Field(n);
      const std::string where = "field " + std::string(field.FieldName);
      const int d = of_[static_cast<std::size_t>(n - 1)];
      if (d == 0) {
        const auto at = static_cast<std::size_t>(n);
        if (at <= fields_.size() && !used[at - 1] && !ours(fields_[at - 1].name)) {
          used[at - 1] = true;
          Add(FindingKind::FieldRenamed, where,
              "missing; the " + Ordinal(at) + " field, where it belongs, is named " +
                  Quoted(fields_[at - 1].name),
              "that the field is a renamed " + std::string(field.FieldName) +
                  " would be a guess");
        } else {
          Add(FindingKind::FieldMissing, where, "missing: dbf2const reads another field in its place",
              "its values are not in the table");
        }
        continue;
      }
      CheckFieldPlace(n, fields_[static_cast<std::size_t>(d - 1)], static_cast<std::size_t>(d));
    }
    for (std::size_t d = 1; d <= fields_.size(); ++d) {
      if (used[d - 1]) continue;
      Add(FindingKind::FieldExtra, "field " + Quoted(fields_[d - 1].name),
          "the " + Ordinal(d) + " field is none of the table's 15: dbf2const does not read it",
          "dropping it would lose what it holds");
    }
  }

  void CheckFieldPlace(int n, const FileField& file, std::size_t d) {
    const TableField& field = Field(n);
    const std::string where = "field " + std::string(field.FieldName);
    const auto wanted = static_cast<std::size_t>(n);
    if (d != wanted) {
      Add(FindingKind::FieldMoved, where,
          "the " + Ordinal(d) + " field, not the " + Ordinal(wanted) +
              ": dbf2const reads the field by its place");
    } else if (file.offset != field.offset) {
      Add(FindingKind::FieldMoved, where,
          "at bytes " + std::to_string(file.offset) + " to " +
              std::to_string(file.offset + file.length - 1) + " of a record, not " +
              std::to_string(field.offset) + " to " +
              std::to_string(field.offset + field.FieldLength - 1) +
              ", as a field before it has another width: dbf2const reads the field by its place");
    }
    const bool numeric = field.FieldType == 'N';
    const bool typeFits = numeric ? file.type == 'N' || file.type == 'F' : file.type == 'C';
    if (!typeFits || file.type != field.FieldType || file.length != field.FieldLength ||
        file.decimals != field.DecimalCount) {
      // The type byte is the file's, and may be any byte.
      const auto form = [](char type, std::size_t length, std::size_t decimals) {
        std::string text = Printable(std::string_view(&type, 1));
        text += std::to_string(length);
        if (type != 'C') text += "." + std::to_string(decimals);
        return text;
      };
      Add(FindingKind::FieldWidth, where,
          form(file.type, file.length, file.decimals) + ", not " +
              form(field.FieldType, field.FieldLength, field.DecimalCount));
    }
  }

  bool LayoutExact() const {
    for (const Finding& finding : findings_) {
      switch (finding.kind) {
        case FindingKind::FieldMissing:
        case FindingKind::FieldRenamed:
        case FindingKind::FieldExtra:
        case FindingKind::FieldMoved:
        case FindingKind::FieldWidth:
          return false;
        default:
          break;
      }
    }
    return true;
  }

  int RecordsRead() const {
    return static_cast<int>(std::min<std::uint32_t>(numbers_.RecordCount, TableRecordCount));
  }

  std::span<const std::uint8_t> Record(int r) const {
    return file_.subspan(numbers_.HeaderLength +
                             std::size_t{numbers_.RecordLength} * static_cast<std::size_t>(r - 1),
                         numbers_.RecordLength);
  }

  // The text of field n of ours in record r as a reader takes it; empty
  // when the file has no such field.
  std::optional<std::string_view> Text(int r, int n) const {
    const int d = of_[static_cast<std::size_t>(n - 1)];
    if (d == 0) return std::nullopt;
    const FileField& field = fields_[static_cast<std::size_t>(d - 1)];
    const auto bytes = Record(r).subspan(field.offset, field.length);
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // "record 12, chelator 2 (EDTA)": the chelator by its place, named as
  // the first record of its nine names it.
  std::string RecordPlace(int r) const {
    const int i = (r - 1) / GroupSize + 1;
    return "record " + std::to_string(r) + ", " + ChelatorPlace(i);
  }

  // "chelator 2 (EDTA)": worked out once for each of the table's
  // chelators, as a file of many findings names each many times.
  std::string ChelatorPlace(int i) const {
    const auto at = static_cast<std::size_t>(i - 1);
    if (at < chelatorPlaces_.size() && !chelatorPlaces_[at].empty()) return chelatorPlaces_[at];
    std::string place = "chelator " + std::to_string(i);
    const int first = RecordNumber(i, 1);
    if (first <= RecordsRead()) {
      if (const auto name = Text(first, ChelatorField)) {
        place += " (" + Printable(TrimRight(*name)) + ")";
      }
    }
    if (at < chelatorPlaces_.size()) chelatorPlaces_[at] = place;
    return place;
  }

  // The records of the mended table start as copies of the file's when
  // the file lays its fields out as ours (each field then stays as it is
  // unless it needs mending), as blanks otherwise.
  void StartOutput(bool exact) {
    const auto records = static_cast<std::size_t>(RecordsRead());
    copied_ = exact;
    if (!exact) {
      // Blank fields and kept records.
      static_assert(DeletionFlagKept == ' ');
      output_.assign(TableHeaderLength + records * TableRecordLength, ' ');
      return;
    }
    output_.reserve(TableHeaderLength + records * TableRecordLength);
    output_.assign(TableHeaderLength, 0);  // the header comes at the end
    // Record by record: one copy of them all, which the C library makes
    // with a string instruction, is many times slower on some processors
    // at some distances between the two (on one, 16 bytes past a multiple
    // of 4 KiB).
    for (int r = 1; r <= RecordsRead(); ++r) {
      const auto record = Record(r);
      output_.push_back(DeletionFlagKept);
      output_.insert(output_.end(), record.begin() + 1, record.end());
    }
  }

  // With the layout ours, whether record r gives every field read from a
  // chelator's first record the text that record `second` gives it.
  bool SameFirstOnlyTexts(int r, int second) const {
    constexpr std::size_t End = Field(DHField(HCount)).offset + NumericFieldWidth;
    const auto a = Record(r).subspan(1, End - 1);
    return std::equal(a.begin(), a.end(), Record(second).begin() + 1);
  }

  void CheckRecords() {
    const bool exact = LayoutExact();
    StartOutput(exact);
    alike_.fill(true);
    for (int r = 1; r <= RecordsRead(); ++r) {
      const std::span<std::uint8_t> out = OutputRecord(r);
      if (Record(r)[0] == DeletionFlagDeleted) {
        Add(FindingKind::Deleted, RecordPlace(r),
            "marked deleted: readers hide it, dbf2const imports it all the same",
            std::string(EmptySlotInPlace));
      }
      // The fields that dbf2const does not read repeat, as a rule, those
      // of the second record of the nine: taken from there, they are not
      // read again.
      const int chelator = (r - 1) / GroupSize + 1;
      const int second = RecordNumber(chelator, 2);
      int first = 1;  // the first field to read
      if (copied_ && r > second && SameFirstOnlyTexts(r, second)) {
        first = DHField(HCount) + 1;
        const auto from = OutputRecord(second).subspan(1, Field(first).offset - 1);
        std::copy(from.begin(), from.end(), out.begin() + 1);
      }
      for (int n = first; n <= TableFieldCount; ++n) {
        const auto text = Text(r, n);
        if (!text) continue;
        const TableField& field = Field(n);
        const std::span<std::uint8_t> place = out.subspan(field.offset, field.FieldLength);
        if (!Read(r, n) && r > second) {
          if (*text == *Text(second, n)) {
            const auto from = OutputRecord(second).subspan(field.offset, field.FieldLength);
            std::copy(from.begin(), from.end(), place.begin());
            continue;
          }
          alike_[static_cast<std::size_t>(chelator - 1)] = false;
        }
        if (field.FieldType != 'N') {
          CheckText(r, n, *text, place);
          continue;
        }
        CheckNumber(r, n, *text, exact, place);
      }
    }
  }

  // Record r of the mended table, its deletion flag a blank.
  std::span<std::uint8_t> OutputRecord(int r) {
    return std::span(output_).subspan(
        TableHeaderLength + TableRecordLength * static_cast<std::size_t>(r - 1),
        TableRecordLength);
  }

  // Whether dbf2const reads field n of record r.
  static bool Read(int r, int n) {
    return !ReadFromFirstOnly(n) || (r - 1) % GroupSize == 0;
  }

  std::string Where(int r, int n) const {
    return RecordPlace(r) + ", " + std::string(Field(n).FieldName);
  }

  // A character field: its text as a reader takes it (blanks on the right
  // dropped), and what a field of ours holds of it.
  // `place` holds the text already (copied_) or blanks; the text goes in
  // on the left.
  void CheckText(int r, int n, std::string_view text, std::span<std::uint8_t> place) {
    const TableField& field = Field(n);
    const std::string_view shown = TrimRight(text);
    std::size_t kept = field.FieldLength;
    if (Read(r, n)) {
      kept = n == ChelatorField ? ChelatorNameCapacity
             : n == MetalField  ? MetalNameCapacity
                                : CommentCapacity;
    }
    if (Read(r, n)) CheckCharacterSet(r, n, shown);
    if (shown.size() > kept) {
      const bool cut = Read(r, n);
      Add(cut ? FindingKind::TextCut : FindingKind::TooWide, Where(r, n),
          Quoted(shown) + " has " + std::to_string(shown.size()) + " characters; " +
              (cut ? "dbf2const keeps " + std::to_string(kept) + ": " +
                         Quoted(shown.substr(0, kept))
                   : "the field holds " + std::to_string(kept)),
          "which characters to keep would be a guess");
    }
    if (copied_) return;
    const std::string_view fits = shown.substr(0, std::min<std::size_t>(shown.size(), place.size()));
    std::copy(fits.begin(), fits.end(), place.begin());
  }

  // A text that a reader took in another character set than the table's
  // code page 437 and saved as UTF-8: its characters as UTF-8 sequences,
  // or those that it could not read as U+FFFD's bytes EF BF BD.
  void CheckCharacterSet(int r, int n, std::string_view shown) {
    const std::string_view sequence = FirstUtf8Sequence(shown);
    if (sequence.empty()) return;
    std::string bytes;
    for (const char c : sequence) {
      constexpr std::string_view Hex = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      if (!bytes.empty()) bytes += ' ';
      bytes += Hex[byte >> 4];
      bytes += Hex[byte & 0x0F];
    }
    const bool lost = sequence == "\xEF\xBF\xBD";
    Add(FindingKind::CharacterSet, Where(r, n),
        Quoted(shown) + " holds the bytes " + bytes +
            (lost ? ", U+FFFD in UTF-8: a character that a reader could not read"
                  : ", a character in UTF-8") +
            "; the table was read in another character set than its code page 437",
        std::string(lost ? "the character meant is lost" : "which characters are meant would be a guess") +
            ": open the table in code page 437 (LibreOffice: \"Western Europe (DOS/OS2-437/US)\", "
            "IBMPC_437) and redo the edit");
  }

  static std::string Describe(FindingKind kind) {
    switch (kind) {
      case FindingKind::LeftAligned: return "left-aligned, blanks after the number";
      case FindingKind::BlankAfter: return "a blank after the number";
      case FindingKind::Tab: return "a tab beside the number";
      case FindingKind::Nul: return "a NUL byte beside the number";
      case FindingKind::DecimalComma: return "a decimal comma";
      case FindingKind::Stars: return "stars, a spreadsheet's mark of a number too wide";
      case FindingKind::Empty: return "no number";
      case FindingKind::NoNumber: return "no number to other readers";
      case FindingKind::TooWide: return "more than 9 characters";
      case FindingKind::OutOfRange: return "out of the range of the constants file";
      default: return "";
    }
  }

  static std::string Guess(FindingKind kind) {
    switch (kind) {
      case FindingKind::DecimalComma: return "1,5 may be 1.5 or 1500";
      case FindingKind::Stars: return "the number is not in the table";
      case FindingKind::Empty: return "whether 0 is meant would be a guess";
      case FindingKind::NoNumber: return "the number meant would be a guess";
      case FindingKind::TooWide: return "the value does not fit in 9 characters";
      case FindingKind::OutOfRange: return "no value of the constants file is meant";
      default: return "";
    }
  }

  // A numeric field: the finding for a text that dbf2const reads otherwise
  // than readers do, and what a field of ours holds of it.
  // `place` holds the text already (copied_) or blanks; the number goes in
  // on the right.
  void CheckNumber(int r, int n, std::string_view text, bool exact,
                   std::span<std::uint8_t> place) {
    const NumberText number = ReadNumberText(text);
    const bool read = Read(r, n);
    if (!number.kind) {
      if (text.size() == NumericFieldWidth) {
        if (!copied_) std::copy(text.begin(), text.end(), place.begin());
      } else {
        PutRightAligned(number.digits, place);
      }
      return;
    }
    const FindingKind kind = *number.kind;
    if (read) {
      std::string what = Quoted(text) + ": " + Describe(kind);
      // What dbf2const makes of the text, where it takes the table and
      // finds the field in its place.
      if (exact && Taken() && text.size() == NumericFieldWidth) {
        what += "; dbf2const reads " + Shown(ParseConstant(text));
        if (number.number) what += ", other readers " + std::string(number.core);
      }
      if (kind == FindingKind::TooWide && number.number) {
        what += "; " + std::string(number.digits) + " holds the same value in 9";
      }
      // A number that a field of ours holds as it is meant is mended.
      Add(kind, Where(r, n), what, number.number ? "" : Guess(kind));
    }
    if (number.number) {
      PutRightAligned(number.digits, place);
      return;
    }
    // A field that dbf2const does not read keeps its text, as readers
    // show it, when it fits.
    if (!read && number.core.size() > NumericFieldWidth) {
      Add(FindingKind::TooWide, Where(r, n),
          Quoted(text) + ": more than 9 characters, in a field that dbf2const does not read",
          "which characters to keep would be a guess");
    }
    PutRightAligned(number.core.substr(0, NumericFieldWidth), place);
  }

  // The value of field n of record r for comparing records: a number by
  // its value, any other text as readers show it; not present for a field
  // that the table does not have.
  Cell CellOf(int r, int n) const {
    const auto text = Text(r, n);
    if (!text) return {};
    if (Field(n).FieldType != 'N') return {true, false, TrimRight(*text), std::nullopt};
    const NumberText number = ReadNumberText(*text);
    if (!number.number) return {true, false, number.core, std::nullopt};
    return {true, true, number.digits, number.value};
  }

  // The values of the fields that dbf2const takes from a chelator's first
  // record alone, in its records 2 to 9, which are compared: one row for
  // a chelator whose records 3 to 9 repeat record 2 in them, otherwise a
  // row for each record.
  void KeepValues() {
    cells_.clear();
    cells_.reserve(static_cast<std::size_t>(ChelatorCount * (GroupSize - 1)));
    for (int i = 1; i <= ChelatorCount; ++i) {
      const auto at = static_cast<std::size_t>(i - 1);
      firstRow_[at] = cells_.size();
      for (int j = 2; j <= (alike_[at] ? 2 : GroupSize); ++j) {
        std::array<Cell, DHField(HCount)>& row = cells_.emplace_back();
        for (int n = 1; ReadFromFirstOnly(n); ++n) {
          row[static_cast<std::size_t>(n - 1)] = CellOf(RecordNumber(i, j), n);
        }
      }
    }
  }

  // The value of field n (read from the first record alone) of record r (2
  // to 9 of its chelator), as KeepValues keeps it.
  const Cell& Value(int r, int n) const {
    const auto at = static_cast<std::size_t>((r - 1) / GroupSize);
    const auto j = static_cast<std::size_t>((r - 1) % GroupSize + 1);
    const std::size_t row = firstRow_[at] + (alike_[at] ? 0 : j - 2);
    return cells_[row][static_cast<std::size_t>(n - 1)];
  }

  // Whether records a and b give the same values to every field that
  // dbf2const takes from a chelator's first record alone.
  bool SameChelator(int a, int b) const {
    for (int n = 1; ReadFromFirstOnly(n); ++n) {
      if (!(Value(a, n) == Value(b, n))) return false;
    }
    return true;
  }

  // Of records 2 to 9 of chelator i, the first of those that most of the
  // others agree with, by `same` (which holds both ways).
  template <typename Same>
  int MostAgreed(int i, Same same) const {
    std::array<int, GroupSize - 1> records{};
    for (int j = 2; j <= GroupSize; ++j) records[static_cast<std::size_t>(j - 2)] = RecordNumber(i, j);
    return records[FirstMostAgreed(std::span<const int>(records), same)];
  }

  // The index of the first of `records` that most of them agree with, by
  // `same` (which holds both ways): each pair compared once.
  template <typename Same>
  static std::size_t FirstMostAgreed(std::span<const int> records, Same same) {
    std::array<int, GroupSize - 1> agree{};
    for (std::size_t a = 0; a < records.size(); ++a) {
      agree[a] += same(records[a], records[a]);
      for (std::size_t b = a + 1; b < records.size(); ++b) {
        if (same(records[a], records[b])) {
          ++agree[a];
          ++agree[b];
        }
      }
    }
    std::size_t best = 0;
    for (std::size_t a = 1; a < records.size(); ++a) {
      if (agree[a] > agree[best]) best = a;
    }
    return best;
  }

  // Records 2 to 9 of each chelator: the values that dbf2const takes from
  // record 1 alone agree among themselves, and every record belongs to
  // its chelator.
  void CheckGroups() {
    if (numbers_.RecordCount != TableRecordCount || of_[ChelatorField - 1] == 0) return;
    KeepValues();
    // The record whose name most of records 2 to 9 give, and the one whose
    // read-once values they give.
    // Where records 3 to 9 repeat record 2 (as they do but for an edit),
    // both are record 2 and the records agree.
    std::array<int, ChelatorCount> named{};
    std::array<int, ChelatorCount> typical{};
    for (int i = 1; i <= ChelatorCount; ++i) {
      const auto at = static_cast<std::size_t>(i - 1);
      if (alike_[at]) {
        named[at] = typical[at] = RecordNumber(i, 2);
        continue;
      }
      named[at] = MostAgreed(
          i, [this](int a, int b) { return Value(a, ChelatorField) == Value(b, ChelatorField); });
      typical[at] = MostAgreed(i, [this](int a, int b) { return SameChelator(a, b); });
    }
    for (int i = 1; i <= ChelatorCount; ++i) {
      if (!alike_[static_cast<std::size_t>(i - 1)]) CheckGroup(i, named);
      const int record = typical[static_cast<std::size_t>(i - 1)];
      const Cell& name = Value(record, ChelatorField);
      for (int other = 1; other < i && !name.text.empty(); ++other) {
        if (!SameChelator(record, typical[static_cast<std::size_t>(other - 1)])) continue;
        Add(FindingKind::Order, "records " + std::to_string(RecordNumber(i, 1)) + " to " +
                                    std::to_string(RecordNumber(i, GroupSize)),
            "chelator " + Quoted(name.text) + " again, as in records " +
                std::to_string(RecordNumber(other, 1)) + " to " +
                std::to_string(RecordNumber(other, GroupSize)) +
                ": one chelator in two groups (records sorted or filtered?)",
            OrderGuess());
        break;
      }
    }
  }

  // The chelator other than i one of whose records 2 to 9 gives `name`; 0
  // when there is none.
  int ChelatorNamed(const Cell& name, int i) const {
    for (int k = 1; k <= ChelatorCount; ++k) {
      for (int j = 2; j <= GroupSize && k != i; ++j) {
        if (Value(RecordNumber(k, j), ChelatorField) == name) return k;
      }
    }
    return 0;
  }

  void CheckGroup(int i, const std::array<int, ChelatorCount>& named) {
    const Cell& name = Value(named[static_cast<std::size_t>(i - 1)], ChelatorField);
    std::array<int, GroupSize - 1> owned{};
    std::size_t ownCount = 0;
    for (int j = 2; j <= GroupSize; ++j) {
      const int r = RecordNumber(i, j);
      const Cell& recordName = Value(r, ChelatorField);
      const int otherGroup = recordName == name ? 0 : ChelatorNamed(recordName, i);
      if (otherGroup == 0) {
        owned[ownCount++] = r;
        continue;
      }
      Add(FindingKind::Order, RecordPlace(r),
          "holds chelator " + Quoted(recordName.text) + " of records " +
              std::to_string(RecordNumber(otherGroup, 1)) + " to " +
              std::to_string(RecordNumber(otherGroup, GroupSize)) +
              ": a chelator's nine records are not together (records sorted or filtered?)",
          OrderGuess());
    }
    const std::span<const int> own(owned.data(), ownCount);
    for (int n = 1; ReadFromFirstOnly(n); ++n) {
      if (of_[static_cast<std::size_t>(n - 1)] == 0) continue;
      // The value that most of the records of the chelator's own give.
      if (own.empty()) continue;
      const Cell& mode = Value(
          own[FirstMostAgreed(own, [&](int a, int b) { return Value(a, n) == Value(b, n); })], n);
      for (const int r : own) {
        if (Value(r, n) == mode) continue;
        Add(FindingKind::LostEdit, Where(r, n),
            Quoted(Trimmed(*Text(r, n))) + " differs from the others of records " +
                std::to_string(RecordNumber(i, 2)) + " to " +
                std::to_string(RecordNumber(i, GroupSize)) + ": dbf2const reads " +
                std::string(Field(n).FieldName) + " from record " +
                std::to_string(RecordNumber(i, 1)) + " alone, and this edit would be lost",
            "which value is meant would be a guess");
      }
    }
  }

  // The table as an export lays it out: the header with the file's date,
  // then every record with its fields in their places.
  std::vector<std::uint8_t> Repaired() {
    const int year = 1900 + file_[1];
    const TableHeaderImage header = BuildTableHeader(year, file_[2], file_[3]);
    static_assert(header.size() == TableHeaderLength);
    std::copy(header.begin(), header.end(), output_.begin());
    return std::move(output_);
  }

  std::span<const std::uint8_t> file_;
  const ConstantsTable* original_ = nullptr;
  std::vector<std::uint8_t> restored_;  // the file with its records in ORIGINAL's order
  std::vector<Finding> findings_;
  // ChelatorPlace of each chelator of ours, once worked out; empty before.
  mutable std::array<std::string, ChelatorCount> chelatorPlaces_;
  DbfHeaderNumbers numbers_;
  std::vector<FileField> fields_;
  std::size_t fieldsLength_ = 0;
  std::array<int, TableFieldCount> of_{};  // the file's field (1-based) of each of ours, 0 none
  // The mended table: room for its header, then its records.
  std::vector<std::uint8_t> output_;
  bool copied_ = false;  // its records started as copies of the file's
  // The values that KeepValues keeps, and the row of each chelator's first.
  std::vector<std::array<Cell, DHField(HCount)>> cells_;
  std::array<std::size_t, ChelatorCount> firstRow_{};
  // Whether records 3 to 9 of each chelator give the text of its record 2
  // to every field read from record 1 alone.
  std::array<bool, ChelatorCount> alike_{};
  bool text_ = false;  // the file is text, and its header no numbers
};

}  // namespace

TableCheck CheckTable(std::span<const std::uint8_t> file, const ConstantsTable* original) {
  TableCheck alone = Checker(file, nullptr).Run();
  // ORIGINAL puts back only records that the table alone shows out of
  // order: a table that looks like an export is checked as it is (its
  // chelators or slots in another order show in the change report), so
  // that ORIGINAL never turns a table without findings into one with.
  const bool outOfOrder = std::any_of(alone.findings.begin(), alone.findings.end(),
                                      [](const Finding& f) { return f.kind == FindingKind::Order; });
  if (original == nullptr || !outOfOrder) return alone;
  return Checker(file, original).Run();
}

std::string FindingLine(const Finding& finding) {
  return finding.where + ": " + finding.what +
         (finding.guess.empty() ? "; --repair mends it" : "; not mended: " + finding.guess);
}

std::vector<std::string> CheckReport(const TableCheck& check, const std::string& name,
                                     bool repair, const std::string& out) {
  std::vector<std::string> lines;
  std::size_t guesses = 0;
  for (const Finding& finding : check.findings) {
    lines.push_back(name + ": " + FindingLine(finding));
    if (!finding.guess.empty()) ++guesses;
  }
  const std::size_t found = check.findings.size();
  const std::string count = found == 1 ? "1 finding" : std::to_string(found) + " findings";
  if (found == 0) {
    lines.push_back(name + ": dbf2const imports what the table shows");
  } else if (!repair) {
    lines.push_back(name + ": " + count + ": dbf2const does not import what the table shows; " +
                    (guesses == 0 ? "dbfcheck --repair mends them all"
                                  : std::to_string(guesses) + " cannot be mended without a guess"));
  }
  if (!repair) return lines;
  if (!check.Mendable()) {
    lines.push_back(out + ": not written: " +
                    (found == 1 ? std::string("the finding cannot")
                                : std::to_string(guesses) + " of the " + count + " cannot") +
                    " be mended without a guess");
  } else {
    lines.push_back(out + ": written: dbf2const imports what " + name + " shows");
  }
  return lines;
}


namespace {

// A text of the constants in double quotes, without the blanks that fill
// it.
std::string QuotedTableText(std::string_view bytes) {
  return '"' + ShownCp437(TrimRight(bytes)) + '"';
}

double ValueOf(const Real6& value) {
  const Real6Parts parts = SplitReal6(value);
  const double magnitude = std::ldexp(static_cast<double>(parts.significand), parts.binaryExponent);
  return parts.negative ? -magnitude : magnitude;
}

// Whether two numbers of the constants file have the same value: every
// zero is the same zero, whatever its other bytes.
bool SameValue(const Real6& a, const Real6& b) { return ValueOf(a) == ValueOf(b); }

// The exact decimal text of x with `decimals` decimals, rounded, then its
// zeros after the third decimal dropped.
std::string DecimalText(double x, int decimals) {
  std::array<char, 512> text{};
  const int size = std::snprintf(text.data(), text.size(), "%.*f", decimals, x);
  std::string shown(text.data(), static_cast<std::size_t>(std::max(size, 0)));
  const std::size_t point = shown.find('.');
  while (point != std::string::npos && shown.size() > point + 4 && shown.back() == '0') {
    shown.pop_back();
  }
  return shown;
}

// Whether the decimal text names x: the Real6 nearest to it is x.
bool Names(const std::string& text, const Real6& x) {
  const std::optional<Real6> named = EncodeReal6(std::strtod(text.c_str(), nullptr));
  return named && SameValue(*named, x);
}

// A value of the constants as const2dbf writes it when that text names it,
// otherwise with as many more decimals as it takes.
std::string ShownValue(const Real6& x) {
  std::string shown = Shown(x);
  if (Names(shown, x)) return shown;
  // A Real6 of the smallest magnitude, about 2.9e-39, needs 40 decimals
  // and a few more to show its own digits.
  for (int decimals = 4; decimals <= 60; ++decimals) {
    shown = DecimalText(ValueOf(x), decimals);
    if (Names(shown, x)) break;
  }
  return shown;
}

// How the change report names a chelator and its metal slots: by their
// names in ORIGINAL, by their numbers where a name is blank or not their
// own alone.
class ChangeNames {
 public:
  explicit ChangeNames(const ConstantsTable& before) : before_(before) {}

  std::string Chelator(int i) const {
    const std::string_view name = TrimRight(before_[Index(i)].ChelatorName.Text());
    bool own = !name.empty();
    for (int other = 1; other <= ChelatorCount && own; ++other) {
      own = other == i || TrimRight(before_[Index(other)].ChelatorName.Text()) != name;
    }
    if (own) return ShownCp437(name);
    const std::string number = "chelator " + std::to_string(i);
    return name.empty() ? number : number + " (" + ShownCp437(name) + ")";
  }

  std::string Slot(int i, int j) const {
    const ChelatorRecord& chelator = before_[Index(i)];
    const std::string_view metal = TrimRight(chelator.MetalName(j).Text());
    bool own = !metal.empty();
    for (int other = 1; other <= MetalSlotCount && own; ++other) {
      own = other == j || TrimRight(chelator.MetalName(other).Text()) != metal;
    }
    if (own) return ShownCp437(metal);
    const std::string number = "slot " + std::to_string(j);
    return metal.empty() ? number : number + " (" + ShownCp437(metal) + ")";
  }

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i - 1); }
  const ConstantsTable& before_;
};

class ChangeLister {
 public:
  ChangeLister(const ConstantsTable& before, const ConstantsTable& after, const std::string& name)
      : before_(before), after_(after), names_(before), name_(name) {}

  ChangeList List(const std::string& originalName) {
    for (int i = 1; i <= ChelatorCount; ++i) {
      const ChelatorRecord& was = before_[static_cast<std::size_t>(i - 1)];
      const ChelatorRecord& is = after_[static_cast<std::size_t>(i - 1)];
      const std::string chelator = names_.Chelator(i);
      Text(chelator, ChelatorField, was.ChelatorName.Text(), is.ChelatorName.Text());
      for (int k = 1; k <= HCount; ++k) Number(chelator, HField(k), was.H(k), is.H(k));
      for (int k = 1; k <= HCount; ++k) Number(chelator, DHField(k), was.DH(k), is.DH(k));
      for (int j = 1; j <= MetalSlotCount; ++j) {
        const std::string slot = chelator + ", " + names_.Slot(i, j);
        Text(slot, MetalField, was.MetalName(j).Text(), is.MetalName(j).Text());
        Number(slot, MLField, was.ML(j), is.ML(j));
        Number(slot, MHLField, was.MHL(j), is.MHL(j));
        Number(slot, DMLField, was.DML(j), is.DML(j));
        Number(slot, DMHLField, was.DMHL(j), is.DMHL(j));
        Text(slot, CommentsField, was.Comment(j).Text(), is.Comment(j).Text());
      }
    }
    std::string count = list_.changed == 0   ? std::string("no value")
                        : list_.changed == 1 ? std::string("1 value")
                                             : std::to_string(list_.changed) + " values";
    count = name_ + ": importing it changes " + count + " of " + originalName;
    if (list_.exported > 0) {
      count += ", " + std::to_string(list_.exported) + " of them as an unedited export does (" +
               "3 decimals in 9 characters)";
    }
    list_.lines.push_back(count);
    return std::move(list_);
  }

 private:
  void Add(const std::string& where, int n, const std::string& was, const std::string& is) {
    list_.lines.push_back(name_ + ": " + where + ", " + std::string(Field(n).FieldName) + ": " +
                          was + " \u2192 " + is);
    ++list_.changed;
  }

  void Text(const std::string& where, int n, std::string_view was, std::string_view is) {
    if (TrimRight(was) == TrimRight(is)) return;
    Add(where, n, QuotedTableText(was), QuotedTableText(is));
  }

  void Number(const std::string& where, int n, const Real6& was, const Real6& is) {
    if (SameValue(was, is)) return;
    Add(where, n, ShownValue(was), ShownValue(is));
    // What an export of ORIGINAL, imported unedited, gives.
    const Real6 exported = ParseConstant(FormatConstant(was).View().substr(0, NumericFieldWidth));
    if (SameValue(exported, is)) ++list_.exported;
  }

  const ConstantsTable& before_;
  const ConstantsTable& after_;
  ChangeNames names_;
  const std::string& name_;
  ChangeList list_;
};

// What dbf2const imports of a table that it takes.
ConstantsTable ImportedConstants(std::span<const std::uint8_t> table) {
  auto image = std::make_unique<TableImage>();
  std::copy(table.begin(), table.end(), image->begin());
  ConstantsTable constants{};
  ConvertTableImage(*image, constants);
  return constants;
}

bool TakenByImport(std::span<const std::uint8_t> table) {
  if (table.size() != TableFileSize) return false;
  const DbfHeaderNumbers numbers = ReadHeaderNumbers(table.first<HeaderProperSize>());
  return numbers.RecordCount == TableRecordCount && numbers.HeaderLength == TableHeaderLength &&
         numbers.RecordLength == TableRecordLength;
}

}  // namespace

std::optional<ConstantsTable> OriginalConstants(std::span<const std::uint8_t> original,
                                                std::string& why) {
  if (original.size() == ConstantsFileSize) {
    ConstantsTable constants{};
    std::memcpy(constants.data(), original.data(), ConstantsFileSize);
    return constants;
  }
  if (TakenByImport(original)) return ImportedConstants(original);
  why = std::to_string(original.size()) +
        " bytes: neither a constants file (5964 bytes) nor a table that dbf2const takes (17901 "
        "bytes, its header giving 108 records of 161 bytes after 513)";
  return std::nullopt;
}

ChangeList ChangeReport(const ConstantsTable& before, const ConstantsTable& after,
                        const std::string& name, const std::string& originalName) {
  return ChangeLister(before, after, name).List(originalName);
}

ChangeList ChangeReport(std::span<const std::uint8_t> original,
                        std::span<const std::uint8_t> table, const std::string& name,
                        const std::string& originalName) {
  ChangeList list;
  const std::optional<ConstantsTable> before = OriginalConstants(original, list.refusal);
  if (!before) {
    list.refusal = originalName + ": " + list.refusal;
    return list;
  }
  if (!TakenByImport(table)) {
    list.refusal = name + ": dbf2const refuses the table: there is nothing it would import";
    return list;
  }
  return ChangeReport(*before, ImportedConstants(table), name, originalName);
}

std::vector<std::string> CheckChangeReport(const TableCheck& check,
                                           std::span<const std::uint8_t> table,
                                           const ConstantsTable& original,
                                           const std::string& name, bool repair,
                                           const std::string& out,
                                           const std::string& originalName) {
  if (repair && check.Mendable()) {
    return ChangeReport(original, ImportedConstants(check.repaired), out, originalName).lines;
  }
  if (TakenByImport(table)) {
    return ChangeReport(original, ImportedConstants(table), name, originalName).lines;
  }
  if (check.Mendable()) {
    return ChangeReport(original, ImportedConstants(check.repaired), name + " (mended)",
                        originalName)
        .lines;
  }
  return {name + ": no change report against " + originalName +
          ": dbf2const refuses the table, and it cannot be mended without a guess"};
}
