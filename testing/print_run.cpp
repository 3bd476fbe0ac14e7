/*
 * Fills one fake host, runs the program on it and hands the same host back, so tests read
 * everything from it.
 */
#include "testing/print_run.h"

#include <cstdio>

PrintRun Print(const PrintProgram& program, const std::string& image,
               const std::string& answer,
               const std::function<void(FakePlatform&)>& prepare) {
  PrintRun run;
  run.fake.PutFile(ImageName, image);
  run.fake.input = ImageName + "\r\n" + answer;
  // Comes after the image and input are set, so it can replace either; calling an empty function
  // would throw.
  if (prepare) prepare(run.fake);
  run.exitCode = RunOnFake(run.fake, program);
  return run;
}

std::string PrinterText(const FakePlatform& fake) {
  return {fake.printer.begin(), fake.printer.end()};
}

std::string Dialogue(const std::string& report) {
  return FilePrompt + report + ReadyQuestion;
}

std::string Counts(int steps, int rowsPerStep) {
  std::string text;
  for (int step = 1; step <= steps; ++step) {
    char count[16];
    // Step 2 of 8 rows gives " 16" and a CR.
    std::snprintf(count, sizeof count, "%3d\r", step * rowsPerStep);
    text += count;
  }
  return text;
}

PrintRun PrintOnFailingPrinter(const PrintProgram& program,
                               const std::string& image,
                               const PrinterFailure& failure) {
  // Capturing by reference suffices, since Print calls this before returning.
  return Print(program, image, "Y\r\n", [&failure](FakePlatform& fake) {
    if (failure.failedWrite > 0) {
      fake.FailCall(Call::WritePrinter, failure.failedWrite, failure.error);
    } else {
      // A `paper` of 0 still sets a limit, unlike an unset one.
      fake.paper = failure.paper;
    }
  });
}
