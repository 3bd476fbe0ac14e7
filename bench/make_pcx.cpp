// Writes a monochrome PCX image for the benchmark: one plane of one bit per
// pixel, run-length coded row by row as paint programs write it.
//
//   make_pcx KIND WIDTH ROWS OUTPUT
//
// KIND is `noise` (every pixel black or white at random), `text` (lines of
// glyph-like marks with margins and ragged line ends, as a scanned letter)
// or `white` (a white page with a rule now and then and a few specks).
// WIDTH is in pixels, a multiple of 64; ROWS is 1 to 32767. The same
// arguments always give the same file.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint8_t WhiteByte = 0xFF;  // a file bit of 1 is a white pixel
constexpr std::size_t MaxRun = 63;        // the longest run one code byte holds

// A small fixed pseudo-random sequence (xorshift64), so that every run of
// the benchmark measures the same images.
struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // A number from 0 to `bound` - 1.
  std::size_t Below(std::size_t bound) {
    return static_cast<std::size_t>(Next() % bound);
  }
};

enum class Kind { Noise, Text, White };

// Text: glyphs 8 pixels (one byte) wide and 16 rows high on a line of 24
// rows; a margin of 4 bytes left and right; a blank line between
// paragraphs.
constexpr std::size_t GlyphRows = 16;
constexpr std::size_t LineRows = 24;
constexpr std::size_t MarginBytes = 4;
constexpr std::size_t GlyphCount = 64;

using Glyph = std::array<std::uint8_t, GlyphRows>;

// A font of stroke-like shapes: a vertical stem, a bar or a bowl per glyph,
// black bits (0) on white, inside the middle six pixels of the cell.
std::array<Glyph, GlyphCount> MakeFont(Random& random) {
  std::array<Glyph, GlyphCount> font = {};
  for (auto& glyph : font) {
    const auto stem = static_cast<std::uint8_t>(0x40u >> random.Below(6));
    const std::size_t barRow = 3 + random.Below(10);
    for (std::size_t r = 1; r <= GlyphRows; ++r) {
      std::uint8_t black = 0;
      if (r > 3 && r < 14 && random.Below(4) != 0) black |= stem;
      if (r == barRow || r == barRow + 1) black |= 0x7E;
      if (random.Below(5) == 0)
        black |= static_cast<std::uint8_t>(0x40u >> random.Below(6));
      glyph[r - 1] = static_cast<std::uint8_t>(~black);
    }
  }
  return font;
}

// The text of one line of 24 rows: which glyph stands in each byte column,
// or -1 for a blank cell.
struct TextLine {
  std::vector<int> cells;
};

TextLine MakeTextLine(Random& random, std::size_t bytesPerLine) {
  TextLine line;
  line.cells.assign(bytesPerLine, -1);
  // One line in six is a paragraph break and stays blank.
  if (random.Below(6) == 0) return line;
  const std::size_t last = bytesPerLine - MarginBytes;
  const std::size_t end = last - random.Below(last / 3);  // ragged right
  std::size_t c = MarginBytes + 1;
  while (c <= end) {
    const std::size_t word = 2 + random.Below(8);
    for (std::size_t i = 1; i <= word && c <= end; ++i, ++c) {
      line.cells[c - 1] = static_cast<int>(random.Below(GlyphCount));
    }
    ++c;  // the space between words
  }
  return line;
}

// Fills `row` (file bits) with row `y` (1-based) of the image.
class Painter {
 public:
  Painter(Kind kind, std::size_t bytesPerLine)
      : kind_(kind), random_{0x9E3779B97F4A7C15ull}, font_(MakeFont(random_)) {
    line_.cells.assign(bytesPerLine, -1);
  }

  void Paint(std::size_t y, std::vector<std::uint8_t>& row) {
    switch (kind_) {
      case Kind::Noise:
        for (auto& byte : row)
          byte = static_cast<std::uint8_t>(random_.Next() >> 56);
        return;
      case Kind::Text:
        PaintText(y, row);
        return;
      case Kind::White:
        PaintWhite(y, row);
        return;
    }
  }

