#include "common/host_platform.h"
#include "pcxdot/dot_print.h"

int main() {
  HostPlatform dos(LPT1_DEVICE);
  RunDotPrint(dos);
}
