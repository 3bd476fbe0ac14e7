#!/bin/bash
# The Windows zip as a user gets it: unpacked, it holds its folder of the
# five programs, the capture builds of the two printing programs in its
# capture folder and their queue builds in its queue folder, the Windows user's README.txt (windows/README.txt.in for
# this version), the full README (as it is installed, without the README
# test's marks), the licence and the notices of the
# libraries in the programs as Windows text (CR LF, the same text
# otherwise; each notice whole, as its Debian package's copyright file has
# it) and the samples, nothing else; the programs need no DLL beyond
# Windows' own, carry their version information and the hardening of the
# PE header; every command that README.txt shows of a program runs as it
# says, from the zip unpacked into C:\ as it says, and each message of its
# table comes as it says; and the programs run
# from there under Wine: the sample constants exported with the name typed
# as on Windows, a PCX image named, and no printer (this prefix has no
# LPT1), error 2 at the first prompt.
#
#   zip_test.sh ZIP SOURCE WORK
#
# The Wine prefix is $WINEPREFIX, by default one in WORK, made on first use.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../testing/e2e.sh" || exit 1
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$(cd "$2" && pwd) || exit 1
. "$source/cmake/shipped_programs.sh"
# The zip's programs, as paths in its folder: NAME.exe, capture/NAME.exe
# and queue/NAME.exe.
exes="$(printf '%s.exe ' $toolset_programs)$(printf 'capture/%s.exe ' $toolset_capture_programs)"
exes="$exes$(printf 'queue/%s.exe ' $toolset_queue_programs)"
mkdir -p "$3" && work=$(cd "$3" && pwd) || exit 1
e2e_start "$work"
export WINEPREFIX=${WINEPREFIX:-$work/wineprefix}
wine_run=$source/cmake/windows-x86_64-wine.sh
trap '/usr/lib/wine/wineserver -k 2>/dev/null || :' EXIT

folder=$(basename "$zip" .zip)
unzip -q "$zip" || { fail "unzip $zip"; e2e_end ""; }
want=$(printf '%s\n' "$folder/" "$folder/LICENSE.txt" "$folder/README.md" "$folder/README.txt" \
  "$folder/THIRD-PARTY-NOTICES.txt" "$folder/capture/" "$folder/queue/" "$folder/examples/" \
  "$folder/examples/sample.kdt" "$folder/examples/sample.pcx" "$folder/examples/sample.txt" \
  $(printf "$folder/%s " $exes) | LC_ALL=C sort)
