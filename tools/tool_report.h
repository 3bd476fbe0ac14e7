// What a tool says: its report on standard output, a line at a time, and
// what went wrong on standard error, begun with the tool's name. Each tool
// names itself and its usage text beside its ToolMain.
#pragma once

#include <string>
#include <string_view>

extern const std::string_view ToolName;   // "dbfcheck"
extern const std::string_view ToolUsage;  // the text of --help

// The message on standard error; 2, the exit status of a tool that could
// not do its job (a file that cannot be read or written).
int Trouble(const std::string& message);

// The message and the usage on standard error; 2.
int WrongUsage(const std::string& message);

// One line of the report on standard output.
void Say(const std::string& line);

// The exit status of a run that wrote its report: `status`, or 2, and why
// on standard error, when standard output lost the report (full, closed);
// `written` says what was written all the same ("o.dbf is written").
int Reported(int status, const std::string& written = "");
