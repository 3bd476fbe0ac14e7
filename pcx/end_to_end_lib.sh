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

# long_names IMAGE REPORT BYTES-PER-LINE: a name is used whole up to
# Linux's limit of 4095 bytes: names of 79, 80, 200, 4000 and 4095 bytes open
# the copy of IMAGE that they name (the print is declined). One of 4096 or
# 5000 bytes is refused, never cut, though its first 4095 bytes name that
# copy: the message shows the first 79 characters, as the program read them.
long_names() {
  local name n limit long
  for n in 79 80 200 4000 4095; do
    name=$(long_path $n Image)
    cp "$1" "$name"
    printf '%s\nN\n' "$name" | "$program" > out.txt; code=$?
    { dialogue "$2" "$3"; question; } > want.txt
    : > want.prn
    check "$n-byte name" 0 $code
    rm -f "$name"
  done
  limit=$(long_path 4095 Image)
  cp "$1" "$limit"
  for n in 4096 5000; do
    long=$limit$(printf '%0*d' $((n - 4095)) 0)
    printf '%s\nY\n' "$long" | "$program" > out.txt; code=$?
    printf 'Which PCX file to print? CANNOT READ FILE %s\r\n' "${long:0:79}" > want.txt
    : > want.prn
    check "$n-byte name" 1 $code
  done
  rm -rf "Image "0*
}
