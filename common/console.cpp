#include "common/console.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t BufferSize = ConsoleState::BufferSize;
constexpr std::uint8_t EndOfInput = 0x1A;
constexpr int NoByte = -1;

// Hands what the buffer holds to standard output and empties the buffer;
// the DOS error of the write, 0 for none or for an empty buffer.
int WriteBuffer(Run& run) {
  const std::size_t length = run.console.outLength;
  run.console.outLength = 0;
  return length == 0 ? 0 : run.dos.WriteOutput(run.console.out.data(), length);
}

void WriteOut(Run& run) { SetPending(run, WriteBuffer(run)); }

// The next byte in the input buffer without taking it, reading standard
// input when the buffer is empty; NoByte at the end of the input (1Ah or the
// end of descriptor 0) and after a failed read.
int PeekBuffered(Run& run) {
  if (run.pending != 0) return NoByte;
  if (run.console.inPosition == run.console.inLength) {
    if (run.console.inputEnded) return NoByte;
    std::size_t got = 0;
    const int error = run.dos.ReadInput(run.console.in.data(), BufferSize, got);
    if (error != 0) {
      SetPending(run, error);
      return NoByte;
    }
    if (got == 0) {
      run.console.inputEnded = true;
      return NoByte;
    }
    run.console.inPosition = 0;
    run.console.inLength = std::min(got, BufferSize);
  }
  const std::uint8_t byte = run.console.in[run.console.inPosition];
  return byte == EndOfInput ? NoByte : byte;
}

void TakeInput(Run& run) { ++run.console.inPosition; }

// The next input byte without taking it, as PeekBuffered; first drops the
// LF of a CR LF line end whose CR ended the last line.
int PeekInput(Run& run) {
  for (;;) {
    const int byte = PeekBuffered(run);
    if (!run.console.lineFeedMayFollow) return byte;
    run.console.lineFeedMayFollow = false;
    if (byte != '\n') return byte;
    TakeInput(run);
  }
}

// Whether the byte just taken ends its line: an LF, a CR, or a CR LF pair.
// A line ends at its CR at once, never waiting for the byte after it (a
// terminal in raw mode sends CR alone): an LF already in the buffer is taken
// now, one still to come by the next read.
bool EndsLine(Run& run, int byte) {
  if (byte == '\n') return true;
  if (byte != '\r') return false;
  if (run.console.inPosition < run.console.inLength &&
      run.console.in[run.console.inPosition] == '\n') {
    TakeInput(run);
    return true;
  }
  run.console.lineFeedMayFollow = true;
  return true;
}

// Takes the rest of the line and its line end; stops before the end of the
// input.
void DropRestOfLine(Run& run) {
  for (int byte = PeekInput(run); byte != NoByte; byte = PeekInput(run)) {
    TakeInput(run);
    if (EndsLine(run, byte)) return;
  }
}

}  // namespace

void WriteBytes(Run& run, const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 1; i <= size; ++i) {
    if (run.pending != 0) return;
    run.console.out[run.console.outLength++] = data[i - 1];
    if (run.console.outLength == BufferSize) WriteOut(run);
  }
}

void WriteText(Run& run, std::string_view text) {
  WriteBytes(run, reinterpret_cast<const std::uint8_t*>(text.data()),
             text.size());
}

void WriteLineEnd(Run& run) { WriteText(run, "\r\n"); }

void WriteNumber(Run& run, long value, int width) {
  // The field is built from its right end: the digits from the lowest up,
  // on the magnitude as unsigned so that the smallest long has one too,
  // then the sign, then the blanks in front.
  constexpr std::size_t FieldRoom = 32;  // characters
  char field[FieldRoom];
  std::size_t first = FieldRoom;
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  do {
    field[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) field[--first] = '-';
  // A width beyond the field's room is cut to it.
  const std::size_t wanted =
      width < 0 ? 0 : std::min(static_cast<std::size_t>(width), FieldRoom);
  while (FieldRoom - first < wanted) field[--first] = ' ';
  WriteText(run, {field + first, FieldRoom - first});
}

void EndStep(Run& run) {
  if (run.console.outputIsDevice && run.pending == 0) WriteOut(run);
}

void FlushOutput(Run& run) {
  if (run.pending == 0) WriteOut(run);
}

void WritePrompt(Run& run, std::string_view text) {
  WriteText(run, text);
  EndStep(run);
}

void WriteLine(Run& run, std::string_view text) {
  WriteText(run, text);
  WriteLineEnd(run);
  EndStep(run);
}

void ReadLine(Run& run, LineText& line, std::size_t capacity) {
  // The line as typed: one buffer for every line of the process, in static
  // storage. A line is read right before its name is used, so one is
  // enough.
  static std::array<char, LineRoom> typed;
  const std::size_t read = std::min(capacity, LineCapacity);
  std::size_t typedLength = 0;
  line.read.length = 0;
  line.typed = {};
  for (int byte = PeekInput(run); byte != NoByte; byte = PeekInput(run)) {
    TakeInput(run);
    if (EndsLine(run, byte)) break;
    if (typedLength < LineRoom) typed[typedLength++] = static_cast<char>(byte);
    if (line.read.length < read) {
      line.read.text[line.read.length++] = static_cast<char>(byte);
    }
  }
  line.typed = {typed.data(), typedLength};
}

char ReadAnswer(Run& run) {
  const int first = PeekInput(run);
  if (first == NoByte) return static_cast<char>(EndOfInput);
  if (first == '\r' || first == '\n') {
    DropRestOfLine(run);
    return '\r';
  }
  TakeInput(run);
  DropRestOfLine(run);
  return static_cast<char>(first);
}

void WriteDirect(Run& run, std::string_view text) {
  (void)WriteBuffer(run);
  (void)run.dos.WriteOutput(reinterpret_cast<const std::uint8_t*>(text.data()),
                            text.size());
}