got=$(find "$folder" -type d -printf '%p/\n' -o -printf '%p\n' | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "the zip holds: $(echo $got)"

cd "$folder" || exit 1
version=${folder#chelator-toolset-} version=${version%-windows-x86_64}
python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import readme_txt
sys.stdout.write(readme_txt.configured(open(sys.argv[2]).read(), sys.argv[3]))' \
  "$here" "$source/windows/README.txt.in" "$version" > "$work/README.txt.want"
# The full README as it is installed: without the marks of the README's test.
cmake -DIN="$source/README.md" -DOUT="$work/README.md.want" -P "$source/cmake/readme.cmake"
for text in README.txt:"$work/README.txt.want" README.md:"$work/README.md.want" LICENSE.txt:"$source/LICENSE" \
    THIRD-PARTY-NOTICES.txt:"$source/windows/THIRD-PARTY-NOTICES.txt" \
    examples/sample.txt:"$source/examples/sample.txt"; do
  file=${text%%:*} original=${text#*:}
  [ "$(grep -c $'\r$' "$file")" = "$(wc -l < "$file")" ] || fail "$file: a line without CR LF"
  tr -d '\r' < "$file" | cmp -s - "$original" || fail "$file is not $original"
done
# Each library's notice whole, as the copyright file of the Debian package
# that the library came from gives it.
python3 "$here/notices.py" THIRD-PARTY-NOTICES.txt > "$work/notices.txt" ||
  fail "THIRD-PARTY-NOTICES.txt: $(grep FAIL "$work/notices.txt")"
cmp -s examples/sample.kdt "$source/examples/sample.kdt" || fail "sample.kdt differs"
cmp -s examples/sample.pcx "$source/examples/sample.pcx" || fail "sample.pcx differs"
# The DLLs, and the hardening in the PE headers.
sh "$here/pe_header_test.sh" x86_64-w64-mingw32-objdump $exes > "$work/pe_headers.txt" || fail "the PE headers: $(grep FAIL "$work/pe_headers.txt")"
# The version information, as windres reads it back.
for exe in $exes; do
  program=${exe%.exe}
  info=$(x86_64-w64-mingw32-windres -i $program.exe -O rc 2>&1)
  for value in "\"ProductVersion\", \"$version\"" "\"FileVersion\", \"$version\"" \
      "\"OriginalFilename\", \"${program#*/}.exe\"" '"ProductName", "Chelator toolset"'; do
    grep -qF "$value" <<< "$info" || fail "$program.exe: no $value in its version information"
  done
  grep -q '"FileDescription", "[A-Z]' <<< "$info" || fail "$program.exe: no description"
done

code=0
printf 'examples\\sample.kdt\r\nsample.dbf\r\n' | "$wine_run" const2dbf.exe > out.txt || code=$?
expect "const2dbf" 0 $code \
  'NAME OF PLIX CONSTANTS FILE TO CONVERT? NAME OF DBASEIII FILE TO SAVE TO? SUCCESSFUL\r\n'
[ "$(stat -c %s sample.dbf 2>/dev/null)" = 17901 ] || fail "const2dbf: no table"
code=0
"$wine_run" dbfcheck.exe sample.dbf > out.txt || code=$?
expect "dbfcheck" 0 $code 'sample.dbf: dbf2const imports what the table shows\r\n'
cp sample.dbf saved.dbf && printf '\032' >> saved.dbf
code=0
"$wine_run" dbfcheck.exe --repair saved.dbf sample.dbf > out.txt || code=$?
expect_code "dbfcheck --repair" 0 $code
[ "$(stat -c %s sample.dbf 2>/dev/null)" = 17901 ] || fail "dbfcheck --repair: no table of 17901 bytes"
rm -f saved.dbf
# The spreadsheet route: the table to a workbook and back, the same bytes.
code=0
"$wine_run" dbf2sheet.exe sample.dbf sample.xlsx > out.txt || code=$?
expect "dbf2sheet" 0 $code 'sample.xlsx: written, 108 records\r\n'
code=0
"$wine_run" sheet2dbf.exe --against sample.dbf sample.xlsx back.dbf > out.txt || code=$?
expect "sheet2dbf" 0 $code 'back.dbf: written, a table that dbf2const imports\r\nback.dbf: importing it changes no value of sample.dbf\r\n'
cmp -s sample.dbf back.dbf || fail "sheet2dbf: the table back is not the table"
rm -f sample.xlsx back.dbf
rm -f "$WINEPREFIX/dosdevices/lpt1"
code=0
printf 'examples\\sample.pcx\r\nY\r\n' | "$wine_run" pcxlaser.exe > out.txt || code=$?
expect "pcxlaser without a printer" 2 $code 'Runtime error 002 at 1401:0001.\r\n'

# README.txt's commands, with the zip unpacked into C:\ as it says, its
# folder C:\prints made (the capture build prints into print.prn there, made
# by the print, for printpreview to show), and the README's answers in
# answers.txt.
drive_c=$WINEPREFIX/drive_c
rm -rf "${drive_c:?}/$folder" "$drive_c/prints"
(cd "$drive_c" && unzip -q "$zip") || fail "unzip into C:"
mkdir -p "$drive_c/prints"
rm -f "$WINEPREFIX/dosdevices/lpt1"
printf 'examples\\sample.kdt\r\nsample.dbf\r\n' > "$drive_c/$folder/answers.txt"
# The table that README.txt mends: a spreadsheet's save of the export.
cp sample.dbf "$drive_c/$folder/saved.dbf" && printf '\032' >> "$drive_c/$folder/saved.dbf"
python3 "$here/readme_txt.py" commands "$drive_c/$folder/README.txt" "$folder" "$drive_c" "$wine_run" ||
  fail "README.txt shows a command that the zip's programs do not take as it says"
# The capture builds print what the device builds send to LPT1, into
# print.prn of the current folder, which they make.
for program in $toolset_capture_programs; do
  mkdir -p "$work/capture-$program" && rm -f "$work/capture-$program/print.prn"
  : > "$work/device-$program.prn"
  ln -sf "$work/device-$program.prn" "$WINEPREFIX/dosdevices/lpt1"
  printf 'examples\\sample.pcx\r\nY\r\n' | "$wine_run" $program.exe > /dev/null
  rm -f "$WINEPREFIX/dosdevices/lpt1"
  printf '..\\%s\\examples\\sample.pcx\r\nY\r\n' "$folder" |
    (cd "$work/capture-$program" && "$wine_run" "$OLDPWD/capture/$program.exe" > out.txt); code=$?
  expect_code "capture\\$program.exe" 0 $code
  [ -s "$work/device-$program.prn" ] && cmp -s "$work/capture-$program/print.prn" "$work/device-$program.prn" ||
    fail "capture\\$program.exe: print.prn is not the print of $program.exe"
done
# Its table of messages, each brought about.
python3 "$here/readme_txt.py" messages "$drive_c/$folder/README.txt" "$drive_c/$folder" \
  "$work/messages" "$wine_run" "$WINEPREFIX/dosdevices/lpt1" ||
  fail "README.txt's table of messages is not what the programs say"

e2e_end "The Windows zip unpacks to what it should hold, and its programs run as its README.txt says."
