#include "host/web/web_host.h"

#include "common/dos_errors.h"
#include "host/host.h"

#include <string_view>

// The worker's side of each service (host/web/web_host_lib.js).
extern "C" {
// Waits for typed input; the bytes given (at most one line), 0 at its end.
std::size_t web_read_input(std::uint8_t* buffer, std::size_t size);
void web_write_output(const std::uint8_t* data, std::size_t size);
void web_write_printer(const std::uint8_t* data, std::size_t size);
void web_file_created(const char* name, std::size_t nameSize);
void web_file_written(const char* name, std::size_t nameSize,
                      const std::uint8_t* data, std::size_t size);
// Year, month (1 to 12) and day of the browser's local date.
void web_get_date(int* yearMonthDay);
// Ends the run with its exit code; never returns.
[[noreturn]] void web_exit(int code);
}

namespace {

// Reports the folder's changes to the page.
class PageCopy final : public MemoryFolder::Observer {
 public:
  void Created(std::string_view name) override {
    web_file_created(name.data(), name.size());
  }
  void Written(std::string_view name, const std::uint8_t* data,
               std::size_t size) override {
    web_file_written(name.data(), name.size(), data, size);
  }
};

MemoryFolder& Folder() {
  static PageCopy page;
  static MemoryFolder folder(&page);
  return folder;
}

}  // namespace

// Called by the worker before main, once for each file of the page's
// folder, and for each file that the user adds during the run.
extern "C" __attribute__((used)) void web_add_file(const char* name,
                                                   std::size_t nameSize,
                                                   const std::uint8_t* data,
                                                   std::size_t size) {
  Folder().Put({name, nameSize}, data, size);
}

// Called by the worker for a file that the user took out of the folder.
extern "C" __attribute__((used)) void web_remove_file(const char* name,
                                                      std::size_t nameSize) {
  Folder().Remove({name, nameSize});
}

int WebHost::ReadInput(std::uint8_t* buffer, std::size_t size,
                       std::size_t& got) {
  got = web_read_input(buffer, size);
  return 0;
}

int WebHost::WriteOutput(const std::uint8_t* data, std::size_t size) {
  web_write_output(data, size);
  return 0;
}

int WebHost::FindFirst(const char* name, std::uint64_t& size) {
  size = 0;
  if (NameTooLong(name)) return DosError::PathNotFound;
  return folder_.FindFirst(name, size);
}

int WebHost::OpenFile(const char* name, FileHandle& handle) {
  handle = -1;
  if (NameTooLong(name)) return DosError::PathNotFound;
  return folder_.Open(name, handle);
}

int WebHost::CreateFile(const char* name, FileHandle& handle) {
  handle = -1;
  if (NameTooLong(name)) return DosError::PathNotFound;
  return folder_.Create(name, handle);
}

int WebHost::ReadFile(FileHandle handle, std::uint8_t* buffer,
                      std::size_t size, std::size_t& got) {
  return folder_.Read(handle, buffer, size, got);
}

int WebHost::WriteFile(FileHandle handle, const std::uint8_t* data,
                       std::size_t size) {
  return folder_.Write(handle, data, size);
}

int WebHost::CloseFile(FileHandle handle) { return folder_.Close(handle); }

int WebHost::GetDate(DosDate& date) {
  int yearMonthDay[3] = {};
  web_get_date(yearMonthDay);
  date.year = yearMonthDay[0];
  date.month = yearMonthDay[1];
  date.day = yearMonthDay[2];
  return 0;
}

int WebHost::OpenPrinter() { return 0; }

int WebHost::WritePrinter(const std::uint8_t* data, std::size_t size) {
  web_write_printer(data, size);
  return 0;
}

int WebHost::ClosePrinter() { return 0; }

void WebHost::Exit(int code) { web_exit(code & 0xFF); }

// The page fixes what LPT1 is: `printerPath` is not used.
Platform& StartHost(const char*, bool) {
  static WebHost host(Folder());
  return host;
}
