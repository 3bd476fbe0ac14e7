/*
 * Writes the running count of printed rows to the console.
 */
#include "pcx/printing.h"

// Row count 8 goes out as "  8\r"; 1008 takes four digits.
void ShowCount(Run& run, long rows, Place place) {
  WriteNumber(run, rows, 3);
  WriteText(run, "\r");
  EndStep(run);
  CheckIo(run, place);
}
