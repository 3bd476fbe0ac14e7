// The console dialogue: standard output through a 128-byte buffer, prompts,
// line input and one-character answers.
//
// Standard output that is a character device is written at the end of every
// output step (EndStep); redirected to a file it goes out in blocks of 128
// bytes and at the end of the program. Every operation here is checked: a
// failure stays pending in the run (common/run.h), and nothing is done while
// an error is pending, but for WriteDirect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/fixed_text.h"
#include "common/platform.h"
#include "common/run.h"

// The most characters of a line that ReadLine gives a program.
constexpr std::size_t LineCapacity = 80;
// The most characters of a line that ReadLine keeps as typed, for the
// host: any name within the host's limit (common/platform.h), and one more
// character, so that a longer name is seen to be longer.
constexpr std::size_t LineRoom = TypedNameRoom + 1;

// One line: the characters that the program reads (at most the capacity of
// the read), and the line as typed, of which they are the start.
struct LineText {
  FixedText<LineCapacity> read;
  // The first LineRoom characters of the line as typed. They live in the
  // console's one buffer of static storage, never on the stack (a name may
  // take thousands of bytes): the view holds until the next line is read.
  std::string_view typed;

  // What the program reads: the line as it shows it.
  std::string_view View() const { return read.View(); }
  // The line as typed, as far as it is kept.
  std::string_view Typed() const { return typed; }
};

// Appends to the standard output buffer; a full buffer is written out.
void WriteText(Run& run, std::string_view text);
void WriteBytes(Run& run, const std::uint8_t* data, std::size_t size);
// Writes CR LF.
void WriteLineEnd(Run& run);
// A number in decimal, with a minus sign when negative, right-aligned with
// blanks in `width` characters and widened when it has more digits.
void WriteNumber(Run& run, long value, int width);
// Ends an output step: on a character device the buffer is written now.
void EndStep(Run& run);
// Writes whatever the buffer holds (the end of the program).
void FlushOutput(Run& run);
// A prompt: the text, shown at once.
void WritePrompt(Run& run, std::string_view text);
// A whole message line: the parts, CR LF, shown at once.
void WriteLine(Run& run, std::string_view text);

// Reads one line of standard input: its first `capacity` characters (at
// most LineCapacity, whatever `capacity` says) up to the line end (CR, LF or
// CR LF) are the text; the rest of the line and its line end are dropped,
// but for the first LineRoom characters, kept as typed for the host. A line
// ends at its CR without waiting for the byte after it; an LF that comes
// next is part of that line end. The byte 1Ah, like the end of descriptor 0, is
// the end of the input: it is not consumed, and a line read there is empty.
void ReadLine(Run& run, LineText& line, std::size_t capacity);

// Reads the first character of the next line and drops the rest of it: CR
// for an empty line, 1Ah at the end of the input.
char ReadAnswer(Run& run);

// Direct console output: writes what the buffer holds, then `text`, at
// once and even while an error is pending. A failure of these writes is not
// kept, since nothing is left to report it: the run-time error message goes
// out this way.
void WriteDirect(Run& run, std::string_view text);
