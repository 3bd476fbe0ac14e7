#!/bin/bash
# The four programs as built, on this host's real failures:
#   - Ctrl-C (SIGINT, also SIGQUIT) while a program waits for input: exit
#     code 255 and no message;
#   - a standard output whose reader has gone: a run-time error, no hang;
#   - a closed standard input or output: invalid handle (6);
#   - a standard output, a table or a constants file on a full disk
#     (/dev/full);
#   - a printer that is out of paper (/dev/full as LPT1) and one that stops
#     taking bytes in the middle of a print (a pipe whose reader leaves).
#
# Arguments: const2dbf, dbf2const, a pcxdot and a pcxlaser whose LPT1 is
# the path given after each (a file in the scratch directory, where they
# run; it may be the same for both), and the scratch directory.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../testing/e2e.sh" || exit 1
source "$here/../../pcx/end_to_end_lib.sh" || exit 1
const2dbf=$1
dbf2const=$2
pcxdot=$3
dot_lpt1=$4
pcxlaser=$5
laser_lpt1=$6
work=$7
e2e_start "$work"

# Waits until process $1 is blocked reading its standard input and, when
# $2 is given, has that file open; false after $hang_seconds.
waiting_for_input() {
  local pid=$1 file=${2:-} i
  for i in $(seq $((hang_seconds * 20))); do
    if [ -z "$file" ] || ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$file"; then
      # The call's number, then its first argument, the descriptor.
      if read -r call fd _ < "/proc/$pid/syscall" 2>/dev/null &&
         [ "$call" = "$read_call" ] && [ "$fd" = 0x0 ]; then
        return 0
      fi
    fi
    sleep 0.05
  done
  return 1
}

read_call=$(read_call_number) || { echo "FAIL no read system call seen"; exit 1; }
head -c 5964 /dev/zero > zero.kdt
printf 'zero.kdt\nzero.dbf\n' | "$const2dbf" > out.txt
[ "$(stat -c %s zero.dbf)" = 17901 ] || fail "setup: no table"
{ header 63 15 1 8; ones 16; } > page.pcx
{ header 639 32766 1 80; } > long.pcx   # 4095 bands, 32767 rows, all blank
rm -f "$dot_lpt1" "$laser_lpt1"
: > "$dot_lpt1"
: > "$laser_lpt1"

# --- Ctrl-C (SIGINT, or SIGQUIT) at a prompt: exit code 255, nothing
# written (the prompt is still in the buffer of a redirected standard
# output).
sigint() {
  local name=$1 program=$2 answers=$3 file=$4 signal=${5:-INT} code
  rm -f in.fifo && mkfifo in.fifo
  "$program" < in.fifo > out.txt &
  local pid=$!
  watch $pid
  exec 7> in.fifo
  [ -n "$answers" ] && printf '%b' "$answers" >&7
  if waiting_for_input $pid "$file"; then
    kill -"$signal" $pid
  else
    fail "$name: never waited for input"
  fi
  wait $pid; code=$?
  exec 7>&-
  unwatch
  expect "$name" 255 $code ""
}
sigint "const2dbf, first prompt" "$const2dbf" "" ""
sigint "const2dbf, second prompt" "$const2dbf" 'zero.kdt\n' ""
sigint "dbf2const, first prompt" "$dbf2const" "" ""
sigint "pcxdot, image name" "$pcxdot" "" ""
sigint "pcxdot, printer ready" "$pcxdot" 'page.pcx\n' page.pcx
sigint "pcxlaser, printer ready" "$pcxlaser" 'page.pcx\n' page.pcx
sigint "dbf2const, second prompt, SIGQUIT" "$dbf2const" 'zero.dbf\n' "" QUIT

# --- A pipe whose reader has gone: the first write of standard output
# fails (160, write fault) and so does the message; the program ends.
closed_output() {
  local name=$1 program=$2 answers=$3 want=$4 code
  rm -f in.fifo out.fifo && mkfifo in.fifo out.fifo
  exec 8<> out.fifo
  "$program" < in.fifo > out.fifo 8<&- &
  local pid=$!
  watch $pid
  exec 7> in.fifo
  waiting_for_input $pid || fail "$name: never waited for input"
  exec 8<&-
  printf '%b' "$answers" >&7
  exec 7>&-
  wait $pid; code=$?
  unwatch
  expect_code "$name" "$want" $code
}
rm -f gone.dbf gone.kdt
closed_output "const2dbf, output closed" "$const2dbf" 'zero.kdt\ngone.dbf\n' 160
[ "$(stat -c %s gone.dbf 2>/dev/null)" = 17901 ] ||
  fail "const2dbf, output closed: the table is not whole"
closed_output "dbf2const, output closed" "$dbf2const" 'zero.dbf\ngone.kdt\n' 160
closed_output "pcxdot, output closed" "$pcxdot" 'page.pcx\nY\n' 160
closed_output "pcxlaser, output closed" "$pcxlaser" 'page.pcx\nY\n' 160

