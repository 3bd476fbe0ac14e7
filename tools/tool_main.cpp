// The tools' main: on Windows wmain, whose arguments come as UTF-16 and
// are given to ToolMain as UTF-8; elsewhere main, the arguments as given.
#include "tools/tool_files.h"

#ifdef _WIN32
#include "host/windows/tool_names.h"
#endif

#ifdef _WIN32
// The arguments as UTF-16, from the command line itself (linked with
// -municode): a name is never changed by the ANSI code page's best fit.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return ToolMain(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return ToolMain(argc, argv); }
#endif
