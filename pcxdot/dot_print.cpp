#include "pcxdot/dot_print.h"

#include <algorithm>

#include "common/checked_index.h"
#include "common/checked_io.h"
#include "common/failure_places.h"
#include "pcx/printing.h"

namespace {

// The places of the program, from the table of them; the reader's own
// are under ReaderModule.
consteval Place Step(std::string_view step) {
  return PlaceOf("pcxdot", step);
}
constexpr std::uint16_t ReaderModule = ReaderModuleOf("pcxdot");
constexpr Place SetUpSent = Step("SetUpSent");
constexpr Place BandSent = Step("BandSent");
constexpr Place CountShown = Step("CountShown");
constexpr Place ResetSent = Step("ResetSent");
constexpr Place ImageClosed = Step("ImageClosed");
constexpr Place Finished = Step("Finished");
constexpr Place PrinterClosed = Step("PrinterClosed");
// A step of pcxdot's reader that pcxlaser's never takes.
constexpr Place BandDecoded = Step("BandDecoded");
static_assert(BandDecoded.module == ReaderModule);

// The widest image fills the band: 80 bytes a row.
constexpr PrintSteps DotSteps{{ReaderModule, BandColumns, "BAD LINE LENGTH"},
                              PrinterSetUp,
                              PrinterReset,
                              SetUpSent,
                              ResetSent,
                              PrinterClosed,
                              ImageClosed,
                              Finished};

// The band just decoded, in its printer line (behind the BandCommand): the
// printer columns of byte columns 1 to BytesPerLine, then CR LF; the whole
// line in one write.
void SendBand(DotRun& run) {
  const std::size_t columns = RowColumns(run, run.state.band[0]).size();
  auto data = std::span(run.state.line).subspan(BandCommandSize);
  for (std::size_t c = 1; c <= columns; ++c) {
    const auto dots = ColumnBytes(run.state.band, c);
    std::copy(dots.begin(), dots.end(), data.subspan(8 * (c - 1)).begin());
  }
  std::copy(BandLineEnd.begin(), BandLineEnd.end(),
            data.subspan(8 * columns).begin());
  SendToPrinter(run,
                std::span(run.state.line)
                    .first(BandCommandSize + 8 * columns + BandLineEnd.size()),
                BandSent);
}

// Every whole band of eight rows, each decoded, sent and counted before
// the next is read; the rows of a partial last band are neither read nor
// printed.
void PrintBands(DotRun& run) {
  const auto command = BandCommand(run.reader.BytesPerLine);
  std::copy(command.begin(), command.end(), run.state.line.begin());
  const int bands = run.reader.ImageLength / 8;
  for (int band = 1; band <= bands; ++band) {
    run.state.BandNumber = static_cast<std::int16_t>(band);
    DecodeBand(run);
    SendBand(run);
    ShowCount(run, run.state.BandNumber * 8, CountShown);
  }
}

}  // namespace

void DecodeBand(DotRun& run) {
  run.state.band = {};
  for (auto& row : run.state.band) {
    DecodeImageRow(run, RowColumns(run, row), BandDecoded);
  }
}

std::array<std::uint8_t, BandCommandSize> BandCommand(
    std::uint16_t bytesPerLine) {
  const auto n = static_cast<std::uint16_t>(bytesPerLine * 8);
  return {BandCommandStart[0], BandCommandStart[1], BandCommandStart[2],
          static_cast<std::uint8_t>(n & 0xFF),
          static_cast<std::uint8_t>(n >> 8)};
}

std::array<std::uint8_t, 8> ColumnBytes(const BandBuffer& band, std::size_t c) {
  const std::size_t column = Index1(c, BandColumns);
  // The 8 x 8 block as one 64-bit word, row 1 in the top byte, then
  // transposed in three steps that swap 1 x 1, 2 x 2 and 4 x 4 sub-blocks
  // across the diagonal: byte k of the result is then pixel k of every row,
  // row 1 in its top bit.
  std::uint64_t x = 0;
  for (const auto& row : band) x = (x << 8) | row[column];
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

int RunDotPrint(DotRun& run) { return RunPrint(run, DotSteps, PrintBands); }
