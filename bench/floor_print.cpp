// The floor of the benchmark: the least work that printing a PCX image
// needs. No dialogue, no console output, no checks beyond the header; the
// image is read in large blocks, its rows decoded, and the printer stream
// written with one write per band (dot) or per row (laser), exactly the
// bytes that pcxdot and pcxlaser send, so that the benchmark can compare
// the outputs byte for byte before it times anything.
//
//   floor_print dot|laser|pbm IMAGE OUTPUT
//
// `pbm` writes the decoded image as a raw PBM file instead (a set bit is a
// black pixel, as in the printer data), for the check that the other tools
// of the benchmark see the same picture.
//
// It calls the host directly (read, write) so that its system calls are
// only the ones the job cannot do without.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t BlockSize = 65536;  // bytes per read of the image
constexpr std::size_t MaxBytesPerLine = 120;

// The image data after the header, read one block at a time.
struct Input {
  int fd = -1;
  std::array<std::uint8_t, BlockSize> block = {};
  std::size_t position = 0;
  std::size_t length = 0;
  bool ended = false;

  // Whether a byte is left; reads the next block when this one is used up.
  bool More() {
    if (position < length) return true;
    if (ended) return false;
    const ssize_t got = ::read(fd, block.data(), block.size());
    position = 0;
    length = got > 0 ? static_cast<std::size_t>(got) : 0;
    ended = got <= 0;
    return length > 0;
  }
  std::uint8_t Take() { return block[position++]; }
};
Input input;

