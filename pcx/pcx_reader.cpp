#include "pcx/pcx_reader.h"

#include <cassert>
#include <cstddef>

#include "common/console.h"
#include "common/checked_io.h"
#include "common/stop.h"

static_assert(sizeof(PcxHeader) == 128);
static_assert(offsetof(PcxHeader, Xmax) == 8);
static_assert(offsetof(PcxHeader, Ymax) == 10);
static_assert(offsetof(PcxHeader, NPlanes) == 65);
static_assert(offsetof(PcxHeader, BytesPerLine) == 66);
static_assert(offsetof(PcxHeader, filler) == 68);

namespace {

// The steps of the reader, the last four digits of its places; the first
// four are the program's reader module.
constexpr std::uint16_t PromptShown = 0x0001;
constexpr std::uint16_t NameRead = 0x0002;
constexpr std::uint16_t HeaderRead = 0x0003;
constexpr std::uint16_t SizeShown = 0x0004;
constexpr std::uint16_t LineLengthShown = 0x0005;
constexpr std::uint16_t Refused = 0x0006;
constexpr std::uint16_t OpenFailed = 0x0007;
constexpr std::uint16_t QuestionShown = 0x0008;
constexpr std::uint16_t AnswerRead = 0x0009;
constexpr std::uint16_t Declined = 0x000A;
constexpr std::uint16_t BandDecoded = 0x000B;

constexpr std::size_t NameCapacity = 79;  // characters
constexpr std::size_t ImageBlock = 4096;  // bytes per read of the file
constexpr std::uint8_t RunCode = 0xC0;    // code bytes above it start runs

// The reader's state for one run: zero in a new process.
struct ReaderState {
  std::uint16_t module = 0;
  LineText name;
  FileHandle image = -1;
  PcxHeader header = {};
  std::int16_t ImageWidth = 0;
  std::int16_t ImageLength = 0;
  std::uint16_t BytesPerLine = 0;
  bool IsMonochrome = false;
  BandBuffer band = {};
  // The image data after the header, one block at a time.
  std::array<std::uint8_t, ImageBlock> block = {};
  std::size_t blockPosition = 0;  // next byte, 0-based
  std::size_t blockLength = 0;
  bool imageEnded = false;  // the file gave its end (or a read failed)
};
ReaderState reader;

// The place of a reader step, under the running program's reader module.
Place At(std::uint16_t step) { return {reader.module, step}; }

// A little-endian 16-bit header field.
std::uint16_t Word16(const std::array<std::uint8_t, 2>& bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The header value plus one, wrapping modulo 65536 to a signed number.
std::int16_t PlusOne(const std::array<std::uint8_t, 2>& bytes) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(Word16(bytes) + 1));
}

// Whether the read position has reached the end of the file. Fills the
// block when it is used up; once the file has ended it is not read again.
bool AtEndOfImage(Platform& dos) {
  if (reader.blockPosition < reader.blockLength) return false;
  if (reader.imageEnded) return true;
  reader.blockLength =
      ReadSome(dos, reader.image, reader.block.data(), reader.block.size());
  reader.blockPosition = 0;
  if (reader.blockLength == 0) reader.imageEnded = true;
  return reader.imageEnded;
}

// The next byte; only after AtEndOfImage said there is one.
std::uint8_t NextImageByte() {
  assert(reader.blockPosition < reader.blockLength);
  return reader.block[reader.blockPosition++];
}

// Writes the refusal as one line and ends the program with exit code 1;
// the image stays open for the platform to close.
[[noreturn]] void Refuse(Platform& dos, std::string_view message) {
  WriteLine(dos, message);
  EndProgram(dos, At(Refused), 1);
}

enum class HeaderVerdict { Accepted, TooWide, BadLength, NotMonochrome };

// The checks in their order: width, then line length, then planes; only the
// first that fails counts.
HeaderVerdict CheckHeader(const PcxDialogue& dialogue) {
  if (reader.BytesPerLine > dialogue.widthLimit) return HeaderVerdict::TooWide;
  if (reader.BytesPerLine % 8 != 0) return HeaderVerdict::BadLength;
  if (!reader.IsMonochrome) return HeaderVerdict::NotMonochrome;
  return HeaderVerdict::Accepted;
}

// The prompt, then the name: its first 79 characters, the rest dropped.
void AskName(Platform& dos) {
  WritePrompt(dos, "Which PCX file to print? ");
  CheckIo(dos, At(PromptShown));
  ReadLine(dos, reader.name, NameCapacity);
  CheckIo(dos, At(NameRead));
}

