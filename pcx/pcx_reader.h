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
#include <optional>
#include <span>
#include <string_view>

#include "common/console.h"
#include "common/failure_places.h"
#include "common/fixed_text.h"
#include "common/run.h"
#include "common/stop.h"

// The first 128 bytes of a PCX file. Multi-byte fields are little-endian.
struct PcxHeader {
  std::uint8_t Manufacturer;
  std::uint8_t Version;
  std::uint8_t Encoding;
  std::uint8_t BitsPerPixel;
  std::array<std::uint8_t, 2> Xmin;
  std::array<std::uint8_t, 2> Ymin;
  std::array<std::uint8_t, 2> Xmax;
  std::array<std::uint8_t, 2> Ymax;
  std::array<std::uint8_t, 53> ResolutionsAndPalette;
  std::uint8_t NPlanes;
  std::array<std::uint8_t, 2> BytesPerLine;
  std::array<std::uint8_t, 60> Filler;
};

// The reader's module of a printing program ("pcxdot" or "pcxlaser"):
// the first four digits of all the reader's places, from the table of
// failure places.
consteval std::uint16_t ReaderModuleOf(std::string_view program) {
  return PlaceOf(program, "PromptShown").module;
}

// The characters of a typed image name that the reader keeps.
constexpr std::size_t ImageNameLength = 79;
constexpr std::size_t ImageBlock = 4096;  // bytes per read of the file

// What the reader keeps during a run.
struct ReaderState {
  std::uint16_t module = 0;  // the first four digits of the reader's places
  LineText name;             // its first ImageNameLength characters read
  FileHandle image = -1;
  PcxHeader header = {};
  // The values of the accepted header. ImageWidth and ImageLength are the
  // header's Xmax and Ymax plus one, wrapped to 16-bit signed numbers.
  std::int16_t ImageWidth = 0;
  std::int16_t ImageLength = 0;
  std::uint16_t BytesPerLine = 0;
  bool IsMonochrome = false;
  // The image data after the header, one block at a time.
  std::array<std::uint8_t, ImageBlock> block = {};
  std::size_t blockPosition = 0;  // next byte, 0-based
  std::size_t blockLength = 0;    // at most the block's size
  bool imageEnded = false;        // the file gave its end
};

// A run of a printing program: the reader's part of it.
struct PcxRun : Run {
  using Run::Run;
  ReaderState reader;
};

// A run of one printing program: the reader's part and what the program
// keeps, made fresh with it.
template <typename State>
struct PrintRunOf : PcxRun {
  using PcxRun::PcxRun;
  State state = {};
};

// What tells the two printing programs' dialogues apart.
struct PcxDialogue {
  std::uint16_t module;      // the first four digits of the reader's places
  std::uint16_t widthLimit;  // the largest BytesPerLine accepted
  std::string_view badLengthMessage;  // for a BytesPerLine not a multiple of 8
};

// Asks for the image, opens it, reports and checks its header and asks
// whether the printer is ready. Returns nothing after a "Y" or "y": the
// image is then open just after its header, and the reader's header values
// are set. Every other outcome ends the run here and returns its exit code,
// standard output flushed: 1 after the reader's message, 0 silently when
// the user declines. A run-time error ends the program inside.
[[nodiscard]] std::optional<int> AskPcxFile(PcxRun& run,
                                            const PcxDialogue& dialogue);

// The first BytesPerLine bytes of `row`, or all of it if it is shorter:
// the columns that a decoded row fills.
std::span<std::uint8_t> RowColumns(const PcxRun& run,
                                   std::span<std::uint8_t> row);

// Decodes the next image row into every byte of `row` (RowColumns gives
// the bytes of an image row); bytes the row does not reach are left as
// they are. A run that passes the row's end is cut there. Reads nothing at
// the end of the file; a failed read stops the program at `place`.
void DecodeImageRow(PcxRun& run, std::span<std::uint8_t> row, Place place);

// Closes the image file, checked at `place`.
void CloseImageFile(PcxRun& run, Place place);
