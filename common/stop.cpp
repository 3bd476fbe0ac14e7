#include "common/stop.h"

#include <cstdio>

#include "common/console.h"

void CheckIo(Run& run, Place place) {
  const int error = run.pending;
  if (error == 0) return;
  // What the program wrote before the failure still reaches the console,
  // then the message itself, both past any failure of standard output.
  char message[48];
  std::snprintf(message, sizeof message, "Runtime error %03d at %04X:%04X.\r\n",
                error, static_cast<unsigned>(place.module),
                static_cast<unsigned>(place.step));
  WriteDirect(run, message);
  run.dos.Exit(error);
}

int EndRun(Run& run, Place place, int exitCode) {
  FlushOutput(run);
  CheckIo(run, place);
  return exitCode;
}
