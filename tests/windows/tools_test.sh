#!/bin/bash
# The command-line tools of the Windows build, dbfcheck and printpreview,
# under Wine: their arguments come as UTF-16 (Łódź and € reach the files of
# those names, never through the ANSI code page's best fit), paths of 124
# and 300 characters and full paths past MAX_PATH are used whole, /? is
# help and any other /x a wrong use, and one capture given alone (as a file
# dropped on printpreview's icon) writes a new PNG image beside it.
#
#   tools_test.sh WINDOWS-BUILD WORK
#
# The captures are printed by the Windows pcxdot and pcxlaser, to a capture
# file that the prefix's LPT1 ($WINEPREFIX, default
# WINDOWS-BUILD/wineprefix) is pointed at.
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/testing/e2e.sh" || exit 1
windows_build=$(cd "$1" && pwd) || exit 1
mkdir -p "$2" && work=$(cd "$2" && pwd) || exit 1
winbin=$windows_build/bin
wine_run=$root/cmake/windows-x86_64-wine.sh
export WINEPREFIX=${WINEPREFIX:-$windows_build/wineprefix}
export WINEDEBUG=-all
export LC_ALL=C.UTF-8  # the names' bytes on Linux, which Wine takes as UTF-8
lpt1_link=$WINEPREFIX/dosdevices/lpt1
e2e_start "$work"
trap 'rm -f "$lpt1_link"' EXIT

