#!/bin/bash
# The printing programs with standard output closed. Such an output is not
# a device, so its text is held back in blocks of 128 bytes; the first
# block written fails with 6 (invalid handle) and stops the program. The
# printer, opened before the first prompt, must never take descriptor 1: it
# receives the start of the print that a run with an open output sends (all
# of it when the console's text is shorter than a block), and none of the
# console's text.
#
# Arguments: a pcxdot and a pcxlaser whose LPT1 is the path given after
# each (a file in the scratch directory, where they run; it may be the same
# for both), and the scratch directory.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../testing/e2e.sh" || exit 1
source "$here/../../pcx/end_to_end_lib.sh" || exit 1
pcxdot=$1
dot_lpt1=$2
pcxlaser=$3
laser_lpt1=$4
work=$5
e2e_start "$work"

{ header 63 15 1 8; ones 16; } > page.pcx

# One program's runs: NAME PROGRAM LPT1.
closed_output_run() {
  local name=$1 program=$2 lpt1=$3 code
  rm -f "$lpt1" && : > "$lpt1"
  printf 'page.pcx\nY\n' | "$program" > /dev/null
  cp "$lpt1" want.prn
  printf 'page.pcx\nY\n' | "$program" >&-; code=$?
  expect_code "$name, output closed" 6 $code
  if [ ! -s "$lpt1" ] || ! cmp -s -n "$(stat -c %s "$lpt1")" "$lpt1" want.prn; then
    fail "$name, output closed: the printer got other bytes:"
    od -c "$lpt1" | tail -5
  fi
}

if closed_in_child 1; then
  closed_output_run pcxdot "$pcxdot" "$dot_lpt1"
  closed_output_run pcxlaser "$pcxlaser" "$laser_lpt1"
else
  skip "pcxdot and pcxlaser, output closed" "descriptor 1: $taken"
  exit 77
fi

e2e_end "closed output runs passed"
