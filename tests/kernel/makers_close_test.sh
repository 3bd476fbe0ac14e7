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

# Each maker: its output and its command (the output's name last), as
# words of their own, so that a path with a blank stays one word.
for maker in make_sample make_extreme_constants make_test_page; do
  case $maker in
    make_sample) output=sample.kdt
      command=("$make_sample" "$examples/sample.txt" "$output") ;;
    make_extreme_constants) output=extreme.kdt
      command=("$make_extreme_constants" "$output") ;;
    make_test_page) output=page.pcx
      command=("$make_test_page" "$output") ;;
  esac
  # Without a fault the file is made; with the output's close failing the
  # maker reports it.
  rm -f "$output"
  "${command[@]}" > out.txt 2> err.txt
  expect_code "$maker, no fault" 0 $?
  [ -s "$output" ] || fail "$maker, no fault: no $output made"
  rm -f "$output"
  # The name as the maker gives it, and as the descriptor's link shows it
  # (the file is not there yet when strace starts).
  strace -f -qq -o /dev/null -P "$output" -P "$(realpath -m "$output")" \
    -e inject=close:error=EIO "${command[@]}" > out.txt 2> err.txt
  expect_code "$maker, failed close" 1 $?
  grep -qx "$maker: cannot write $output" err.txt ||
    fail "$maker, failed close: no \"cannot write\" message: $(cat err.txt)"
done
e2e_end "every maker reports a failed close of its output"