win() { "$wine_run" "$winbin/$1.exe" "${@:2}"; }
# The path of a Linux file of this folder as Windows names it, on drive Z:.
windows_path() { printf 'Z:%s' "$(printf '%s' "$work/$1" | tr / '\\')"; }
pad() {
  printf '%s%s%s' "$2" "$(printf '%*s' $(($1 - ${#2} - ${#3})) '' | tr ' ' x)" "$3"
}
png() { [ "$(head -c 8 "$1" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ]; }

# --- Fixtures: a table, and a capture of each printing program.
cp "$root/examples/sample.kdt" "$root/examples/sample.pcx" .
printf 'sample.kdt\r\nsample.dbf\r\n' | win const2dbf > /dev/null
[ "$(stat -c %s sample.dbf 2>/dev/null)" = 17901 ] || fail "setup: no table"
for program in pcxdot pcxlaser; do
  : > "$program.prn"
  rm -f "$lpt1_link" && ln -s "$work/$program.prn" "$lpt1_link"
  printf 'sample.pcx\r\nY\r\n' | win $program > /dev/null
  [ -s "$program.prn" ] || fail "setup: $program printed nothing"
done
rm -f "$lpt1_link"
win printpreview pcxdot.prn reference.png; code=$?
expect_code "the reference page" 0 $code
png reference.png || fail "the reference page is no PNG image"

# --- Names with letters of no ANSI code page, as UTF-16 arguments.
cp pcxdot.prn 'Łódź.prn'
cp sample.dbf 'Łódź €.dbf'
win printpreview 'Łódź.prn' 'Łódź €.png' > out.txt 2> err.txt; code=$?
expect_code "printpreview Łódź.prn 'Łódź €.png'" 0 $code
cmp -s 'Łódź €.png' reference.png || fail "printpreview: no 'Łódź €.png' of the page; the folder: $(ls)"
[ -e 'Lódz .png' ] || [ -e 'Lodz .png' ] && fail "printpreview: a name changed by a best fit"
win dbfcheck 'Łódź €.dbf' > out.txt 2> err.txt; code=$?
expect_code "dbfcheck 'Łódź €.dbf'" 0 $code
grep -q 'dbf2const imports what the table shows' out.txt || fail "dbfcheck 'Łódź €.dbf': $(cat out.txt err.txt)"
win dbfcheck --repair 'Łódź €.dbf' 'Łódź mended.dbf' > out.txt 2> err.txt; code=$?
cmp -s 'Łódź mended.dbf' sample.dbf || fail "dbfcheck --repair: no 'Łódź mended.dbf' ($code): $(cat out.txt err.txt)"

# --- Paths of 124 and 300 characters (the extraction folder, a OneDrive
# folder), relative and as full paths past MAX_PATH.
mkdir -p Downloads/chelator-toolset-1.0.0-windows-x86_64/chelator-toolset-1.0.0-windows-x86_64/examples
mkdir -p "OneDrive - Coordination Chemistry Lab/Projects 2024/Chelators and metals/Constants from the old PC/Tables checked by hand/Copies for the printer"
declare -A folder_of=(
  [124]=Downloads/chelator-toolset-1.0.0-windows-x86_64/chelator-toolset-1.0.0-windows-x86_64/examples
  [300]="OneDrive - Coordination Chemistry Lab/Projects 2024/Chelators and metals/Constants from the old PC/Tables checked by hand/Copies for the printer")
for n in 124 300; do
  capture=$(pad $n "${folder_of[$n]}/print " .prn)
  table=$(pad $n "${folder_of[$n]}/sample " .dbf)
  page=$(pad $n "${folder_of[$n]}/page " .png)
  cp pcxlaser.prn "$capture" && cp sample.dbf "$table"
  win printpreview "$capture" "$page" > out.txt 2> err.txt; code=$?
  expect_code "printpreview, $n characters" 0 $code
  png "$page" || fail "printpreview, $n characters: no page: $(cat err.txt)"
  win dbfcheck "$table" > out.txt 2> err.txt; code=$?
  expect_code "dbfcheck, $n characters" 0 $code
  grep -q 'dbf2const imports what the table shows' out.txt || fail "dbfcheck, $n characters: $(cat out.txt err.txt)"
  rm -f "$page"
  win printpreview "$(windows_path "$capture")" "$(windows_path "$page")" > out.txt 2> err.txt; code=$?
  expect_code "printpreview, full path of $n characters" 0 $code
  png "$page" || fail "printpreview, full path of $n characters: no page: $(cat err.txt)"
  win dbfcheck "$(windows_path "$table")" > out.txt 2> err.txt; code=$?
  expect_code "dbfcheck, full path of $n characters" 0 $code
done

# --- /? is help; any other argument that begins with / is a wrong use,
# never a file's name.
for tool in dbfcheck printpreview; do
  win $tool '/?' > out.txt 2> err.txt; code=$?
  expect_code "$tool /?" 0 $code
  grep -q "^usage: $tool" out.txt || fail "$tool /?: no usage: $(cat out.txt err.txt)"
  [ -s err.txt ] && fail "$tool /?: says $(cat err.txt)"
  for option in /x /escp; do
    win $tool $option pcxdot.prn > out.txt 2> err.txt; code=$?
    expect_code "$tool $option" 2 $code
    grep -q "unknown option $option" err.txt || fail "$tool $option: $(cat err.txt)"
  done
done

# --- One capture alone, as a file dropped on printpreview's icon: the PNG
# image beside it, with .png in place of its ending, replacing a file of
# that name whole; a PNG image alone is no capture to show.
win printpreview pcxdot.prn > out.txt 2> err.txt; code=$?
expect_code "printpreview pcxdot.prn" 0 $code
cmp -s pcxdot.png reference.png || fail "printpreview pcxdot.prn: no pcxdot.png of the page: $(cat err.txt)"
printf 'old' > pcxlaser.png
win printpreview pcxlaser.prn > out.txt 2> err.txt; code=$?
expect_code "printpreview pcxlaser.prn, pcxlaser.png there" 0 $code
png pcxlaser.png || fail "printpreview pcxlaser.prn: pcxlaser.png is not the page: $(cat err.txt)"
win printpreview 'Łódź.prn' > out.txt 2> err.txt; code=$?
expect_code "printpreview Łódź.prn" 0 $code
cmp -s 'Łódź.png' reference.png || fail "printpreview Łódź.prn: no Łódź.png; the folder: $(ls)"
rm -f pcxdot.png
win printpreview "$(windows_path pcxdot.prn)" > out.txt 2> err.txt; code=$?
expect_code "printpreview with the full path of pcxdot.prn" 0 $code
cmp -s pcxdot.png reference.png || fail "printpreview with a full path: no pcxdot.png beside it"
win printpreview reference.png > out.txt 2> err.txt; code=$?
expect_code "printpreview reference.png" 2 $code

e2e_end "the Windows tools take every name whole"
