/*
 * Turns a captured printer stream back into the page it would print, or says at which byte it
 * departs from what the programs send. PreviewStream takes the given language or detects one, and
 * ReadPrinterStream hands a Cursor to the reader for it. The reader checks each command in order
 * and appends rows to a PrintedPage, stopping at the first fault. PreviewStream then returns the
 * page or a refusal text. Dots are packed eight to a byte, bit 7 leftmost, width / 8 bytes a row,
 * so the width must be a multiple of 8 and set before rows are added.
 */
#include "tools/print_preview.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <string_view>
#include <utility>

#include "pcx/line_length.h"
#include "pcxdot/esc_p.h"
#include "pcxlaser/pcl.h"

namespace {

// The bytes of each stream are the programs' own.
constexpr std::span<const std::uint8_t> PclFamily(
    std::span<const std::uint8_t> command) {
  // Only the opening bytes of a command, enough to tell which kind it is. Testing these alone lets
  // a damaged command still be recognised, so that the full match later reports the exact wrong
  // byte.
  return command.first(PclFamilySize);
}
// RasterEnd holds the end command and the form feed together; they are split so that a fault in
// either gets its own message.
constexpr auto EndRaster = std::span(RasterEnd).first(EndRasterSize);
constexpr auto FormFeed = std::span(RasterEnd).subspan(EndRasterSize);
// The band widths that pcxdot sends: its line lengths, eight dots a byte.
constexpr std::size_t BandDotStep = 8 * LineLengthStep;
// The row widths that pcxlaser sends, and the digits of the widest.
constexpr std::size_t RowByteStep = LineLengthStep;
// Counts divisions by ten until nothing is left: a value of 120 goes to 12, 1 and 0, which makes 3
// digits.
constexpr std::size_t WidestRowDigits = [] {
  std::size_t digits = 0;
  for (std::size_t rest = WidestRowBytes; rest != 0; rest /= 10) ++digits;
  return digits;
}();

// The stream read from the front, never beyond its end.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> stream) : stream_(stream) {}

  std::size_t offset() const { return offset_; }
  bool AtEnd() const { return offset_ == stream_.size(); }
  std::size_t Left() const { return stream_.size() - offset_; }
  std::uint8_t Peek() const {
    assert(!AtEnd());
    return stream_[offset_];
  }
  std::uint8_t Take() {
    // Only an assert guards the end, so callers test AtEnd or Left first.
    assert(!AtEnd());
    return stream_[offset_++];
  }
  std::span<const std::uint8_t> TakeSpan(std::size_t count) {
    assert(count <= Left());
    const auto part = stream_.subspan(offset_, count);
    offset_ += count;
    return part;
  }

  // Whether the next bytes are `expected`; the cursor moves over the bytes
  // that match, so that on a mismatch it stands at the first one that does
  // not (or at the end).
  template <typename Bytes>
  bool Match(const Bytes& expected) {
    for (const auto byte : expected) {
      if (AtEnd() || Peek() != static_cast<std::uint8_t>(byte)) return false;
      ++offset_;
    }
    return true;
  }

  // Whether the next bytes are `expected`, without moving.
  template <typename Bytes>
  bool LooksAt(const Bytes& expected) const {
    std::size_t at = offset_;
    for (const auto byte : expected) {
      if (at == stream_.size() ||
          stream_[at] != static_cast<std::uint8_t>(byte)) {
        return false;
      }
      ++at;
    }
    return true;
  }

 private:
  // A view, so the bytes must outlive the cursor. Copying a Cursor is cheap and keeps a position
  // to report later.
  std::span<const std::uint8_t> stream_;
  // Never more than stream_.size(); equal to it at the end.
  std::size_t offset_ = 0;
};

PreviewResult Refuse(const Cursor& at, std::string reason) {
  // A fresh result, so the rows read before the fault are dropped.
  PreviewResult result;
  result.fault = StreamFault{at.offset(), std::move(reason)};
  return result;
}

std::string Number(std::size_t value) { return std::to_string(value); }

