// A build whose LPT1 is a device or a file: no spooler, and no winspool
// among the DLLs that the program needs.
#include "host/windows/windows_spooler.h"

SpoolerQueue* SpoolerQueueFor(const wchar_t*) { return nullptr; }
