#include "common/host_platform.h"
#include "pcxlaser/laser_print.h"

int main() {
  HostPlatform dos(LPT1_DEVICE);
  RunLaserPrint(dos);
}
