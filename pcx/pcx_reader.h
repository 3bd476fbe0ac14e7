// The monochrome PCX reader shared by the two printing programs: the
// dialogue that asks for an image, reports and checks its header and asks
// whether the printer is ready, and the run-length decoder of its rows.
//
// The image is read strictly in order after the header, one byte at a time
// with an end test before each byte, from a block buffer; nothing is ever
// written to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/platform.h"

// The first 128 bytes of a PCX file. Multi-byte fields are little-endian.
struct PcxHeader {
  std::uint8_t manufacturer;
  std::uint8_t version;
  std::uint8_t encoding;
  std::uint8_t bitsPerPixel;
  std::array<std::uint8_t, 2> Xmin;
  std::array<std::uint8_t, 2> Ymin;
  std::array<std::uint8_t, 2> Xmax;
  std::array<std::uint8_t, 2> Ymax;
  std::array<std::uint8_t, 53> resolutionsAndPalette;
  std::uint8_t NPlanes;
  std::array<std::uint8_t, 2> BytesPerLine;
  std::array<std::uint8_t, 60> filler;
};

// Eight decoded image rows, inverted so that a set bit is a dot to print.
// Row 1 is the top row; within a byte, bit 7 (0x80) is the leftmost pixel.
constexpr std::size_t BandRows = 8;
constexpr std::size_t BandColumns = 80;  // bytes
using BandBuffer = std::array<std::array<std::uint8_t, BandColumns>, BandRows>;

// What tells the two printing programs' dialogues apart.
struct PcxDialogue {
  std::uint16_t module;      // the first four digits of the reader's places
  std::uint16_t widthLimit;  // the largest BytesPerLine accepted
  std::string_view badLengthMessage;  // for a BytesPerLine not a multiple of 8
};

// Asks for the image, opens it, reports and checks its header and asks
// whether the printer is ready. Returns only after a "Y" or "y": the image
// is then open just after its header, and the values below are set. Every
// other outcome ends the program here, with the reader's message and exit
// code 1, silently with exit code 0 when the user declines, or with a
// run-time error.
void AskPcxFile(Platform& dos, const PcxDialogue& dialogue);

// The values of the accepted header. ImageWidth and ImageLength are the
// header's Xmax and Ymax plus one, wrapped to 16-bit signed numbers.
std::int16_t ImageWidth();
std::int16_t ImageLength();
std::uint16_t BytesPerLine();
bool IsMonochrome();

// Sets all 640 bytes of the band to 0.
void ClearBand();
// Decodes the next eight image rows into rows 1 to 8 of the band. Rows cut
// short by the end of the file keep what ClearBand left; the end of the file
// is not an error. A failed read of the file stops the program.
void DecodeBandRows(Platform& dos);
const BandBuffer& Band();

// Decodes the next image row into columns 1 to BytesPerLine of `row`, which
// has room for them; columns the row does not reach are left as they are.
// A run that passes the row's end is cut there. Reads nothing at the end of
// the file or while an error is pending; the caller checks for errors.
void DecodeImageRow(Platform& dos, std::span<std::uint8_t> row);

// Closes the image file; a failure stays pending for the caller's check.
void CloseImageFile(Platform& dos);
