#!/bin/bash
# The programs as built, on the failures that the Linux kernel itself can
# give them.
#
#   injected: every kind of host call (console read, console write to a file
#     and to a terminal, file open, create, read, write, close, printer open
#     and write, Find First) failing once with each host error that the
#     error table maps for it, by strace's fault injection; one table row
#     per case, files named by short names and by names of 4000 bytes.
#     Skipped (77) when strace is missing.
#   real: the kernel's own limits and devices: a file-size limit, /dev/full
#     as a file, as standard output and as the printer, a FIFO printer with
#     and without a reader, a device node with no device, a printer that
#     goes away mid-print, a constants file that comes in short reads, a
#     non-blocking standard input and a terminal in raw mode.
#
# Each case checks the exit code, the whole console output (the good run's
# text up to the failure, then the program's own message or the run-time
# error) and the output file or printer capture (the good run's bytes up to
# the failure).
#
# Arguments: injected|real, const2dbf, dbf2const, a pcxdot and a pcxlaser
# whose LPT1 is the file given after each, in the scratch directory that
# they run in, the examples directory, that scratch directory and the
# failure_places tool, which prints the table of failure places
# (testing/failure_places.h): a case names the place of its run-time error
# by program and step, as {const2dbf.ReadRecords}.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../testing/e2e.sh" || exit 1
mode=$1
const2dbf=$2
dbf2const=$3
pcxdot=$4
dot_lpt1=$5
pcxlaser=$6
laser_lpt1=$7
examples=$8
work=$9
failure_places=${10}
source "$here/../../pcx/end_to_end_lib.sh"
e2e_start "$work"
if [ "$mode" = injected ]; then
  need_strace
fi

# The failure places by program and step, from the one table.
declare -A place
while read -r program step at; do
  place[$program.$step]=$at
done < <("$failure_places")
[ ${#place[@]} -gt 0 ] || { echo "no failure places from $failure_places"; exit 1; }

# with_places TEXT: sets placed to TEXT with every {program.Step} replaced
# by its place.
with_places() {
  local key
  placed=$1
  while [[ $placed =~ \{([a-z0-9]+\.[A-Za-z]+)\} ]]; do
    key=${BASH_REMATCH[1]}
    [ -n "${place[$key]:-}" ] || { fail "no failure place $key"; break; }
    placed=${placed//"{$key}"/${place[$key]}}
  done
}

# guarded COMMAND...: runs COMMAND with the caller's standard streams; one
# that has not ended 20 seconds after it started has hung, and is killed
# (exit code 137 then) by the watcher of testing/e2e.sh.
guarded() {
  "$@" <&0 & local pid=$!
  watch $pid
  wait $pid; local code=$?
  unwatch
  return $code
}

C1='NAME OF PLIX CONSTANTS FILE TO CONVERT? '
C2='NAME OF DBASEIII FILE TO SAVE TO? '
D1='NAME OF DBASEIII FILE TO CONVERT? '
D2='NAME OF PLIX CONSTANTS FILE TO SAVEAS? '
DOT='Which PCX file to print? WIDTH =  64  LENGTH =  16\r\n 8 bytes/line\r\n\r\nPrinter Ready, Continue? Y/N '

# Per program: the binary, its answers, the file it writes, its printer.
program_of() {
  case $1 in
    c2d) prog=$const2dbf answers='sample.kdt\nT.DBF\n' made=T.DBF lpt1= ;;
    d2c) prog=$dbf2const answers='T.DBF\nK.KDT\n' made=K.KDT lpt1= ;;
    dot) prog=$pcxdot answers='page.pcx\nY\n' made= lpt1=$dot_lpt1 ;;
    laser) prog=$pcxlaser answers='page.pcx\nY\n' made= lpt1=$laser_lpt1 ;;
    dotlong) prog=$pcxdot answers='long.pcx\nY\n' made= lpt1=$dot_lpt1 ;;
    c2dname) prog=$const2dbf answers="$name_kdt\nT.DBF\n" made=T.DBF lpt1= ;;
    dotname) prog=$pcxdot answers="$name_pcx\nY\n" made= lpt1=$dot_lpt1 ;;
  esac
}

# Fresh inputs and outputs for a run of program $1: no output file, the
# good table as dbf2const's input, a capture file that holds old bytes.
fresh() {
  program_of "$1"
  rm -f T.DBF K.KDT out.txt got.prn
  [ "$1" = d2c ] && cp good.T.DBF T.DBF
  if [ -n "$lpt1" ]; then rm -f "$lpt1" && echo "old bytes" > "$lpt1"; fi
  printf '%b' "$answers" > in.txt
}

