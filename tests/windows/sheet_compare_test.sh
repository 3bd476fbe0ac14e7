#!/bin/bash
# The spreadsheet route under Wine against Linux: the same sheets give the
# same table, and the same table the same CSV file and a workbook that
# comes back as that table.
#
#   sheet_compare_test.sh WINDOWS-BUILD NATIVE-BIN SAMPLE.kdt WORK
#
# The sheets: ours as dbf2sheet writes them (.xlsx and CSV), the CSV file
# as German Excel saves it (semicolons, decimal commas), as Excel's Unicode
# text (tabs, UTF-16 with its mark), sorted by metal, and one refused (a
# text in a number column): each table written, or each refusal, and the
# exit codes, byte for byte alike.
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/testing/e2e.sh" || exit 1
windows_build=$(cd "$1" && pwd) || exit 1
native_bin=$(cd "$2" && pwd) || exit 1
sample=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
e2e_start "$4"
winbin=$windows_build/bin
wine_run=$root/cmake/windows-x86_64-wine.sh
export WINEPREFIX=${WINEPREFIX:-$windows_build/wineprefix}
export WINEDEBUG=-all

cp "$sample" sample.kdt
printf 'sample.kdt\r\nt.dbf\r\n' | "$native_bin/const2dbf" > /dev/null || fail "const2dbf"
"$native_bin/dbf2sheet" t.dbf t.csv > /dev/null || fail "dbf2sheet t.csv"
"$native_bin/dbf2sheet" t.dbf t.xlsx > /dev/null || fail "dbf2sheet t.xlsx"
tail -c +4 t.csv | tr ',.' ';,' > german.csv
tail -c +4 t.csv | tr ',' '\t' | iconv -f UTF-8 -t UTF-16LE | { printf '\377\376'; cat; } > unicode.txt
{ head -n 1 t.csv; tail -n +2 t.csv | sort -t, -k11,11 -s; } > sorted.csv
sed 's/^12,EDTA,\(\([^,]*,\)\{9\}\)8.720,/12,EDTA,\1n.d.,/' t.csv > refused.csv

for sheet in t.csv t.xlsx german.csv unicode.txt sorted.csv refused.csv; do
  code=0
  "$native_bin/sheet2dbf" --against t.dbf "$sheet" "linux-$sheet.dbf" > linux.out || code=$?
  wcode=0
  "$wine_run" "$winbin/sheet2dbf.exe" --against t.dbf "$sheet" "windows-$sheet.dbf" > windows.out || wcode=$?
  expect_code "sheet2dbf $sheet under Wine" "$code" "$wcode"
  tr -d '\r' < windows.out | sed "s/windows-/linux-/" | cmp -s - linux.out ||
    fail "sheet2dbf $sheet: the reports differ: $(cat windows.out)"
  if [ "$sheet" = refused.csv ]; then
    expect_code "sheet2dbf refused.csv" 1 "$code"
    [ ! -e "windows-$sheet.dbf" ] || fail "sheet2dbf $sheet: a table written under Wine"
    continue
  fi
  expect_code "sheet2dbf $sheet" 0 "$code"
  cmp -s "linux-$sheet.dbf" "windows-$sheet.dbf" || fail "sheet2dbf $sheet: the tables differ"
  # (The German file's comments have their points turned into commas too.)
  [ "$sheet" = german.csv ] || cmp -s "linux-$sheet.dbf" t.dbf || fail "sheet2dbf $sheet: not the table it came from"
done

"$wine_run" "$winbin/dbf2sheet.exe" t.dbf w.csv > /dev/null || fail "dbf2sheet.exe w.csv"
cmp -s w.csv t.csv || fail "dbf2sheet.exe: the CSV file differs from Linux's"
"$wine_run" "$winbin/dbf2sheet.exe" t.dbf w.xlsx > /dev/null || fail "dbf2sheet.exe w.xlsx"
"$native_bin/sheet2dbf" --against t.dbf w.xlsx w.dbf > /dev/null || fail "sheet2dbf of the Windows workbook"
cmp -s w.dbf t.dbf || fail "the Windows workbook does not come back as the table"
e2e_end "the spreadsheet route under Wine: the same sheets give the same tables"
