/*
 * Turns the results of run.dos calls into either a stop at a named place or a returned error
 * number. The stopping operations call CheckIo first, so an error left by an earlier step is met
 * before the host is called, then pass the call's result to Check. The lookup, open and create by
 * name return the error and leave run.pending alone.
 */
#include "common/checked_io.h"

#include <cassert>

#include "common/dos_errors.h"

namespace {

// Leaves `error` pending and stops at `place` if anything is pending.
void Check(Run& run, int error, Place place) {
  SetPending(run, error);
  CheckIo(run, place);
}

}  // namespace

const char* HostName(std::string_view typed) {
  static std::array<char, HostNameLength + 1> name;
  std::size_t length = 0;
  // Stopping at HostNameLength leaves the array's last element for the NUL.
  while (length < typed.size() && length < HostNameLength &&
         typed[length] != '\0') {
    name[length] = typed[length];
    ++length;
  }
  name[length] = '\0';
  return name.data();
}

int LookUpFile(Run& run, std::string_view typedName, std::uint64_t& size) {
  size = 0;
  assert(run.pending == 0);
  return run.dos.FindFirst(HostName(typedName), size);
}

int OpenByName(Run& run, std::string_view typedName, FileHandle& handle) {
  assert(run.pending == 0);
  return run.dos.OpenFile(HostName(typedName), handle);
}

int CreateByName(Run& run, std::string_view typedName, FileHandle& handle) {
  assert(run.pending == 0);
  return run.dos.CreateFile(HostName(typedName), handle);
}

void ReadExact(Run& run, FileHandle handle, std::span<std::uint8_t> buffer,
               Place place) {
  CheckIo(run, place);
  std::size_t got = 0;
  const int error = run.dos.ReadFile(handle, buffer.data(), buffer.size(), got);
  // The host's own error wins over a short count: 100 bytes of 128 with error 0 become ShortRead.
  // An empty buffer is never short.
  Check(run,
        error != 0            ? error
        : got < buffer.size() ? DosError::ShortRead
                              : 0,
        place);
}

std::size_t ReadSome(Run& run, FileHandle handle,
                     std::span<std::uint8_t> buffer, Place place) {
  CheckIo(run, place);
  std::size_t got = 0;
  Check(run, run.dos.ReadFile(handle, buffer.data(), buffer.size(), got),
        place);
  // Callers may use the count as a length into `buffer`, so it is capped at the buffer's size.
  return got < buffer.size() ? got : buffer.size();
}

void WriteExact(Run& run, FileHandle handle,
                std::span<const std::uint8_t> bytes, Place place) {
  CheckIo(run, place);
  Check(run, run.dos.WriteFile(handle, bytes.data(), bytes.size()), place);
}

void CloseChecked(Run& run, FileHandle handle, Place place) {
  CheckIo(run, place);
  Check(run, run.dos.CloseFile(handle), place);
}

DosDate GetDateChecked(Run& run, Place place) {
  CheckIo(run, place);
  DosDate date;
  Check(run, run.dos.GetDate(date), place);
  return date;
}

void OpenPrinterChannel(Run& run) {
  // An error already pending is kept, and the printer is not opened.
  if (run.pending != 0) return;
  SetPending(run, run.dos.OpenPrinter());
}

void SendToPrinter(Run& run, std::span<const std::uint8_t> bytes, Place place) {
  CheckIo(run, place);
  // Tested after CheckIo, so even an empty send stops on a pending error.
  if (bytes.empty()) return;
  Check(run, run.dos.WritePrinter(bytes.data(), bytes.size()), place);
}

void ClosePrinterChannel(Run& run, Place place) {
  CheckIo(run, place);
  Check(run, run.dos.ClosePrinter(), place);
}