# same_start FILE GOOD N: FILE holds exactly the first N bytes of GOOD. A
# table's date (bytes 2 to 4) is left out, so that a run across midnight
# still compares.
same_start() {
  local file=$1 good=$2 n=$3
  [ -f "$file" ] && [ "$(stat -c %s "$file")" = "$n" ] || return 1
  [ "$n" -le 4 ] && { cmp -s -n "$n" "$file" "$good"; return; }
  cmp -s -n 1 "$file" "$good" && cmp -s -i 4 -n $((n - 4)) "$file" "$good"
}

# expect_case NAME PROGRAM WANT-EXIT GOT-EXIT CONSOLE FILE-CHECK
#   CONSOLE: the whole output (printf %b, with <C1> <C2> <D1> <D2> <DOT>
#     for the prompts and dialogue); "ok" for the good run's; "prefix:TEXT"
#     for the start of the good run's, then TEXT; "any" for no check;
#   FILE-CHECK: "-" for none, or WHAT=HOW with WHAT "made" (the program's
#     output file), "lpt" (the printer capture) or "got" (got.prn, what a
#     FIFO printer's reader took) and HOW "good" (the good run's bytes),
#     "none" (no such file) or a number N (the good run's first N bytes).
expect_case() {
  local name=$1 program=$2 want=$3 got=$4 text=$5 check=$6
  program_of "$program"
  expect_code "$name" "$want" "$got"
  text=${text//<C1>/$C1}; text=${text//<C2>/$C2}
  text=${text//<D1>/$D1}; text=${text//<D2>/$D2}; text=${text//<DOT>/$DOT}
  text=${text//<NAMEKDT>/${name_kdt:0:80}}; text=${text//<NAMEPCX>/${name_pcx:0:79}}
  with_places "$text"; text=$placed
  case $text in
    any) cp out.txt want.txt ;;
    ok) cp "good.$program.out" want.txt ;;
    prefix:*)
      printf '%b' "${text#prefix:}" > tail.txt
      local kept=$(($(stat -c %s out.txt) - $(stat -c %s tail.txt)))
      [ $kept -ge 0 ] || kept=0
      { head -c $kept "good.$program.out"; cat tail.txt; } > want.txt ;;
    *) printf '%b' "$text" > want.txt ;;
  esac
  if ! cmp -s out.txt want.txt; then
    fail "$name: console differs"; od -c out.txt | head -8
  fi
  [ "$check" = - ] && return
  local what=${check%%=*} how=${check#*=} file good
  case $what in
    made) file=$made good=good.$made ;;
    lpt) file=$lpt1 good=good.$program.prn ;;
    got) file=got.prn good=good.$program.prn ;;
  esac
  case $how in
    none) [ -e "$file" ] && fail "$name: $file was made" ;;
    good) same_start "$file" "$good" "$(stat -c %s "$good")" ||
            fail "$name: $file is not the good run's" ;;
    *) same_start "$file" "$good" "$how" ||
         fail "$name: $file is not the good run's first $how bytes" ;;
  esac
}

# --- Inputs and the good runs, whose console, files and printer bytes the
# cases compare with.
cp "$examples/sample.kdt" sample.kdt
{ header 63 15 1 8; ones 16; } > page.pcx
# The same files by names of 4000 bytes, as in a deep project folder: the
# programs use them whole.
name_kdt=$(long_path 4000 Constants) && cp sample.kdt "$name_kdt"
name_pcx=$(long_path 4000 Image) && cp page.pcx "$name_pcx"
{ header 639 32766 1 80; } > long.pcx # 4095 bands, 32767 rows, all blank
good_run() {
  local program=$1 text=${2:-any}
  fresh "$program"
  guarded "$prog" < in.txt > out.txt; local code=$?
  expect_case "good run of $program" "$program" 0 $code "$text" -
  cp out.txt "good.$program.out"
  [ -n "$made" ] && cp "$made" "good.$made"
  [ -n "$lpt1" ] && cp "$lpt1" "good.$program.prn"
}
good_run c2d '<C1><C2>SUCCESSFUL\r\n'
good_run d2c '<D1><D2>SUCCESSFUL\r\n'
good_run dot '<DOT>  8\r 16\rSUCCESSFULL\r\n'
good_run c2dname '<C1><C2>SUCCESSFUL\r\n'
good_run dotname '<DOT>  8\r 16\rSUCCESSFULL\r\n'
good_run laser '<DOT>  1\r  2\r  3\r  4\r  5\r  6\r  7\r  8\r  9\r 10\r 11\r 12\r 13\r 14\r 15\r 16\rSUCCESSFULL\r\n'
[ "$(stat -c %s good.T.DBF)" = 17901 ] || fail "good run: the table is not whole"
[ $failures -eq 0 ] || { echo "the good runs failed; no cases run"; exit 1; }

