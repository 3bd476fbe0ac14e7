// The PCX dialogue and both printing programs on any image file and any
// answer, through the fake host.
//
// Input layout: byte 1, bits 0 to 2, the length of the answer line (0 to 7
// bytes, which follow), bit 3 set when standard output is a file rather
// than a device; the rest is the image file.
//
// The work of an input is bounded: a header that claims more rows than the
// file could hold, or than a few blocks of it, claims fewer
// (testing/bounded_image.h).
//
// Properties, for pcxdot and pcxlaser alike: the console shows exactly one
// of the program's endings (run-time error 100 for a file shorter than its
// header; the dialogue, then one refusal with exit code 1, or the question
// and nothing more after any answer but Y, or the counts and "SUCCESSFULL"
// with exit code 0); the printer gets nothing unless the user said Y, and
// then exactly the stream that the header promises: the set-up, one band
// (pcxdot, ImageLength div 8 of them) or raster row (pcxlaser, ImageLength
// of them) each with its command and data decoded here from the file, and
// the end sequence. The image is never written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pcxdot/dot_print.h"
#include "pcxlaser/laser_print.h"
#include "testing/bounded_image.h"
#include "testing/expected_printer_bytes.h"
#include "testing/failure_places.h"
#include "testing/fake_platform.h"

