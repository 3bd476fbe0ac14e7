// Text from a file or from the system, made safe to show on a terminal: no
// byte of a user's file or name ever reaches a terminal as a control
// sequence, and every byte stays readable.
#pragma once

#include <string>
#include <string_view>

// A file name from the system, for a message: valid UTF-8 kept as it is;
// control characters (00h to 1Fh, 7Fh, the C1 controls U+0080 to U+009F)
// and bytes that do not decode as UTF-8 shown as \xHH, one for each byte.
std::string ShownName(std::string_view name);

// A table's text, in the DOS code page 437 that the exported tables hold:
// each byte decoded to UTF-8, the control bytes 00h to 1Fh and 7Fh shown as
// \xHH.
std::string ShownCp437(std::string_view bytes);
