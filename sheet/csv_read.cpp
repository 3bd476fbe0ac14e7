/*
 * Turns the bytes of a CSV file into a grid of text cells, or into a reason why it cannot. Decode
 * first brings the whole file to UTF-8, so that the rest deals with one encoding. ReadCsv then
 * settles the separator, by a "sep=" line or by trying three candidates on the first line, and
 * calls ReadLine again and again, each call starting at the `next` of the one before. A failure on
 * the way empties the grid, so a caller gets all the rows or none.
 */
#include "sheet/csv_read.h"

#include <array>
#include <string>

#include "common/cp437.h"

namespace {

// The file's text as UTF-8, or why it is none.
struct DecodedText {
  std::string text;
  // Empty on success. When it is set, `text` may hold the part decoded so far, so it has to be
  // looked at first, as ReadCsv does.
  std::string failure;
};

// UTF-16 (after its mark) as UTF-8; a lone surrogate fails.
DecodedText FromUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
  DecodedText decoded;
  // This has to come before the loop: `unit` reads the bytes i and i + 1, and only an even size
  // keeps the second one inside the span.
  if (bytes.size() % 2 != 0) {
    decoded.failure = "a UTF-16 text of an odd number of bytes: cut short";
    return decoded;
  }
  const auto unit = [&](std::size_t i) -> char32_t {
    const unsigned first = bytes[i], second = bytes[i + 1];
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // A high surrogate in the last unit has no partner to read; the size test leaves it as it is,
    // for the lone surrogate test below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 2 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For D83Dh DE00h: 10000h + (3Dh << 10) + 200h = 1F600h. The extra step of i passes over
        // the low half.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A joined pair is 10000h or more by now, so what is still in this range is a low half without
    // a high one before it, or a high half without a low one after it.
    if (c >= 0xD800 && c <= 0xDFFF) {
      decoded.failure = "the UTF-16 text holds a lone surrogate: it is no valid text";
      return decoded;
    }
    if (c == 0) {
      decoded.failure = "a NUL character: no text of a spreadsheet";
      return decoded;
    }
    AppendUtf8(decoded.text, c);
  }
  return decoded;
}

// The byte-order mark decides the encoding, and a file without one is taken as UTF-8. No mark
// reaches the text: left in, it would become part of the first column's name, which would then not
// be found in the header.
DecodedText Decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return FromUtf16(bytes.subspan(2), false);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return FromUtf16(bytes.subspan(2), true);
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
  DecodedText decoded;
  decoded.text.assign(bytes.begin(), bytes.end());
  // `rest` looks into decoded.text, which must not change while the loop runs. The loop only
  // checks; the bytes are already in place.
  std::string_view rest = decoded.text;
  while (!rest.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(rest, c);
    // The length is tested too because c starts as 0 and a failed decode may leave it so. Plain
    // letters in UTF-16 are valid UTF-8 with a NUL beside each, R being 52h 00h, so this is where
    // a UTF-16 file without its mark stops.
    if (c == 0 && length == 1) {
      decoded.failure = "a NUL byte: no text, or UTF-16 without its byte-order mark";
      return decoded;
    }
    if (length == 0) {
      // The position counts from 1: with 174 good bytes before it, the bad one is byte 175.
      decoded.failure =
          "not UTF-8 (byte " + std::to_string(decoded.text.size() - rest.size() + 1) +
          "): save the sheet as \"CSV UTF-8\" or as .xlsx";
      return decoded;
    }
    rest.remove_prefix(length);
  }
  return decoded;
}

// The fields of one line at `text` with separator `separator`, and where the
// next line begins; `open` when a quoted field runs to the end of the text.
struct Line {
  std::vector<std::string> fields;
  std::vector<bool> quoted;
  // An index into the whole text, not into the line.
  std::size_t next = 0;
  bool open = false;
};

