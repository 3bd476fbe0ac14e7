// const2dbf: turns a constants file into a dBase III table.
#include "const2dbf/export.h"
#include "host/host.h"

int main() {
  Platform& dos = StartHost(LPT1_DEVICE);
  ExportToEnd(dos);
}
