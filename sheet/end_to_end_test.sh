#!/bin/bash
# Runs the real dbf2sheet and sheet2dbf on real files in the scratch
# directory $5: what only a real host shows, the exit status of each kind of
# run, OUT replaced whole or left as it was (never partly, no file of its
# own left beside it), the inputs never written, and a table that comes
# back imported by the real dbf2const.
source "$(dirname "$0")/../testing/e2e.sh" || exit 1
dbf2sheet=$1
sheet2dbf=$2
const2dbf=$3
dbf2const=$4
work=$5
sample=$6
e2e_start "$work"

# The reports as Unix text: a Windows build ends its lines with CR LF.
run() {
  "$@" > out.txt 2> err.txt
  local code=$?
  sed -i 's/\r$//' out.txt err.txt
  return $code
}
# Nothing of a run's own beside its OUT.
no_leftovers() {
  local left
  left=$(ls -A | grep -v -x -e out.txt -e err.txt -e want.txt -F -f keep.txt)
  [ -z "$left" ] || fail "$1: files left: $left"
}

cp "$sample" sample.kdt
printf 'sample.kdt\nt.dbf\n' | "$const2dbf" > /dev/null || fail "the sample cannot be exported"
cp t.dbf t.before

# Wrong usage and files that cannot be read: 2, nothing written.
for args in "" "t.dbf" "t.dbf t.txt" "t.dbf a.csv b.csv" "--tabs t.dbf t.csv" "missing.dbf t.csv" ". t.csv" "t.dbf t.dbf.csv/"; do
  # shellcheck disable=SC2086
  run "$dbf2sheet" $args; code=$?
  expect_code "dbf2sheet $args" 2 $code
  [ -s err.txt ] || fail "dbf2sheet $args: no message"
done
for args in "" "t.csv" "t.csv new.xlsx" "--decimal-point --decimal-comma t.csv new.dbf" \
    "--against" "--against sample.kdt.missing t.csv new.dbf" \
    "missing.csv new.dbf" ". new.dbf"; do
  # shellcheck disable=SC2086
  run "$sheet2dbf" $args; code=$?
  expect_code "sheet2dbf $args" 2 $code
  [ -s err.txt ] || fail "sheet2dbf $args: no message"
done
run "$dbf2sheet" --help; code=$?
expect_code "dbf2sheet --help" 0 $code
grep -q '^usage: dbf2sheet TABLE OUT$' out.txt || fail "dbf2sheet --help: $(head -1 out.txt)"
run "$sheet2dbf" --help; code=$?
expect_code "sheet2dbf --help" 0 $code
grep -q '^usage: sheet2dbf \[--against ORIGINAL\]' out.txt || fail "sheet2dbf --help: $(head -1 out.txt)"

# The sheets, over an OUT that exists: replaced whole.
printf 'old' > t.csv
run "$dbf2sheet" t.dbf t.csv; code=$?
expect "dbf2sheet t.csv" 0 $code "t.csv: written, 108 records\n"
head -c 3 t.csv | od -An -tx1 | grep -q 'ef bb bf' || fail "t.csv: no UTF-8 byte-order mark"
[ "$(wc -l < t.csv)" = 109 ] || fail "t.csv: $(wc -l < t.csv) lines"
run "$dbf2sheet" t.dbf t.xlsx; code=$?
expect "dbf2sheet t.xlsx" 0 $code "t.xlsx: written, 108 records\n"
cmp -s t.dbf t.before || fail "dbf2sheet wrote to its table"
printf 't.dbf\nt.before\nsample.kdt\nt.csv\nt.xlsx\nkeep.txt\n' > keep.txt
no_leftovers "dbf2sheet"

# A table that dbfcheck finds something in: 1, nothing written.
cp t.dbf eof.dbf && printf '\032' >> eof.dbf
run "$dbf2sheet" eof.dbf eof.csv; code=$?
expect_code "dbf2sheet eof.dbf" 1 $code
grep -q '^eof.csv: not written' out.txt || fail "dbf2sheet eof.dbf: $(cat out.txt)"
[ ! -e eof.csv ] || fail "dbf2sheet eof.dbf: eof.csv written"
rm eof.dbf

# Back: the same table, and an edit that dbf2const imports.
for sheet in t.csv t.xlsx; do
  run "$sheet2dbf" --against t.dbf $sheet back.dbf; code=$?
  expect "sheet2dbf $sheet" 0 $code "back.dbf: written, a table that dbf2const imports\nback.dbf: importing it changes no value of t.dbf\n"
  cmp -s back.dbf t.dbf || fail "sheet2dbf $sheet: not the table"
