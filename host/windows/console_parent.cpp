// A parent of a console program, starting it as some parents do: with
// Ctrl-C turned off for its children (SetConsoleCtrlHandler(NULL, TRUE),
// which they inherit), or in a process group of its own
// (CREATE_NEW_PROCESS_GROUP, as `start /b` does). A tool of the console
// tests (tests/windows/console_test.py), never shipped.
//
//   console_parent ctrl-c-off|new-group PROGRAM [ARGUMENT...]
//
// Runs PROGRAM in this console with this one's standard handles, waits for
// it, and ends with its exit code; 2 for a wrong use, 3 when PROGRAM does
// not start. The parent itself lives through Ctrl-C.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Takes Ctrl-C for the parent alone: a handler is not inherited.
BOOL WINAPI KeepOn(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  DWORD flags = 0;
  if (std::strcmp(argv[1], "ctrl-c-off") == 0) {
    if (!::SetConsoleCtrlHandler(nullptr, TRUE)) return 3;
  } else if (std::strcmp(argv[1], "new-group") == 0) {
    flags = CREATE_NEW_PROCESS_GROUP;
    if (!::SetConsoleCtrlHandler(KeepOn, TRUE)) return 3;
  } else {
    return 2;
  }
  std::string line;
  for (int i = 3; i <= argc; ++i) {
    if (!line.empty()) line += ' ';
    line += '"';
    line += argv[i - 1];
    line += '"';
  }
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION child = {};
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags,
                        nullptr, nullptr, &start, &child)) {
    return 3;
  }
  ::CloseHandle(child.hThread);
  DWORD code = 3;
  if (::WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(child.hProcess, &code)) {
    code = 3;
  }
  ::CloseHandle(child.hProcess);
  return static_cast<int>(code);
}
