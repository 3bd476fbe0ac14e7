// pcxdot: prints a monochrome PCX image on an ESC/P dot-matrix printer.
#include "host/host.h"
#include "pcxdot/dot_print.h"

int main() {
  Platform& dos = StartHost(LPT1_DEVICE);
  RunDotPrint(dos);
}
