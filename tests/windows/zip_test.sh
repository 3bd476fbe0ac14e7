#!/bin/bash
# The Windows zip as a user gets it: unpacked, it holds its folder of the
# five programs, the README and the licence as Windows text (CR LF, the
# same text otherwise) and the samples, nothing else; the programs need no
# DLL beyond Windows' own; and they run from there under Wine: the sample
# constants exported with the name typed as on Windows, a PCX image named,
# and no printer (this prefix has no LPT1), error 2 at the first prompt.
#
#   zip_test.sh ZIP SOURCE WORK
#
# The Wine prefix is $WINEPREFIX, by default one in WORK, made on first use.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../testing/e2e.sh" || exit 1
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$(cd "$2" && pwd) || exit 1
mkdir -p "$3" && work=$(cd "$3" && pwd) || exit 1
e2e_start "$work"
export WINEPREFIX=${WINEPREFIX:-$work/wineprefix}
wine_run=$source/cmake/windows-x86_64-wine.sh
trap '/usr/lib/wine/wineserver -k 2>/dev/null || :' EXIT

folder=$(basename "$zip" .zip)
unzip -q "$zip" || { fail "unzip $zip"; e2e_end ""; }
want="$folder/
$folder/LICENSE.txt
$folder/README.txt
$folder/const2dbf.exe
$folder/dbf2const.exe
$folder/examples/
$folder/examples/sample.kdt
$folder/examples/sample.pcx
$folder/examples/sample.txt
$folder/pcxdot.exe
$folder/pcxlaser.exe
$folder/printpreview.exe"
got=$(find "$folder" -type d -printf '%p/\n' -o -printf '%p\n' | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "the zip holds: $(echo $got)"

cd "$folder" || exit 1
for text in README.txt:README.md LICENSE.txt:LICENSE examples/sample.txt:examples/sample.txt; do
  file=${text%%:*} original=$source/${text#*:}
  [ "$(grep -c $'\r$' "$file")" = "$(wc -l < "$file")" ] || fail "$file: a line without CR LF"
  tr -d '\r' < "$file" | cmp -s - "$original" || fail "$file is not $original"
done
cmp -s examples/sample.kdt "$source/examples/sample.kdt" || fail "sample.kdt differs"
cmp -s examples/sample.pcx "$source/examples/sample.pcx" || fail "sample.pcx differs"
for program in const2dbf dbf2const pcxdot pcxlaser printpreview; do
  dlls=$(x86_64-w64-mingw32-objdump -p $program.exe | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
  [ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || fail "$program.exe needs $dlls"
done

code=0
printf 'examples\\sample.kdt\r\nsample.dbf\r\n' | "$wine_run" const2dbf.exe > out.txt || code=$?
expect "const2dbf" 0 $code \
  'NAME OF PLIX CONSTANTS FILE TO CONVERT? NAME OF DBASEIII FILE TO SAVE TO? SUCCESSFUL\r\n'
[ "$(stat -c %s sample.dbf 2>/dev/null)" = 17901 ] || fail "const2dbf: no table"
rm -f "$WINEPREFIX/dosdevices/lpt1"
code=0
printf 'examples\\sample.pcx\r\nY\r\n' | "$wine_run" pcxlaser.exe > out.txt || code=$?
expect "pcxlaser without a printer" 2 $code 'Runtime error 002 at 1401:0001.\r\n'
e2e_end "The Windows zip unpacks to what it should hold, and its programs run."
