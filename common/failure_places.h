// Where each program stops when one of its checked steps fails: the place
// that its "Runtime error NNN at XXXX:XXXX." names, by program and step.
// The one table of them: each program takes its places from it by the
// step's name, and the tests read it (testing/failure_places.h).
//
// A place's first two hexadecimal digits name the program (11 const2dbf,
// 12 dbf2const, 13 pcxdot, 14 pcxlaser), the next two its module, the last
// four the step. A place is never reused, within a program or across.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/stop.h"

struct FailurePlace {
  std::string_view program;  // const2dbf, dbf2const, pcxdot or pcxlaser
  std::string_view step;
  Place place;
};

inline constexpr FailurePlace FailurePlaces[] = {
    // const2dbf
    {"const2dbf", "AskConstantsName", {0x1101, 0x0001}},
    {"const2dbf", "ReadConstantsName", {0x1101, 0x0002}},
    {"const2dbf", "ReportNotFound", {0x1101, 0x0004}},
    {"const2dbf", "ReadRecords", {0x1101, 0x0005}},
    {"const2dbf", "CloseConstants", {0x1101, 0x0006}},
    {"const2dbf", "AskTableName", {0x1101, 0x0007}},
    {"const2dbf", "ReadTableName", {0x1101, 0x0008}},
    {"const2dbf", "ReportNotCreated", {0x1101, 0x000A}},
    {"const2dbf", "GetTableDate", {0x1101, 0x000B}},
    {"const2dbf", "WriteHeader", {0x1101, 0x000C}},
    {"const2dbf", "WriteRecord", {0x1101, 0x000D}},
    {"const2dbf", "CloseTable", {0x1101, 0x000E}},
    {"const2dbf", "ReportSuccess", {0x1101, 0x000F}},
    {"const2dbf", "EndOfRun", {0x1101, 0x00FF}},
    // dbf2const
    {"dbf2const", "AskTableName", {0x1201, 0x0001}},
    {"dbf2const", "ReadTableName", {0x1201, 0x0002}},
    {"dbf2const", "ReportNotFound", {0x1201, 0x0004}},
    {"dbf2const", "ReportNotProper", {0x1201, 0x0005}},
    {"dbf2const", "ReportNotOpened", {0x1201, 0x0007}},
    {"dbf2const", "ReadTable", {0x1201, 0x0008}},
    {"dbf2const", "CloseTable", {0x1201, 0x0009}},
    {"dbf2const", "ReportBadHeader", {0x1201, 0x000A}},
    {"dbf2const", "AskConstantsName", {0x1201, 0x000B}},
    {"dbf2const", "ReadConstantsName", {0x1201, 0x000C}},
    {"dbf2const", "ReportNotCreated", {0x1201, 0x000D}},
    {"dbf2const", "WriteRecord", {0x1201, 0x000F}},
    {"dbf2const", "CloseConstants", {0x1201, 0x0010}},
    {"dbf2const", "ReportSuccess", {0x1201, 0x0011}},
    {"dbf2const", "EndOfRun", {0x1201, 0x00FF}},
    // pcxdot: the reader's dialogue (module 1301), then the print (1302)
    {"pcxdot", "PromptShown", {0x1301, 0x0001}},
    {"pcxdot", "NameRead", {0x1301, 0x0002}},
    {"pcxdot", "HeaderRead", {0x1301, 0x0003}},
    {"pcxdot", "SizeShown", {0x1301, 0x0004}},
    {"pcxdot", "LineLengthShown", {0x1301, 0x0005}},
    {"pcxdot", "Refused", {0x1301, 0x0006}},
    {"pcxdot", "OpenFailed", {0x1301, 0x0007}},
    {"pcxdot", "QuestionShown", {0x1301, 0x0008}},
    {"pcxdot", "AnswerRead", {0x1301, 0x0009}},
    {"pcxdot", "Declined", {0x1301, 0x000A}},
    {"pcxdot", "BandDecoded", {0x1301, 0x000B}},
    {"pcxdot", "SetUpSent", {0x1302, 0x0001}},
    {"pcxdot", "BandSent", {0x1302, 0x0002}},
    {"pcxdot", "CountShown", {0x1302, 0x0003}},
    {"pcxdot", "ResetSent", {0x1302, 0x0004}},
    {"pcxdot", "ImageClosed", {0x1302, 0x0005}},
    {"pcxdot", "Finished", {0x1302, 0x0006}},
    {"pcxdot", "PrinterClosed", {0x1302, 0x0007}},
    // pcxlaser: the reader's dialogue (module 1401), then the print (1402)
    {"pcxlaser", "PromptShown", {0x1401, 0x0001}},
    {"pcxlaser", "NameRead", {0x1401, 0x0002}},
    {"pcxlaser", "HeaderRead", {0x1401, 0x0003}},
    {"pcxlaser", "SizeShown", {0x1401, 0x0004}},
    {"pcxlaser", "LineLengthShown", {0x1401, 0x0005}},
    {"pcxlaser", "Refused", {0x1401, 0x0006}},
    {"pcxlaser", "OpenFailed", {0x1401, 0x0007}},
    {"pcxlaser", "QuestionShown", {0x1401, 0x0008}},
    {"pcxlaser", "AnswerRead", {0x1401, 0x0009}},
    {"pcxlaser", "Declined", {0x1401, 0x000A}},
    {"pcxlaser", "StartSent", {0x1402, 0x0001}},
    {"pcxlaser", "RowDecoded", {0x1402, 0x0002}},
    {"pcxlaser", "RowSent", {0x1402, 0x0003}},
    {"pcxlaser", "CountShown", {0x1402, 0x0004}},
    {"pcxlaser", "EndSent", {0x1402, 0x0005}},
    {"pcxlaser", "ImageClosed", {0x1402, 0x0006}},
    {"pcxlaser", "Finished", {0x1402, 0x0007}},
    {"pcxlaser", "PrinterClosed", {0x1402, 0x0008}},
};

// Never defined, and not constexpr: a compile-time check that reaches it
// fails to compile, its name in the message, in any build (one without
// exceptions too).
void FailurePlaceCheckFailed();

// The place of `step` of `program`. A name that the table does not hold
// does not compile.
consteval Place PlaceOf(std::string_view program, std::string_view step) {
  for (const FailurePlace& row : FailurePlaces) {
    if (row.program == program && row.step == step) return row.place;
  }
  FailurePlaceCheckFailed();  // no place of that step
  return {};
}

// No place stands for two steps.
consteval bool PlacesAreDistinct() {
  const std::size_t count = std::size(FailurePlaces);
  for (std::size_t i = 1; i <= count; ++i) {
    for (std::size_t j = i + 1; j <= count; ++j) {
      const Place a = FailurePlaces[i - 1].place;
      const Place b = FailurePlaces[j - 1].place;
      if (a.module == b.module && a.step == b.step) return false;
    }
  }
  return true;
}
static_assert(PlacesAreDistinct());
