// A redirected standard input that begins with a byte-order mark, on
// Windows: the program reads each line in the console's code page, for its
// echo (a character that the code page lacks is a `?` on the screen only),
// while the host keeps the line as read, in UTF-16, for opening the file
// that the line names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/marked_input.h"

class MarkedLines {
 public:
  // `codePage` is the one that the program's bytes are in.
  explicit MarkedLines(unsigned codePage) : codePage_(codePage) {}

  // Takes the next `size` bytes of the input and appends to `out` what the
  // program reads of them: without a mark the bytes themselves; after one,
  // each line once it has ended, in the code page.
  void Take(const std::uint8_t* data, std::size_t size, std::string& out);
  // The input has ended: what was held back.
  void End(std::string& out);

  // The UTF-16 of a recent line that the program read as `name` (up to a
  // NUL, as the program passes a name), or an empty view with no data when
  // no line was read so.
  std::wstring_view WideLineOf(const char* name) const;

 private:
  void GiveLines(std::string& out, bool ended);
  void GiveLine(std::string_view utf8, std::string& out, bool remembered);

  struct Line {
    std::string shown;   // as the program reads it, up to a NUL
    std::wstring wide;   // as the file holds it, up to a NUL
  };
  // The last lines given: enough for the names asked while the console's
  // buffer reads ahead.
  static constexpr std::size_t Remembered = 8;

  unsigned codePage_;
  MarkDecoder decoder_;
  std::string held_;  // UTF-8 of a line not yet ended
  std::array<Line, Remembered> lines_;
  std::size_t nextLine_ = 0;
};
