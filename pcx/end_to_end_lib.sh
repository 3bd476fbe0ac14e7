# Helpers for the end-to-end tests of the printing programs, sourced by
# their scripts after testing/e2e.sh: PCX images built with printf, and a
# comparison of one run's console, printer bytes and exit code, and the
# endings that both programs share. The script sets `program` (the program
# under test) and `lpt1` (the path it takes for LPT1) before using `check`
# or `shared_endings`.

# One byte, and two little-endian bytes of a 16-bit number.
byte() { printf "$(printf '\\x%02x' "$1")"; }
word() { byte $(($1 & 255)); byte $(($1 >> 8)); }

# A 128-byte header: Xmax Ymax NPlanes BytesPerLine.
header() {
  printf '\x0a\x05\x01\x01'
  word 0; word 0; word "$1"; word "$2"
  head -c 53 /dev/zero
  byte "$3"
  word "$4"
  head -c 60 /dev/zero
}

zeros() { head -c "$1" /dev/zero; }
ones() { head -c "$1" /dev/zero | tr '\0' '\377'; }

dialogue() {
  printf 'Which PCX file to print? %s\r\n%s bytes/line\r\n' "$1" "$2"
}
question() { printf '\r\nPrinter Ready, Continue? Y/N '; }

# check NAME EXPECTED-EXIT GOT-EXIT: compares out.txt with want.txt and,
# when the printer is a capture file, its bytes with want.prn, which every
# such case must write (then removed). A printer that is a device or
# missing has no bytes to compare.
check() {
  local name=$1
  expect_code "$name" "$2" "$3"
  if ! cmp -s out.txt want.txt; then
    fail "$name: console differs"; od -c out.txt | head -20
  fi
  if [ -f "$lpt1" ] && [ ! -L "$lpt1" ]; then
    if [ ! -f want.prn ]; then
      fail "$name: the test says nothing of the printer's bytes"
    elif ! cmp -s "$lpt1" want.prn; then
      fail "$name: printer bytes differ"; od -An -tx1 "$lpt1" | head -20
    fi
  fi
  rm -f want.prn
}

# shipped_capture IMAGE ANSWERS: the capture build that the packages ship
# (`shipped`), run in a folder of its own without print.prn, makes that file
# and prints into it what the test build printed into `lpt1` for the same
# image and answers; a second run empties it first.
shipped_capture() {
  local here=$PWD
  printf '%b' "$2" | "$program" > want.txt
  cp "$lpt1" want.prn
  mkdir -p shipped && cp "$1" shipped/ && cd shipped || return
  printf '%b' "$2" | "$shipped" > out.txt; code=$?
  expect_code "shipped capture build" 0 $code
  cmp -s out.txt ../want.txt || fail "shipped capture build: console differs"
  cmp -s print.prn ../want.prn || fail "shipped capture build: print.prn is not the print"
  printf 'old bytes and more of them' > print.prn
  printf '%b' "$2" | "$shipped" > out.txt
  cmp -s print.prn ../want.prn || fail "shipped capture build: print.prn was not emptied"
  cd "$here" && rm -rf shipped want.prn
}

# long_names IMAGE REPORT BYTES-PER-LINE: a name of 79 characters opens the
# copy of IMAGE that it names (the print is declined); one of 80 or 100
# characters is refused, never cut, though its first 79 characters name
# that copy: the message shows those 79, as the program read them.
long_names() {
  local name79 long
  name79=Documents/Image$(printf '%064d' 0)
  mkdir -p "$name79 scans"
  cp "$1" "$name79"
  printf '%s\nN\n' "$name79" | "$program" > out.txt; code=$?
  { dialogue "$2" "$3"; question; } > want.txt
  : > want.prn
  check "79-character name" 0 $code
  for long in "${name79}s" "$name79 scans/page 1.pcx"; do
    cp "$1" "$long" 2>/dev/null
    printf '%s\nY\n' "$long" | "$program" > out.txt; code=$?
    printf 'Which PCX file to print? CANNOT READ FILE %s\r\n' "$name79" > want.txt
    : > want.prn
    check "${#long}-character name" 1 $code
  done
}

# shared_endings IMAGE SIZE BYTES READER PRINT: the endings that both
# programs share, on IMAGE, a printable image whose report is SIZE and
# BYTES (dialogue's arguments); READER and PRINT are the program's reader
# and print modules as its places show them (1301 and 1302 for pcxdot).
# A decline (N, and a Y after a blank), a missing image, a header cut
# short (run-time error 100 when the header is read), a printer out of
# paper at its first write (159 at the start sequence) and no printer at
# all (the open's error, before the prompt; no file appears at the
# device's path). The printer is a capture file when it starts; it is
# missing at the end.
shared_endings() {
  local image=$1 size=$2 bytes=$3 reader=$4 print=$5 answer code
  for answer in N ' Y'; do
    printf '%s\n%s\n' "$image" "$answer" | "$program" > out.txt; code=$?
    { dialogue "$size" "$bytes"; question; } > want.txt
    : > want.prn
    check "declined ($answer)" 0 $code
  done

  printf 'missing.pcx\n' | "$program" > out.txt; code=$?
  printf 'Which PCX file to print? CANNOT READ FILE missing.pcx\r\n' > want.txt
  : > want.prn
  check "missing image" 1 $code

  head -c 100 "$image" > short.pcx
  printf 'short.pcx\nY\n' | "$program" > out.txt; code=$?
  printf 'Which PCX file to print? Runtime error 100 at %s:0003.\r\n' "$reader" \
    > want.txt
  : > want.prn
  check "short header" 100 $code

  # A printer that is out of paper at its first write.
  rm -f "$lpt1" && ln -s /dev/full "$lpt1"
  printf '%s\ny\n' "$image" | "$program" > out.txt; code=$?
  { dialogue "$size" "$bytes"; question
    printf 'Runtime error 159 at %s:0001.\r\n' "$print"; } > want.txt
  check "printer out of paper" 159 $code

  # No printer: the run-time error of the open, before the prompt, and no
  # file appears at the device's path.
  rm -f "$lpt1"
  printf '%s\nY\n' "$image" | "$program" > out.txt; code=$?
  printf 'Runtime error 002 at %s:0001.\r\n' "$reader" > want.txt
  check "no printer" 2 $code
  [ -e "$lpt1" ] && fail "no printer: $lpt1 was created"
}
