// The page's print preview: the renderer of printpreview behind one call,
// for a stream held by the page. It refuses exactly what printpreview
// refuses, with printpreview's words, and gives the page the dots.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include <vector>

#include "tools/png_frame.h"
#include "tools/print_preview.h"

namespace {

// What the page reads back, as ten 32-bit words: whether a page was made,
// its language (0 ESC/P, 1 PCL), its width and height in dots, where its
// rows are and their size in bytes, the message of a refusal (to follow
// the stream's name, as printpreview writes it) and its size in bytes, and
// the page's dots per inch across and down, the printer's own.
struct PreviewOut {
  std::uint32_t made = 0;
  std::uint32_t language = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* dots = nullptr;
  std::uint32_t dotsSize = 0;
  const char* message = nullptr;
  std::uint32_t messageSize = 0;
  std::uint32_t dotsPerInchAcross = 0;
  std::uint32_t dotsPerInchDown = 0;
};

// Bytes that the page reads back, as two 32-bit words: where and how many.
struct BytesOut {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
};

StreamPreview preview;
PreviewOut out;
std::vector<std::uint8_t> bytes;
BytesOut bytesOut;

const BytesOut* Give(std::vector<std::uint8_t> made) {
  bytes = std::move(made);
  bytesOut = {bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  return &bytesOut;
}

}  // namespace

// `language`: -1 to tell it from the stream's first bytes, 0 ESC/P, 1 PCL.
// The answer stays valid until the next call.
extern "C" __attribute__((used)) const PreviewOut* preview_read(
    const std::uint8_t* data, std::size_t size, int language) {
  out = {};
  preview = {};
  std::optional<PrinterLanguage> chosen;
  if (language == 0) chosen = PrinterLanguage::EscP;
  if (language == 1) chosen = PrinterLanguage::Pcl;
  preview = PreviewStream(std::span<const std::uint8_t>(data, size), chosen);
  if (!preview.refusal.empty()) {
    out.message = preview.refusal.data();
    out.messageSize = static_cast<std::uint32_t>(preview.refusal.size());
    return &out;
  }
  const PrintedPage& page = preview.page;
  out.made = 1;
  out.language = page.language == PrinterLanguage::Pcl ? 1 : 0;
  out.width = static_cast<std::uint32_t>(page.width);
  out.height = static_cast<std::uint32_t>(page.height);
  out.dots = page.dots.data();
  out.dotsSize = static_cast<std::uint32_t>(page.dots.size());
  const PageResolution resolution = ResolutionOf(page.language);
  out.dotsPerInchAcross = resolution.across;
  out.dotsPerInchDown = resolution.down;
  return &out;
}

// The PNG image of the page that the last preview_read made, in two steps,
// since the page compresses with the browser's own deflate: the rows to
// compress, then the PNG file of a page of that language and size around
// their zlib stream. Each answer stays valid until the next call.
extern "C" __attribute__((used)) const BytesOut* preview_png_rows() {
  return Give(PngRows(preview.page));
}

extern "C" __attribute__((used)) const BytesOut* preview_png(
    int language, std::uint32_t width, std::uint32_t height,
    const std::uint8_t* compressed, std::size_t size) {
  PrintedPage page;
  page.language = language == 1 ? PrinterLanguage::Pcl : PrinterLanguage::EscP;
  page.width = width;
  page.height = height;
  return Give(
      PngAround(page, std::span<const std::uint8_t>(compressed, size)));
}