 private:
  void PaintText(std::size_t y, std::vector<std::uint8_t>& row) {
    const std::size_t lineRow = (y - 1) % LineRows + 1;
    if (lineRow == 1) line_ = MakeTextLine(random_, row.size());
    for (std::size_t c = 1; c <= row.size(); ++c) {
      const int glyph = line_.cells[c - 1];
      row[c - 1] = glyph >= 0 && lineRow <= GlyphRows
                       ? font_[static_cast<std::size_t>(glyph)][lineRow - 1]
                       : WhiteByte;
    }
  }

  // A page rule every 512 rows, and a speck in one row of 50.
  void PaintWhite(std::size_t y, std::vector<std::uint8_t>& row) {
    std::memset(row.data(), WhiteByte, row.size());
    if (y % 512 == 0) {
      for (std::size_t c = MarginBytes + 1; c <= row.size() - MarginBytes; ++c)
        row[c - 1] = 0x00;
      return;
    }
    if (random_.Below(50) == 0) row[random_.Below(row.size())] = 0xE7;
  }

  Kind kind_;
  Random random_;
  std::array<Glyph, GlyphCount> font_;
  TextLine line_;
};

// Appends one row, run-length coded: a run of equal bytes, or a single byte
// of C0h or more, is a count byte C0h + n and the value; any other byte
// stands for itself. Runs end with the row.
void EncodeRow(const std::vector<std::uint8_t>& row,
               std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < row.size()) {
    const std::uint8_t value = row[i];
    std::size_t run = 1;
    while (i + run < row.size() && run < MaxRun && row[i + run] == value) ++run;
    if (run > 1 || value >= 0xC0)
      out.push_back(static_cast<std::uint8_t>(0xC0 + run));
    out.push_back(value);
    i += run;
  }
}

void Put16(std::array<std::uint8_t, 128>& header, std::size_t offset,
           std::size_t value) {
  header[offset] = static_cast<std::uint8_t>(value & 0xFF);
  header[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Version 5, run-length coded, one bit per pixel in one plane, 150 dots per
// inch; palette entry 0 black and entry 1 white.
std::array<std::uint8_t, 128> MakeHeader(std::size_t width, std::size_t rows) {
  std::array<std::uint8_t, 128> header = {};
  header[0] = 0x0A;
  header[1] = 5;
  header[2] = 1;
  header[3] = 1;
  Put16(header, 8, width - 1);
  Put16(header, 10, rows - 1);
  Put16(header, 12, 150);
  Put16(header, 14, 150);
  header[16 + 3] = 0xFF;  // palette entry 1: red, green, blue
  header[16 + 4] = 0xFF;
  header[16 + 5] = 0xFF;
  header[65] = 1;
  Put16(header, 66, width / 8);
  Put16(header, 68, 1);  // palette information: monochrome
  return header;
}

bool ParseSize(std::string_view text, std::size_t& value) {
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

bool ParseKind(std::string_view text, Kind& kind) {
  if (text == "noise")
    kind = Kind::Noise;
  else if (text == "text")
    kind = Kind::Text;
  else if (text == "white")
    kind = Kind::White;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Kind kind = Kind::Noise;
  std::size_t width = 0;
  std::size_t rows = 0;
  if (argc != 5 || !ParseKind(argv[1], kind) || !ParseSize(argv[2], width) ||
      !ParseSize(argv[3], rows) || width == 0 || width % 64 != 0 ||
      width > 65536 || rows == 0 || rows > 32767) {
    std::fprintf(stderr,
                 "usage: make_pcx noise|text|white WIDTH ROWS OUTPUT\n"
                 "  WIDTH a multiple of 64 pixels, ROWS 1 to 32767\n");
    return 2;
  }
  const std::size_t bytesPerLine = width / 8;
  const auto header = MakeHeader(width, rows);
  std::vector<std::uint8_t> out(header.begin(), header.end());
  std::vector<std::uint8_t> row(bytesPerLine);
  Painter painter(kind, bytesPerLine);
  for (std::size_t y = 1; y <= rows; ++y) {
    painter.Paint(y, row);
    EncodeRow(row, out);
  }
  std::FILE* file = std::fopen(argv[4], "wb");
  if (file == nullptr) {
    std::perror(argv[4]);
    return 1;
  }
  const bool written =
      std::fwrite(out.data(), 1, out.size(), file) == out.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[4]);
    return 1;
  }
  return 0;
}
