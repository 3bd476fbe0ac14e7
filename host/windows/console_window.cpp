#include "host/windows/console_window.h"

#include <windows.h>

#include <string_view>

namespace {

constexpr std::string_view CloseLine = "Press Enter to close this window.";
constexpr std::string_view LineBreak = "\r\n";

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetConsoleMode(handle, &mode) != 0;
}

// Whether no other process (a cmd or PowerShell, a parent that waits) is
// attached to this process's console: then the console was made for this
// process, and it goes when the process ends.
bool AloneOnConsole() {
  DWORD processes[2] = {};
  return ::GetConsoleProcessList(processes, 2) == 1;
}

void Write(HANDLE output, std::string_view text) {
  DWORD written = 0;
  ::WriteConsoleA(output, text.data(), static_cast<DWORD>(text.size()),
                  &written, nullptr);
}

// Whether the console's cursor is not at the start of a line.
bool MidLine(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  return ::GetConsoleScreenBufferInfo(output, &screen) != 0 &&
         screen.dwCursorPosition.X != 0;
}

// Reads key presses until Enter or Ctrl-C, or until the console input
// fails (the window is being closed).
void AwaitEnter(HANDLE input) {
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &read)) return;
    if (read == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (!key.bKeyDown) continue;
    if (key.wVirtualKeyCode == VK_RETURN || key.uChar.UnicodeChar == L'\r' ||
        key.uChar.UnicodeChar == 0x03) {
      return;
    }
  }
}

}  // namespace

void HoldOwnConsoleWindow() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsConsole(input) || !IsConsole(output) || !AloneOnConsole()) return;
  // The console is made ready before the close line shows, never after:
  // raw keys (Ctrl-C comes as a key too, rather than ending the process
  // with the exit code of an interruption), and the keys typed while the
  // program ran thrown away. An Enter pressed once the line is on the
  // screen then always closes the window, however soon it comes.
  ::SetConsoleMode(input, 0);
  ::FlushConsoleInputBuffer(input);
  if (MidLine(output)) Write(output, LineBreak);
  Write(output, CloseLine);
  AwaitEnter(input);
}
