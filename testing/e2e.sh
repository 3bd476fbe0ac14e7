# The frame of the end-to-end test scripts, sourced by each before it reads
# its arguments: unset variables are errors, the failed checks are counted,
# and the script works in a scratch directory of its own and ends with a
# status that says whether every check passed.
#
#   e2e_start DIR              empties the scratch directory DIR and enters it
#   fail WHAT                  reports one failed check
#   expect_code NAME WANT GOT  checks an exit code
#   expect NAME WANT GOT TEXT  checks an exit code, and that the console
#                              output in out.txt is TEXT (printf %b)
#   skip NAME WHY              reports a case that cannot run here
#   closed_in_child FD         true when a child started with descriptor FD
#                              closed finds it closed; $taken says why
#                              a case is skipped when not
#   long_path LENGTH WORD      prints a relative path of LENGTH bytes:
#                              folders of 199 bytes (made here), then a
#                              file's name; each part begins with WORD and
#                              a blank
#   windows_program PROGRAM    true when PROGRAM is a Windows program: a
#                              .exe, or the script that runs one under Wine
#   e2e_end MESSAGE            shows MESSAGE when nothing failed, and exits
#                              with 0 then, 1 otherwise
#   watch PID, unwatch         a background program that has not ended
#                              $hang_seconds after watch has hung: it is
#                              killed (its exit code is then 137); unwatch
#                              ends the watcher
#   read_call_number           prints the number of the read system call
#                              on this machine
#   poll_call_number           the same for the call that the C library's
#                              poll() makes (poll or ppoll); needs python3
#   need_strace                ends the test as skipped (77) when strace is
#                              missing or cannot trace here
#   have_terminal              true when a pseudo-terminal can be had here
#                              (script(1) gets one; a bare build chroot has
#                              none); $no_terminal says why a case is
#                              skipped when not
#   expected_bytes NAME        prints the bytes ExpectedPrint::NAME of
#                              testing/expected_printer_bytes.h, such as
#                              PclRasterStart
set -u
failures=0
e2e_testing=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# How long a run or a wait for an event may take before it counts as hung:
# a sign of a hang on a loaded machine, never a measure of speed.
hang_seconds=60

expected_bytes() {
  local escaped
  escaped=$(sed -n "s/^inline const std::string $1 = \"\(.*\)\";\$/\1/p" \
    "$e2e_testing/expected_printer_bytes.h")
  [ -n "$escaped" ] || { echo "expected_bytes: no $1 in expected_printer_bytes.h" >&2; exit 1; }
  # shellcheck disable=SC2059  # the escapes are the format's own
  printf "$escaped"
}

e2e_start() {
  rm -rf "$1" && mkdir -p "$1" && cd "$1" || exit 1
}

