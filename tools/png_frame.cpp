#include "tools/png_frame.h"

#include <array>
#include <cmath>
#include <string_view>

namespace {

constexpr std::array<std::uint8_t, 8> PngSignature{0x89, 'P',  'N',  'G',
                                                   0x0D, 0x0A, 0x1A, 0x0A};

// PNG's own filter byte before each row: none.
constexpr std::uint8_t NoFilter = 0;

// The CRC-32 of PNG (and zlib): polynomial EDB88320h, reflected.
constexpr std::array<std::uint32_t, 256> CrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = 0xFFFFFFFFU;
  for (const std::uint8_t byte : bytes) c = CrcTable[(c ^ byte) & 0xFFU] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// A chunk: its length, its type, its data and the CRC-32 of type and data.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              std::span<const std::uint8_t> data) {
  PutWord(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutWord(out, Crc32(std::span(out).subspan(typeAt)));
}

// Dots per inch as the whole number of dots per metre nearest to it.
std::uint32_t PerMetre(unsigned dotsPerInch) {
  return static_cast<std::uint32_t>(std::lround(dotsPerInch / 0.0254));
}

}  // namespace

std::vector<std::uint8_t> PngRows(const PrintedPage& page) {
  const std::size_t rowBytes = page.width / 8;
  std::vector<std::uint8_t> rows;
  rows.reserve(page.height * (rowBytes + 1));
  for (std::size_t row = 1; row <= page.height; ++row) {
    rows.push_back(NoFilter);
    for (std::size_t i = 1; i <= rowBytes; ++i) {
      rows.push_back(
          static_cast<std::uint8_t>(~page.dots[(row - 1) * rowBytes + i - 1]));
    }
  }
  return rows;
}

std::vector<std::uint8_t> PngAround(const PrintedPage& page,
                                    std::span<const std::uint8_t> compressed) {
  std::vector<std::uint8_t> header;
  PutWord(header, static_cast<std::uint32_t>(page.width));
  PutWord(header, static_cast<std::uint32_t>(page.height));
  // 1 bit per pixel, grey, deflate, the standard filters, no interlace.
  header.insert(header.end(), {1, 0, 0, 0, 0});

  const PageResolution resolution = ResolutionOf(page.language);
  std::vector<std::uint8_t> physical;
  PutWord(physical, PerMetre(resolution.across));
  PutWord(physical, PerMetre(resolution.down));
  physical.push_back(1);  // the unit is the metre

  std::vector<std::uint8_t> png(PngSignature.begin(), PngSignature.end());
  PutChunk(png, "IHDR", header);
  PutChunk(png, "pHYs", physical);
  PutChunk(png, "IDAT", compressed);
  PutChunk(png, "IEND", {});
  return png;
}
