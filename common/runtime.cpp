/*
 * Guards the platform's calls with one process-wide error number. StartRun begins a run by
 * clearing that number and the console. The operations test the number before they touch the
 * platform and record their own failure in it, apart from the three by typed name, which return
 * theirs. A caller can therefore chain several steps and call CheckIo once after them, which turns
 * a recorded number into the message and the exit.
 */
#include "common/runtime.h"

#include <cstdio>
#include <cstdlib>

#include "common/console.h"
#include "common/dos_errors.h"

namespace {

// The run's error state: zero in a new process.
struct RuntimeState {
  int pending = 0;
};
RuntimeState state;

}  // namespace

HostName MakeHostName(std::string_view typed) {
  HostName name;
  std::size_t length = 0;
  // At most 79 characters are copied, so the NUL lands at index 79 at the latest, the last of the
  // 80 bytes.
  while (length < typed.size() && length < 79 && typed[length] != '\0') {
    name.text[length] = typed[length];
    ++length;
  }
  name.text[length] = '\0';
  return name;
}

void StartRun(Platform& dos) {
  state = {};
  ResetConsole(dos.OutputIsDevice());
}

int PendingError() { return state.pending; }

void SetPending(int error) {
  if (state.pending == 0) state.pending = error;
}

void CheckIo(Platform& dos, Place place) {
  if (state.pending == 0) return;
  const int error = state.pending;
  // What the program wrote before the failure still reaches the console,
  // then the message itself, both past any failure of standard output.
  WriteBufferedOutputAnyway(dos);
  char message[48];
  // Even an error number of 11 characters gives 41 characters and the NUL, which fit the 48 bytes.
  std::snprintf(message, sizeof message, "Runtime error %03d at %04X:%04X.\r\n",
                error, static_cast<unsigned>(place.module),
                static_cast<unsigned>(place.step));
  WriteDirect(dos, message);
  dos.Exit(error);
}

void EndProgram(Platform& dos, Place place, int exitCode) {
  // The flush has to come before the check: it can itself leave an error pending, which would
  // otherwise be lost behind `exitCode`.
  FlushOutput(dos);
  CheckIo(dos, place);
  dos.Exit(exitCode);
  std::abort();  // Exit never returns
}

int LookUpFile(Platform& dos, std::string_view typedName, std::uint64_t& size) {
  size = 0;
  if (state.pending != 0) return state.pending;
  // The temporary HostName lives until FindFirst returns, so the pointer to its text is valid for
  // the call but not after it.
  return dos.FindFirst(MakeHostName(typedName).text, size);
}

int OpenByName(Platform& dos, std::string_view typedName, FileHandle& handle) {
  if (state.pending != 0) return state.pending;
  return dos.OpenFile(MakeHostName(typedName).text, handle);
}

int CreateByName(Platform& dos, std::string_view typedName,
                 FileHandle& handle) {
  if (state.pending != 0) return state.pending;
  return dos.CreateFile(MakeHostName(typedName).text, handle);
}

void ReadExact(Platform& dos, FileHandle handle, std::uint8_t* buffer,
               std::size_t size) {
  if (state.pending != 0) return;
  std::size_t got = 0;
  const int error = dos.ReadFile(handle, buffer, size, got);
  // The call's own error goes first; `got` tells a short file only when the call succeeded.
  if (error != 0) return SetPending(error);
  if (got < size) SetPending(DosError::ShortRead);
}

std::size_t ReadSome(Platform& dos, FileHandle handle, std::uint8_t* buffer,
                     std::size_t size) {
  if (state.pending != 0) return 0;
  std::size_t got = 0;
  const int error = dos.ReadFile(handle, buffer, size, got);
  if (error != 0) {
    SetPending(error);
    return 0;
  }
  return got;
}

void WriteExact(Platform& dos, FileHandle handle, const std::uint8_t* data,
                std::size_t size) {
  if (state.pending != 0) return;
  SetPending(dos.WriteFile(handle, data, size));
}

void CloseChecked(Platform& dos, FileHandle handle) {
  if (state.pending != 0) return;
  SetPending(dos.CloseFile(handle));
}

DosDate GetDateChecked(Platform& dos) {
  DosDate date;
  if (state.pending != 0) return date;
  const int error = dos.GetDate(date);
  if (error != 0) {
    SetPending(error);
    // A fresh date is returned because the failed call may have filled part of `date`.
    return {};
  }
  return date;
}

void OpenPrinterChannel(Platform& dos) {
  if (state.pending != 0) return;
  SetPending(dos.OpenPrinter());
}

void SendToPrinter(Platform& dos, const std::uint8_t* data, std::size_t size) {
  if (state.pending != 0 || size == 0) return;
  SetPending(dos.WritePrinter(data, size));
}
