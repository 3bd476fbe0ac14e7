#include "common/dialogue.h"

void AskName(Platform& dos, std::string_view prompt, Place promptPlace,
             LineText& name, std::size_t capacity, Place readPlace) {
  WritePrompt(dos, prompt);
  CheckIo(dos, promptPlace);
  ReadLine(dos, name, capacity);
  CheckIo(dos, readPlace);
}

void ReportLine(Platform& dos, std::string_view prefix,
                std::string_view message, Place place) {
  WriteText(dos, prefix);
  WriteLine(dos, message);
  CheckIo(dos, place);
}
