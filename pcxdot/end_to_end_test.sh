#!/bin/bash
# Runs a build of pcxdot whose LPT1 is the path $2, a file of the scratch
# directory $3, where it runs: the path is made a capture file, a link to
# /dev/full, or is removed, and the console, the printer bytes and the exit
# code of each run are compared byte for byte.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../testing/e2e.sh" || exit 1
source "$here/../pcx/end_to_end_lib.sh" || exit 1
program=$1
lpt1=$2
work=$3
shipped=$4  # the capture build that the packages ship
e2e_start "$work"

# A two-band image, 8 bytes per line: band 1 has the diagonal in byte
# column 1, band 2 is black.
{
  header 63 15 1 8
  printf '\xc1\x7f\xc7\xff\xc1\xbf\xc7\xff\xc1\xdf\xc7\xff\xc1\xef\xc7\xff'
  printf '\xc1\xf7\xc7\xff\xc1\xfb\xc7\xff\xc1\xfd\xc7\xff\xc1\xfe\xc7\xff'
  for row in 1 2 3 4 5 6 7 8; do printf '\xc8\x00'; done
} > bands.pcx

# A capture file that already holds bytes starts empty.
echo "old contents" > "$lpt1"
printf 'bands.pcx\nY\n' | "$program" > out.txt; code=$?
{ dialogue 'WIDTH =  64  LENGTH =  16' ' 8'; question
  printf '  8\r 16\rSUCCESSFULL\r\n'; } > want.txt
{ expected_bytes EscPSetUp
  printf '\x1b*\x04\x40\x00\x80\x40\x20\x10\x08\x04\x02\x01'; zeros 56
  printf '\r\n\x1b*\x04\x40\x00'; ones 64
  printf '\r\n'; expected_bytes EscPReset; } > want.prn
check "two bands" 0 $code

# The widest image: 647 bytes per band, DOS line ends in the input.
{ header 639 7 1 80; zeros 640; } > wide.pcx
printf 'wide.pcx\r\nyes\r\n' | "$program" > out.txt; code=$?
{ dialogue 'WIDTH = 640  LENGTH =   8' '80'; question
  printf '  8\rSUCCESSFULL\r\n'; } > want.txt
{ expected_bytes EscPSetUp; printf '\x1b*\x04\x80\x02'; ones 640; printf '\r\n'
  expected_bytes EscPReset; } > want.prn
check "647-byte band" 0 $code

# A refused image sends nothing.
{ header 703 479 1 88; } > toowide.pcx
printf 'toowide.pcx\n' | "$program" > out.txt; code=$?
{ dialogue 'WIDTH = 704  LENGTH = 480' '88'; printf 'WIDTH TOO LARGE!\r\n'; } \
  > want.txt
: > want.prn
check "too wide" 1 $code

shipped_capture bands.pcx 'bands.pcx\nY\n'
# On Linux a double quote is a character of a name like any other (this
# script runs the Linux programs only; Windows takes the name inside).
cp bands.pcx '"bands".pcx'
printf '"bands.pcx"\n' | "$program" > out.txt; code=$?
printf 'Which PCX file to print? CANNOT READ FILE "bands.pcx"\r\n' > want.txt
: > want.prn
check "a name in quotes" 1 $code
printf '"bands".pcx\nN\n' | "$program" > out.txt; code=$?
{ dialogue 'WIDTH =  64  LENGTH =  16' ' 8'; question; } > want.txt
: > want.prn
check "a name with quotes in it" 0 $code

long_names bands.pcx 'WIDTH =  64  LENGTH =  16' ' 8'

shared_endings bands.pcx 'WIDTH =  64  LENGTH =  16' ' 8' 1301 1302

e2e_end "all end-to-end runs passed"
