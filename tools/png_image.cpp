#include "tools/png_image.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <string_view>

namespace {

constexpr std::array<std::uint8_t, 8> PngSignature{0x89, 'P',  'N',  'G',
                                                   0x0D, 0x0A, 0x1A, 0x0A};

// PNG's own filter byte before each row: none.
constexpr std::uint8_t NoFilter = 0;

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// A chunk: its length, its type, its data and the CRC-32 of type and data.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              const std::vector<std::uint8_t>& data) {
  PutWord(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), out.data() + typeAt,
                            static_cast<uInt>(out.size() - typeAt));
  PutWord(out, static_cast<std::uint32_t>(crc));
}

// Dots per inch as the whole number of dots per metre nearest to it.
std::uint32_t PerMetre(unsigned dotsPerInch) {
  return static_cast<std::uint32_t>(std::lround(dotsPerInch / 0.0254));
}

// The rows as PNG takes them: a filter byte before each, and every bit
// turned over, since PNG's grey 0 is black where the page's set bit is a
// printed dot.
std::vector<std::uint8_t> FilteredRows(const PrintedPage& page) {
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

// The zlib stream of `data`, or nothing when zlib fails.
std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& data) {
  uLongf size = ::compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  if (::compress2(out.data(), &size, data.data(),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace

std::vector<std::uint8_t> PngImage(const PrintedPage& page) {
  const std::vector<std::uint8_t> idat = Compressed(FilteredRows(page));
  if (idat.empty()) return {};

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
  PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", {});
  return png;
}