# --- Injected faults: one row per case.
# program | where | fault (strace -e inject=) | exit | console | file check
# where: the path that the failing call uses, given to strace -P: "in" and
# "out" (standard input and output, files here), "tty" (standard output a
# terminal), "kdt", "pcx", "T.DBF", "K.KDT" (files by name), "lpt" (the
# printer, a capture file). Exit 0 with a message is the program's own
# ending; EINTR is retried and EAGAIN on the console waits, so those runs
# are the good run.
injected_cases() {
  cat <<'EOF'
# Console read (standard input a file): EIO 161, a closed input 6, any
# other error 161.
c2d|in|read:error=EIO:when=1|161|<C1>Runtime error 161 at {const2dbf.ReadConstantsName}.\r\n|made=none
c2d|in|read:error=EBADF:when=1|6|<C1>Runtime error 006 at {const2dbf.ReadConstantsName}.\r\n|made=none
c2d|in|read:error=EINVAL:when=1|161|<C1>Runtime error 161 at {const2dbf.ReadConstantsName}.\r\n|made=none
c2d|in|read:error=EINTR:when=1|0|ok|made=good
c2d|in|read:error=EAGAIN:when=1|0|ok|made=good
# Console write, standard output a regular file: it is written at the end
# of the program (1101:00FF); the message after it still goes out. A full
# disk or quota and a file-size limit 101, EIO 160, a closed output 6, any
# other error 160.
c2d|out|write:error=ENOSPC:when=1|101|Runtime error 101 at {const2dbf.EndOfRun}.\r\n|made=good
c2d|out|write:error=EDQUOT:when=1|101|Runtime error 101 at {const2dbf.EndOfRun}.\r\n|made=good
c2d|out|write:error=EFBIG:when=1|101|Runtime error 101 at {const2dbf.EndOfRun}.\r\n|made=good
c2d|out|write:error=EIO:when=1|160|Runtime error 160 at {const2dbf.EndOfRun}.\r\n|made=good
c2d|out|write:error=EBADF:when=1|6|Runtime error 006 at {const2dbf.EndOfRun}.\r\n|made=good
c2d|out|write:error=EINVAL:when=1|160|Runtime error 160 at {const2dbf.EndOfRun}.\r\n|made=good
c2d|out|write:error=EINTR:when=1|0|ok|made=good
# Console write, standard output a terminal (a device): every prompt goes
# out at once, the second fails here. ENOSPC 159; EBUSY, ENODEV, ENXIO,
# ETIMEDOUT 152; EIO, EPIPE and any other 160; a closed output 6; EAGAIN
# waits for room.
c2d|tty|write:error=ENOSPC:when=2|159|<C1>Runtime error 159 at {const2dbf.AskTableName}.\r\n|made=none
c2d|tty|write:error=EAGAIN:when=2|0|ok|made=good
c2d|tty|write:error=EBUSY:when=2|152|<C1>Runtime error 152 at {const2dbf.AskTableName}.\r\n|made=none
c2d|tty|write:error=ENODEV:when=2|152|<C1>Runtime error 152 at {const2dbf.AskTableName}.\r\n|made=none
c2d|tty|write:error=ENXIO:when=2|152|<C1>Runtime error 152 at {const2dbf.AskTableName}.\r\n|made=none
c2d|tty|write:error=ETIMEDOUT:when=2|152|<C1>Runtime error 152 at {const2dbf.AskTableName}.\r\n|made=none
c2d|tty|write:error=EIO:when=2|160|<C1>Runtime error 160 at {const2dbf.AskTableName}.\r\n|made=none
c2d|tty|write:error=EPIPE:when=2|160|<C1>Runtime error 160 at {const2dbf.AskTableName}.\r\n|made=none
c2d|tty|write:error=EINVAL:when=2|160|<C1>Runtime error 160 at {const2dbf.AskTableName}.\r\n|made=none
c2d|tty|write:error=EBADF:when=1|6|Runtime error 006 at {const2dbf.AskConstantsName}.\r\n|made=none
c2d|tty|write:error=EINTR:when=2|0|ok|made=good
# File open by a typed name (2, 3, 4, 5 and any other error alike): the
# program's own message. The fstat that refuses directories is part of the
# open.
c2d|kdt|openat:error=ENOENT:when=1|0|<C1>sample.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n|made=none
c2d|kdt|openat:error=ENOTDIR:when=1|0|<C1>sample.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n|made=none
c2d|kdt|openat:error=EMFILE:when=1|0|<C1>sample.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n|made=none
c2d|kdt|openat:error=EACCES:when=1|0|<C1>sample.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n|made=none
c2d|kdt|openat:error=ENXIO:when=1|0|<C1>sample.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n|made=none
c2d|kdt|openat:error=EINTR:when=1|0|ok|made=good
c2d|kdt|newfstatat:error=EIO:when=1|0|<C1>sample.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n|made=none
c2d|kdt|newfstatat:error=EINTR:when=1|0|ok|made=good
d2c|T.DBF|openat:error=EACCES:when=1|0|<D1>UNABLE TO OPEN DBase FILE\r\n|made=none
d2c|T.DBF|openat:error=EINTR:when=1|0|ok|made=good
# Find First (glibc's stat is newfstatat): the program's own message.
d2c|T.DBF|newfstatat:error=ENOENT:when=1|0|<D1>T.DBF FILE NOT FOUND\r\n|made=none
d2c|T.DBF|newfstatat:error=ENAMETOOLONG:when=1|0|<D1>T.DBF FILE NOT FOUND\r\n|made=none
d2c|T.DBF|newfstatat:error=EACCES:when=1|0|<D1>T.DBF FILE NOT FOUND\r\n|made=none
d2c|T.DBF|newfstatat:error=EIO:when=1|0|<D1>T.DBF FILE NOT FOUND\r\n|made=none
d2c|T.DBF|newfstatat:error=EINTR:when=1|0|ok|made=good
# Create: the program's own message.
c2d|T.DBF|openat:error=ENOSPC:when=1|0|<C1><C2>UNABLE TO CREATE DBase FILE\r\n|made=none
c2d|T.DBF|openat:error=EROFS:when=1|0|<C1><C2>UNABLE TO CREATE DBase FILE\r\n|made=none
c2d|T.DBF|openat:error=EINTR:when=1|0|ok|made=good
d2c|K.KDT|openat:error=EDQUOT:when=1|0|<D1><D2>NOT UNABLE TO CREATE KDT FILE\r\n|made=none
d2c|K.KDT|openat:error=EINTR:when=1|0|ok|made=good
# The created file held for the run (flock) before it is emptied
# (ftruncate): held by another run (EWOULDBLOCK, named EAGAIN here) it is a
# file that cannot be created, left as it was (here the empty file that the
# open made); a file system without locks runs unlocked; an emptying that
# fails is a create that fails.
c2d|T.DBF|flock:error=EAGAIN:when=1|0|<C1><C2>UNABLE TO CREATE DBase FILE\r\n|made=0
c2d|T.DBF|flock:error=ENOLCK:when=1|0|ok|made=good
c2d|T.DBF|flock:error=EOPNOTSUPP:when=1|0|ok|made=good
c2d|T.DBF|flock:error=EINTR:when=1|0|ok|made=good
c2d|T.DBF|ftruncate:error=EIO:when=1|0|<C1><C2>UNABLE TO CREATE DBase FILE\r\n|made=0
c2d|T.DBF|ftruncate:error=EINTR:when=1|0|ok|made=good
d2c|K.KDT|flock:error=EAGAIN:when=1|0|<D1><D2>NOT UNABLE TO CREATE KDT FILE\r\n|made=0
# File read, the third record: EIO 161, any other error 161, a closed
# handle 6; a read that ends early 100.
c2d|kdt|read:error=EIO:when=3|161|<C1>Runtime error 161 at {const2dbf.ReadRecords}.\r\n|made=none
c2d|kdt|read:error=EINVAL:when=3|161|<C1>Runtime error 161 at {const2dbf.ReadRecords}.\r\n|made=none
c2d|kdt|read:error=EBADF:when=3|6|<C1>Runtime error 006 at {const2dbf.ReadRecords}.\r\n|made=none
c2d|kdt|read:error=EAGAIN:when=3|161|<C1>Runtime error 161 at {const2dbf.ReadRecords}.\r\n|made=none
c2d|kdt|read:retval=0:when=3|100|<C1>Runtime error 100 at {const2dbf.ReadRecords}.\r\n|made=none
c2d|kdt|read:error=EINTR:when=3|0|ok|made=good
d2c|T.DBF|read:error=EIO:when=1|161|<D1>Runtime error 161 at {dbf2const.ReadTable}.\r\n|made=none
# File write: the header (none of the table written) and the second record
# (the header and one record written). A full disk or quota and a file-size
# limit 101, EIO 160, a closed handle 6, any other error 160.
c2d|T.DBF|write:error=ENOSPC:when=1|101|<C1><C2>Runtime error 101 at {const2dbf.WriteHeader}.\r\n|made=0
c2d|T.DBF|write:error=ENOSPC:when=3|101|<C1><C2>Runtime error 101 at {const2dbf.WriteRecord}.\r\n|made=674
c2d|T.DBF|write:error=EDQUOT:when=3|101|<C1><C2>Runtime error 101 at {const2dbf.WriteRecord}.\r\n|made=674
c2d|T.DBF|write:error=EFBIG:when=3|101|<C1><C2>Runtime error 101 at {const2dbf.WriteRecord}.\r\n|made=674
c2d|T.DBF|write:error=EIO:when=3|160|<C1><C2>Runtime error 160 at {const2dbf.WriteRecord}.\r\n|made=674
c2d|T.DBF|write:error=EBADF:when=3|6|<C1><C2>Runtime error 006 at {const2dbf.WriteRecord}.\r\n|made=674
c2d|T.DBF|write:error=EINVAL:when=3|160|<C1><C2>Runtime error 160 at {const2dbf.WriteRecord}.\r\n|made=674
c2d|T.DBF|write:error=EINTR:when=3|0|ok|made=good
d2c|K.KDT|write:error=ENOSPC:when=2|101|<D1><D2>Runtime error 101 at {dbf2const.WriteRecord}.\r\n|made=497
# Close, of the table written (1101:000E) and of the file read
# (1101:0006): the table is whole. EIO 160, a full disk 101, a closed
# handle 6, any other error 160; an interrupted close is done.
c2d|T.DBF|close:error=EIO:when=1|160|<C1><C2>Runtime error 160 at {const2dbf.CloseTable}.\r\n|made=good
c2d|T.DBF|close:error=ENOSPC:when=1|101|<C1><C2>Runtime error 101 at {const2dbf.CloseTable}.\r\n|made=good
c2d|T.DBF|close:error=EDQUOT:when=1|101|<C1><C2>Runtime error 101 at {const2dbf.CloseTable}.\r\n|made=good
c2d|T.DBF|close:error=EBADF:when=1|6|<C1><C2>Runtime error 006 at {const2dbf.CloseTable}.\r\n|made=good
c2d|T.DBF|close:error=EINVAL:when=1|160|<C1><C2>Runtime error 160 at {const2dbf.CloseTable}.\r\n|made=good
c2d|T.DBF|close:error=EINTR:when=1|0|ok|made=good
c2d|kdt|close:error=EIO:when=1|160|<C1>Runtime error 160 at {const2dbf.CloseConstants}.\r\n|made=none
# Printer open, before the first prompt: the failure stays pending, so the
# prompt is never shown. 2, 3, 4, 5; ENXIO and ENODEV (nothing behind the
# path now), EBUSY (a port that another program holds) and ETIMEDOUT (one
# that does not answer) 152; any other error 5, also of the fcntl that
# makes the printer's writes wait.
dot|lpt|openat:error=ENOENT:when=1|2|Runtime error 002 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=ENOTDIR:when=1|3|Runtime error 003 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=ELOOP:when=1|3|Runtime error 003 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=ENFILE:when=1|4|Runtime error 004 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=EACCES:when=1|5|Runtime error 005 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=EROFS:when=1|5|Runtime error 005 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=ENXIO:when=1|152|Runtime error 152 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=ENODEV:when=1|152|Runtime error 152 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=EBUSY:when=1|152|Runtime error 152 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=ETIMEDOUT:when=1|152|Runtime error 152 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=EINVAL:when=1|5|Runtime error 005 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|openat:error=EINTR:when=1|0|ok|lpt=good
dot|lpt|fcntl:error=EIO:when=2|5|Runtime error 005 at {pcxdot.PromptShown}.\r\n|-
laser|lpt|openat:error=ENXIO:when=1|152|Runtime error 152 at {pcxlaser.PromptShown}.\r\n|-
laser|lpt|openat:error=EBUSY:when=1|152|Runtime error 152 at {pcxlaser.PromptShown}.\r\n|-
laser|lpt|openat:error=EINTR:when=1|0|ok|lpt=good
# A capture file that another print holds is a port that another program
# holds: 152 at the printer open; without locks the print runs unlocked.
dot|lpt|flock:error=EAGAIN:when=1|152|Runtime error 152 at {pcxdot.PromptShown}.\r\n|-
dot|lpt|flock:error=ENOLCK:when=1|0|ok|lpt=good
dot|lpt|ftruncate:error=EIO:when=1|5|Runtime error 005 at {pcxdot.PromptShown}.\r\n|-
laser|lpt|flock:error=EAGAIN:when=1|152|Runtime error 152 at {pcxlaser.PromptShown}.\r\n|-
# Printer write: the set-up (nothing sent) and the first band (the set-up
# sent). ENOSPC 159; EAGAIN, EBUSY, ENODEV, ENXIO, ETIMEDOUT 152; EIO,
# EPIPE and any other 160; a closed handle 6.
dot|lpt|write:error=ENOSPC:when=1|159|<DOT>Runtime error 159 at {pcxdot.SetUpSent}.\r\n|lpt=0
dot|lpt|write:error=ENOSPC:when=2|159|<DOT>Runtime error 159 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=EAGAIN:when=2|152|<DOT>Runtime error 152 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=EBUSY:when=2|152|<DOT>Runtime error 152 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=ENODEV:when=2|152|<DOT>Runtime error 152 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=ENXIO:when=2|152|<DOT>Runtime error 152 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=ETIMEDOUT:when=2|152|<DOT>Runtime error 152 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=EIO:when=2|160|<DOT>Runtime error 160 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=EPIPE:when=2|160|<DOT>Runtime error 160 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=EINVAL:when=2|160|<DOT>Runtime error 160 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=EDQUOT:when=2|160|<DOT>Runtime error 160 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=EFBIG:when=2|160|<DOT>Runtime error 160 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=EBADF:when=2|6|<DOT>Runtime error 006 at {pcxdot.BandSent}.\r\n|lpt=5
dot|lpt|write:error=EINTR:when=2|0|ok|lpt=good
laser|lpt|write:error=ENOSPC:when=2|159|<DOT>Runtime error 159 at {pcxlaser.RowSent}.\r\n|lpt=11
# Printer close, after the last band or row: a capture file that cannot
# keep its bytes is not printed. ENOSPC 159, EIO and any other error 160.
dot|lpt|close:error=ENOSPC:when=1|159|<DOT>  8\r 16\rRuntime error 159 at {pcxdot.PrinterClosed}.\r\n|lpt=good
dot|lpt|close:error=EIO:when=1|160|<DOT>  8\r 16\rRuntime error 160 at {pcxdot.PrinterClosed}.\r\n|lpt=good
laser|lpt|close:error=EDQUOT:when=1|160|prefix:Runtime error 160 at {pcxlaser.PrinterClosed}.\r\n|lpt=good
# The image read: EIO 161.
dot|pcx|read:error=EIO:when=1|161|Which PCX file to print? Runtime error 161 at {pcxdot.HeaderRead}.\r\n|lpt=0
# Files of names of 4000 bytes: the open, the reads and the close of each
# fail as those of short names do; the message shows the name as read.
c2dname|namekdt|openat:error=EACCES:when=1|0|<C1><NAMEKDT> FILE NOT FOUND OR UNABLE TO OPEN\r\n|made=none
c2dname|namekdt|openat:error=ENAMETOOLONG:when=1|0|<C1><NAMEKDT> FILE NOT FOUND OR UNABLE TO OPEN\r\n|made=none
c2dname|namekdt|openat:error=EINTR:when=1|0|ok|made=good
c2dname|namekdt|read:error=EIO:when=3|161|<C1>Runtime error 161 at {const2dbf.ReadRecords}.\r\n|made=none
c2dname|namekdt|close:error=EIO:when=1|160|<C1>Runtime error 160 at {const2dbf.CloseConstants}.\r\n|made=none
dotname|namepcx|openat:error=EACCES:when=1|1|Which PCX file to print? CANNOT READ FILE <NAMEPCX>\r\n|lpt=0
dotname|namepcx|read:error=EIO:when=1|161|Which PCX file to print? Runtime error 161 at {pcxdot.HeaderRead}.\r\n|lpt=0
EOF
}