// Opens the image for reading, or ends the program with the message that
// repeats the name as it was read.
void OpenImage(Platform& dos) {
  if (OpenByName(dos, reader.name.View(), reader.image) == 0) return;
  WriteText(dos, "CANNOT READ FILE ");
  WriteLine(dos, reader.name.View());
  EndProgram(dos, At(OpenFailed), 1);
}

// The header in one piece; a shorter file is run-time error 100.
void ReadHeader(Platform& dos) {
  ReadExact(dos, reader.image, reinterpret_cast<std::uint8_t*>(&reader.header),
            sizeof reader.header);
  CheckIo(dos, At(HeaderRead));
}

// Sets the header values and shows them: the size line, then the line
// length.
void ReportHeader(Platform& dos) {
  reader.ImageLength = PlusOne(reader.header.Ymax);
  reader.ImageWidth = PlusOne(reader.header.Xmax);
  WriteText(dos, "WIDTH = ");
  WriteNumber(dos, reader.ImageWidth, 3);
  WriteText(dos, "  LENGTH = ");
  WriteNumber(dos, reader.ImageLength, 3);
  WriteLineEnd(dos);
  EndStep(dos);
  CheckIo(dos, At(SizeShown));

  reader.BytesPerLine = Word16(reader.header.BytesPerLine);
  reader.IsMonochrome = reader.header.NPlanes == 1;
  WriteNumber(dos, reader.BytesPerLine, 2);
  WriteLine(dos, " bytes/line");
  CheckIo(dos, At(LineLengthShown));
}

// Returns only for an image the program can print.
void CheckImage(Platform& dos, const PcxDialogue& dialogue) {
  switch (CheckHeader(dialogue)) {
    case HeaderVerdict::Accepted:
      return;
    case HeaderVerdict::TooWide:
      Refuse(dos, "WIDTH TOO LARGE!");
    case HeaderVerdict::BadLength:
      Refuse(dos, dialogue.badLengthMessage);
    case HeaderVerdict::NotMonochrome:
      Refuse(dos, "NOT A MONOCHROME PCX FILE");
  }
}

// Returns on a "Y" or "y"; any other answer, the end of input included,
// closes the image and ends the program silently with exit code 0.
void AskPrinterReady(Platform& dos) {
  WriteLineEnd(dos);
  WritePrompt(dos, "Printer Ready, Continue? Y/N ");
  CheckIo(dos, At(QuestionShown));
  const char answer = ReadAnswer(dos);
  CheckIo(dos, At(AnswerRead));
  if (answer == 'Y' || answer == 'y') return;
  CloseImageFile(dos);
  EndProgram(dos, At(Declined), 0);
}

}  // namespace

void AskPcxFile(Platform& dos, const PcxDialogue& dialogue) {
  reader = {};
  reader.module = dialogue.module;
  AskName(dos);
  OpenImage(dos);
  ReadHeader(dos);
  ReportHeader(dos);
  CheckImage(dos, dialogue);
  AskPrinterReady(dos);
}

std::int16_t ImageWidth() { return reader.ImageWidth; }
std::int16_t ImageLength() { return reader.ImageLength; }
std::uint16_t BytesPerLine() { return reader.BytesPerLine; }
bool IsMonochrome() { return reader.IsMonochrome; }
const BandBuffer& Band() { return reader.band; }

void ClearBand() { reader.band = {}; }

void DecodeImageRow(Platform& dos, std::span<std::uint8_t> row) {
  const std::size_t lastColumn = reader.BytesPerLine;
  assert(lastColumn <= row.size());
  std::size_t c = 1;
  while (c <= lastColumn) {
    if (AtEndOfImage(dos)) return;
    const std::uint8_t b = NextImageByte();
    if (b < RunCode) {
      row[c - 1] = static_cast<std::uint8_t>(~b);
      ++c;
      continue;
    }
    // A count of 0 (the byte 0xC0 itself) stores nothing and leaves the
    // column; the byte after it is the next code byte.
    const std::size_t count = b - RunCode;
    if (count == 0) continue;
    // A count with no value byte before the end of the file stores nothing.
    if (AtEndOfImage(dos)) return;
    const auto value = static_cast<std::uint8_t>(~NextImageByte());
    for (std::size_t i = c; i < c + count && i <= lastColumn; ++i) {
      row[i - 1] = value;
    }
    c += count;
  }
}

void DecodeBandRows(Platform& dos) {
  for (std::size_t r = 1; r <= BandRows; ++r) {
    DecodeImageRow(dos, reader.band[r - 1]);
  }
  CheckIo(dos, At(BandDecoded));
}

void CloseImageFile(Platform& dos) { CloseChecked(dos, reader.image); }
