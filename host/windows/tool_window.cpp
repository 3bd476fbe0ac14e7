// A tool's console window that stays: a tool with a main of its own
// (printpreview, dbfcheck) started alone on its console, by a double click or a file
// dropped on it, keeps its window open after its last message until Enter
// is pressed, as the four programs do (host/windows/console_window.h).
// Linked into such a tool as an object of its own: at the tool's exit,
// whatever it returns, its buffered output is written and then the window
// is held; from cmd, PowerShell or with redirected input or output nothing
// changes.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "host/windows/console_window.h"

namespace {

void HoldAtExit() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  HoldOwnConsoleWindow();
}

// std::cout is made before this, being included above: the handler runs
// before the streams go.
const bool holding = [] { return std::atexit(HoldAtExit) == 0; }();

}  // namespace
