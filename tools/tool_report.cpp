/*
 * Prints a tool's report and complaints, and settles its exit status. Say ignores failed writes,
 * so Reported must follow the last Say to notice them. It then returns 2 through Trouble.
 */
#include "tools/tool_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string Reason() { return errno == 0 ? "" : std::string(": ") + std::strerror(errno); }

}  // namespace

int Trouble(const std::string& message) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(ToolName.size()), ToolName.data(),
               message.c_str());
  return 2;
}

int WrongUsage(const std::string& message) {
  std::fprintf(stderr, "%.*s: %s\n%.*s", static_cast<int>(ToolName.size()), ToolName.data(),
               message.c_str(), static_cast<int>(ToolUsage.size()), ToolUsage.data());
  return 2;
}

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

int Reported(int status, const std::string& written) {
  errno = 0;
  // The flush exposes failures still buffered; ferror recalls earlier ones, for which errno may
  // stay 0 and no reason is added.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const std::string lost = "the report cannot be written to standard output" + Reason();
  return Trouble(written.empty() ? lost : written + ", but " + lost);
}
