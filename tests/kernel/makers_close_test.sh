#!/bin/bash
# The makers of the sample files on a failed close of what they write: the
# kernel's close of the output gives EIO (strace's fault injection), the
# only way such an error shows when every write went into the page cache.
# Each maker must say that it cannot write the file and end with exit code
# 1, never with success. Skipped (77) when strace is missing.
#
# Arguments: make_sample, make_extreme_constants, make_test_page, the
# examples directory and a scratch directory.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../testing/e2e.sh" || exit 1
make_sample=$1
make_extreme_constants=$2
make_test_page=$3
examples=$4
work=$5
e2e_start "$work"
need_strace

# One maker: its name, the file it makes, and its command as words (the
# output's name last), so that paths with blanks stay whole.
try_maker() {
  local maker=$1 output=$2
  shift 2
  # Without a fault the file is made; with the output's close failing the
  # maker reports it.
  rm -f "$output"
  "$@" > out.txt 2> err.txt
  expect_code "$maker, no fault" 0 $?
  [ -s "$output" ] || fail "$maker, no fault: no $output made"
  rm -f "$output"
  # The name as the maker gives it, and as the descriptor's link shows it
  # (the file is not there yet when strace starts).
  strace -f -qq -o /dev/null -P "$output" -P "$(realpath -m "$output")" \
    -e inject=close:error=EIO "$@" > out.txt 2> err.txt
  expect_code "$maker, failed close" 1 $?
  grep -qx "$maker: cannot write $output" err.txt ||
    fail "$maker, failed close: no \"cannot write\" message: $(cat err.txt)"
}

try_maker make_sample sample.kdt "$make_sample" "$examples/sample.txt" sample.kdt
try_maker make_extreme_constants extreme.kdt "$make_extreme_constants" extreme.kdt
try_maker make_test_page page.pcx "$make_test_page" page.pcx
e2e_end "every maker reports a failed close of its output"
