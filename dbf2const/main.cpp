// dbf2const: turns a dBase III table back into a constants file.
#include "dbf2const/import.h"
#include "host/host.h"

int main() {
  Platform& dos = StartHost(LPT1_DEVICE);
  ImportToEnd(dos);
}
