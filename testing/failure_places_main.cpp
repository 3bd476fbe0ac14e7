// failure_places: prints the table of failure places, one line each:
// program, step and place, separated by blanks. For the kernel fault test,
// which names the places of its cases by their steps.
#include <cstdio>

#include "testing/failure_places.h"

int main() {
  for (const FailurePlace& row : FailurePlaces) {
    std::printf("%.*s %.*s %s\n", static_cast<int>(row.program.size()),
                row.program.data(), static_cast<int>(row.step.size()),
                row.step.data(), PlaceText(row.place).c_str());
  }
  return 0;
}