done
sed 's/^12,EDTA,\(\([^,]*,\)\{9\}\)8.720,/12,EDTA,\11.5,/' t.csv > edited.csv
run "$sheet2dbf" edited.csv new.dbf; code=$?
expect "sheet2dbf edited.csv" 0 $code "new.dbf: written, a table that dbf2const imports\n"
printf 'new.dbf\nnew.kdt\n' | "$dbf2const" > import.txt
grep -q 'SUCCESSFUL' import.txt || fail "dbf2const new.dbf: $(cat import.txt)"

# Refused: 1, the cell named, an existing OUT left as it was.
cp new.dbf new.before
sed 's/^12,EDTA,\(\([^,]*,\)\{9\}\)8.720,/12,EDTA,\1n.d.,/' t.csv > refused.csv
run "$sheet2dbf" refused.csv new.dbf; code=$?
expect "sheet2dbf refused.csv" 1 $code \
  "refused.csv: L13 (ML): the text \"n.d.\" is no number: type a number, or empty the cell for 0.000\nnew.dbf: not written: 1 cell or row to mend first\n"
cmp -s new.dbf new.before || fail "sheet2dbf refused.csv: new.dbf changed"
run "$sheet2dbf" t.dbf new.dbf; code=$?
expect "sheet2dbf of a table" 1 $code \
  "t.dbf: a dBase table, no sheet: dbf2const imports it, dbfcheck checks it\nnew.dbf: not written\n"
cmp -s new.dbf new.before || fail "sheet2dbf t.dbf: new.dbf changed"
printf 't.dbf\nt.before\nsample.kdt\nt.csv\nt.xlsx\nback.dbf\nedited.csv\nnew.dbf\nnew.kdt\nimport.txt\nnew.before\nrefused.csv\nkeep.txt\n' > keep.txt
no_leftovers "sheet2dbf"

# The date: ORIGINAL's when it is a table (3 February 2001 here), else
# today's.
cp t.dbf old.dbf && printf '\145\002\003' | dd of=old.dbf bs=1 seek=1 conv=notrunc 2> /dev/null
run "$sheet2dbf" --against old.dbf t.csv dated.dbf; code=$?
expect_code "sheet2dbf --against old.dbf" 0 $code
[ "$(head -c 4 dated.dbf | od -An -tx1 | tr -d ' ')" = 03650203 ] || fail "the date of ORIGINAL: $(head -c 4 dated.dbf | od -An -tx1)"
run "$sheet2dbf" --against sample.kdt t.csv dated.dbf; code=$?
expect_code "sheet2dbf --against sample.kdt" 0 $code
today=$(printf '%02x%02x%02x' $(($(date +%Y) - 1900)) $((10#$(date +%m))) $((10#$(date +%d))))
[ "$(head -c 4 dated.dbf | tail -c 3 | od -An -tx1 | tr -d ' ')" = "$today" ] || fail "the date without a table: not today's"
rm old.dbf dated.dbf

# ORIGINAL neither a constants file nor a table: 2.
run "$sheet2dbf" --against t.csv t.csv new.dbf; code=$?
expect_code "sheet2dbf --against a sheet" 2 $code
grep -q '^sheet2dbf: t.csv is neither a constants file (5964 bytes) nor a table (17901 bytes)$' err.txt ||
  fail "--against a sheet: $(cat err.txt)"
cmp -s new.dbf new.before || fail "sheet2dbf --against t.csv: new.dbf changed"

# OUT in a folder that does not exist: 2, with the reason.
run "$sheet2dbf" t.csv no/such/new.dbf; code=$?
expect_code "sheet2dbf into a missing folder" 2 $code
grep -q '^sheet2dbf: no/such/new.dbf cannot be written' err.txt || fail "a missing folder: $(cat err.txt)"
# A report that standard output cannot take: the file is written, and the
# exit status and standard error say that the report was lost.
"$dbf2sheet" t.dbf full.csv > /dev/full 2> err.txt; code=$?
expect_code "dbf2sheet > /dev/full" 2 $code
[ -s full.csv ] || fail "dbf2sheet > /dev/full: full.csv not written"
grep -q '^dbf2sheet: full.csv is written, but the report cannot be written to standard output' err.txt ||
  fail "dbf2sheet > /dev/full: $(cat err.txt)"
"$sheet2dbf" t.csv full.dbf > /dev/full 2> err.txt; code=$?
expect_code "sheet2dbf > /dev/full" 2 $code
cmp -s full.dbf t.dbf || fail "sheet2dbf > /dev/full: full.dbf is not the table"
grep -q '^sheet2dbf: full.dbf is written, but the report cannot be written to standard output' err.txt ||
  fail "sheet2dbf > /dev/full: $(cat err.txt)"

e2e_end "dbf2sheet and sheet2dbf: exit codes, files written whole or not at all"
