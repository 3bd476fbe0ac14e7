#include "pcxdot/dot_print.h"

#include <algorithm>
#include <cassert>

#include "common/console.h"
#include "common/checked_io.h"
#include "common/stop.h"

namespace {

// The places of the program; the reader's own are under ReaderModule.
constexpr std::uint16_t ReaderModule = DotProgram | 0x01;
constexpr std::uint16_t PrintModule = DotProgram | 0x02;
constexpr Place SetUpSent{PrintModule, 0x0001};
constexpr Place BandSent{PrintModule, 0x0002};
constexpr Place CountShown{PrintModule, 0x0003};
constexpr Place ResetSent{PrintModule, 0x0004};
constexpr Place ImageClosed{PrintModule, 0x0005};
constexpr Place Finished{PrintModule, 0x0006};

constexpr PcxDialogue DotDialogue{ReaderModule, 80, "BAD LINE LENGTH"};

// ESC @ (initialise), then ESC A 8 (line spacing 8/72 inch).
constexpr std::array<std::uint8_t, 5> PrinterSetUp{0x1B, 0x40, 0x1B, 0x41,
                                                   0x08};
// ESC @ after the last band; no form feed, the page stays in.
constexpr std::array<std::uint8_t, 2> PrinterReset{0x1B, 0x40};
constexpr std::array<std::uint8_t, 2> BandLineEnd{0x0D, 0x0A};

constexpr std::size_t PieceCount = 5;
constexpr std::size_t PieceColumns = 16;                 // byte columns
constexpr std::size_t PieceCapacity = PieceColumns * 8;  // bytes, one per dot
constexpr std::size_t CommandSize = 5;                   // bytes
constexpr std::size_t DataCapacity = PieceCount * PieceCapacity;

// The program's state for one run: zero in a new process.
struct DotState {
  std::int16_t BandNumber = 0;
  // One band as it goes to the printer in a single write: the BandCommand,
  // the five BandData pieces end to end (piece p from data byte
  // 128 (p - 1) + 1), and CR LF right after the last data byte. Pieces fill
  // in order, so the pieces joined are the data bytes as they lie here.
  std::array<std::uint8_t, CommandSize + DataCapacity + BandLineEnd.size()>
      line = {};
  std::array<std::size_t, PieceCount> pieceLength = {};  // bytes
};
DotState state;

// Where piece 1 of the band data begins, right behind the BandCommand.
std::uint8_t* BandDataBytes() { return state.line.data() + CommandSize; }

// The band's data bytes: the pieces' lengths together.
std::size_t BandDataLength() {
  std::size_t length = 0;
  for (const std::size_t piece : state.pieceLength) length += piece;
  return length;
}

// One printer write, checked: a failure stops the program at `place`, so
// nothing more reaches the printer.
void Send(Platform& dos, std::span<const std::uint8_t> bytes, Place place) {
  SendToPrinter(dos, bytes.data(), bytes.size());
  CheckIo(dos, place);
}

// The band command, its data and CR LF, in one write.
void SendBand(Platform& dos) {
  const std::size_t dataLength = BandDataLength();
  std::copy(BandLineEnd.begin(), BandLineEnd.end(),
            BandDataBytes() + dataLength);
  Send(dos, {state.line.data(), CommandSize + dataLength + BandLineEnd.size()},
       BandSent);
}

// The rows printed so far, in place: the carriage return lets the next
// count overwrite it.
void ShowCount(Platform& dos) {
  WriteNumber(dos, state.BandNumber * 8, 3);
  WriteText(dos, "\r");
  EndStep(dos);
  CheckIo(dos, CountShown);
}

// Every whole band of eight rows; the rows of a partial last band are
// neither read nor printed.
void PrintBands(Platform& dos) {
  const int bands = ImageLength() / 8;
  for (int band = 1; band <= bands; ++band) {
    state.BandNumber = static_cast<std::int16_t>(band);
    PrepareBand(dos);
    SendBand(dos);
    ShowCount(dos);
  }
}

}  // namespace

std::array<std::uint8_t, 5> BandCommand(std::uint16_t bytesPerLine) {
  const auto n = static_cast<std::uint16_t>(bytesPerLine * 8);
  return {0x1B, 0x2A, 0x04, static_cast<std::uint8_t>(n & 0xFF),
          static_cast<std::uint8_t>(n >> 8)};
}

std::array<std::uint8_t, 8> ColumnBytes(const BandBuffer& band, std::size_t c) {
  assert(c >= 1 && c <= BandColumns);
  // The 8 x 8 block as one 64-bit word, row 1 in the top byte, then
  // transposed in three steps that swap 1 x 1, 2 x 2 and 4 x 4 sub-blocks
  // across the diagonal: byte k of the result is then pixel k of every row,
  // row 1 in its top bit.
  std::uint64_t x = 0;
  for (std::size_t r = 1; r <= BandRows; ++r) x = (x << 8) | band[r - 1][c - 1];
  std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  std::array<std::uint8_t, 8> dots = {};
  for (std::size_t k = 1; k <= 8; ++k) {
    dots[k - 1] = static_cast<std::uint8_t>(x >> (64 - 8 * k));
  }
  return dots;
}

void BuildBandData() {
  state.pieceLength = {};
  const std::size_t lastColumn = BytesPerLine();
  assert(lastColumn <= BandColumns);
  for (std::size_t c = 1; c <= lastColumn; ++c) {
    const std::size_t p = (c - 1) / PieceColumns + 1;
    const auto dots = ColumnBytes(Band(), c);
    std::uint8_t* piece = BandDataBytes() + (p - 1) * PieceCapacity;
    std::copy(dots.begin(), dots.end(), piece + state.pieceLength[p - 1]);
    state.pieceLength[p - 1] += dots.size();
  }
}

std::span<const std::uint8_t> BandDataPiece(std::size_t p) {
  assert(p >= 1 && p <= PieceCount);
  return {BandDataBytes() + (p - 1) * PieceCapacity, state.pieceLength[p - 1]};
}

void PrepareBand(Platform& dos) {
  ClearBand();
  DecodeBandRows(dos);
  BuildBandData();
}

void RunDotPrint(Platform& dos) {
  StartRun(dos);
  state = {};
  // A printer that cannot be opened stops the program at the first prompt.
  OpenPrinterChannel(dos);
  AskPcxFile(dos, DotDialogue);
  Send(dos, PrinterSetUp, SetUpSent);
  const auto command = BandCommand(BytesPerLine());
  std::copy(command.begin(), command.end(), state.line.begin());
  PrintBands(dos);
  Send(dos, PrinterReset, ResetSent);
  CloseImageFile(dos);
  CheckIo(dos, ImageClosed);
  WriteLine(dos, "SUCCESSFULL");
  EndProgram(dos, Finished, 0);
}
