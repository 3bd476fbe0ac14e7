#!/bin/sh
# anywhere_test.sh SOURCE WORK CMAKE
# Copies the files of SOURCE (those git tracks or would track, when it is a
# checkout) to "WORK/with space é/source", builds them there with the
# compiler and flags of the environment (CXX, CXXFLAGS, LDFLAGS), and runs
# the suite of scripts/check (every test not labelled slow) three times:
#   - as it is, from that path (and there the slow tests too, but this one:
#     the README's and manual pages' commands, the packages, the kernel's
#     faults, other software on our files);
#   - under faketime +400days, unless it runs under faketime already (a
#     reproducible build's second run): libfaketime preloaded twice fails;
#   - with /dev/pts an empty folder of a mount namespace of its own
#     (unshare -m as root, unshare -rm otherwise), so that no
#     pseudo-terminal can be had: the fast suite and the slow tests that
#     build nothing again, whose cases on a terminal must skip.
# Every run must pass; a test that cannot run there must say so and skip.
# A run whose tool is missing (faketime, or unshare where namespaces are
# not allowed) is skipped with its reason, and then the test ends with 77.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source=$1
work=$2
cmake=$3
ctest=$(dirname "$cmake")/ctest
place="$work/with space é"
rm -rf "$work" && mkdir -p "$place/source" && cd "$work" || exit 1
failures=0
skipped=0

. "$here/../../testing/copy_sources.sh"
copy_sources "$source" "$place/source" || { echo "FAIL the sources were not copied"; exit 1; }

"$cmake" -S "$place/source" -B "$place/build" -G Ninja -DTOOLSET_WERROR=ON \
  > build.log 2>&1 && "$cmake" --build "$place/build" >> build.log 2>&1 || {
  tail -n 30 build.log
  echo "FAIL the sources did not build in $place (log: $work/build.log)"
  exit 1
}

jobs=$(nproc 2>/dev/null || echo 2)
# run NAME LABELS COMMAND...: under COMMAND (ctest and its arguments
# follow it), the fast suite (LABELS -LE slow) or the slow tests but this
# one (-L slow -LE anywhere).
run() {
  name=$1
  labels=$2
  shift 2
  # shellcheck disable=SC2086
  if "$@" "$ctest" --test-dir "$place/build" --no-tests=error --output-on-failure \
       -j "$jobs" $labels > "$name.log" 2>&1; then
    echo "passed: $name"
    sed -n '/^The following tests did not run/,/^$/p' "$name.log"
  else
    grep -a -A 40 'tests FAILED\|FAIL' "$name.log" | tail -n 60
    echo "FAIL $name (log: $work/$name.log)"
    failures=$((failures + 1))
  fi
}

fast="-LE slow"
run "from a path with a blank and é" "$fast" env
run "the slow tests from that path" "-L slow -LE anywhere" env

under_faketime=${FAKETIME:-}
case ${LD_PRELOAD:-} in *faketime*) under_faketime=yes ;; esac
if [ -n "$under_faketime" ]; then
  echo "SKIP a clock 400 days ahead: this suite runs under faketime already"
  skipped=$((skipped + 1))
elif command -v faketime >/dev/null 2>&1; then
  run "a clock 400 days ahead" "$fast" faketime +400days
else
  echo "SKIP a clock 400 days ahead: faketime is missing (Debian: faketime)"
  skipped=$((skipped + 1))
fi

# The namespace's own /dev/pts: an empty tmpfs over it, in the namespace
# alone. As another user than root, a user namespace allows the mount.
no_terminals='mount -t tmpfs tmpfs /dev/pts && exec "$@"'
as=-m
[ "$(id -u)" -eq 0 ] || as=-rm
if unshare $as sh -c "$no_terminals" sh true 2>/dev/null; then
  run "without pseudo-terminals" "-LE nested" unshare $as sh -c "$no_terminals" sh
else
  echo "SKIP without pseudo-terminals: no mount namespace may be made here (unshare $as)"
  skipped=$((skipped + 1))
fi

[ $failures -eq 0 ] || exit 1
[ $skipped -eq 0 ] || exit 77
echo "the suite passed from \"$place\", its fast tests under faketime, and without pseudo-terminals"
