// The DOS error numbers that the programs report, named once for the host,
// the fake host and the run-time error stop.
#pragma once

namespace DosError {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int ShortRead = 100;  // a read of a fixed size delivered fewer bytes
constexpr int DiskFull = 101;   // a write to a file took fewer bytes
constexpr int NotReady = 152;
constexpr int OutOfPaper = 159;
constexpr int WriteFault = 160;
constexpr int ReadFault = 161;
}  // namespace DosError
