/*
 * PngImage inverts and frames the page through PngRows and PngAround, with zlib between them; a
 * zlib stream is never empty, so an empty buffer can stand for failure.
 */
#include "tools/png_image.h"

#include <zlib.h>

namespace {

// The zlib stream of `data`, or nothing when zlib fails.
std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& data) {
  uLongf size = ::compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  if (::compress2(out.data(), &size, data.data(),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  // compress2 has lowered size from the worst-case bound to the bytes written.
  out.resize(size);
  return out;
}

}  // namespace

std::vector<std::uint8_t> PngImage(const PrintedPage& page) {
  const std::vector<std::uint8_t> idat = Compressed(PngRows(page));
  if (idat.empty()) return {};
  return PngAround(page, idat);
}
