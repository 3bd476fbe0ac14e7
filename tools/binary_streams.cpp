// Standard input and output in binary mode, for a tool whose "-" stands for
// a binary file (printpreview: a printer stream in, a PBM image out). The C
// runtime on Windows starts them in text mode, which would turn every LF
// written into CR LF and end a read at the first 1Ah. Standard error stays
// text, as messages are on Windows. Compiled into printpreview on Windows
// alone; the four programs need none of it, their console being the
// host's.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const bool binaryStreams = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  return true;
}();

}  // namespace
