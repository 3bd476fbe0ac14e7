// The console dialogue: standard output through a 128-byte buffer, prompts,
// line input and one-character answers.
//
// Standard output that is a character device is written at the end of every
// output step (EndStep); redirected to a file it goes out in blocks of 128
// bytes and at the end of the program. Every operation here is checked in
// the way of common/runtime.h: it does nothing while an error is pending.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/platform.h"
#include "common/runtime.h"

// One line as typed, up to its capacity (80 or 79 characters).
struct LineText {
  std::array<char, 80> text = {};
  std::uint8_t length = 0;
  std::string_view View() const { return {text.data(), length}; }
};

// Appends to the standard output buffer; a full buffer is written out.
void WriteText(Platform& dos, std::string_view text);
void WriteBytes(Platform& dos, const std::uint8_t* data, std::size_t size);
// Writes CR LF.
void WriteLineEnd(Platform& dos);
// A number in decimal, with a minus sign when negative, right-aligned with
// blanks in `width` characters and widened when it has more digits.
void WriteNumber(Platform& dos, long value, int width);
// Ends an output step: on a character device the buffer is written now.
void EndStep(Platform& dos);
// Writes whatever the buffer holds (end of the program, run-time error).
void FlushOutput(Platform& dos);
// A prompt: the text, shown at once.
void WritePrompt(Platform& dos, std::string_view text);
// A whole message line: the parts, CR LF, shown at once.
void WriteLine(Platform& dos, std::string_view text);

// Reads one line of standard input: its first `capacity` characters (1 to
// 80) up to the line end (CR, LF or CR LF) are the text; the rest of the line
// and its line end are dropped. The byte 1Ah, like the end of descriptor 0,
// is the end of the input: it is not consumed, and a line read there is
// empty.
void ReadLine(Platform& dos, LineText& line, std::size_t capacity);

// A prompt and the line that answers it, each checked at its own place:
// the run-time error stop of common/runtime.h ends the program on failure.
void AskName(Platform& dos, std::string_view prompt, Place promptPlace,
             LineText& name, std::size_t capacity, Place readPlace);
// A message line (`prefix`, then `message`, then CR LF), shown at once and
// checked at `place`.
void ReportLine(Platform& dos, std::string_view prefix,
                std::string_view message, Place place);

// Reads the first character of the next line and drops the rest of it: CR
// for an empty line, 1Ah at the end of the input.
char ReadAnswer(Platform& dos);

// Back to a new process's console: empty buffers, no input seen.
void ResetConsole(bool outputIsDevice);

// For the run-time error stop only: writes what the buffer holds even while
// an error is pending, and writes text at once past the buffer. Both ignore
// failures, since the program is stopping for an earlier one.
void WriteBufferedOutputAnyway(Platform& dos);
void WriteDirect(Platform& dos, std::string_view text);
