#!/bin/bash
# The printing programs with standard output closed. Such an output is not
# a device, so its text is held back in blocks of 128 bytes; the first
# block written fails with 6 (invalid handle) and stops the program. The
# printer, opened before the first prompt, must never take descriptor 1: it
# receives the start of the print that a run with an open output sends (all
# of it when the console's text is shorter than a block), and none of the
# console's text.
#
# Arguments: a pcxdot and a pcxlaser built with LPT1 at the paths given
# after each, and a scratch directory.
set -u
pcxdot=$1
dot_lpt1=$2
pcxlaser=$3
laser_lpt1=$4
work=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
source "$here/../../pcx/end_to_end_lib.sh"

{ header 63 15 1 8; ones 16; } > page.pcx
for run in "pcxdot $pcxdot $dot_lpt1" "pcxlaser $pcxlaser $laser_lpt1"; do
  set -- $run
  rm -f "$3" && : > "$3"
  printf 'page.pcx\nY\n' | "$2" > /dev/null
  cp "$3" want.prn
  printf 'page.pcx\nY\n' | "$2" >&-; code=$?
  if [ $code != 6 ]; then
    echo "FAIL $1, output closed: exit code $code, expected 6"
    failures=$((failures + 1))
  fi
  if [ ! -s "$3" ] || ! cmp -s -n "$(stat -c %s "$3")" "$3" want.prn; then
    echo "FAIL $1, output closed: the printer got other bytes:"
    od -c "$3" | tail -5
    failures=$((failures + 1))
  fi
done

[ $failures -eq 0 ] && echo "closed output runs passed"
exit $((failures > 0))
