// The page's print preview: the renderer of printpreview behind one call,
// for a stream held by the page. It refuses exactly what printpreview
// refuses, with printpreview's words, and gives the page the dots.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "tools/print_preview.h"

namespace {

// What the page reads back, as eight 32-bit words: whether a page was made,
// its language (0 ESC/P, 1 PCL), its width and height in dots, where its
// rows are and their size in bytes, and the message of a refusal (to follow
// the stream's name, as printpreview writes it) and its size in bytes.
struct PreviewOut {
  std::uint32_t made = 0;
  std::uint32_t language = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* dots = nullptr;
  std::uint32_t dotsSize = 0;
  const char* message = nullptr;
  std::uint32_t messageSize = 0;
};

PreviewResult result;
std::string message;
PreviewOut out;

std::string Hex(std::uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  return std::string(text) + "h";
}

// ": byte 12 (1Bh): reason", or ": at its end (12 bytes): reason".
std::string Where(std::span<const std::uint8_t> stream,
                  const StreamFault& fault) {
  if (fault.offset >= stream.size()) {
    return ": at its end (" + std::to_string(stream.size()) +
           " bytes): " + fault.reason;
  }
  return ": byte " + std::to_string(fault.offset) + " (" +
         Hex(stream[fault.offset]) + "): " + fault.reason;
}

const PreviewOut* Refused(std::string text) {
  message = std::move(text);
  out.message = message.data();
  out.messageSize = static_cast<std::uint32_t>(message.size());
  return &out;
}

}  // namespace

// `language`: -1 to tell it from the stream's first bytes, 0 ESC/P, 1 PCL.
// The answer stays valid until the next call.
extern "C" __attribute__((used)) const PreviewOut* preview_read(
    const std::uint8_t* data, std::size_t size, int language) {
  out = {};
  result = {};
  const std::span<const std::uint8_t> stream(data, size);
  if (stream.empty()) {
    return Refused(
        " is empty: nothing was sent to the printer (a print declined or "
        "refused sends nothing)");
  }
  std::optional<PrinterLanguage> chosen;
  if (language == 0) chosen = PrinterLanguage::EscP;
  if (language == 1) chosen = PrinterLanguage::Pcl;
  if (!chosen) chosen = DetectLanguage(stream);
  if (!chosen) {
    return Refused(Where(stream, {0,
                                  "neither pcxdot's ESC/P stream (ESC @) "
                                  "nor pcxlaser's PCL stream (ESC * t)"}));
  }
  result = ReadPrinterStream(stream, *chosen);
  if (result.fault) return Refused(Where(stream, *result.fault));
  const PrintedPage& page = result.page;
  if (page.width == 0 || page.height == 0) {
    return Refused(": nothing is printed: " + std::to_string(page.height) +
                   " dot rows of " + std::to_string(page.width) + " dots");
  }
  out.made = 1;
  out.language = page.language == PrinterLanguage::Pcl ? 1 : 0;
  out.width = static_cast<std::uint32_t>(page.width);
  out.height = static_cast<std::uint32_t>(page.height);
  out.dots = page.dots.data();
  out.dotsSize = static_cast<std::uint32_t>(page.dots.size());
  return &out;
}