# --- A closed standard input or output: its first read or write fails
# with 6 (invalid handle). A closed output is not a device, so its text is
# held back to the end; the table is written whole meanwhile, with none of
# that text in it.
# Each case runs only where a child finds the descriptor closed.
if closed_in_child 1; then
  rm -f closed.dbf
  printf 'zero.kdt\nclosed.dbf\n' | "$const2dbf" >&-; code=$?
  expect_code "const2dbf, output closed" 6 $code
  cmp -s closed.dbf zero.dbf || fail "const2dbf, output closed: table differs"
else
  skip "const2dbf, output closed" "descriptor 1: $taken"
fi

if closed_in_child 0; then
  "$dbf2const" <&- > out.txt; code=$?
  expect "dbf2const, input closed" 6 $code \
    'NAME OF DBASEIII FILE TO CONVERT? Runtime error 006 at 1201:0002.\r\n'

  rm -f "$dot_lpt1" && : > "$dot_lpt1"
  "$pcxdot" <&- > out.txt; code=$?
  expect "pcxdot, input closed" 6 $code \
    'Which PCX file to print? Runtime error 006 at 1301:0002.\r\n'
  [ -s "$dot_lpt1" ] && fail "pcxdot, input closed: the printer got bytes"
else
  skip "dbf2const and pcxdot, input closed" "descriptor 0: $taken"
fi

# --- A full disk.
printf 'zero.kdt\n/dev/full\n' | "$const2dbf" > out.txt; code=$?
expect "const2dbf, table on /dev/full" 101 $code \
  'NAME OF PLIX CONSTANTS FILE TO CONVERT? NAME OF DBASEIII FILE TO SAVE TO? Runtime error 101 at 1101:000C.\r\n'

printf 'zero.dbf\n/dev/full\n' | "$dbf2const" > out.txt; code=$?
expect "dbf2const, constants file on /dev/full" 101 $code \
  'NAME OF DBASEIII FILE TO CONVERT? NAME OF PLIX CONSTANTS FILE TO SAVEAS? Runtime error 101 at 1201:000F.\r\n'

# Standard output on /dev/full is a device that is out of paper: 159 at the
# first prompt.
rm -f never.dbf
printf 'zero.kdt\nnever.dbf\n' | "$const2dbf" > /dev/full; code=$?
expect_code "const2dbf, output on /dev/full" 159 $code
[ -e never.dbf ] && fail "const2dbf, output on /dev/full: table created"

# --- Printers. Out of paper at the first write, after the dialogue.
dialogue_text='Which PCX file to print? WIDTH =  64  LENGTH =  16\r\n 8 bytes/line\r\n\r\nPrinter Ready, Continue? Y/N '
rm -f "$dot_lpt1" && ln -s /dev/full "$dot_lpt1"
printf 'page.pcx\nY\n' | "$pcxdot" > out.txt; code=$?
expect "pcxdot, printer on /dev/full" 159 $code \
  "${dialogue_text}Runtime error 159 at 1302:0001.\r\n"
rm -f "$laser_lpt1" && ln -s /dev/full "$laser_lpt1"
printf 'page.pcx\nY\n' | "$pcxlaser" > out.txt; code=$?
expect "pcxlaser, printer on /dev/full" 159 $code \
  "${dialogue_text}Runtime error 159 at 1402:0001.\r\n"

# A printer that takes 100 bytes and goes away in the middle of a long
# print: a write fault (160) at the band or row being sent, no more counts,
# no final message, and the 100 bytes it took are those of the stream.
printer_gone() {
  local name=$1 program=$2 lpt1=$3 place=$4 start=$5 each=$6 data=$7 code i
  rm -f "$lpt1" && mkfifo "$lpt1"
  # The reader is there before the program starts, since opening the
  # printer never waits for one; it leaves after 100 bytes.
  exec 9<> "$lpt1"
  head -c 100 <&9 > got.prn 9<&- &
  local reader=$!
  exec 9<&-
  printf 'long.pcx\nY\n' | "$program" > out.txt & local pid=$!
  watch $pid
  wait $pid; code=$?
  unwatch
  wait $reader
  expect_code "$name" 160 $code
  tail -c 33 out.txt | grep -q "Runtime error 160 at $place\." ||
    fail "$name: no run-time error at $place"
  grep -q SUCCESSFULL out.txt && fail "$name: reported success"
  { printf '%b' "$start"; for i in 1 2; do printf '%b' "$each"; zeros "$data"; done; } |
    head -c 100 > want.prn
  cmp -s got.prn want.prn || fail "$name: the printer got other bytes"
}
printer_gone "pcxdot, printer gone mid-print" "$pcxdot" "$dot_lpt1" 1302:0002 \
  "$(expected_bytes EscPSetUp)" '\x1b*\x04\x80\x02' 640
printer_gone "pcxlaser, printer gone mid-print" "$pcxlaser" "$laser_lpt1" 1402:0003 \
  "$(expected_bytes PclRasterStart)" '\x1b*b80W' 80

e2e_end "all failure runs passed"