namespace {

// The reference model of the expected results is left without coverage
// instrumentation: its branches tell the fuzzer nothing about the programs,
// and tracing them took most of the time of an input.
#define MODEL_CODE __attribute__((no_sanitize("coverage")))

using Bytes = std::vector<std::uint8_t>;

const std::string ImageName = "image.pcx";
constexpr std::size_t HeaderSize = 128;

struct Printer {
  const char* name;
  FakeProgram program;
  unsigned widthLimit;       // bytes per line
  const char* badLength;
  bool bands;  // pcxdot prints bands of 8 rows, pcxlaser raster rows
};

const Printer Printers[] = {
    {"pcxdot", RunDotPrint, 80, "BAD LINE LENGTH", true},
    {"pcxlaser", RunLaserPrint, 120, "BAD PCX FORMAT", false},
};

[[noreturn]] void Fail(const Printer& printer, const char* what) {
  std::fprintf(stderr, "%s: %s\n", printer.name, what);
  std::abort();
}

MODEL_CODE std::string Format(const char* format, long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The run-length rows after the header, read in order: a literal below
// C0h, a run count above it followed by its value, the byte C0h itself
// storing nothing; every byte stored inverted, runs cut at the row's end,
// the rest of the row 0 once the file ends.
class RowDecoder {
 public:
  explicit RowDecoder(const Bytes& file) : file_(file) {}

  MODEL_CODE Bytes Next(std::size_t bytesPerLine) {
    Bytes row(bytesPerLine, 0);
    std::size_t c = 1;
    while (c <= bytesPerLine && position_ < file_.size()) {
      const std::uint8_t b = file_[position_++];
      if (b < 0xC0) {
        row[c++ - 1] = static_cast<std::uint8_t>(~b);
        continue;
      }
      const std::size_t count = b - 0xC0u;
      if (count == 0) continue;
      if (position_ == file_.size()) break;
      const auto value = static_cast<std::uint8_t>(~file_[position_++]);
      for (std::size_t i = c; i < c + count && i <= bytesPerLine; ++i) {
        row[i - 1] = value;
      }
      c += count;
    }
    return row;
  }

 private:
  const Bytes& file_;
  std::size_t position_ = HeaderSize;
};

// One band of eight rows as printer columns: byte k of byte column c holds
// pixel k of that column from every row, row 1 in bit 7.
MODEL_CODE Bytes BandColumns(const Bytes (&rows)[8], std::size_t bytesPerLine) {
  Bytes dots;
  for (std::size_t c = 1; c <= bytesPerLine; ++c) {
    for (unsigned k = 1; k <= 8; ++k) {
      unsigned dot = 0;
      for (unsigned r = 1; r <= 8; ++r) {
        if ((rows[r - 1][c - 1] >> (8 - k)) & 1u) dot |= 0x80u >> (r - 1);
      }
      dots.push_back(static_cast<std::uint8_t>(dot));
    }
  }
  return dots;
}

struct Expected {
  int exitCode = 0;
  std::string console;
  Bytes printer;
};

MODEL_CODE void Append(Bytes& to, const std::string& text) {
  to.insert(to.end(), text.begin(), text.end());
}

MODEL_CODE Expected Expect(const Printer& p, const Bytes& file, bool yes) {
  Expected e;
  e.console = "Which PCX file to print? ";
  if (file.size() < HeaderSize) {
    e.console += RuntimeErrorLine(100, p.name, "HeaderRead");
    e.exitCode = 100;
    return e;
  }
  const auto word = [&file](std::size_t at) {
    return static_cast<unsigned>(file[at] | (file[at + 1] << 8));
  };
  const long width = static_cast<std::int16_t>(word(8) + 1);
  const long length = static_cast<std::int16_t>(word(10) + 1);
  const unsigned bytesPerLine = word(66);
  e.console +=
      Format("WIDTH = %3ld", width) + Format("  LENGTH = %3ld\r\n", length);
  e.console += Format("%2ld bytes/line\r\n", bytesPerLine);
  e.exitCode = 1;
  if (bytesPerLine > p.widthLimit) {
    e.console += "WIDTH TOO LARGE!\r\n";
    return e;
  }
  if (bytesPerLine % 8 != 0) {
    e.console += std::string(p.badLength) + "\r\n";
    return e;
  }
  if (file[65] != 1) {
    e.console += "NOT A MONOCHROME PCX FILE\r\n";
    return e;
  }
  e.exitCode = 0;
  e.console += "\r\nPrinter Ready, Continue? Y/N ";
  if (!yes) return e;

  RowDecoder decoder(file);
  if (p.bands) {
    Append(e.printer, ExpectedPrint::EscPSetUp);
    const unsigned n = bytesPerLine * 8;
    for (long band = 1; band <= length / 8; ++band) {
      Bytes rows[8];
      for (Bytes& row : rows) row = decoder.Next(bytesPerLine);
      const Bytes dots = BandColumns(rows, bytesPerLine);
      const Bytes command = {0x1B, 0x2A, 0x04,
                             static_cast<std::uint8_t>(n % 256),
                             static_cast<std::uint8_t>(n / 256)};
      e.printer.insert(e.printer.end(), command.begin(), command.end());
      e.printer.insert(e.printer.end(), dots.begin(), dots.end());
      Append(e.printer, "\r\n");
      e.console += Format("%3ld\r", band * 8);
    }
    Append(e.printer, ExpectedPrint::EscPReset);
  } else {
    Append(e.printer, ExpectedPrint::PclRasterStart);
    const std::string command = "\x1B*b" + std::to_string(bytesPerLine) + "W";
    for (long row = 1; row <= length; ++row) {
      Append(e.printer, command);
      const Bytes data = decoder.Next(bytesPerLine);
      e.printer.insert(e.printer.end(), data.begin(), data.end());
      e.console += Format("%3ld\r", row);
    }
    Append(e.printer, ExpectedPrint::PclRasterEnd);
  }
  e.console += "SUCCESSFULL\r\n";
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  const std::size_t answerLength = data[0] & 0x07u;
  const bool outputIsFile = (data[0] & 0x08u) != 0;
  if (size < 1 + answerLength) return 0;
  const std::string answer(reinterpret_cast<const char*>(data + 1),
                           answerLength);
  const Bytes file = BoundedImage(Bytes(data + 1 + answerLength, data + size));
  const bool yes = !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');

  for (const Printer& printer : Printers) {
    FakePlatform fake;
    fake.outputIsDevice = !outputIsFile;
    fake.files[ImageName].bytes = file;
    fake.input = ImageName + "\r\n" + answer;
    const int exitCode = RunOnFake(fake, printer.program);
    const Expected want = Expect(printer, file, yes);
    if (exitCode != want.exitCode) Fail(printer, "wrong exit code");
    if (fake.output != want.console) Fail(printer, "wrong console output");
    if (fake.printer != want.printer) Fail(printer, "wrong printer stream");
    if (fake.files[ImageName].bytes != file) Fail(printer, "image changed");
  }
  return 0;
}
