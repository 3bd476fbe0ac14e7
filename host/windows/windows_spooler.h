// The queue of the Windows spooler that a printer path names.
#pragma once

#include "host/windows/spooler_queue.h"

// The queue that `path` names ("spooler:" for the default printer,
// "spooler:NAME" for another), on the real spooler; null for any other
// path, a device or a file. One queue for the process.
SpoolerQueue* SpoolerQueueFor(const wchar_t* path);