run_injected() {
  local program=$1 where=$2 fault=$3 path code
  fresh "$program"
  case $where in
    in) path=in.txt ;;
    out) path=out.txt ;;
    kdt) path=sample.kdt ;;
    pcx) path=page.pcx ;;
    namekdt) path=$name_kdt ;;
    namepcx) path=$name_pcx ;;
    lpt) path=${lpt1##*/} ;; # the printer: a name in this folder
    *) path=$where ;;
  esac
  if [ "$where" = tty ]; then
    # Standard output a terminal in raw mode, so that the bytes come out
    # as written; strace's own words go to a file, never to the terminal.
    guarded script -qefc "stty raw -echo && strace -f -qq -o /dev/null \
      -P \"\$(tty)\" -e inject='$fault' '$prog' < in.txt 2> strace.txt" \
      /dev/null < /dev/null > out.txt
  else
    # The name as the program gives it, and as the descriptor's link shows
    # it (an output file is not there yet when strace starts).
    guarded strace -f -qq -o /dev/null -P "$path" -P "$(realpath -m "$path")" \
      -e inject="$fault" "$prog" < in.txt > out.txt 2> strace.txt
  fi
}

# The cases on a terminal are skipped where no pseudo-terminal can be
# had; the test then ends as skipped (77) once the others have passed.
terminal=yes
have_terminal || terminal=""
terminal_skipped=0
end_cases() {
  if [ $failures -eq 0 ] && [ $terminal_skipped -gt 0 ]; then
    echo "$1; $terminal_skipped cases on a terminal skipped: $no_terminal"
    exit 77
  fi
  e2e_end "$1"
}