long_path() {
  local length=$1 word=$2 path="" folder rest
  folder=$(printf '%s %0*d' "$word" $((198 - ${#word})) 0)
  while [ $((length - ${#path})) -gt 250 ]; do path+="$folder/"; done
  [ -z "$path" ] || mkdir -p "$path" || return 1
  rest=$((length - ${#path}))
  printf '%s%s %0*d' "$path" "$word" $((rest - ${#word} - 1)) 0
}

windows_program() {
  case $1 in *.exe) return 0 ;; esac
  [ "$(head -c 2 "$1")" = "#!" ] && grep -q '\.exe' "$1"
}

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

expect_code() {
  [ "$3" = "$2" ] || fail "$1: exit code $3, expected $2"
}

expect() {
  expect_code "$1" "$2" "$3"
  printf '%b' "$4" > want.txt
  if ! cmp -s out.txt want.txt; then
    fail "$1: console differs"
    od -c out.txt | head -10
  fi
}

skip() {
  echo "SKIP $1: $2"
}

# A library preloaded into every program (faketime's, as a reproducible
# build varies the clock) may open a file as the program starts, and that
# file takes the lowest free descriptor: the one that a case closed. A
# case that needs a descriptor closed asks a child started as its program
# will be, a shell that looks at its own descriptors.
closed_in_child() {
  eval "sh -c '[ ! -e /proc/\$\$/fd/$1 ]' $1>&-"
}
taken="a child started with it closed finds it open (a library preloaded into every program took it)"

have_terminal() {
  script -qec true /dev/null < /dev/null > /dev/null 2>&1
}
no_terminal="no pseudo-terminal can be had here (script(1) gets none)"

e2e_end() {
  [ $failures -eq 0 ] && echo "$1"
  exit $((failures > 0))
}

# The watcher holds no descriptor of the test (7 to 9 are the scripts' own)
# once watch has returned, so that a reader or writer it holds never keeps
# a pipe open: it closes them first and only then says it is ready, and
# watch waits for that word. Its ready line comes through a process
# substitution, a pipe of its own.
watch() {
  local ready
  exec 6< <(
    exec 7>&- 8>&- 9>&- 2>/dev/null
    trap 'kill $sleeper 2>/dev/null; exit 0' TERM
    sleep "$hang_seconds" </dev/null >/dev/null & sleeper=$!
    echo ready
    exec >/dev/null
    wait $sleeper
    kill -KILL "$1" 2>/dev/null
  )
  watcher=$!
  read -r ready <&6
  exec 6<&-
  [ "$ready" = ready ] || fail "the hang watcher did not start"
}

unwatch() { kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null; }

# The number that this kernel gives the read system call, as
# /proc/PID/syscall shows it (it differs from one processor to another):
# learnt from a process that does nothing but read its standard input, a
# pipe that nothing writes to, once it is asleep with descriptor 0 as the
# call's first argument.
read_call_number() {
  local pid call fd state i number=""
  rm -f read_call.fifo && mkfifo read_call.fifo
  exec 6<> read_call.fifo
  head -c 1 <&6 > /dev/null 6<&- &
  pid=$!
  for i in $(seq $((hang_seconds * 20))); do
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$(command -v head)")" ] &&
       read -r call fd _ < "/proc/$pid/syscall" 2>/dev/null &&
       [ "$fd" = 0x0 ] && [ "$call" != running ] &&
       read -r _ _ state _ < "/proc/$pid/stat" 2>/dev/null && [ "$state" = S ]; then
      number=$call
      break
    fi
    sleep 0.05
  done
  exec 6>&-
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  rm -f read_call.fifo
  [ -n "$number" ] || return 1
  echo "$number"
}

# The number of the system call that the C library's poll() makes here
# (poll on some processors, ppoll on others), learnt the same way from
# Python's poll of a pipe that nothing writes to: it says "ready" just
# before it polls, and is then seen asleep with one descriptor to watch.
poll_call_number() {
  local pid call nfds state i number="" ready
  exec 6< <(exec python3 -c '
import os, select, sys
r, w = os.pipe()
p = select.poll()
p.register(r, select.POLLIN)
print(os.getpid(), flush=True)
p.poll()
' 2>/dev/null)
  read -r pid <&6 || { exec 6<&-; return 1; }
  for i in $(seq $((hang_seconds * 20))); do
    if read -r call _ nfds _ < "/proc/$pid/syscall" 2>/dev/null &&
       [ "$call" != running ] && [ "$nfds" = 0x1 ] &&
       read -r _ _ state _ < "/proc/$pid/stat" 2>/dev/null && [ "$state" = S ]; then
      number=$call
      break
    fi
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  exec 6<&-
  [ -n "$number" ] || return 1
  echo "$number"
}

# Tests that inject faults with strace need it installed and allowed to
# trace (a container may forbid ptrace); without it they are skipped.
need_strace() {
  if ! command -v strace > /dev/null; then
    echo "SKIPPED: strace is not installed (Debian package strace); no injected faults run"
    exit 77
  fi
  if ! strace -f -qq -o /dev/null true 2> strace.txt; then
    echo "SKIPPED: strace cannot trace here ($(head -1 strace.txt)); no injected faults run"
    exit 77
  fi
}
