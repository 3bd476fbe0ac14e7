// The DOS error numbers that the programs report, named once for the host,
// the fake host and the run-time error stop.
//
// This is also the one table of the run-time errors for the documents: a
// "//:" line says what the number below it means to a user, and
// cmake/runtime_errors.cmake fills the manual pages, the users' README, the
// README and README.txt from these lines (the docs test holds the copies in
// the sources to them). A constant ending in First, with its Last, is a
// range; a meaning that starts "(Windows)" is the Windows programs' alone.
#pragma once

namespace DosError {
//: file not found (also: the printer device does not exist)
constexpr int FileNotFound = 2;
//: path not found
constexpr int PathNotFound = 3;
//: too many open files
constexpr int TooManyOpenFiles = 4;
//: access denied
constexpr int AccessDenied = 5;
//: invalid handle (standard input or output closed)
constexpr int InvalidHandle = 6;
// A read of a fixed size delivered fewer bytes.
//: a file is shorter than what had to be read from it
constexpr int ShortRead = 100;
// A write to a file took fewer bytes.
//: disk full: a file could not take all that was written
constexpr int DiskFull = 101;
//: device not ready (printer off line)
constexpr int NotReady = 152;
//: out of paper: the printer, or a full device as standard output
constexpr int OutOfPaper = 159;
//: write fault (also a standard output pipe whose reader has gone)
constexpr int WriteFault = 160;
//: read fault
constexpr int ReadFault = 161;
// Windows reports a device's errors 19 (write protect) to 31 (general
// failure) as the DOS critical errors 150 to 162, its code plus 131: 152,
// 159, 160 and 161 above are four of them.
//: (Windows) any other device error (Windows' codes 19 to 31, plus 131)
constexpr int DeviceErrorFirst = 150;
constexpr int DeviceErrorLast = 162;
}  // namespace DosError
