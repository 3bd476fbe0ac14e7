#include "pcx/pcx_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "common/checked_io.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "pcx/line_length.h"

static_assert(sizeof(PcxHeader) == 128);
static_assert(offsetof(PcxHeader, Xmax) == 8);
static_assert(offsetof(PcxHeader, Ymax) == 10);
static_assert(offsetof(PcxHeader, NPlanes) == 65);
static_assert(offsetof(PcxHeader, BytesPerLine) == 66);
static_assert(offsetof(PcxHeader, Filler) == 68);

namespace {

// A step of the reader, the last four digits of its place: the same under
// the reader module of either program, as the table of failure places
// gives it.
consteval std::uint16_t ReaderStep(std::string_view step) {
  const Place dot = PlaceOf("pcxdot", step);
  if (dot.module != ReaderModuleOf("pcxdot")) FailurePlaceCheckFailed();
  const Place laser = PlaceOf("pcxlaser", step);
  // The programs' readers must agree in this step.
  if (laser.module != ReaderModuleOf("pcxlaser") || laser.step != dot.step) {
    FailurePlaceCheckFailed();
  }
  return dot.step;
}
constexpr std::uint16_t PromptShown = ReaderStep("PromptShown");
constexpr std::uint16_t NameRead = ReaderStep("NameRead");
constexpr std::uint16_t HeaderRead = ReaderStep("HeaderRead");
constexpr std::uint16_t SizeShown = ReaderStep("SizeShown");
constexpr std::uint16_t LineLengthShown = ReaderStep("LineLengthShown");
constexpr std::uint16_t Refused = ReaderStep("Refused");
constexpr std::uint16_t OpenFailed = ReaderStep("OpenFailed");
constexpr std::uint16_t QuestionShown = ReaderStep("QuestionShown");
constexpr std::uint16_t AnswerRead = ReaderStep("AnswerRead");
constexpr std::uint16_t Declined = ReaderStep("Declined");

// Code bytes from 0xC0 up start runs, 0xC0 itself one of count 0.
constexpr std::uint8_t RunCode = 0xC0;

// The place of a reader step, under the running program's reader module.
Place At(const PcxRun& run, std::uint16_t step) {
  return {run.reader.module, step};
}

// A little-endian 16-bit header field.
std::uint16_t Word16(const std::array<std::uint8_t, 2>& bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The header value plus one, wrapping modulo 65536 to a signed number.
std::int16_t PlusOne(const std::array<std::uint8_t, 2>& bytes) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(Word16(bytes) + 1));
}

// The next byte of the image data into `byte`; false at the end of the
// file. Fills the block when it is used up; once the file has ended it is
// not read again. A failed read stops the program at `place`.
bool NextImageByte(PcxRun& run, std::uint8_t& byte, Place place) {
  ReaderState& reader = run.reader;
  if (reader.blockPosition >= reader.blockLength) {
    if (reader.imageEnded) return false;
    reader.blockLength = ReadSome(run, reader.image, reader.block, place);
    reader.blockPosition = 0;
    if (reader.blockLength == 0) {
      reader.imageEnded = true;
      return false;
    }
  }
  byte = reader.block[reader.blockPosition++];
  return true;
}

// Writes the refusal as one line and ends the run with exit code 1; the
// image stays open for the platform to close.
int Refuse(PcxRun& run, std::string_view message) {
  WriteLine(run, message);
  return EndRun(run, At(run, Refused), 1);
}

enum class HeaderVerdict { Accepted, TooWide, BadLength, NotMonochrome };

// The checks in their order: width, then line length, then planes; only the
// first that fails counts.
HeaderVerdict CheckHeader(const ReaderState& reader,
                          const PcxDialogue& dialogue) {
  if (reader.BytesPerLine > dialogue.widthLimit) return HeaderVerdict::TooWide;
  if (reader.BytesPerLine % LineLengthStep != 0) return HeaderVerdict::BadLength;
  if (!reader.IsMonochrome) return HeaderVerdict::NotMonochrome;
  return HeaderVerdict::Accepted;
}

// The prompt, then the name: the program reads its first 79 characters
// (the rest of the line is kept as typed, for opening the file).
void AskImageName(PcxRun& run) {
  AskName(run, "Which PCX file to print? ", At(run, PromptShown),
          run.reader.name, ImageNameLength, At(run, NameRead));
}

