#include "common/console.h"

#include <cassert>

#include "common/pending_error.h"

namespace {

constexpr std::size_t BufferSize = 128;  // bytes, both directions
constexpr std::uint8_t EndOfInput = 0x1A;
constexpr int NoByte = -1;

// The console's state: zero in a new process.
struct ConsoleState {
  bool outputIsDevice = false;
  std::uint8_t out[BufferSize] = {};
  std::size_t outLength = 0;
  std::uint8_t in[BufferSize] = {};
  std::size_t inPosition = 0;
  std::size_t inLength = 0;
  bool inputEnded = false;  // descriptor 0 gave its end once: it stays ended
  // The last line ended at a CR whose next byte had not come yet: an LF
  // that comes next is the rest of that line end.
  bool lineFeedMayFollow = false;
};
ConsoleState console;

// Hands what the buffer holds to standard output and empties the buffer;
// the DOS error of the write, 0 for none or for an empty buffer.
int WriteBuffer(Platform& dos) {
  const std::size_t length = console.outLength;
  console.outLength = 0;
  return length == 0 ? 0 : dos.WriteOutput(console.out, length);
}

void WriteOut(Platform& dos) { SetPending(WriteBuffer(dos)); }

// The next byte in the input buffer without taking it, reading standard
// input when the buffer is empty; NoByte at the end of the input (1Ah or the
// end of descriptor 0) and after a failed read.
int PeekBuffered(Platform& dos) {
  if (PendingError() != 0) return NoByte;
  if (console.inPosition == console.inLength) {
    if (console.inputEnded) return NoByte;
    std::size_t got = 0;
    const int error = dos.ReadInput(console.in, BufferSize, got);
    if (error != 0) {
      SetPending(error);
      return NoByte;
    }
    if (got == 0) {
      console.inputEnded = true;
      return NoByte;
    }
    console.inPosition = 0;
    console.inLength = got;
  }
  const std::uint8_t byte = console.in[console.inPosition];
  return byte == EndOfInput ? NoByte : byte;
}

void TakeInput() { ++console.inPosition; }

// The next input byte without taking it, as PeekBuffered; first drops the
// LF of a CR LF line end whose CR ended the last line.
int PeekInput(Platform& dos) {
  for (;;) {
    const int byte = PeekBuffered(dos);
    if (!console.lineFeedMayFollow) return byte;
    console.lineFeedMayFollow = false;
    if (byte != '\n') return byte;
    TakeInput();
  }
}

// Whether the byte just taken ends its line: an LF, a CR, or a CR LF pair.
// A line ends at its CR at once, never waiting for the byte after it (a
// terminal in raw mode sends CR alone): an LF already in the buffer is taken
// now, one still to come by the next read.
bool EndsLine(int byte) {
  if (byte == '\n') return true;
  if (byte != '\r') return false;
  if (console.inPosition < console.inLength &&
      console.in[console.inPosition] == '\n') {
    TakeInput();
    return true;
  }
  console.lineFeedMayFollow = true;
  return true;
}

// Takes the rest of the line and its line end; stops before the end of the
// input.
void DropRestOfLine(Platform& dos) {
  for (int byte = PeekInput(dos); byte != NoByte; byte = PeekInput(dos)) {
    TakeInput();
    if (EndsLine(byte)) return;
  }
}

}  // namespace

void ResetConsole(bool outputIsDevice) {
  console = {};
  console.outputIsDevice = outputIsDevice;
}

void WriteBytes(Platform& dos, const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 1; i <= size; ++i) {
    if (PendingError() != 0) return;
    console.out[console.outLength++] = data[i - 1];
    if (console.outLength == BufferSize) WriteOut(dos);
  }
}

void WriteText(Platform& dos, std::string_view text) {
  WriteBytes(dos, reinterpret_cast<const std::uint8_t*>(text.data()),
             text.size());
}

void WriteLineEnd(Platform& dos) { WriteText(dos, "\r\n"); }

void WriteNumber(Platform& dos, long value, int width) {
  // The field is built from its right end: the digits from the lowest up,
  // on the magnitude as unsigned so that the smallest long has one too,
  // then the sign, then the blanks in front.
  constexpr std::size_t FieldRoom = 32;  // characters
  assert(width >= 0 && static_cast<std::size_t>(width) <= FieldRoom);
  char field[FieldRoom];
  std::size_t first = FieldRoom;
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  do {
    field[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) field[--first] = '-';
  while (FieldRoom - first < static_cast<std::size_t>(width))
    field[--first] = ' ';
  WriteText(dos, {field + first, FieldRoom - first});
}

void EndStep(Platform& dos) {
  if (console.outputIsDevice && PendingError() == 0) WriteOut(dos);
}

void FlushOutput(Platform& dos) {
  if (PendingError() == 0) WriteOut(dos);
}

void WritePrompt(Platform& dos, std::string_view text) {
  WriteText(dos, text);
  EndStep(dos);
}

void WriteLine(Platform& dos, std::string_view text) {
  WriteText(dos, text);
  WriteLineEnd(dos);
  EndStep(dos);
}

void ReadLine(Platform& dos, LineText& line, std::size_t capacity) {
  assert(capacity >= 1 && capacity <= line.text.size());
  line.length = 0;
  for (int byte = PeekInput(dos); byte != NoByte; byte = PeekInput(dos)) {
    TakeInput();
    if (EndsLine(byte)) return;
    if (line.length < capacity) {
      line.text[line.length++] = static_cast<char>(byte);
    }
  }
}

char ReadAnswer(Platform& dos) {
  const int first = PeekInput(dos);
  if (first == NoByte) return static_cast<char>(EndOfInput);
  if (first == '\r' || first == '\n') {
    DropRestOfLine(dos);
    return '\r';
  }
  TakeInput();
  DropRestOfLine(dos);
  return static_cast<char>(first);
}

void WriteDirect(Platform& dos, std::string_view text) {
  (void)WriteBuffer(dos);
  (void)dos.WriteOutput(reinterpret_cast<const std::uint8_t*>(text.data()),
                        text.size());
}
