// A file named on a tool's command line, opened by its name whole: on
// Windows the name is UTF-8 of the UTF-16 command line and opens past
// MAX_PATH too; elsewhere it is the name's bytes as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// fopen of `name` with `mode` ("rb"). Null with errno set on failure. (A
// tool writes a file only through ReplaceWhole, host/file_replace.h.)
std::FILE* OpenNamed(const std::string& name, const char* mode);

// The file's bytes, at most `most` and one more (so that a longer file is
// seen to be longer); empty with `failure` set, one line naming the file
// safely (ShownName), when it cannot be read.
std::vector<std::uint8_t> ReadWhole(const std::string& name, std::size_t most, std::string& failure);

// The name as a path for std::filesystem: its UTF-8 taken as UTF-8 on
// Windows too (a plain std::string would go through the ANSI code page).
std::filesystem::path NamedPath(const std::string& name);

// Whether ARG is an option rather than a file: "-x" everywhere, and on
// Windows "/x" as Windows' own tools take it ("/?" is help there).
bool IsOptionWord(const std::string& arg);

// The entry point of a tool, given its arguments (UTF-8 on Windows) as
// main's are: `argv[0]` first. Each tool defines it; main or wmain calls it.
int ToolMain(int argc, char** argv);
