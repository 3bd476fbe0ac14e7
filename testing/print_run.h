// Whole runs of the printing programs on the fake host, for their tests:
// the image under one name, the name and an answer typed, and the console
// text that the dialogue and the counts of a print show.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "common/platform.h"
#include "testing/fake_platform.h"

// RunDotPrint or RunLaserPrint.
using PrintProgram = FakeProgram;

// The name the image is stored and typed under.
inline const std::string ImageName = "image.pcx";
inline const std::string FilePrompt = "Which PCX file to print? ";
inline const std::string ReadyQuestion = "\r\nPrinter Ready, Continue? Y/N ";

struct PrintRun {
  int exitCode = -1;
  FakePlatform fake;
};

// Runs `program` to its end on a fake host that holds `image` as ImageName,
// with the name and then `answer` as standard input. `prepare` changes the
// fake before the run: a failing call, a printer without paper, standard
// output to a file.
PrintRun Print(const PrintProgram& program, const std::string& image,
               const std::string& answer = "Y\r\n",
               const std::function<void(FakePlatform&)>& prepare = {});

// What the printer took, as text.
std::string PrinterText(const FakePlatform& fake);

// The console up to the question: the prompt, the lines `report` that
// describe the image, the question.
std::string Dialogue(const std::string& report);

// The counts shown after each of `steps` bands or rows: the rows printed so
// far, `rowsPerStep` more each time, in three characters and a CR.
std::string Counts(int steps, int rowsPerStep);

// A printer that fails in one of two ways: write number `failedWrite`
// (1-based) fails with `error`, or, with `failedWrite` 0, the paper runs
// out after `paper` bytes (error 159). `sent` is what the printer has taken
// by then, `tail` what the console shows after the dialogue.
struct PrinterFailure {
  const char* what;
  int failedWrite;
  int error;
  std::size_t paper;
  std::string sent;
  std::string tail;
};

// Print with the answer Y and the printer failing as `failure` says.
PrintRun PrintOnFailingPrinter(const PrintProgram& program,
                               const std::string& image,
                               const PrinterFailure& failure);
