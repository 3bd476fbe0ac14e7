/*
 * These tests build small pages with known dots, encode them, and take the PNG apart again with a
 * chunk parser and zlib, so the result is checked against the format and not against the encoder's
 * own helpers. The first test checks a whole image from PngImage field by field. The second passes
 * a differently compressed stream to PngAround and compares its chunks with those of PngImage.
 * Both run over the same table of pages.
 */
#include "tools/png_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/expected_printer_bytes.h"

namespace {

// Reads four bytes, most significant first, as PNG stores its numbers: 00 00 02 80 gives 640. The
// caller makes sure that at + 3 is inside the vector.
std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
  bool crcRight = false;
};

// The chunks after the signature, each with whether its CRC is that of its
// type and data; stops at the first that does not fit in the image.
std::vector<Chunk> Chunks(const std::vector<std::uint8_t>& png) {
  std::vector<Chunk> chunks;
  // Starts after the 8 signature bytes. The 12 is what a chunk takes besides its data: 4 bytes
  // each for length, type and CRC.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t size = Word(png, at);
    // The stated length is checked before it is used, so a wrong one ends the list instead of
    // reading past the image.
    if (at + 12 + size > png.size()) break;
    Chunk chunk;
    const std::uint8_t* start = png.data() + at;
    chunk.type.assign(start + 4, start + 8);
    chunk.data.assign(start + 8, start + 8 + size);
    // The CRC leaves out the length field, hence the start at at + 4 and the 4 type bytes added to
    // size.
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), png.data() + at + 4, size + 4);
    chunk.crcRight = crc == Word(png, at + 8 + size);
    chunks.push_back(chunk);
    at += 12 + size;
  }
  return chunks;
}

std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& data, std::size_t size) {
  // One byte more than expected: a stream that holds one byte too many then gives a longer vector,
  // and one that holds still more makes uncompress fail, so neither can pass for the right data.
  std::vector<std::uint8_t> out(size + 1);
  uLongf got = static_cast<uLongf>(out.size());
  if (::uncompress(out.data(), &got, data.data(), static_cast<uLong>(data.size())) != Z_OK) {
    return {};
  }
  out.resize(got);
  return out;
}

// Both languages, with their resolutions in dots per metre; the narrowest
// and widest rows, one row and several.
constexpr struct {
  PrinterLanguage language;
  // In dots and rows; each width is a multiple of 8, so a row fills whole bytes.
  std::size_t width, height;
  std::uint32_t acrossPerMetre, downPerMetre;
} Pages[] = {
    {PrinterLanguage::EscP, 64, 8, ExpectedPrint::EscPDotsPerMetreAcross, ExpectedPrint::EscPDotsPerMetreDown},
    {PrinterLanguage::EscP, 640, 16, ExpectedPrint::EscPDotsPerMetreAcross, ExpectedPrint::EscPDotsPerMetreDown},
    {PrinterLanguage::Pcl, 8, 1, ExpectedPrint::PclDotsPerMetre, ExpectedPrint::PclDotsPerMetre},
    {PrinterLanguage::Pcl, 960, 3, ExpectedPrint::PclDotsPerMetre, ExpectedPrint::PclDotsPerMetre},
};

TEST(PngImage, HoldsThePageItsSizeAndResolution) {
  for (const auto& c : Pages) {
    SCOPED_TRACE(c.width);
    PrintedPage page;
    page.language = c.language;
    page.width = c.width;
    page.height = c.height;
    for (std::size_t i = 1; i <= c.width / 8 * c.height; ++i) {
      // The values run 42, 79, 116 and so on, modulo 256. As 37 is odd, they repeat only after 256
      // bytes, so a byte out of place shows up in the comparison.
      page.dots.push_back(static_cast<std::uint8_t>(i * 37 + 5));
    }
    const std::vector<std::uint8_t> png = PngImage(page);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    const std::vector<Chunk> chunks = Chunks(png);
    ASSERT_EQ(chunks.size(), 4u);
    // Adds up the signature and the chunks found. Chunks stops quietly at bytes it can't parse, so
    // only this sum reveals a tail after the last chunk.
    std::size_t size = 8;
    for (const Chunk& chunk : chunks) {
      EXPECT_TRUE(chunk.crcRight) << chunk.type;
      size += 12 + chunk.data.size();
    }
    EXPECT_EQ(size, png.size()) << "bytes after IEND";
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "pHYs");
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_TRUE(chunks[3].data.empty());

    const std::vector<std::uint8_t>& header = chunks[0].data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(Word(header, 0), c.width);
    EXPECT_EQ(Word(header, 4), c.height);
    // 1 bit of grey, deflate, the standard filters, no interlace.
    EXPECT_EQ(std::vector<std::uint8_t>(header.begin() + 8, header.end()),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 0}));

    const std::vector<std::uint8_t>& physical = chunks[1].data;
    ASSERT_EQ(physical.size(), 9u);
    EXPECT_EQ(Word(physical, 0), c.acrossPerMetre);
    EXPECT_EQ(Word(physical, 4), c.downPerMetre);
    EXPECT_EQ(physical[8], 1) << "the metre";

    // Each row: filter 0, then the dots with black (a printed dot) as 0.
    const std::size_t rowBytes = c.width / 8;
    // Built here from the dots without PngRows, so that a mistake there can't hide. For 64 x 8
    // dots it is 8 rows of 1 + 8 bytes, 72 in all.
    std::vector<std::uint8_t> want;
    for (std::size_t row = 1; row <= c.height; ++row) {
      want.push_back(0);
      for (std::size_t i = 1; i <= rowBytes; ++i) {
        want.push_back(static_cast<std::uint8_t>(~page.dots[(row - 1) * rowBytes + i - 1]));
      }
    }
    EXPECT_EQ(Inflated(chunks[2].data, want.size()), want);
  }
}

// The page's PNG: its rows compressed by another deflate (the browser's),
// framed as printpreview frames its own: the same chunks but IDAT, which
// holds that stream as it is, each with its right CRC.
TEST(PngImage, FramesRowsThatAnotherDeflateCompressed) {
  for (const auto& c : Pages) {
    SCOPED_TRACE(c.width);
    PrintedPage page;
    page.language = c.language;
    page.width = c.width;
    page.height = c.height;
    page.dots.assign(c.width / 8 * c.height, 0x5A);
    const std::vector<std::uint8_t> rows = PngRows(page);
    // Level 1 stands in for the other compressor, as PngImage uses the best compression.
    std::vector<std::uint8_t> fast(::compressBound(static_cast<uLong>(rows.size())));
    uLongf size = static_cast<uLongf>(fast.size());
    ASSERT_EQ(::compress2(fast.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 1),
              Z_OK);
    fast.resize(size);

    const std::vector<Chunk> own = Chunks(PngImage(page));
    const std::vector<Chunk> framed = Chunks(PngAround(page, fast));
    ASSERT_EQ(own.size(), 4u);
    ASSERT_EQ(framed.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(framed[i].type, own[i].type);
      EXPECT_TRUE(framed[i].crcRight) << framed[i].type;
      // Two compressors may code the same rows differently, so IDAT is compared below with the
      // stream passed in.
      if (framed[i].type != "IDAT") {
        EXPECT_EQ(framed[i].data, own[i].data) << framed[i].type;
      }
    }
    EXPECT_EQ(framed[2].data, fast);
    EXPECT_EQ(Inflated(framed[2].data, rows.size()), rows);
  }
}

}  // namespace
