// The name of a print job that a queue build sends: the program's name, a
// blank and the image's name as typed. Shared by the hosts that print to a
// queue; portable, so that every host names a job the same way.
#pragma once

#include <cstddef>

// The most bytes of a job's name, as the print services keep it (IPP's
// name(MAX)), and its buffer with the NUL.
constexpr std::size_t MostJobNameBytes = 255;
using JobNameText = char[MostJobNameBytes + 1];

// Fills `name` with "PROGRAM IMAGE": UTF-8 characters as they are, every
// control byte (00h to 1Fh, 7Fh, the C1 controls) and every byte that does
// not decode as UTF-8 written as \xHH, so that no byte of a typed name
// reaches a queue listing as a control sequence. Cut to MostJobNameBytes at
// a whole character or escape, never inside one.
void MakeJobName(const char* program, const char* image, JobNameText& name);
