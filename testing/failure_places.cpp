/*
 * Finds rows of FailurePlaces by program and step, or by their shown text, with PlaceText(Place)
 * as the one spot that sets the format.
 */
#include "testing/failure_places.h"

#include <cstdio>
#include <cstdlib>

std::string PlaceText(Place place) {
  char text[16];
  // Pads with zeros: module 0x1101 and step 5 give "1101:0005".
  std::snprintf(text, sizeof text, "%04X:%04X", unsigned{place.module},
                unsigned{place.step});
  return text;
}

std::string PlaceText(std::string_view program, std::string_view step) {
  for (const FailurePlace& row : FailurePlaces) {
    if (row.program == program && row.step == step) return PlaceText(row.place);
  }
  // A string_view need not end in a null, so its length is passed along.
  std::fprintf(stderr, "no place of step %.*s of %.*s\n",
               static_cast<int>(step.size()), step.data(),
               static_cast<int>(program.size()), program.data());
  std::abort();
}

bool IsPlaceOf(std::string_view program, std::string_view place) {
  for (const FailurePlace& row : FailurePlaces) {
    if (row.program == program && PlaceText(row.place) == place) return true;
  }
  return false;
}

std::string RuntimeErrorLine(int error, std::string_view program,
                             std::string_view step) {
  char number[8];
  // Error 2 becomes "002".
  std::snprintf(number, sizeof number, "%03d", error);
  return std::string("Runtime error ") + number + " at " +
         PlaceText(program, step) + ".\r\n";
}