// Decodes one row, complemented, into `row` (bytesPerLine bytes, cleared by
// the caller): a code byte below C0h is a literal, above C0h a run of the
// next byte; C0h stores nothing; a run is cut at the row's end.
void DecodeRow(std::uint8_t* row, std::size_t bytesPerLine) {
  std::size_t c = 0;
  while (c < bytesPerLine && input.More()) {
    const std::uint8_t b = input.Take();
    if (b < 0xC0) {
      row[c++] = static_cast<std::uint8_t>(~b);
      continue;
    }
    const std::size_t count = b - 0xC0u;
    if (count == 0) continue;
    if (!input.More()) return;
    const auto value = static_cast<std::uint8_t>(~input.Take());
    const std::size_t end = c + count < bytesPerLine ? c + count : bytesPerLine;
    std::memset(row + c, value, end - c);
    c += count;
  }
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The eight dot columns of one byte column of a band, from the eight rows'
// bytes (row 1 first): an 8 x 8 bit transpose, row 1 to bit 7 of every
// output byte, the leftmost pixel to output byte 1.
void Transpose(const std::uint8_t* rows, std::size_t stride,
               std::uint8_t* out) {
  std::uint64_t x = 0;
  for (std::size_t r = 0; r < 8; ++r) x = (x << 8) | rows[r * stride];
  std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  for (std::size_t k = 0; k < 8; ++k)
    out[k] = static_cast<std::uint8_t>(x >> (56 - 8 * k));
}

// ESC @, ESC A 8; per band ESC * 4 n1 n2, the dot columns, CR LF; ESC @.
bool PrintDot(int out, std::size_t bytesPerLine, long rows) {
  static constexpr std::uint8_t SetUp[] = {0x1B, 0x40, 0x1B, 0x41, 0x08};
  static constexpr std::uint8_t Reset[] = {0x1B, 0x40};
  static std::array<std::array<std::uint8_t, MaxBytesPerLine>, 8> band;
  static std::array<std::uint8_t, 5 + 8 * MaxBytesPerLine + 2> line;
  const std::size_t n = bytesPerLine * 8;
  line[0] = 0x1B;
  line[1] = 0x2A;
  line[2] = 0x04;
  line[3] = static_cast<std::uint8_t>(n & 0xFF);
  line[4] = static_cast<std::uint8_t>(n >> 8);
  line[5 + n] = 0x0D;
  line[6 + n] = 0x0A;
  if (!WriteAll(out, SetUp, sizeof SetUp)) return false;
  for (long b = 1; b <= rows / 8; ++b) {
    band = {};
    for (auto& row : band) DecodeRow(row.data(), bytesPerLine);
    for (std::size_t c = 0; c < bytesPerLine; ++c) {
      Transpose(&band[0][c], MaxBytesPerLine, &line[5 + 8 * c]);
    }
    if (!WriteAll(out, line.data(), 7 + n)) return false;
  }
  return WriteAll(out, Reset, sizeof Reset);
}

// ESC * t 150 R, ESC * r A; per row ESC * b # W and the row; ESC * r B, FF.
bool PrintLaser(int out, std::size_t bytesPerLine, long rows) {
  static constexpr std::uint8_t Start[] = {0x1B, '*',  't', '1', '5', '0',
                                           'R',  0x1B, '*', 'r', 'A'};
  static constexpr std::uint8_t End[] = {0x1B, '*', 'r', 'B', 0x0C};
  static std::array<std::uint8_t, 8 + MaxBytesPerLine> line;
  const int length = std::snprintf(reinterpret_cast<char*>(line.data()), 8,
                                   "\x1B*b%zuW", bytesPerLine);
  const auto command = static_cast<std::size_t>(length);
  if (!WriteAll(out, Start, sizeof Start)) return false;
  for (long r = 1; r <= rows; ++r) {
    std::memset(line.data() + command, 0, bytesPerLine);
    DecodeRow(line.data() + command, bytesPerLine);
    if (!WriteAll(out, line.data(), command + bytesPerLine)) return false;
  }
  return WriteAll(out, End, sizeof End);
}

// P4, the width in pixels and the rows, then the rows as they decode.
bool WritePbm(int out, std::size_t bytesPerLine, long rows) {
  static std::array<std::uint8_t, MaxBytesPerLine> row;
  char header[32];
  const int length = std::snprintf(header, sizeof header, "P4\n%zu %ld\n",
                                   bytesPerLine * 8, rows > 0 ? rows : 0);
  if (!WriteAll(out, reinterpret_cast<const std::uint8_t*>(header),
                static_cast<std::size_t>(length))) {
    return false;
  }
  for (long r = 1; r <= rows; ++r) {
    row = {};
    DecodeRow(row.data(), bytesPerLine);
    if (!WriteAll(out, row.data(), bytesPerLine)) return false;
  }
  return true;
}

enum class Mode { Dot, Laser, Pbm };

bool ParseMode(std::string_view text, Mode& mode) {
  if (text == "dot")
    mode = Mode::Dot;
  else if (text == "laser")
    mode = Mode::Laser;
  else if (text == "pbm")
    mode = Mode::Pbm;
  else
    return false;
  return true;
}

bool Print(Mode mode, int out, std::size_t bytesPerLine, long rows) {
  switch (mode) {
    case Mode::Dot:
      return PrintDot(out, bytesPerLine, rows);
    case Mode::Laser:
      return PrintLaser(out, bytesPerLine, rows);
    case Mode::Pbm:
      return WritePbm(out, bytesPerLine, rows);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::Dot;
  if (argc != 4 || !ParseMode(argv[1], mode)) {
    std::fprintf(stderr, "usage: floor_print dot|laser|pbm IMAGE OUTPUT\n");
    return 2;
  }
  input.fd = ::open(argv[2], O_RDONLY);
  std::uint8_t header[128];
  if (input.fd < 0 ||
      ::read(input.fd, header, sizeof header) != sizeof header) {
    std::perror(argv[2]);
    return 1;
  }
  const std::size_t bytesPerLine = header[66] | (header[67] << 8);
  const auto rows = static_cast<long>(
      static_cast<std::int16_t>((header[10] | (header[11] << 8)) + 1));
  if (bytesPerLine > (mode == Mode::Dot ? 80 : MaxBytesPerLine) ||
      bytesPerLine % 8 != 0) {
    std::fprintf(stderr, "floor_print: %zu bytes per line is not printable\n",
                 bytesPerLine);
    return 1;
  }
  const int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) {
    std::perror(argv[3]);
    return 1;
  }
  if (!Print(mode, out, bytesPerLine, rows) || ::close(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
