// The run that both printing programs share: the printer opened, the PCX
// dialogue, the set-up sequence, the image, the end sequence, the printer
// closed, the image closed and the final message. Each program gives its
// sequences, its places and how it prints the image.
#pragma once

#include <cstdint>
#include <span>

#include "common/checked_io.h"
#include "common/console.h"
#include "common/stop.h"
#include "pcx/pcx_reader.h"

// What a printing program sends around its image, and the places of the
// steps of its run.
struct PrintSteps {
  PcxDialogue dialogue;
  std::span<const std::uint8_t> start;  // sent before the image
  std::span<const std::uint8_t> end;    // sent after it
  Place startSent;
  Place endSent;
  Place printerClosed;
  Place imageClosed;
  Place finished;  // "SUCCESSFULL" shown and standard output flushed
};

// The rows printed so far, in three characters or more, in place: the
// carriage return lets the next count overwrite it. Checked at `place`.
void ShowCount(Run& run, long rows, Place place);

// The whole run of a printing program; returns its exit code. The printer
// is closed only after a print: a run that ends before it (a refusal, a
// decline, a run-time error) leaves it to the end of the process, having
// sent it nothing that could be lost.
template <typename PrintRun>
int RunPrint(PrintRun& run, const PrintSteps& steps,
             void (*printImage)(PrintRun&)) {
  // A printer that cannot be opened stops the program at the first prompt.
  OpenPrinterChannel(run);
  if (const auto ended = AskPcxFile(run, steps.dialogue)) return *ended;
  SendToPrinter(run, steps.start, steps.startSent);
  printImage(run);
  SendToPrinter(run, steps.end, steps.endSent);
  ClosePrinterChannel(run, steps.printerClosed);
  CloseImageFile(run, steps.imageClosed);
  WriteLine(run, "SUCCESSFULL");
  return EndRun(run, steps.finished, 0);
}
