// pcxlaser: prints a monochrome PCX image on a PCL laser printer.
#include "host/host.h"
#include "pcxlaser/laser_print.h"

int main() {
  Platform& dos = StartHost(LPT1_DEVICE);
  RunLaserPrint(dos);
}
