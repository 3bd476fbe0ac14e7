#!/bin/bash
# Under Wine: the Windows host's sharing rule between two runs, and how the
# Windows dbfcheck and printpreview replace a file.
#   - pcxdot.exe, waiting at its first prompt, holds its capture printer
#     (opened without sharing its writing): a second pcxdot.exe stops at its
#     printer open with Runtime error 152, and printpreview.exe and
#     dbfcheck.exe refuse that file as in use, leaving it as it is;
#   - once it is let go: a page and a table replaced whole (ReplaceFileW),
#     a new one moved into place (MoveFileExW), the same bytes as the Linux
#     tools write; a link's target replaced, the link kept; a hard-linked
#     file, a read-only file, a folder and NUL refused; nothing left beside
#     them.
#
#   replace_test.sh WINDOWS-BUILD NATIVE-BIN EXAMPLES WORK
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/testing/e2e.sh" || exit 1
windows_build=$(cd "$1" && pwd) || exit 1
native_bin=$(cd "$2" && pwd) || exit 1
examples=$(cd "$3" && pwd) || exit 1
mkdir -p "$4" && work=$(cd "$4" && pwd) || exit 1
winbin=$windows_build/bin
wine_run=$root/cmake/windows-x86_64-wine.sh
export WINEPREFIX=${WINEPREFIX:-$windows_build/wineprefix}
export WINEDEBUG=-all
lpt1_link=$WINEPREFIX/dosdevices/lpt1
e2e_start "$work"
trap 'rm -f "$lpt1_link"; exec 7>&- 2>/dev/null' EXIT

cp "$examples/sample.kdt" "$examples/sample.pcx" .
printf 'sample.kdt\nexport.dbf\n' | "$native_bin/const2dbf" > /dev/null || fail "no table"
# A capture of the native test build, whose LPT1 is the file LPT1 here.
: > LPT1
printf 'sample.pcx\nY\n' | "$native_bin/../tests/test_pcxdot" > /dev/null && mv LPT1 native.prn ||
  fail "no native capture"
{ cat export.dbf; printf '\032'; } > saved.dbf
: > printer.prn
mkdir -p "$(dirname "$lpt1_link")"
ln -sfn "$work/printer.prn" "$lpt1_link"

# The first print waits at its first prompt, its printer open, its input a
# FIFO that this test holds. Its printer is open once a process (the Wine
# server, which holds the files of Windows handles) has the capture file
# open.
held() { find /proc/[0-9]*/fd -lname "$work/printer.prn" 2>/dev/null | grep -q .; }
mkfifo answers
"$wine_run" "$winbin/pcxdot.exe" < answers > first.txt 2>&1 &
first=$!
exec 7> answers
for i in $(seq $((hang_seconds * 20))); do
  held && break
  sleep 0.05
done
held || fail "the first print never opened its printer"

printf 'sample.pcx\nY\n' | "$wine_run" "$winbin/pcxdot.exe" > second.txt 2>&1
expect_code "a second print" 152 $?
grep -q '^Runtime error 152 at ' second.txt || fail "a second print: $(cat second.txt)"
"$wine_run" "$winbin/printpreview.exe" native.prn printer.prn > out.txt 2> err.txt
code=$?
expect_code "printpreview onto the held capture" 1 $code
grep -q 'printpreview: printer.prn is in use (another program is writing it): nothing is written' err.txt ||
  fail "printpreview onto the held capture: $(cat out.txt err.txt)"
"$wine_run" "$winbin/dbfcheck.exe" --repair saved.dbf printer.prn > out.txt 2> err.txt
expect_code "dbfcheck onto the held capture" 2 $?
grep -q 'dbfcheck: printer.prn is in use (another program is writing it): nothing is written' err.txt ||
  fail "dbfcheck onto the held capture: $(cat err.txt)"
[ -s printer.prn ] && fail "the held capture was written by another run"

# Let go: the first print prints.
printf 'sample.pcx\nY\n' >&7
exec 7>&-
wait $first
expect_code "the first print" 0 $?
grep -q SUCCESSFULL first.txt || fail "the first print: $(cat first.txt)"
rm -f "$lpt1_link"
cp printer.prn capture.prn

# Replacements: a new page, the same page again over it, a table into
# itself; each the bytes of the Linux tool.
"$native_bin/printpreview" capture.prn native.pbm || fail "no native page"
"$native_bin/dbfcheck" --repair saved.dbf native.dbf > /dev/null || fail "no native repair"
for round in new again; do
  "$wine_run" "$winbin/printpreview.exe" capture.prn page.pbm > out.txt 2> err.txt
  expect_code "printpreview, $round page" 0 $?
  cmp -s page.pbm native.pbm || fail "printpreview, $round page: not the Linux tool's page"
done
"$wine_run" "$winbin/dbfcheck.exe" --repair saved.dbf saved.dbf > out.txt 2> err.txt
expect_code "dbfcheck into itself" 0 $?
cmp -s saved.dbf native.dbf || fail "dbfcheck into itself: not the Linux tool's table"

# A link names its target: the target replaced, the link kept.
printf 'OLD' > target.dbf
ln -s target.dbf link.dbf
"$wine_run" "$winbin/dbfcheck.exe" --repair saved.dbf link.dbf > out.txt 2> err.txt
expect_code "dbfcheck onto a link" 0 $?
[ -L link.dbf ] && [ "$(readlink link.dbf)" = target.dbf ] || fail "dbfcheck onto a link: the link is gone"
cmp -s target.dbf native.dbf || fail "dbfcheck onto a link: the target is not the table"

# Refused: a file of two hard links, read-only (to Wine a file without
# write permission), a folder, the device NUL.
printf 'OLD' > linked.dbf
ln linked.dbf other.dbf
"$wine_run" "$winbin/dbfcheck.exe" --repair native.dbf linked.dbf > out.txt 2> err.txt
expect_code "dbfcheck onto a hard-linked file" 2 $?
grep -q 'linked.dbf has 2 hard links, and replacing it would split them: nothing is written' err.txt ||
  fail "dbfcheck onto a hard-linked file: $(cat err.txt)"
[ "$(cat other.dbf)" = OLD ] || fail "the hard-linked file changed"
printf 'OLD' > readonly.dbf
chmod a-w readonly.dbf
"$wine_run" "$winbin/dbfcheck.exe" --repair native.dbf readonly.dbf > out.txt 2> err.txt
expect_code "dbfcheck onto a read-only file" 2 $?
grep -q 'readonly.dbf is read-only: nothing is written' err.txt ||
  fail "dbfcheck onto a read-only file: $(cat err.txt)"
[ "$(cat readonly.dbf)" = OLD ] || fail "the read-only file changed"
mkdir folder.pbm
"$wine_run" "$winbin/printpreview.exe" capture.prn folder.pbm > out.txt 2> err.txt
expect_code "printpreview onto a folder" 1 $?
grep -q 'folder.pbm is a folder: nothing is written' err.txt || fail "printpreview onto a folder: $(cat err.txt)"
"$wine_run" "$winbin/dbfcheck.exe" --repair native.dbf NUL > out.txt 2> err.txt
expect_code "dbfcheck onto NUL" 2 $?
grep -q 'NUL is a device: nothing is written' err.txt || fail "dbfcheck onto NUL: $(cat err.txt)"

leftovers=$(ls -A | grep -e '\.part$' -e '\.lock$')
[ -z "$leftovers" ] || fail "files left beside: $leftovers"
e2e_end "the Windows sharing rule and replacements held under Wine"
