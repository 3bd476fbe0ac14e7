// make_test_page: writes the sample image, a monochrome PCX test page.
//
//   make_test_page OUTPUT.pcx
//
// The page is 640 x 480 pixels, 80 bytes per row, so that both printing
// programs take it: a frame, rulers with a tick at every band of 8 rows,
// lettering, a circle, a fan of lines, grey levels as dot patterns and a
// checkerboard. Black is stored as 0 and the palette says so (entry 0
// black, entry 1 white), the way the printing programs read it: a 0 bit is
// a printed dot. Rows are run-length coded, each row on its own.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "pcxdot/esc_p.h"
#include "pcxlaser/pcl.h"

namespace {

constexpr int Width = 640;   // pixels
constexpr int Height = 480;  // rows
constexpr int RowBytes = Width / 8;

// The page, true for black; pixel (x, y) from (0, 0) at the top left.
std::array<std::array<bool, Width>, Height> page = {};

void Set(int x, int y) {
  if (x >= 0 && x < Width && y >= 0 && y < Height)
    page[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = true;
}

void Box(int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) Set(x, y);
  }
}

// A line of whole pixels from (x0, y0) to (x1, y1), both ends drawn.
void Line(int x0, int y0, int x1, int y1) {
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Set(x0, y0);
    if (x0 == x1 && y0 == y1) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

// A ring: every pixel whose centre lies between the two radii.
void Ring(int cx, int cy, int inner, int outer) {
  for (int y = cy - outer; y <= cy + outer; ++y) {
    for (int x = cx - outer; x <= cx + outer; ++x) {
      const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d >= inner * inner && d <= outer * outer) Set(x, y);
    }
  }
}

// 5 x 7 letters: seven rows of five bits, bit 4 the leftmost.
struct Glyph {
  char letter;
  std::array<std::uint8_t, 7> rows;
};
constexpr Glyph Font[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

const Glyph& GlyphOf(char letter) {
  for (const Glyph& glyph : Font) {
    if (glyph.letter == letter) return glyph;
  }
  std::cerr << "make_test_page: no letter '" << letter << "'\n";
  std::exit(1);
}

// Text with its top left at (x, y), each font pixel `scale` pixels square,
// one blank font column between letters.
void Text(int x, int y, int scale, std::string_view text) {
  for (const char letter : text) {
    const Glyph& glyph = GlyphOf(letter);
    for (int row = 1; row <= 7; ++row) {
      for (int column = 1; column <= 5; ++column) {
        if ((glyph.rows[static_cast<std::size_t>(row - 1)] &
             (0x10 >> (column - 1))) == 0)
          continue;
        Box(x + (column - 1) * scale, y + (row - 1) * scale,
            x + column * scale - 1, y + row * scale - 1);
      }
    }
    x += 6 * scale;
  }
}

// A strip of grey levels from white to black as ordered dot patterns, each
// level `step` pixels wide.
void GreyLevels(int x0, int y0, int step, int height) {
  constexpr int Bayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (int level = 0; level <= 16; ++level) {
    for (int y = y0; y < y0 + height; ++y) {
      for (int x = x0 + level * step; x < x0 + (level + 1) * step; ++x) {
        if (Bayer[y % 4][x % 4] < level) Set(x, y);
      }
    }
  }
}

void DrawPage() {
  // A frame two pixels wide, and rulers: a tick every 8 rows (one band of
  // the dot-matrix printer), a long one every 64 rows and every 64 columns.
  Box(0, 0, Width - 1, 1);
  Box(0, Height - 2, Width - 1, Height - 1);
  Box(0, 0, 1, Height - 1);
  Box(Width - 2, 0, Width - 1, Height - 1);
  for (int y = 0; y < Height; y += 8) Box(2, y, y % 64 == 0 ? 13 : 6, y);
  for (int x = 0; x < Width; x += 8) Box(x, 2, x, x % 64 == 0 ? 13 : 6);

  Text(32, 28, 4, "PCX TEST PAGE");
  Text(32, 72, 2, "640 X 480 DOTS - 80 BYTES/LINE");
  Text(32, 96, 2,
       "PCXDOT: BANDS OF 8 ROWS AT " + std::to_string(EscPDotsPerInchAcross) +
           " DPI");
  Text(32, 120, 2,
       "PCXLASER: ROWS AT " + std::to_string(PclDotsPerInch) + " DPI");
  Text(32, 148, 1, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789");

  // A circle with a dot in its middle, and a fan of lines from a corner.
  Ring(480, 270, 86, 90);
  Ring(480, 270, 0, 6);
  for (int end = 0; end <= 240; end += 20) Line(32, 380, 32 + end, 180);
  for (int end = 0; end <= 200; end += 25) Line(32, 380, 272, 380 - end);

  // A checkerboard of single pixels, solid black, and the grey levels.
  for (int y = 300; y < 380; ++y) {
    for (int x = 300; x < 380; ++x) {
      if ((x + y) % 2 == 0) Set(x, y);
    }
  }
  Box(390, 300, 399, 379);
  GreyLevels(32, 400, 32, 48);
}

// Row y as the file stores it: bit 7 the leftmost pixel, 0 for black.
std::array<std::uint8_t, RowBytes> RowOf(int y) {
  std::array<std::uint8_t, RowBytes> row = {};
  for (int x = 0; x < Width; ++x) {
    if (!page[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
      row[static_cast<std::size_t>(x / 8)] |=
          static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return row;
}

// A run of equal bytes, at most 63, is a count byte C0h + count and the
// value; a single byte below C0h stands for itself.
void EncodeRow(const std::array<std::uint8_t, RowBytes>& row,
               std::vector<std::uint8_t>& out) {
  for (std::size_t c = 0; c < row.size();) {
    std::size_t count = 1;
    while (c + count < row.size() && row[c + count] == row[c] && count < 63) {
      ++count;
    }
    if (count > 1 || row[c] >= 0xC0) {
      out.push_back(static_cast<std::uint8_t>(0xC0 + count));
    }
    out.push_back(row[c]);
    c += count;
  }
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, int value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::vector<std::uint8_t> PcxFile() {
  std::vector<std::uint8_t> file(128, 0);
  file[0] = 0x0A;  // manufacturer
  file[1] = 5;     // version
  file[2] = 1;     // run-length coding
  file[3] = 1;     // bits per pixel
  Put16(file, 8, Width - 1);
  Put16(file, 10, Height - 1);
  Put16(file, 12, PclDotsPerInch);  // dots per inch, across and down
  Put16(file, 14, PclDotsPerInch);
  for (std::size_t i = 19; i <= 21; ++i) file[i] = 0xFF;  // entry 1 white
  file[65] = 1;                                           // one plane
  Put16(file, 66, RowBytes);
  Put16(file, 68, 1);  // the palette is colour or black and white
  for (int y = 0; y < Height; ++y) EncodeRow(RowOf(y), file);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_test_page OUTPUT.pcx\n";
    return 2;
  }
  DrawPage();
  const std::vector<std::uint8_t> file = PcxFile();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()),
            static_cast<std::streamsize>(file.size()));
  // A failed write or close (a full disk, an I/O error that only the close
  // reports) ends the run with exit code 1, never with success.
  out.close();
  if (!out) {
    std::cerr << "make_test_page: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
