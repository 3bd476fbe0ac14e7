#!/bin/bash
# Runs a build of pcxlaser whose LPT1 is the path $2, a file of the scratch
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

start() { expected_bytes PclRasterStart; }
finish() { expected_bytes PclRasterEnd; }

# Two rows of 80 bytes: black, then white.
{ header 639 1 1 80; printf '\xff\x00\xd1\x00\xff\xff\xd1\xff'; } > two.pcx
echo "old contents" > "$lpt1"
printf 'two.pcx\nY\n' | "$program" > out.txt; code=$?
{ dialogue 'WIDTH = 640  LENGTH =   2' '80'; question
  printf '  1\r  2\rSUCCESSFULL\r\n'; } > want.txt
{ start; printf '\x1b*b80W'; ones 80; printf '\x1b*b80W'; zeros 80; finish; } \
  > want.prn
check "188-byte example" 0 $code
size=$(stat -c %s "$lpt1")
[ "$size" = 188 ] || fail "188-byte example: $size bytes"

# Rows of 8 bytes: a run cut at the row's end, then the file ends inside
# row 3 of 4.
{ header 63 3 1 8; printf '\x01\x02\x03\xc8\x0f\xc8\x7f\x3f'; } > cut.pcx
printf 'cut.pcx\r\ny\r\n' | "$program" > out.txt; code=$?
{ dialogue 'WIDTH =  64  LENGTH =   4' ' 8'; question
  printf '  1\r  2\r  3\r  4\rSUCCESSFULL\r\n'; } > want.txt
{ start
  printf '\x1b*b8W\xfe\xfd\xfc\xf0\xf0\xf0\xf0\xf0'
  printf '\x1b*b8W'; printf '\x80%.0s' 1 2 3 4 5 6 7 8
  printf '\x1b*b8W\xc0'; zeros 7
  printf '\x1b*b8W'; zeros 8
  finish; } > want.prn
check "cut run and short file" 0 $code

# No row at all when the length is below 1.
{ header 63 65535 1 8; } > none.pcx
printf 'none.pcx\nY\n' | "$program" > out.txt; code=$?
{ dialogue 'WIDTH =  64  LENGTH =   0' ' 8'; question
  printf 'SUCCESSFULL\r\n'; } > want.txt
{ start; finish; } > want.prn
check "length 0" 0 $code

{ header 799 479 1 100; } > bad.pcx
printf 'bad.pcx\nY\n' | "$program" > out.txt; code=$?
{ dialogue 'WIDTH = 800  LENGTH = 480' '100'; printf 'BAD PCX FORMAT\r\n'; } \
  > want.txt
: > want.prn
check "bad format" 1 $code

{ header 1023 479 1 128; } > wide.pcx
printf 'wide.pcx\nY\n' | "$program" > out.txt; code=$?
{ dialogue 'WIDTH = 1024  LENGTH = 480' '128'; printf 'WIDTH TOO LARGE!\r\n'; } \
  > want.txt
: > want.prn
check "too wide" 1 $code

shipped_capture two.pcx 'two.pcx\nY\n'
long_names two.pcx 'WIDTH = 640  LENGTH =   2' '80'

shared_endings two.pcx 'WIDTH = 640  LENGTH =   2' '80' 1401 1402

e2e_end "all end-to-end runs passed"
