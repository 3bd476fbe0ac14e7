// The dialogue steps that every program repeats: a prompt with the line
// that answers it, and a message line, each checked at once by the run-time
// error stop.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/console.h"
#include "common/run.h"
#include "common/stop.h"

// A prompt and the line that answers it (its first `capacity` characters),
// each checked at its own place.
void AskName(Run& run, std::string_view prompt, Place promptPlace,
             LineText& name, std::size_t capacity, Place readPlace);
// A message line (`prefix`, then `message`, then CR LF), shown at once and
// checked at `place`.
void ReportLine(Run& run, std::string_view prefix, std::string_view message,
                Place place);