// The page's rows grow by `rows` blank rows of the page's width.
void AddRows(PrintedPage& page, std::size_t rows) {
  page.height += rows;
  // Rows already there keep their place only because the width doesn't change after the first row
  // is added; the readers refuse a stream whose width varies.
  page.dots.resize(page.height * (page.width / 8), 0);
}

// One band of `data` bytes, one per dot column, left to right; bit 7 of
// each fires the top pin. Its eight rows are added to the page.
void AddBand(PrintedPage& page, std::span<const std::uint8_t> data) {
  const std::size_t firstRow = page.height + 1;
  AddRows(page, BandPins);
  const std::size_t rowBytes = page.width / 8;
  // Turns columns into rows: each data byte gives one bit to each of the band's rows. Byte 81h in
  // column 10 sets bit 40h of the second byte in the band's rows 1 and 8. There must be no more
  // data bytes than page.width, or bits would land in the next row.
  for (std::size_t column = 1; column <= data.size(); ++column) {
    const std::uint8_t pins = data[column - 1];
    for (std::size_t pin = 1; pin <= BandPins; ++pin) {
      if ((pins & (0x80u >> (pin - 1))) == 0) continue;
      const std::size_t row = firstRow + pin - 1;
      page.dots[(row - 1) * rowBytes + (column - 1) / 8] |=
          static_cast<std::uint8_t>(0x80u >> ((column - 1) % 8));
    }
  }
}

// pcxdot's stream: the set-up, bands of one width, the final ESC @ and
// nothing after it.
PreviewResult ReadEscP(Cursor& in) {
  PreviewResult result;
  PrintedPage& page = result.page;
  page.language = PrinterLanguage::EscP;
  if (!in.Match(PrinterSetUp)) {
    return Refuse(in, "expected pcxdot's set-up ESC @ ESC A " +
                          Number(PrinterSetUp[4]));
  }
  for (std::size_t band = 1;; ++band) {
    // Tested before the band command, because both begin with ESC and a failed Match would already
    // have moved past it.
    if (in.LooksAt(PrinterReset)) break;
    if (!in.Match(BandCommandStart)) {
      // Match stops at the end when the bytes run out and at the wrong byte otherwise, so AtEnd
      // tells a cut stream from a wrong one.
      if (in.AtEnd())
        return Refuse(in, "the stream ends before the final ESC @");
      return Refuse(in, "expected a band (ESC * 4 n1 n2) or the final ESC @");
    }
    if (in.Left() < 2) {
      // Moves to the end so that the fault is reported there, not at the half-read count.
      in.TakeSpan(in.Left());
      return Refuse(in, "the stream ends inside a band command");
    }
    // Kept so that a bad width is reported at n1, not at the data after it.
    const Cursor countAt = in;
    // The low byte is taken in its own statement, because two Take calls within one sum would have
    // no fixed order. Bytes 80h 02h give 128 + 2 * 256 = 640 dots.
    const std::size_t n1 = in.Take();
    const std::size_t dots = n1 + 256 * std::size_t{in.Take()};
    if (dots % BandDotStep != 0 || dots > WidestBandDots) {
      return Refuse(countAt, "band " + Number(band) + " has " + Number(dots) +
                                 " dots: pcxdot sends 0 to " +
                                 Number(WidestBandDots) + " in steps of " +
                                 Number(BandDotStep));
    }
    // The first band sets the width, and must do so before AddBand sizes any rows. Zero is
    // accepted here; PreviewStream refuses such a page.
    if (band == 1) page.width = dots;
    if (dots != page.width) {
      return Refuse(countAt, "band " + Number(band) + " has " + Number(dots) +
                                 " dots, band 1 had " + Number(page.width));
    }
    if (in.Left() < dots) {
      in.TakeSpan(in.Left());
      return Refuse(in,
                    "the stream ends inside the data of band " + Number(band));
    }
    AddBand(page, in.TakeSpan(dots));
    if (!in.Match(BandLineEnd)) {
      return Refuse(in,
                    "expected CR LF after the data of band " + Number(band));
    }
  }
  in.Match(PrinterReset);  // seen at the top of the loop
  if (!in.AtEnd()) return Refuse(in, "a byte after the final ESC @");
  return result;
}

