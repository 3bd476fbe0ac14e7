// const2dbf: turns a constants file into a dBase III table.
#include "common/host_platform.h"
#include "const2dbf/export.h"

int main() {
  HostPlatform dos(LPT1_DEVICE);
  ExportToEnd(dos);
}
