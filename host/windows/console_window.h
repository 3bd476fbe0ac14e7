// The console window that Windows makes for a program started from
// Explorer (a double click, a shortcut) closes the moment the program ends,
// taking its last message with it. This keeps such a window open until the
// user has read it.
#pragma once

// When this process is the only one on its console, and standard input and
// output are both that console, writes "Press Enter to close this window."
// on a line of its own (after a line break when the cursor is not at the
// start of a line) and waits for Enter (or Ctrl-C) at the console; keys
// typed before the line was shown do not count. In every other case (the
// program was started from cmd, PowerShell or another program sharing its
// console, or its input or output is redirected) it does nothing at all, so
// that the program's bytes and exit code stay what they are.
void HoldOwnConsoleWindow();
