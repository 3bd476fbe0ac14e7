// The failure places as the tests read them: the programs' one table
// (common/failure_places.h), in the text that "Runtime error NNN at
// XXXX:XXXX." shows. Read by the whole-program tests, the fault sweep, the
// fuzz targets and the kernel fault test (through the failure_places tool).
#pragma once

#include <string>
#include <string_view>

#include "common/failure_places.h"

// "XXXX:XXXX", four hexadecimal digits each, upper case.
std::string PlaceText(Place place);

// The place of `step` of `program`, such as "1101:0005". A name that the
// table does not hold ends the process with a message: a test that asks
// for it is wrong.
std::string PlaceText(std::string_view program, std::string_view step);

// Whether `place` ("XXXX:XXXX") is one of the places of `program`.
bool IsPlaceOf(std::string_view program, std::string_view place);

// The run-time error line for `error` at `step` of `program`:
// "Runtime error NNN at XXXX:XXXX." CR LF.
std::string RuntimeErrorLine(int error, std::string_view program,
                             std::string_view step);
