// dbf2const: turns a dBase III table back into a constants file.
#include "common/host_platform.h"
#include "dbf2const/import.h"

int main() {
  HostPlatform dos(LPT1_DEVICE);
  ImportToEnd(dos);
}
