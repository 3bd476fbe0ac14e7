// pcxdot: prints a monochrome PCX image on an ESC/P dot-matrix printer.
#include "host/host.h"
#include "pcxdot/dot_print.h"

int main() {
  DotRun run(StartHost(LPT1_DEVICE, LPT1_MAKE_CAPTURE));
  run.dos.Exit(RunDotPrint(run));
}
