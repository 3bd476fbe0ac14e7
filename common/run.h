// One run of a program: the platform it runs on, its console and its
// pending error. Each program's run adds what that program keeps (its
// state), so that everything a run changes lives in the one object that
// main (or a test) makes fresh for it: nothing of a run is global, nothing
// needs a reset, and two runs never meet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/platform.h"

// The console's state: empty buffers and no input seen in a new run.
struct ConsoleState {
  static constexpr std::size_t BufferSize = 128;  // bytes, both directions

  bool outputIsDevice = false;
  std::array<std::uint8_t, BufferSize> out = {};
  std::size_t outLength = 0;
  std::array<std::uint8_t, BufferSize> in = {};
  std::size_t inPosition = 0;
  std::size_t inLength = 0;
  bool inputEnded = false;  // descriptor 0 gave its end once: it stays ended
  // The last line ended at a CR whose next byte had not come yet: an LF
  // that comes next is the rest of that line end.
  bool lineFeedMayFollow = false;
};

struct Run {
  // A new run on `platform`; asks once what standard output is.
  explicit Run(Platform& platform)
      : dos(platform), console{platform.OutputIsDevice()} {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Platform& dos;
  ConsoleState console;
  // The first failure not yet reported (a console step before its check,
  // a printer that would not open): its DOS error number, 0 for none.
  // While it is set console output does nothing, and the next check or
  // checked operation stops the program with it (common/stop.h).
  int pending = 0;
};

// A run of one program: the run itself and what the program keeps, made
// fresh with it.
template <typename State>
struct RunOf : Run {
  using Run::Run;
  State state = {};
};

// Leaves `error` pending unless an earlier one is (0 leaves nothing).
inline void SetPending(Run& run, int error) {
  if (run.pending == 0) run.pending = error;
}
