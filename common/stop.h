// The run-time error stop and the end of a run.
//
// CheckIo, at the end of each checked step, stops the program when a
// failure is pending: it writes what the console still holds, then
//   "Runtime error NNN at XXXX:XXXX." CR LF
// and ends the program with NNN as its exit code. Built on the console
// (common/console.h) and the run's pending error.
#pragma once

#include <cstdint>

#include "common/run.h"

// The place of a checked step, shown as "XXXX:XXXX": the first four digits
// name the program and module, the last four the step. Every place of the
// programs is a row of common/failure_places.h.
struct Place {
  std::uint16_t module = 0;
  std::uint16_t step = 0;
};

// Stops the program with the run-time error of the pending failure, if any:
// writes what is buffered for standard output, then the message, then exits
// with the error number. Returns only when nothing failed.
void CheckIo(Run& run, Place place);

// The end of a run that did not stop with a run-time error: standard output
// is flushed (a failure there is the run-time error at `place`). Returns
// `exitCode`, for main to end the program with.
[[nodiscard]] int EndRun(Run& run, Place place, int exitCode);