if [ "$mode" = injected ]; then
  cases=0
  while IFS='|' read -r program where fault want text check; do
    case $program in '#'* | '') continue ;; esac
    if [ "$where" = tty ] && [ -z "$terminal" ]; then
      skip "$program, $where, $fault" "$no_terminal"
      terminal_skipped=$((terminal_skipped + 1))
      continue
    fi
    run_injected "$program" "$where" "$fault"; code=$?
    expect_case "$program, $where, $fault" "$program" "$want" "$code" "$text" "$check"
    cases=$((cases + 1))
  done < <(injected_cases)
  end_cases "all $cases injected faults ended as expected"
fi

# --- The kernel's own limits and devices.

# until_true COMMAND...: tries COMMAND every 0.05 s; false after
# $hang_seconds.
until_true() {
  local i
  for i in $(seq $((hang_seconds * 20))); do "$@" && return 0; sleep 0.05; done
  return 1
}
# in_call PID NUMBER... : process PID is blocked in one of these system
# calls (/proc/PID/syscall: the number, then the arguments).
in_call() {
  local pid=$1 call rest n
  shift
  read -r call rest < "/proc/$pid/syscall" 2>/dev/null || return 1
  for n in "$@"; do [ "$call" = "$n" ] && return 0; done
  return 1
}
ended() { ! kill -0 "$1" 2>/dev/null; }
# The program itself, past the exec of its starter: until then the forked
# shell still holds the test's descriptors (a reader of a FIFO printer
# among them), which must not be taken for the program's printer.
running_prog() {
  [ "$(readlink -f "/proc/$1/exe")" = "$(readlink -f "$prog")" ]
}
printer_open_or_ended() {
  ended "$1" || { running_prog "$1" && ls -l "/proc/$1/fd" 2>/dev/null | grep -qF "$lpt1"; }
}
shows() { grep -qF -- "$2" "$1"; }
# The program (past the exec of its starter) blocked in poll.
waiting_in_poll() {
  running_prog "$1" && in_call "$1" $poll_calls
}

