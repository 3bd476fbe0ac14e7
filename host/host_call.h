// The kinds of host call whose failures each host turns into DOS error
// numbers, and the number of a failure that no row of a host's own table
// names. Shared by every host, so that all agree on what an unknown error of
// each kind of call is.
#pragma once

#include "common/dos_errors.h"

enum class HostCall {
  Lookup,
  Open,
  PrinterOpen,
  Read,
  FileWrite,
  DeviceWrite,
  Close
};

// Any other failure: of an open, a create or a lookup, access denied; of a
// read, a read fault; of a write or a close, a write fault.
constexpr int DefaultDosError(HostCall call) {
  switch (call) {
    case HostCall::Lookup:
    case HostCall::Open:
    case HostCall::PrinterOpen:
      return DosError::AccessDenied;
    case HostCall::Read:
      return DosError::ReadFault;
    case HostCall::FileWrite:
    case HostCall::DeviceWrite:
    case HostCall::Close:
      return DosError::WriteFault;
  }
  return DosError::AccessDenied;
}
