// dbf2const: turns a dBase III table back into a constants file.
#include "dbf2const/import.h"
#include "host/host.h"

int main() {
  ImportRun run(StartHost(LPT1_DEVICE));
  run.dos.Exit(RunImport(run));
}
