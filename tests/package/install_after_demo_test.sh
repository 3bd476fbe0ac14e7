#!/bin/sh
# install_after_demo_test.sh SOURCE WORK
# A newcomer's first steps: the Quick start's scripts/demo in a copy of
# SOURCE (WORK/source), and right after it `cmake --install build` into
# the prefix WORK/prefix. Everything that the install rules name must be
# there (the programs of cmake/shipped_programs.sh and their manual pages,
# the capture builds, the users' README, the samples in the data folder and
# the documentation folder's link to them), the installed const2dbf must
# convert the installed sample, and the installed capture build of each
# printing program must print it into a print.prn that it makes.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source=$1
work=$2
. "$here/../../testing/copy_sources.sh"
. "$source/cmake/shipped_programs.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
copy_sources "$source" "$work/source" || { echo "FAIL the sources were not copied"; exit 1; }
failures=0
check() {  # what, then a command that must succeed
  what=$1
  shift
  if ! "$@"; then
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}

(cd source && scripts/demo) > demo.log 2>&1 || {
  tail -n 30 demo.log
  echo "FAIL scripts/demo (log: $work/demo.log)"
  exit 1
}
prefix=$work/prefix
(cd source && cmake --install build --prefix "$prefix") > install.log 2>&1 || {
  tail -n 30 install.log
  echo "FAIL cmake --install build right after scripts/demo (log: $work/install.log)"
  exit 1
}
doc=$prefix/share/doc/chelator-toolset
data=$prefix/share/chelator-toolset
for program in $toolset_programs; do
  check "bin/$program is installed" test -x "$prefix/bin/$program"
  check "the manual page of $program is installed" test -s "$prefix/share/man/man1/$program.1"
done
capture=$prefix/lib/chelator-toolset/capture
for program in $toolset_capture_programs; do
  check "the capture build of $program is installed" test -x "$capture/$program"
done
check "the users' README is installed" test -s "$doc/README.md"
for sample in sample.kdt sample.pcx sample.txt; do
  check "$sample is in the data folder" test -s "$data/examples/$sample"
  check "$sample is seen through the documentation folder's link" cmp "$doc/examples/$sample" "$source/examples/$sample"
done
check "the documentation folder's examples is a link" test -L "$doc/examples"
# The installed sample by its whole path: a name is used whole.
printf '%s\n%s\n' "$data/examples/sample.kdt" sample.dbf | "$prefix/bin/const2dbf" > const2dbf.txt
check "the installed const2dbf converts the installed sample" grep -q SUCCESSFUL const2dbf.txt
cp "$data/examples/sample.pcx" .
for program in $toolset_capture_programs; do
  mkdir -p "capture-$program" && rm -f "capture-$program/print.prn"
  (cd "capture-$program" && printf '../sample.pcx\ny\n' | "$capture/$program" > out.txt)
  check "the installed capture build of $program prints into a print.prn that it makes" \
    test -s "capture-$program/print.prn"
done
check "the installed dbfcheck finds the converted sample sound" \
  sh -c "'$prefix/bin/dbfcheck' sample.dbf > dbfcheck.txt"
[ $failures -eq 0 ] || exit 1
echo "scripts/demo, then cmake --install build: all installed"
