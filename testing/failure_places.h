// Where each program stops when one of its steps fails: the place that its
// "Runtime error NNN at XXXX:XXXX." names, by program and step. The one
// table of them that the whole-program tests, the fault sweep, the failure
// fuzz target and the kernel fault test (through the failure_places tool)
// read. The step names are those of the programs' own place constants.
#pragma once

#include <string>
#include <string_view>

struct FailurePlace {
  const char* program;  // const2dbf, dbf2const, pcxdot or pcxlaser
  const char* step;
  const char* place;  // "XXXX:XXXX"
};

inline constexpr FailurePlace FailurePlaces[] = {
    // const2dbf
    {"const2dbf", "AskConstantsName", "1101:0001"},
    {"const2dbf", "ReadConstantsName", "1101:0002"},
    {"const2dbf", "ReportNotFound", "1101:0004"},
    {"const2dbf", "ReadRecords", "1101:0005"},
    {"const2dbf", "CloseConstants", "1101:0006"},
    {"const2dbf", "AskTableName", "1101:0007"},
    {"const2dbf", "ReadTableName", "1101:0008"},
    {"const2dbf", "ReportNotCreated", "1101:000A"},
    {"const2dbf", "GetTableDate", "1101:000B"},
    {"const2dbf", "WriteHeader", "1101:000C"},
    {"const2dbf", "WriteRecord", "1101:000D"},
    {"const2dbf", "CloseTable", "1101:000E"},
    {"const2dbf", "ReportSuccess", "1101:000F"},
    {"const2dbf", "EndOfRun", "1101:00FF"},
    // dbf2const
    {"dbf2const", "AskTableName", "1201:0001"},
    {"dbf2const", "ReadTableName", "1201:0002"},
    {"dbf2const", "ReportNotFound", "1201:0004"},
    {"dbf2const", "ReportNotProper", "1201:0005"},
    {"dbf2const", "ReportNotOpened", "1201:0007"},
    {"dbf2const", "ReadTable", "1201:0008"},
    {"dbf2const", "CloseTable", "1201:0009"},
    {"dbf2const", "ReportBadHeader", "1201:000A"},
    {"dbf2const", "AskConstantsName", "1201:000B"},
    {"dbf2const", "ReadConstantsName", "1201:000C"},
    {"dbf2const", "ReportNotCreated", "1201:000D"},
    {"dbf2const", "WriteRecord", "1201:000F"},
    {"dbf2const", "CloseConstants", "1201:0010"},
    {"dbf2const", "ReportSuccess", "1201:0011"},
    {"dbf2const", "EndOfRun", "1201:00FF"},
    // pcxdot: the reader's dialogue, then the print
    {"pcxdot", "PromptShown", "1301:0001"},
    {"pcxdot", "NameRead", "1301:0002"},
    {"pcxdot", "HeaderRead", "1301:0003"},
    {"pcxdot", "SizeShown", "1301:0004"},
    {"pcxdot", "LineLengthShown", "1301:0005"},
    {"pcxdot", "Refused", "1301:0006"},
    {"pcxdot", "OpenFailed", "1301:0007"},
    {"pcxdot", "QuestionShown", "1301:0008"},
    {"pcxdot", "AnswerRead", "1301:0009"},
    {"pcxdot", "Declined", "1301:000A"},
    {"pcxdot", "BandDecoded", "1301:000B"},
    {"pcxdot", "SetUpSent", "1302:0001"},
    {"pcxdot", "BandSent", "1302:0002"},
    {"pcxdot", "CountShown", "1302:0003"},
    {"pcxdot", "ResetSent", "1302:0004"},
    {"pcxdot", "ImageClosed", "1302:0005"},
    {"pcxdot", "Finished", "1302:0006"},
    {"pcxdot", "PrinterClosed", "1302:0007"},
    // pcxlaser: the reader's dialogue, then the print
    {"pcxlaser", "PromptShown", "1401:0001"},
    {"pcxlaser", "NameRead", "1401:0002"},
    {"pcxlaser", "HeaderRead", "1401:0003"},
    {"pcxlaser", "SizeShown", "1401:0004"},
    {"pcxlaser", "LineLengthShown", "1401:0005"},
    {"pcxlaser", "Refused", "1401:0006"},
    {"pcxlaser", "OpenFailed", "1401:0007"},
    {"pcxlaser", "QuestionShown", "1401:0008"},
    {"pcxlaser", "AnswerRead", "1401:0009"},
    {"pcxlaser", "Declined", "1401:000A"},
    {"pcxlaser", "StartSent", "1402:0001"},
    {"pcxlaser", "RowDecoded", "1402:0002"},
    {"pcxlaser", "RowSent", "1402:0003"},
    {"pcxlaser", "CountShown", "1402:0004"},
    {"pcxlaser", "EndSent", "1402:0005"},
    {"pcxlaser", "ImageClosed", "1402:0006"},
    {"pcxlaser", "Finished", "1402:0007"},
    {"pcxlaser", "PrinterClosed", "1402:0008"},
};

// The place of `step` of `program`, such as "1101:0005". A name that the
// table does not hold ends the process with a message: a test that asks
// for it is wrong.
std::string PlaceOf(std::string_view program, std::string_view step);

// Whether `place` is one of the places of `program`.
bool IsPlaceOf(std::string_view program, std::string_view place);

// The run-time error line for `error` at `step` of `program`:
// "Runtime error NNN at XXXX:XXXX." CR LF.
std::string RuntimeErrorLine(int error, std::string_view program,
                             std::string_view step);
