// The steps that the two converters (const2dbf, dbf2const) share: the
// names they ask for and their own endings.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/console.h"
#include "common/failure_places.h"
#include "common/run.h"
#include "common/stop.h"

// The characters of a typed name that a converter keeps.
constexpr std::size_t TypedNameLength = LineCapacity;
constexpr std::string_view Successful = "SUCCESSFUL";
// The last step of a converter's module: the flush at the end of its run,
// the same step in both.
constexpr std::uint16_t EndOfRunStep = PlaceOf("const2dbf", "EndOfRun").step;
static_assert(PlaceOf("dbf2const", "EndOfRun").step == EndOfRunStep);

// The two files that a converter names, in what it keeps.
struct ConverterFiles {
  LineText constantsName;
  LineText tableName;
  FileHandle constantsFile = -1;
  FileHandle tableFile = -1;
};

// The prompt, shown and checked at `promptPlace`, then the name typed,
// checked at `readPlace`.
void AskFileName(Run& run, std::string_view prompt, Place promptPlace,
                 LineText& name, Place readPlace);

// A converter's own ending: the line `name` + `message`, checked at
// `place`, then the end of the run at step EndOfRunStep of the same module.
// Every such ending, success or not, has exit code 0, which it returns.
[[nodiscard]] int Report(Run& run, std::string_view name,
                         std::string_view message, Place place);
