#include "common/checked_io.h"

#include "common/dos_errors.h"
#include "common/pending_error.h"

HostName MakeHostName(std::string_view typed) {
  HostName name;
  std::size_t length = 0;
  while (length < typed.size() && length < 79 && typed[length] != '\0') {
    name.text[length] = typed[length];
    ++length;
  }
  name.text[length] = '\0';
  return name;
}

int LookUpFile(Platform& dos, std::string_view typedName, std::uint64_t& size) {
  size = 0;
  if (PendingError() != 0) return PendingError();
  return dos.FindFirst(MakeHostName(typedName).text, size);
}

int OpenByName(Platform& dos, std::string_view typedName, FileHandle& handle) {
  if (PendingError() != 0) return PendingError();
  return dos.OpenFile(MakeHostName(typedName).text, handle);
}

int CreateByName(Platform& dos, std::string_view typedName,
                 FileHandle& handle) {
  if (PendingError() != 0) return PendingError();
  return dos.CreateFile(MakeHostName(typedName).text, handle);
}

void ReadExact(Platform& dos, FileHandle handle, std::uint8_t* buffer,
               std::size_t size) {
  if (PendingError() != 0) return;
  std::size_t got = 0;
  const int error = dos.ReadFile(handle, buffer, size, got);
  if (error != 0) return SetPending(error);
  if (got < size) SetPending(DosError::ShortRead);
}

std::size_t ReadSome(Platform& dos, FileHandle handle, std::uint8_t* buffer,
                     std::size_t size) {
  if (PendingError() != 0) return 0;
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
  if (PendingError() != 0) return;
  SetPending(dos.WriteFile(handle, data, size));
}

void CloseChecked(Platform& dos, FileHandle handle) {
  if (PendingError() != 0) return;
  SetPending(dos.CloseFile(handle));
}

DosDate GetDateChecked(Platform& dos) {
  DosDate date;
  if (PendingError() != 0) return date;
  const int error = dos.GetDate(date);
  if (error != 0) {
    SetPending(error);
    return {};
  }
  return date;
}

void OpenPrinterChannel(Platform& dos) {
  if (PendingError() != 0) return;
  SetPending(dos.OpenPrinter());
}

void SendToPrinter(Platform& dos, const std::uint8_t* data, std::size_t size) {
  if (PendingError() != 0 || size == 0) return;
  SetPending(dos.WritePrinter(data, size));
}