# System call numbers of this machine: the one behind poll(), and read.
# Learnt from processes seen in those calls (testing/e2e.sh), so that no
# machine's numbers are written here; empty where they cannot be learnt.
read_call=$(read_call_number) || read_call=""
poll_calls=$(poll_call_number 2>/dev/null) || poll_calls=""

# A file-size limit (ulimit -f, in KiB) is a full disk, whether the write
# that meets it takes part of its bytes (both runs here) or none.
file_size_limit_table() { fresh c2d; (ulimit -f 10; guarded "$prog" < in.txt > out.txt); }
file_size_limit_constants() { fresh d2c; (ulimit -f 5; guarded "$prog" < in.txt > out.txt); }

# /dev/full named as the table: a full disk. As standard output: a device
# out of paper at the first prompt, before any table is made.
full_disk_table() {
  fresh c2d; printf 'sample.kdt\n/dev/full\n' > in.txt
  guarded "$prog" < in.txt > out.txt
}
# Nothing goes to standard error instead: what the test shows of the
# console is the program's standard error, which must stay empty.
full_output() { fresh c2d; guarded "$prog" < in.txt > /dev/full 2> out.txt; }
full_printer() { fresh dot; rm -f "$lpt1" && ln -s /dev/full "$lpt1"; guarded "$prog" < in.txt > out.txt; }

