/*
 * Pairs console steps with CheckIo; one check covers ReportLine's two writes, because a failure in
 * the first stays pending through the second.
 */
#include "common/dialogue.h"

void AskName(Run& run, std::string_view prompt, Place promptPlace,
             LineText& name, std::size_t capacity, Place readPlace) {
  WritePrompt(run, prompt);
  CheckIo(run, promptPlace);
  ReadLine(run, name, capacity);
  CheckIo(run, readPlace);
}

void ReportLine(Run& run, std::string_view prefix, std::string_view message,
                Place place) {
  WriteText(run, prefix);
  WriteLine(run, message);
  CheckIo(run, place);
}
