// The console line reader on any input bytes, handed out in reads of any
// size, with any sequence of line reads (capacity 1 to 80) and one-character
// answers.
//
// Input layout: byte 1 gives the size of the host's reads (1 to 128 bytes),
// byte 2 the number of operations (1 to 16), then one byte per operation
// (bit 7 set: an answer; else a line of capacity 1 + value mod 80), and the
// rest is standard input.
//
// Property: every line and every answer is the one that a reader written
// here from the rules gives: a line ends at CR, LF or CR LF, and its first
// `capacity` characters are kept; 1Ah or the end of the input ends the
// input for good; an answer is the first character of the next line, CR
// for an empty line and 1Ah at the end. No read fails, nothing is pending.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/checked_io.h"
#include "common/console.h"
#include "common/stop.h"
#include "testing/fake_platform.h"

namespace {

constexpr std::uint8_t EndOfInput = 0x1A;

// The rules, on the whole input at once.
class ModelReader {
 public:
  explicit ModelReader(std::string_view input)
      : input_(input.substr(0, input.find(static_cast<char>(EndOfInput)))) {}

  std::string Line(std::size_t capacity) {
    std::string text;
    while (position_ < input_.size()) {
      const char c = input_[position_++];
      if (c == '\n') break;
      if (c == '\r') {
        if (position_ < input_.size() && input_[position_] == '\n') {
          ++position_;
        }
        break;
      }
      if (text.size() < capacity) text += c;
    }
    return text;
  }

  char Answer() {
    if (position_ == input_.size()) return static_cast<char>(EndOfInput);
    const char first = input_[position_];
    Line(0);
    return first == '\n' ? '\r' : first;
  }

 private:
  std::string_view input_;
  std::size_t position_ = 0;
};

[[noreturn]] void Fail(const char* what, int operation) {
  std::fprintf(stderr, "operation %d: %s\n", operation, what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunk = data[0] % 128 + 1;
  const std::size_t operations =
      std::min<std::size_t>(data[1] % 16 + 1, size - 2);
  const std::uint8_t* codes = data + 2;
  const std::string_view input(
      reinterpret_cast<const char*>(data + 2 + operations),
      size - 2 - operations);

  FakePlatform fake;
  fake.input.assign(input.begin(), input.end());
  fake.inputChunk = chunk;
  Run run(fake);
  ModelReader model(input);

  for (std::size_t n = 1; n <= operations; ++n) {
    const std::uint8_t code = codes[n - 1];
    const int operation = static_cast<int>(n);
    if ((code & 0x80) != 0) {
      const char got = ReadAnswer(run);
      if (got != model.Answer()) Fail("wrong answer", operation);
    } else {
      const std::size_t capacity = code % 80 + 1;
      LineText line;
      ReadLine(run, line, capacity);
      if (line.View().size() > capacity) Fail("line over its capacity", operation);
      if (line.Typed().size() > LineRoom ||
          line.Typed().substr(0, line.View().size()) != line.View()) {
        Fail("the line as typed does not begin with what was read", operation);
      }
      if (line.View() != model.Line(capacity)) Fail("wrong line", operation);
    }
    if (run.pending != 0) Fail("an error is pending", operation);
  }
  if (!fake.output.empty()) Fail("reading wrote to standard output", 0);
  return 0;
}