// Takes at least one character when `at` is inside the text, so `next` moves on and a loop over
// the lines comes to an end. An empty line gives one empty field. Separators and line ends inside
// quotes belong to the field, so a line here can span several lines of the file.
Line ReadLine(std::string_view text, std::size_t at, char separator) {
  Line line;
  std::string field;
  bool quoted = false;
  bool inQuotes = false;
  std::size_t i = at;
  const auto endField = [&] {
    line.fields.push_back(field);
    line.quoted.push_back(quoted);
    field.clear();
    quoted = false;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (inQuotes) {
      if (c == '"') {
        // A doubled quote is one quote of the field: "a""b" is read as a"b. A single one ends the
        // quoted part, and what follows up to the separator is still added to the same field.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          i += 2;
          continue;
        }
        inQuotes = false;
        ++i;
        continue;
      }
      field += c;
      ++i;
      continue;
    }
    // Only a quote at the start of a field opens it; in 5" the quote is part of the value.
    if (c == '"' && field.empty() && !quoted) {
      inQuotes = quoted = true;
      ++i;
      continue;
    }
    if (c == separator) {
      endField();
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line end. Taken as two, it would put an empty line after each row and
      // shift the row numbers.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      endField();
      line.next = i;
      return line;
    }
    // A quote after a quoted field's end, or in an unquoted field, is
    // taken as written, as the spreadsheets read it.
    field += c;
    ++i;
  }
  // The text has ended. The last line needs no line end, but inside quotes it means that the
  // closing quote is missing.
  line.open = inQuotes;
  endField();
  line.next = i;
  return line;
}

// How many of `names` the fields name (blanks around them and case aside).
std::size_t NamesFound(const Line& line, std::span<const std::string_view> names) {
  std::size_t found = 0;
  // A name counts once however many fields repeat it. Only the field is brought to upper case, so
  // `names` must be in upper case already.
  for (const std::string_view name : names) {
    for (const std::string& field : line.fields) {
      std::string_view f = field;
      while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
      while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
      if (f.size() != name.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < f.size(); ++k) {
        // Only the letters a to z change; the bytes of other UTF-8 characters are compared as they
        // are.
        const char a = f[k] >= 'a' && f[k] <= 'z' ? static_cast<char>(f[k] - 'a' + 'A') : f[k];
        if (a != name[k]) same = false;
      }
      if (same) {
        ++found;
        break;
      }
    }
  }
  return found;
}

}  // namespace

ReadResult ReadCsv(std::span<const std::uint8_t> bytes,
                   std::span<const std::string_view> headerNames) {
  ReadResult result;
  const DecodedText decoded = Decode(bytes);
  if (!decoded.failure.empty()) {
    result.failure = decoded.failure;
    return result;
  }
  const std::string_view text = decoded.text;
  std::size_t at = 0;
  char separator = 0;
  // Excel's own first line naming the separator.
  if (text.size() >= 5 && (text.substr(0, 4) == "sep=" || text.substr(0, 4) == "SEP=") &&
      (text.size() == 5 || text[5] == '\r' || text[5] == '\n')) {
    // The fifth character, whatever it is, and without the trial below. A first line such as
    // "sep=;x" does not get here and is read as a header.
    separator = text[4];
    at = ReadLine(text, 0, '\n').next;
  }
  if (separator == 0) {
    // With the wrong separator the header stays in one piece: "RECORD;ML" is a single unknown
    // field for the comma and two names for the semicolon. On a tie the earlier candidate stays,
    // and when no name is found the comma is used.
    std::size_t best = 0;
    for (const char candidate : {',', ';', '\t'}) {
      const std::size_t found = NamesFound(ReadLine(text, at, candidate), headerNames);
      if (found > best) {
        best = found;
        separator = candidate;
      }
    }
    if (separator == 0) separator = ',';
  }
  std::size_t cells = 0;
  int number = 0;
  while (at < text.size()) {
    const Line line = ReadLine(text, at, separator);
    // Lines without cells are counted too, though they add no row to the grid, so the rows after a
    // blank line keep their numbers.
    ++number;
    if (line.open) {
      result.failure = "the quoted field that begins in line " + std::to_string(number) +
                       " never ends";
      result.grid.rows.clear();
      return result;
    }
    GridRow row;
    row.number = number;
    for (std::size_t k = 0; k < line.fields.size(); ++k) {
      // Empty fields are not stored, but k still counts them: "a,,b" gives cells in columns 1 and
      // 3.
      if (line.fields[k].empty()) continue;
      // Counts the stored cells of the whole file; exactly MostCells of them are still accepted.
      if (++cells > MostCells) {
        result.failure = "more than " + std::to_string(MostCells) +
                         " fields, far more than a table of 108 records";
        result.grid.rows.clear();
        return result;
      }
      row.cells.push_back({static_cast<int>(k + 1), CellKind::Text, line.fields[k]});
    }
    if (!row.cells.empty()) result.grid.rows.push_back(std::move(row));
    at = line.next;
  }
  return result;
}
