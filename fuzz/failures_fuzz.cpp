// Any of the four programs on any input file, with any one host call
// failing with any DOS error, through the fake host.
//
// Input layout: byte 1 chooses the program (mod 4), byte 2 the kind of
// call (mod 12, in the order of Call), byte 3 which call of that kind fails (1
// to 256), byte 4 the error (from the list below), byte 5 bit 0 whether
// standard output is a file; the rest is the input file (a constants file, a
// table or an image).
//
// Properties, against a run of the same program on the same input with no
// failure, when the chosen call is made: the calls up to it are those of
// that run, and after it only the console is written; the printer and the
// written file hold a prefix of what that run gave them; the console shows a
// prefix of that run's text and then one ending: the program's own message for
// a lookup, open or create, or "Runtime error NNN at XXXX:XXXX." with the
// injected error as NNN and as exit code, at one of the program's places in the
// failure table (testing/failure_places.h). An image's rows are bounded as in
// testing/bounded_image.h, so that one input never takes long.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "const2dbf/export.h"
#include "dbf2const/import.h"
#include "pcxdot/dot_print.h"
#include "pcxlaser/laser_print.h"
#include "testing/bounded_image.h"
#include "testing/failure_places.h"
#include "testing/fake_platform.h"

namespace {

constexpr std::array<int, 11> Errors{2,   3,   4,   5,   6,  100,
                                     101, 152, 159, 160, 161};

struct Subject {
  const char* name;  // also its name in the failure table
  FakeProgram run;
  std::string inputName;   // the file it reads
  std::string outputName;  // the file it writes, if any
  std::string answers;     // the console input
  int ownExitCode;         // of its own messages
  // Its own message for a failed lookup, open and create.
  std::string lookUpFailed;
  std::string openFailed;
  std::string createFailed;
};

const Subject Programs[] = {
    {"const2dbf", RunExport, "in.kdt", "out.dbf", "in.kdt\r\nout.dbf\r\n", 0,
     "", "in.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n",
     "UNABLE TO CREATE DBase FILE\r\n"},
    {"dbf2const", RunImport, "in.dbf", "out.kdt", "in.dbf\r\nout.kdt\r\n", 0,
     "in.dbf FILE NOT FOUND\r\n", "UNABLE TO OPEN DBase FILE\r\n",
     "NOT UNABLE TO CREATE KDT FILE\r\n"},
    {"pcxdot", RunDotPrint, "in.pcx", "", "in.pcx\r\nY\r\n", 1, "",
     "CANNOT READ FILE in.pcx\r\n", ""},
    {"pcxlaser", RunLaserPrint, "in.pcx", "", "in.pcx\r\nY\r\n", 1, "",
     "CANNOT READ FILE in.pcx\r\n", ""},
};

[[noreturn]] void Fail(const Subject& p, const char* what) {
  std::fprintf(stderr, "%s: %s\n", p.name, what);
  std::abort();
}

struct Outcome {
  std::unique_ptr<FakePlatform> fake = std::make_unique<FakePlatform>();
  int exitCode = -1;
};

Outcome RunProgram(const Subject& p, const std::uint8_t* file, std::size_t size,
                   bool outputIsDevice, Call call, int nth, int error) {
  Outcome run;
  FakePlatform& fake = *run.fake;
  fake.files[p.inputName].bytes.assign(file, file + size);
  fake.input = p.answers;
  fake.inputChunk = 3;
  fake.outputIsDevice = outputIsDevice;
  if (nth > 0) fake.FailCall(call, nth, error);
  run.exitCode = RunOnFake(fake, p.run);
  return run;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

template <typename Bytes>
bool IsPrefix(const Bytes& part, const Bytes& whole) {
  return part.size() <= whole.size() &&
         std::equal(part.begin(), part.end(), whole.begin());
}

// The run-time error line for `error` at one of the program's places; its
// length, or 0 when `output` does not end with one.
std::size_t RuntimeErrorLength(const Subject& p, const std::string& output,
                               int error) {
  char start[32];
  std::snprintf(start, sizeof start, "Runtime error %03d at ", error);
  const std::string head = start;
  const std::size_t length = head.size() + 9 + 3;  // "XXXX:XXXX.\r\n"
  if (output.size() < length) return 0;
  const std::string line = output.substr(output.size() - length);
  if (!StartsWith(line, head) || line.substr(head.size() + 9) != ".\r\n") {
    return 0;
  }
  return IsPlaceOf(p.name, line.substr(head.size(), 9)) ? length : 0;
}

const std::string& OwnMessage(const Subject& p, Call call) {
  static const std::string none;
  switch (call) {
    case Call::FindFirst:
      return p.lookUpFailed;
    case Call::OpenFile:
      return p.openFailed;
    case Call::CreateFile:
      return p.createFailed;
    case Call::ReadInput:
    case Call::WriteOutput:
    case Call::ReadFile:
    case Call::WriteFile:
    case Call::CloseFile:
    case Call::GetDate:
    case Call::OpenPrinter:
    case Call::WritePrinter:
    case Call::ClosePrinter:
      break;
  }
  return none;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 5) return 0;
  const Subject& p = Programs[data[0] % 4];
  const auto call = static_cast<Call>(data[1] % CallKinds);
  const int nth = data[2] + 1;
  const int error = Errors[data[3] % Errors.size()];
  const bool outputIsDevice = (data[4] & 1) == 0;
  std::vector<std::uint8_t> input(data + 5, data + size);
  if (p.inputName == "in.pcx") input = BoundedImage(std::move(input));
  const std::uint8_t* file = input.data();
  const std::size_t fileSize = input.size();

  // A failure that the run never reaches leaves the fake as it is without
  // one, call for call, so that run is the run without failure: nothing is
  // left to compare, and no second run is made.
  const Outcome failed =
      RunProgram(p, file, fileSize, outputIsDevice, call, nth, error);
  const FakePlatform& f = *failed.fake;
  if (f.CallCount(call) < nth) return 0;
  const Outcome good =
      RunProgram(p, file, fileSize, outputIsDevice, call, 0, 0);
  const FakePlatform& g = *good.fake;

  // Where the nth call of the kind stands in the run without failure.
  std::size_t position = 0;
  for (int seen = 0; position < g.log.size(); ++position) {
    if (g.log[position] == call && ++seen == nth) break;
  }

  // A run that stops for a failure of its own writes the run-time error
  // line after its last other call. A failing write there is ignored: the
  // stop is for the earlier failure, whose number stays the exit code.
  std::size_t lastOther = 0;
  for (std::size_t i = 0; i < g.log.size(); ++i) {
    if (g.log[i] != Call::WriteOutput) lastOther = i;
  }
  if (good.exitCode > 1 && call == Call::WriteOutput && position > lastOther) {
    if (failed.exitCode != good.exitCode) Fail(p, "the stop changed");
    if (f.printer != g.printer) Fail(p, "the stop changed the printer");
    return 0;
  }

  if (position >= f.log.size() || f.log[position] != call) {
    Fail(p, "the failing call is missing");
  }
  if (!std::equal(f.log.begin(),
                  f.log.begin() + static_cast<std::ptrdiff_t>(position) + 1,
                  g.log.begin())) {
    Fail(p, "the calls before the failure differ");
  }
  for (std::size_t i = position + 1; i < f.log.size(); ++i) {
    if (f.log[i] != Call::WriteOutput) Fail(p, "a call after the failure");
  }
  if (!IsPrefix(f.printer, g.printer)) Fail(p, "printer not a prefix");
  if (f.files.at(p.inputName).bytes != input) {
    Fail(p, "the input file was changed");
  }
  if (!p.outputName.empty() && f.files.count(p.outputName) != 0 &&
      (g.files.count(p.outputName) == 0 ||
       !IsPrefix(f.files.at(p.outputName).bytes,
                 g.files.at(p.outputName).bytes))) {
    Fail(p, "output file not a prefix");
  }

  const std::string& own = OwnMessage(p, call);
  std::size_t tail = 0;
  if (!own.empty()) {
    if (failed.exitCode != p.ownExitCode) Fail(p, "wrong exit code");
    if (f.output.size() < own.size() ||
        f.output.compare(f.output.size() - own.size(), own.size(), own) != 0) {
      Fail(p, "no own message");
    }
    tail = own.size();
  } else {
    if (failed.exitCode != error) Fail(p, "exit code not the error");
    tail = RuntimeErrorLength(p, f.output, error);
    if (tail == 0) Fail(p, "no run-time error line");
  }
  if (!IsPrefix(f.output.substr(0, f.output.size() - tail), g.output)) {
    Fail(p, "console before the ending is not the run's text");
  }
  return 0;
}
