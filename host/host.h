// The host of the operating system that the program was built for: the one
// entry point of the programs' main()s. Each host target (host/posix,
// host/windows, host/web) provides it; nothing else in a program knows which
// one it runs on.
#pragma once

#include "common/platform.h"

// Sets up this process's host, with `printerPath` standing for LPT1, and
// returns it; called once, at the start of main(). The POSIX and Windows
// hosts install the Ctrl-C handling and ask once what standard output is;
// the web host's LPT1 and console are the page's, and it ignores
// `printerPath`. LPT1 is never created, but in a capture build that makes
// its capture file (`makeCapture`) when it is missing.
Platform& StartHost(const char* printerPath, bool makeCapture = false);
