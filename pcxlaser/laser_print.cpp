#include "pcxlaser/laser_print.h"

#include <algorithm>
#include <cassert>

#include "common/console.h"
#include "common/checked_io.h"
#include "common/stop.h"
#include "pcx/pcx_reader.h"

namespace {

// The places of the program; the reader's own are under ReaderModule.
constexpr std::uint16_t ReaderModule = LaserProgram | 0x01;
constexpr std::uint16_t PrintModule = LaserProgram | 0x02;
constexpr Place StartSent{PrintModule, 0x0001};
constexpr Place RowDecoded{PrintModule, 0x0002};
constexpr Place RowSent{PrintModule, 0x0003};
constexpr Place CountShown{PrintModule, 0x0004};
constexpr Place EndSent{PrintModule, 0x0005};
constexpr Place ImageClosed{PrintModule, 0x0006};
constexpr Place Finished{PrintModule, 0x0007};

constexpr PcxDialogue LaserDialogue{ReaderModule, 120, "BAD PCX FORMAT"};

// ESC * t 150 R (150 dots per inch), then ESC * r A (start raster graphics).
constexpr std::array<std::uint8_t, 11> RasterStart{
    0x1B, '*', 't', '1', '5', '0', 'R', 0x1B, '*', 'r', 'A'};
// ESC * r B (end raster graphics), then a form feed to eject the page.
constexpr std::array<std::uint8_t, 5> RasterEnd{0x1B, '*', 'r', 'B', 0x0C};

constexpr std::size_t CommandRoom = 7;    // bytes, the longest RowCommand
constexpr std::size_t RowCapacity = 120;  // bytes

// The program's state for one run: zero in a new process.
struct LaserState {
  std::int16_t RowNumber = 0;
  // One row as it goes to the printer in a single write: the RowCommand
  // ends where RowData begins, at byte 8; a shorter command starts later.
  std::array<std::uint8_t, CommandRoom + RowCapacity> line = {};
  std::size_t commandLength = 0;
};
LaserState state;

// RowData as it lies in the row's printer line.
std::span<std::uint8_t> RowBytes() {
  assert(BytesPerLine() <= RowCapacity);
  return {state.line.data() + CommandRoom, BytesPerLine()};
}

// One printer write, checked: a failure stops the program at `place`, so
// nothing more reaches the printer.
void Send(Platform& dos, std::span<const std::uint8_t> bytes, Place place) {
  SendToPrinter(dos, bytes.data(), bytes.size());
  CheckIo(dos, place);
}

// Puts the RowCommand for this image's rows in front of RowData.
void PlaceRowCommand() {
  const RowCommandBytes command = RowCommand(BytesPerLine());
  state.commandLength = command.length;
  std::copy_n(command.bytes.begin(), command.length,
              state.line.begin() + (CommandRoom - command.length));
}

// The RowCommand and RowData right behind it, in one write.
void SendRow(Platform& dos) {
  const std::size_t start = CommandRoom - state.commandLength;
  Send(dos, {state.line.data() + start, state.commandLength + BytesPerLine()},
       RowSent);
}

// The row number, in place: the carriage return lets the next number
// overwrite it.
void ShowCount(Platform& dos) {
  WriteNumber(dos, state.RowNumber, 3);
  WriteText(dos, "\r");
  EndStep(dos);
  CheckIo(dos, CountShown);
}

// Every image row, none when ImageLength is below 1: decoded, sent and
// counted before the next is read.
void PrintRows(Platform& dos) {
  const int rows = ImageLength();
  for (int row = 1; row <= rows; ++row) {
    state.RowNumber = static_cast<std::int16_t>(row);
    DecodeRow(dos);
    SendRow(dos);
    ShowCount(dos);
  }
}

}  // namespace

RowCommandBytes RowCommand(std::uint16_t bytesPerLine) {
  RowCommandBytes command;
  char digits[5];
  std::size_t count = 0;
  unsigned value = bytesPerLine;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  assert(count + 4 <= command.bytes.size());
  command.bytes[command.length++] = 0x1B;
  command.bytes[command.length++] = '*';
  command.bytes[command.length++] = 'b';
  for (std::size_t i = count; i >= 1; --i) {
    command.bytes[command.length++] = static_cast<std::uint8_t>(digits[i - 1]);
  }
  command.bytes[command.length++] = 'W';
  return command;
}

void DecodeRow(Platform& dos) {
  const std::span<std::uint8_t> row = RowBytes();
  std::fill(row.begin(), row.end(), std::uint8_t{0});
  DecodeImageRow(dos, row);
  CheckIo(dos, RowDecoded);
}

std::span<const std::uint8_t> RowData() { return RowBytes(); }

void RunLaserPrint(Platform& dos) {
  StartRun(dos);
  state = {};
  // A printer that cannot be opened stops the program at the first prompt.
  OpenPrinterChannel(dos);
  AskPcxFile(dos, LaserDialogue);
  PlaceRowCommand();
  Send(dos, RasterStart, StartSent);
  PrintRows(dos);
  Send(dos, RasterEnd, EndSent);
  CloseImageFile(dos);
  CheckIo(dos, ImageClosed);
  WriteLine(dos, "SUCCESSFULL");
  EndProgram(dos, Finished, 0);
}
