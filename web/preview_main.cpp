// The page's print preview: the renderer of printpreview behind one call,
// for a stream held by the page. It refuses exactly what printpreview
// refuses, with printpreview's words, and gives the page the dots.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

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

StreamPreview preview;
PreviewOut out;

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
