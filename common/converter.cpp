/*
 * Builds the converters' questions and endings on the dialogue steps; a message is checked at its
 * own place before EndRun is called.
 */
#include "common/converter.h"

#include "common/dialogue.h"

void AskFileName(Run& run, std::string_view prompt, Place promptPlace,
                 LineText& name, Place readPlace) {
  AskName(run, prompt, promptPlace, name, TypedNameLength, readPlace);
}

int Report(Run& run, std::string_view name, std::string_view message,
           Place place) {
  ReportLine(run, name, message, place);
  return EndRun(run, {place.module, EndOfRunStep}, 0);
}
