#include "common/stop.h"

#include <cstdio>
#include <cstdlib>

#include "common/console.h"
#include "common/pending_error.h"

void StartRun(Platform& dos) {
  ClearPending();
  ResetConsole(dos.OutputIsDevice());
}

void CheckIo(Platform& dos, Place place) {
  const int error = PendingError();
  if (error == 0) return;
  // What the program wrote before the failure still reaches the console,
  // then the message itself, both past any failure of standard output.
  char message[48];
  std::snprintf(message, sizeof message, "Runtime error %03d at %04X:%04X.\r\n",
                error, static_cast<unsigned>(place.module),
                static_cast<unsigned>(place.step));
  WriteDirect(dos, message);
  dos.Exit(error);
}

void EndProgram(Platform& dos, Place place, int exitCode) {
  FlushOutput(dos);
  CheckIo(dos, place);
  dos.Exit(exitCode);
  std::abort();  // Exit never returns
}