// The decimal byte count of a row command, up to its "W": digits without
// leading zeros, 0 written as "0". Empty when the text is not such a count.
std::optional<std::size_t> ReadRowCount(Cursor& in) {
  std::size_t value = 0;
  std::size_t digits = 0;
  // Stops at the first byte that is no digit and leaves it for the caller, which expects the W
  // there.
  while (!in.AtEnd() && in.Peek() >= '0' && in.Peek() <= '9') {
    // A lone 0 is a valid count, but 0 followed by another digit is not: for 05 the cursor stays
    // on the 5.
    if (digits == 1 && value == 0) return std::nullopt;  // a leading zero
    // This limit also keeps value from overflowing on a long run of digits.
    if (digits == WidestRowDigits) return std::nullopt;  // more than pcxlaser sends
    value = value * 10 + static_cast<std::size_t>(in.Take() - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// pcxlaser's stream: the start, rows of one width, the end, the form feed
// and nothing after it.
PreviewResult ReadPcl(Cursor& in) {
  PreviewResult result;
  PrintedPage& page = result.page;
  page.language = PrinterLanguage::Pcl;
  if (!in.Match(RasterStart)) {
    return Refuse(in, "expected pcxlaser's start ESC * t " +
                          std::to_string(PclDotsPerInch) + " R ESC * r A");
  }
  for (std::size_t row = 1;; ++row) {
    // Looks at the opening bytes only; the whole end command is matched after the loop, where a
    // fault in it can be named.
    if (in.LooksAt(PclFamily(RasterEnd))) break;
    if (!in.Match(RowCommandStart)) {
      if (in.AtEnd()) return Refuse(in, "the stream ends before ESC * r B");
      return Refuse(in, "expected a row (ESC * b # W) or the end ESC * r B");
    }
    // A count that reads well but has a wrong value is reported at its first digit; faults in its
    // form are reported where the cursor stopped.
    const Cursor countAt = in;
    const std::optional<std::size_t> bytes = ReadRowCount(in);
    if (!bytes) {
      if (in.AtEnd()) return Refuse(in, "the stream ends inside a row command");
      return Refuse(in, "row " + Number(row) +
                            ": expected a byte count of 1 to 3 digits, "
                            "without leading zeros");
    }
    if (!in.Match(std::array{RowCommandEnd})) {
      if (in.AtEnd()) return Refuse(in, "the stream ends inside a row command");
      return Refuse(in, "row " + Number(row) + ": expected W after the count");
    }
    if (*bytes % RowByteStep != 0 || *bytes > WidestRowBytes) {
      return Refuse(countAt, "row " + Number(row) + " has " + Number(*bytes) +
                                 " bytes: pcxlaser sends 0 to " +
                                 Number(WidestRowBytes) + " in steps of " +
                                 Number(RowByteStep));
    }
    // The command counts bytes and the page counts dots: 80 bytes make 640.
    if (row == 1) page.width = *bytes * 8;
    if (*bytes * 8 != page.width) {
      return Refuse(countAt, "row " + Number(row) + " has " + Number(*bytes) +
                                 " bytes, row 1 had " + Number(page.width / 8));
    }
    if (in.Left() < *bytes) {
      in.TakeSpan(in.Left());
      return Refuse(in,
                    "the stream ends inside the data of row " + Number(row));
    }
    const auto data = in.TakeSpan(*bytes);
    // The new blank row lies at the end of dots, and the copy then fills it. Row data is already
    // packed as the page stores it, so nothing is turned as in AddBand.
    AddRows(page, 1);
    std::copy(data.begin(), data.end(),
              page.dots.end() - static_cast<std::ptrdiff_t>(data.size()));
  }
  if (!in.Match(EndRaster)) {
    if (in.AtEnd()) return Refuse(in, "the stream ends inside ESC * r B");
    return Refuse(in, "expected the end ESC * r B");
  }
  if (!in.Match(FormFeed)) {
    if (in.AtEnd()) return Refuse(in, "the stream ends before the form feed");
    return Refuse(in, "expected the form feed after ESC * r B");
  }
  if (!in.AtEnd()) return Refuse(in, "a byte after the form feed");
  return result;
}

}  // namespace

bool PrintedPage::Dot(std::size_t row, std::size_t column) const {
  assert(row >= 1 && row <= height && column >= 1 && column <= width);
  // Rows and columns count from 1. At a width of 640, row 2 and column 10 give byte 80 + 1 = 81
  // and mask 40h.
  const std::uint8_t byte = dots[(row - 1) * (width / 8) + (column - 1) / 8];
  return (byte & (0x80u >> ((column - 1) % 8))) != 0;
}

std::optional<PrinterLanguage> DetectLanguage(
    std::span<const std::uint8_t> stream) {
  // Only the opening command is looked at; the reader checks the rest and can then say where it
  // goes wrong.
  const Cursor in(stream);
  if (in.LooksAt(PrinterReset)) return PrinterLanguage::EscP;
  if (in.LooksAt(PclFamily(RasterStart))) return PrinterLanguage::Pcl;
  return std::nullopt;
}

PreviewResult ReadPrinterStream(std::span<const std::uint8_t> stream,
                                PrinterLanguage language) {
  Cursor in(stream);
  switch (language) {
    case PrinterLanguage::EscP:
      return ReadEscP(in);
    case PrinterLanguage::Pcl:
      return ReadPcl(in);
  }
  assert(false);
  return {};
}

std::vector<std::uint8_t> PbmImage(const PrintedPage& page) {
  const std::string header =
      "P4\n" + Number(page.width) + " " + Number(page.height) + "\n";
  std::vector<std::uint8_t> image(header.begin(), header.end());
  // The binary PBM format also takes a set bit as black and packs bit 7 leftmost, so the dots go
  // out unchanged, unlike in the PNG rows.
  image.insert(image.end(), page.dots.begin(), page.dots.end());
  return image;
}

namespace {

std::string Hex(std::uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  return std::string(text) + "h";
}

// ": byte 12 (1Bh): reason", or ": at its end (12 bytes): reason".
std::string Where(std::span<const std::uint8_t> stream,
                  const StreamFault& fault) {
  // A stream cut short has its fault at stream.size(), where there is no byte to show.
  if (fault.offset >= stream.size()) {
    return ": at its end (" + std::to_string(stream.size()) +
           " bytes): " + fault.reason;
  }
  return ": byte " + std::to_string(fault.offset) + " (" +
         Hex(stream[fault.offset]) + "): " + fault.reason;
}

StreamPreview Refused(std::string refusal) {
  StreamPreview preview;
  preview.refusal = std::move(refusal);
  return preview;
}

}  // namespace

StreamPreview PreviewStream(std::span<const std::uint8_t> stream,
                            std::optional<PrinterLanguage> language) {
  // Comes first, since an empty stream would otherwise be reported as an unknown or broken one.
  if (stream.empty()) {
    return Refused(
        " is empty: nothing was sent to the printer (a print declined or "
        "refused sends nothing)");
  }
  // A language given by the caller wins without detection, so a stream of the other kind is
  // refused by the reader.
  const std::optional<PrinterLanguage> chosen =
      language ? language : DetectLanguage(stream);
  if (!chosen) {
    return Refused(Where(stream, {0,
                                  "neither pcxdot's ESC/P stream (ESC @) "
                                  "nor pcxlaser's PCL stream (ESC * t)"}));
  }
  PreviewResult result = ReadPrinterStream(stream, *chosen);
  if (result.fault) return Refused(Where(stream, *result.fault));
  const PrintedPage& page = result.page;
  // A well-formed stream can still hold no dots: no bands at all, or three bands of 0 dots, which
  // count as 24 rows of width 0.
  if (page.width == 0 || page.height == 0) {
    return Refused(": nothing is printed: " + std::to_string(page.height) +
                   " dot rows of " + std::to_string(page.width) + " dots");
  }
  // Moves the page out of result, so the reference page must not be used after this. The empty
  // text means there was no refusal.
  return {std::move(result.page), ""};
}

PageResolution ResolutionOf(PrinterLanguage language) {
  switch (language) {
    case PrinterLanguage::EscP:
      return {EscPDotsPerInchAcross, EscPDotsPerInchDown};
    case PrinterLanguage::Pcl:
      return {PclDotsPerInch, PclDotsPerInch};
  }
  return {};
}