// Opens the image for reading; or shows the message that repeats the name
// as it was read, ends the run and returns its exit code 1.
std::optional<int> OpenImage(PcxRun& run) {
  if (OpenByName(run, run.reader.name.Typed(), run.reader.image) == 0) {
    return std::nullopt;
  }
  WriteText(run, "CANNOT READ FILE ");
  WriteLine(run, run.reader.name.View());
  return EndRun(run, At(run, OpenFailed), 1);
}

// The header in one piece; a shorter file is run-time error 100.
void ReadHeader(PcxRun& run) {
  ReadExact(run, run.reader.image,
            std::span(reinterpret_cast<std::uint8_t*>(&run.reader.header),
                      sizeof run.reader.header),
            At(run, HeaderRead));
}

// Sets the header values and shows them: the size line, then the line
// length.
void ReportHeader(PcxRun& run) {
  ReaderState& reader = run.reader;
  reader.ImageLength = PlusOne(reader.header.Ymax);
  reader.ImageWidth = PlusOne(reader.header.Xmax);
  WriteText(run, "WIDTH = ");
  WriteNumber(run, reader.ImageWidth, 3);
  WriteText(run, "  LENGTH = ");
  WriteNumber(run, reader.ImageLength, 3);
  WriteLineEnd(run);
  EndStep(run);
  CheckIo(run, At(run, SizeShown));

  reader.BytesPerLine = Word16(reader.header.BytesPerLine);
  reader.IsMonochrome = reader.header.NPlanes == 1;
  WriteNumber(run, reader.BytesPerLine, 2);
  WriteLine(run, " bytes/line");
  CheckIo(run, At(run, LineLengthShown));
}

// Nothing for an image the program can print; else the exit code of the
// refusal.
std::optional<int> CheckImage(PcxRun& run, const PcxDialogue& dialogue) {
  switch (CheckHeader(run.reader, dialogue)) {
    case HeaderVerdict::Accepted:
      return std::nullopt;
    case HeaderVerdict::TooWide:
      return Refuse(run, "WIDTH TOO LARGE!");
    case HeaderVerdict::BadLength:
      return Refuse(run, dialogue.badLengthMessage);
    case HeaderVerdict::NotMonochrome:
      return Refuse(run, "NOT A MONOCHROME PCX FILE");
  }
  std::abort();  // every verdict is handled above
}

// Nothing on a "Y" or "y"; any other answer, the end of input included,
// closes the image and ends the run silently with exit code 0.
std::optional<int> AskPrinterReady(PcxRun& run) {
  WriteLineEnd(run);
  WritePrompt(run, "Printer Ready, Continue? Y/N ");
  CheckIo(run, At(run, QuestionShown));
  const char answer = ReadAnswer(run);
  CheckIo(run, At(run, AnswerRead));
  if (answer == 'Y' || answer == 'y') return std::nullopt;
  CloseImageFile(run, At(run, Declined));
  return EndRun(run, At(run, Declined), 0);
}

}  // namespace

std::optional<int> AskPcxFile(PcxRun& run, const PcxDialogue& dialogue) {
  run.reader.module = dialogue.module;
  AskImageName(run);
  if (const auto ended = OpenImage(run)) return ended;
  ReadHeader(run);
  ReportHeader(run);
  if (const auto ended = CheckImage(run, dialogue)) return ended;
  return AskPrinterReady(run);
}

std::span<std::uint8_t> RowColumns(const PcxRun& run,
                                   std::span<std::uint8_t> row) {
  return row.first(std::min<std::size_t>(run.reader.BytesPerLine, row.size()));
}

void DecodeImageRow(PcxRun& run, std::span<std::uint8_t> row, Place place) {
  const std::size_t lastColumn = row.size();
  std::size_t c = 1;
  std::uint8_t b = 0;
  while (c <= lastColumn) {
    if (!NextImageByte(run, b, place)) return;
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
    std::uint8_t valueByte = 0;
    if (!NextImageByte(run, valueByte, place)) return;
    const auto value = static_cast<std::uint8_t>(~valueByte);
    for (std::size_t i = c; i < c + count && i <= lastColumn; ++i) {
      row[i - 1] = value;
    }
    c += count;
  }
}

void CloseImageFile(PcxRun& run, Place place) {
  CloseChecked(run, run.reader.image, place);
}