# A FIFO printer with no reader: not ready at once, no wait.
fifo_printer_no_reader() { fresh dot; rm -f "$lpt1" && mkfifo "$lpt1"; guarded "$prog" < in.txt > out.txt; }

# A FIFO printer with a reader: the whole print reaches it. The test holds
# a reader while the program opens the printer, then hands it on to cat.
fifo_printer_reader() {
  fresh dot; rm -f "$lpt1" && mkfifo "$lpt1"
  exec 8<> "$lpt1" 9< "$lpt1" 8>&-
  "$prog" < in.txt > out.txt 9<&- & local pid=$!
  watch $pid
  until_true printer_open_or_ended $pid || fail "fifo printer: never opened"
  cat <&9 > got.prn & local reader=$!
  exec 9<&-
  wait $pid; local code=$?
  unwatch; wait $reader
  return $code
}

# A device node with no device behind it: not ready. Needs a file system
# that allows device nodes and the right to make one.
no_device_printer() {
  fresh dot; rm -f "$lpt1"
  if ! mknod "$lpt1" c 6 200 2>/dev/null ||
     ! { : > "$lpt1"; } 2>&1 | grep -q 'No such device'; then
    rm -f "$lpt1"; skipped="$skipped device-node"
    return 200
  fi
  guarded "$prog" < in.txt > out.txt
}

# A printer that takes 100 bytes and goes away in the middle of a long
# print: a write fault at the band being sent.
printer_gone() {
  fresh dotlong; rm -f "$lpt1" && mkfifo "$lpt1"
  exec 9<> "$lpt1"
  head -c 100 <&9 > got.prn 9<&- & local reader=$!
  exec 9<&-
  guarded "$prog" < in.txt > out.txt; local code=$?
  wait $reader
  return $code
}

