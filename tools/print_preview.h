// The page that a captured printer stream of pcxdot or pcxlaser prints.
//
// The reader knows exactly the two streams that the printing programs send
// and nothing else: pcxdot's ESC/P bands (ESC @, ESC A 8, then per band
// ESC * 4 n1 n2, n data bytes and CR LF, then ESC @) and pcxlaser's PCL
// raster rows (ESC * t 150 R, ESC * r A, then per row ESC * b # W and #
// data bytes, then ESC * r B and a form feed). Any other byte, a band or
// row of a size that the programs never send, and a stream cut short are
// refused with the offset of the first byte that does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Their bytes and resolutions are the programs' own: pcxdot/esc_p.h and
// pcxlaser/pcl.h.
enum class PrinterLanguage {
  EscP,  // pcxdot: 80 dots per inch across, 72 down
  Pcl,   // pcxlaser: 150 dots per inch both ways
};

// The resolution of a page of `language`, in dots per inch.
struct PageResolution {
  unsigned across = 0;
  unsigned down = 0;
};
PageResolution ResolutionOf(PrinterLanguage language);

// The dots of the printed page, one bit each: rows of width / 8 bytes, the
// top row first, bit 7 (0x80) of a byte the leftmost of its eight dots, a
// set bit a printed dot. The width is a whole number of bytes, as both
// programs send it.
struct PrintedPage {
  PrinterLanguage language = PrinterLanguage::EscP;
  std::size_t width = 0;   // dots
  std::size_t height = 0;  // dot rows
  std::vector<std::uint8_t> dots;

  // Whether the dot at `row` (1 = top) and `column` (1 = left) is printed.
  bool Dot(std::size_t row, std::size_t column) const;
};

// Why a stream was refused: the offset (from 0) of the first byte that does
// not fit, the size of the stream when it ends too early, and a sentence.
struct StreamFault {
  std::size_t offset = 0;
  std::string reason;
};

// Either the page or the fault.
struct PreviewResult {
  PrintedPage page;
  std::optional<StreamFault> fault;
};

// The language that the stream's first bytes announce: ESC @ for pcxdot,
// ESC * t for pcxlaser. Empty for anything else, an empty stream included.
std::optional<PrinterLanguage> DetectLanguage(
    std::span<const std::uint8_t> stream);

// Reads the whole stream as the given language. Never fails otherwise than
// by a fault; never reads beyond the stream.
PreviewResult ReadPrinterStream(std::span<const std::uint8_t> stream,
                                PrinterLanguage language);

// The page of a whole captured stream, or why it prints none: `refusal` is
// the text that follows the capture's name in the message ("" when `page`
// is printed), such as " is empty: ..." or ": byte 12 (1Bh): reason".
// The language is the one given, or the one the stream's first bytes
// announce.
struct StreamPreview {
  PrintedPage page;
  std::string refusal;
};
StreamPreview PreviewStream(std::span<const std::uint8_t> stream,
                            std::optional<PrinterLanguage> language);

// The page as a raw PBM image (P4): "P4" and a line feed, the width, a
// blank, the height and a line feed, then the rows. PBM's 1 is black,
// a printed dot, so the rows go out as they are.
std::vector<std::uint8_t> PbmImage(const PrintedPage& page);
