#include "pcxlaser/laser_print.h"

#include <algorithm>

#include "common/checked_io.h"
#include "common/failure_places.h"
#include "pcx/printing.h"

namespace {

// The places of the program, from the table of them; the reader's own
// are under ReaderModule.
consteval Place Step(std::string_view step) {
  return PlaceOf("pcxlaser", step);
}
constexpr std::uint16_t ReaderModule = ReaderModuleOf("pcxlaser");
constexpr Place StartSent = Step("StartSent");
constexpr Place RowDecoded = Step("RowDecoded");
constexpr Place RowSent = Step("RowSent");
constexpr Place CountShown = Step("CountShown");
constexpr Place EndSent = Step("EndSent");
constexpr Place ImageClosed = Step("ImageClosed");
constexpr Place Finished = Step("Finished");
constexpr Place PrinterClosed = Step("PrinterClosed");

constexpr PrintSteps LaserSteps{{ReaderModule, RowCapacity, "BAD PCX FORMAT"},
                                RasterStart,
                                RasterEnd,
                                StartSent,
                                EndSent,
                                PrinterClosed,
                                ImageClosed,
                                Finished};

// The row's data bytes as they lie in its printer line: BytesPerLine of
// them, at most RowCapacity.
std::span<std::uint8_t> RowBytes(LaserRun& run) {
  return RowColumns(run, std::span(run.state.line).subspan(CommandRoom));
}

// Decodes the next image row into its printer line: all its bytes are set
// to 0 first, so a row cut short by the end of the file ends in zero bytes.
void DecodeRow(LaserRun& run) {
  const std::span<std::uint8_t> row = RowBytes(run);
  std::fill(row.begin(), row.end(), std::uint8_t{0});
  DecodeImageRow(run, row, RowDecoded);
}

// The RowCommand and the row's data right behind it, in one write.
void SendRow(LaserRun& run) {
  const std::size_t length = run.state.command.length;
  SendToPrinter(
      run,
      std::span(run.state.line)
          .subspan(CommandRoom - length, length + RowBytes(run).size()),
      RowSent);
}

// Every image row, none when ImageLength is below 1: decoded, sent and
// counted before the next is read.
void PrintRows(LaserRun& run) {
  LaserState& laser = run.state;
  laser.command = RowCommand(run.reader.BytesPerLine);
  const auto command = laser.command.View();
  std::copy(command.begin(), command.end(),
            laser.line.begin() + (CommandRoom - command.size()));
  const int rows = run.reader.ImageLength;
  for (int row = 1; row <= rows; ++row) {
    laser.RowNumber = static_cast<std::int16_t>(row);
    DecodeRow(run);
    SendRow(run);
    ShowCount(run, laser.RowNumber, CountShown);
  }
}

}  // namespace

RowCommandBytes RowCommand(std::uint16_t bytesPerLine) {
  // Five digits hold any 16-bit count: the array has room for all nine
  // bytes of the longest command.
  std::array<std::uint8_t, 5> digits = {};
  std::size_t count = 0;
  unsigned value = bytesPerLine;
  do {
    digits[count++] = static_cast<std::uint8_t>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  RowCommandBytes command;
  for (const std::uint8_t byte : RowCommandStart) {
    command.bytes[command.length++] = byte;
  }
  for (std::size_t i = count; i >= 1; --i) {
    command.bytes[command.length++] = digits[i - 1];
  }
  command.bytes[command.length++] = RowCommandEnd;
  return command;
}

int RunLaserPrint(LaserRun& run) {
  return RunPrint(run, LaserSteps, PrintRows);
}