# A constants file that comes in two pieces (a FIFO): the first read of a
# record takes 300 bytes, and the reader asks again for the other 197.
short_read() {
  fresh c2d; printf 'fifo.kdt\nT.DBF\n' > in.txt
  rm -f fifo.kdt && mkfifo fifo.kdt
  "$prog" < in.txt > out.txt & local pid=$!
  watch $pid
  exec 7<> fifo.kdt
  head -c 300 sample.kdt >&7
  if [ -n "$read_call" ]; then
    until_true reading_rest $pid ||
      fail "short read: never asked for the rest of the record"
  fi
  tail -c +301 sample.kdt >&7
  exec 7>&-
  wait $pid; local code=$?
  unwatch
  return $code
}

# Blocked in a read of 197 bytes (the rest of the first record) from
# fifo.kdt.
reading_rest() {
  local call fd buffer count rest
  read -r call fd buffer count rest < "/proc/$1/syscall" 2>/dev/null &&
    [ "$call" = "$read_call" ] && [ "$count" = 0xc5 ] &&
    [ "$(readlink "/proc/$1/fd/$((fd))")" = "$PWD/fifo.kdt" ]
}

# A standard input that the parent made non-blocking, with no input yet:
# the program waits for it.
nonblocking_input() {
  fresh c2d
  if ! command -v python3 > /dev/null || [ -z "$poll_calls" ]; then
    skipped="$skipped non-blocking-input"; return 200
  fi
  rm -f in.fifo && mkfifo in.fifo
  exec 7<> in.fifo
  python3 -c 'import os, sys; os.set_blocking(0, False); os.execv(sys.argv[1], sys.argv[1:])' \
    "$prog" < in.fifo > out.txt 7<&- & local pid=$!
  watch $pid
  until_true waiting_in_poll $pid ||
    fail "non-blocking input: never waited for input"
  printf '%b' "$answers" >&7
  exec 7<&-
  wait $pid; local code=$?
  unwatch
  return $code
}

# A terminal in raw mode sends a CR alone at the end of an answer: the
# next prompt comes without another byte, and the LF that comes after it
# is not an empty answer.
raw_terminal() {
  fresh c2d
  if [ -z "$terminal" ]; then
    skip "raw terminal" "$no_terminal"
    terminal_skipped=$((terminal_skipped + 1))
    return 200
  fi
  rm -f in.fifo && mkfifo in.fifo
  script -qefc "stty raw -echo && exec '$prog'" /dev/null < in.fifo > out.txt &
  local pid=$!
  watch $pid
  exec 7> in.fifo
  until_true shows out.txt "$C1" || fail "raw terminal: no first prompt"
  printf 'sample.kdt\r' >&7
  until_true shows out.txt "$C2" ||
    fail "raw terminal: no second prompt after the CR of the first answer"
  printf '\nT.DBF\r' >&7
  until_true shows out.txt SUCCESSFUL || fail "raw terminal: no end"
  exec 7>&-
  wait $pid; local code=$?
  unwatch
  return $code
}

real_cases() {
  cat <<'EOF2'
# case | program | exit | console | file check
file_size_limit_table|c2d|101|<C1><C2>Runtime error 101 at {const2dbf.WriteRecord}.\r\n|made=10240
file_size_limit_constants|d2c|101|<D1><D2>Runtime error 101 at {dbf2const.WriteRecord}.\r\n|made=5120
full_disk_table|c2d|101|<C1><C2>Runtime error 101 at {const2dbf.WriteHeader}.\r\n|-
full_output|c2d|159||made=none
full_printer|dot|159|<DOT>Runtime error 159 at {pcxdot.SetUpSent}.\r\n|-
fifo_printer_no_reader|dot|152|Runtime error 152 at {pcxdot.PromptShown}.\r\n|-
fifo_printer_reader|dot|0|ok|got=good
no_device_printer|dot|152|Runtime error 152 at {pcxdot.PromptShown}.\r\n|-
printer_gone|dotlong|160|prefix:Runtime error 160 at {pcxdot.BandSent}.\r\n|got=100
short_read|c2d|0|ok|made=good
nonblocking_input|c2d|0|ok|made=good
raw_terminal|c2d|0|ok|made=good
EOF2
}

good_run dotlong
skipped=""
cases=0
while IFS='|' read -r run program want text check; do
  case $run in '#'* | '') continue ;; esac
  "$run"; code=$?
  [ $code = 200 ] && continue
  expect_case "$run" "$program" "$want" "$code" "$text" "$check"
  cases=$((cases + 1))
done < <(real_cases)
[ -n "$skipped" ] && echo "SKIPPED (this machine cannot):$skipped"
end_cases "all $cases real limits ended as expected"
