#include "testing/failure_places.h"

#include <cstdio>
#include <cstdlib>

std::string PlaceOf(std::string_view program, std::string_view step) {
  for (const FailurePlace& row : FailurePlaces) {
    if (row.program == program && row.step == step) return row.place;
  }
  std::fprintf(stderr, "no place of step %.*s of %.*s\n",
               static_cast<int>(step.size()), step.data(),
               static_cast<int>(program.size()), program.data());
  std::abort();
}

bool IsPlaceOf(std::string_view program, std::string_view place) {
  for (const FailurePlace& row : FailurePlaces) {
    if (row.program == program && row.place == place) return true;
  }
  return false;
}

std::string RuntimeErrorLine(int error, std::string_view program,
                             std::string_view step) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", error);
  return std::string("Runtime error ") + number + " at " +
         PlaceOf(program, step) + ".\r\n";
}
