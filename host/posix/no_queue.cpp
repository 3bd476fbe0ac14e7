// A build without a print service's library: LPT1 is always a device.
#include "host/posix/print_queue.h"

PrintQueue* PrintQueueFor(const char*) { return nullptr; }
