// pcxlaser: prints a monochrome PCX image on a PCL laser printer.
#include "host/host.h"
#include "pcxlaser/laser_print.h"

int main() {
  LaserRun run(StartHost(LPT1_DEVICE, LPT1_MAKE_CAPTURE));
  run.dos.Exit(RunLaserPrint(run));
}
