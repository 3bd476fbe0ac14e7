// const2dbf: turns a constants file into a dBase III table.
#include "const2dbf/export.h"
#include "host/host.h"

int main() {
  ExportRun run(StartHost(LPT1_DEVICE));
  run.dos.Exit(RunExport(run));
}
