#!/bin/bash
# Runs the real dbfcheck on real files in the scratch directory $3: what
# only a real host shows, the exit status of each kind of run, the files it
# reads and writes (OUT replaced whole or left alone, TABLE never written),
# and a table that it mends imported by the real dbf2const.
source "$(dirname "$0")/../testing/e2e.sh" || exit 1
dbfcheck=$1
const2dbf=$2
dbf2const=$3
work=$4
sample=$5
e2e_start "$work"

# The report's lines as Unix text: a Windows build ends them with CR LF,
# as Windows text does.
dbfcheck() {
  "$dbfcheck" "$@"
  local code=$?
  sed -i 's/\r$//' out.txt 2> /dev/null
  [ ! -f err.txt ] || sed -i 's/\r$//' err.txt
  return $code
}

# The sample by its whole path, however long: a name is used whole.
printf '%s\nsample.dbf\n' "$sample" | "$const2dbf" > /dev/null ||
  fail "the sample cannot be exported"
# A copy of the constants under a short name, for the change reports that name it.
cp "$sample" sample.kdt

dbfcheck sample.dbf > out.txt; code=$?
expect "the export" 0 $code "sample.dbf: dbf2const imports what the table shows\n"

# Calc's own save: the end-of-file byte after the last record.
cp sample.dbf calc.dbf && printf '\032' >> calc.dbf
cp calc.dbf calc.before
dbfcheck calc.dbf > out.txt; code=$?
expect_code "the end-of-file byte" 1 $code
grep -q '^calc.dbf: table: an end-of-file byte 1Ah after the last record; --repair mends it$' out.txt ||
  fail "the end-of-file byte: $(cat out.txt)"

# An existing OUT is replaced by the mended table; TABLE stays as it was.
echo "an old file" > mended.dbf
dbfcheck --repair calc.dbf mended.dbf > out.txt; code=$?
expect_code "--repair" 0 $code
tail -n 1 out.txt | grep -q '^mended.dbf: written: dbf2const imports what calc.dbf shows$' ||
  fail "--repair: $(tail -n 1 out.txt)"
cmp -s mended.dbf sample.dbf || fail "--repair: the mended table is not the export"
cmp -s calc.dbf calc.before || fail "--repair: the table was written to"
[ -z "$(ls -A | grep -e '\.part$' -e '\.lock$')" ] || fail "--repair: a file stayed beside OUT"
printf 'mended.dbf\nmended.kdt\n' | "$dbf2const" > /dev/null
cmp -s mended.kdt "$sample" || fail "the mended table does not import the sample"

# OUT may name TABLE: the table is read whole first.
cp calc.dbf self.dbf
"$dbfcheck" --repair self.dbf self.dbf > /dev/null; code=$?
expect_code "--repair onto itself" 0 $code
cmp -s self.dbf sample.dbf || fail "--repair onto itself: not the export"

# A finding that needs a guess: nothing written, an existing OUT untouched.
cp sample.dbf comma.dbf
printf '    8,790' | dd of=comma.dbf bs=1 seek=$((513 + 161 * 10 + 101)) conv=notrunc 2> /dev/null
echo "an old file" > kept.dbf
dbfcheck --repair comma.dbf kept.dbf > out.txt; code=$?
expect_code "--repair of a comma" 1 $code
[ "$(cat kept.dbf)" = "an old file" ] || fail "--repair of a comma: OUT was changed"
tail -n 1 out.txt | grep -q '^kept.dbf: not written: the finding cannot be mended without a guess$' ||
  fail "--repair of a comma: $(tail -n 1 out.txt)"

# Against the constants file: each value that the import changes, the
# exit status still the check's; OUT's report once it is written.
dbfcheck --against sample.kdt comma.dbf > out.txt; code=$?
expect_code "--against of a comma" 1 $code
tail -n 2 out.txt | cmp -s - <(printf '%s\n' 'comma.dbf: EDTA, Mg, ML: 8.790 → 0.000' \
  'comma.dbf: importing it changes 1 value of sample.kdt') || fail "--against of a comma: $(cat out.txt)"
dbfcheck --against sample.dbf --repair calc.dbf mended.dbf > out.txt; code=$?
expect_code "--against with --repair" 0 $code
tail -n 2 out.txt | cmp -s - <(printf '%s\n' 'mended.dbf: written: dbf2const imports what calc.dbf shows' \
  'mended.dbf: importing it changes no value of sample.dbf') || fail "--against with --repair: $(cat out.txt)"
# Records 2 and 11 (two chelators' second metal) swapped, as a sort does:
# put back by their chelator and metal, the export itself again.
cp sample.dbf swapped.dbf
dd if=sample.dbf bs=1 skip=$((513 + 161)) count=161 2> /dev/null |
  dd of=swapped.dbf bs=1 seek=$((513 + 161 * 10)) conv=notrunc 2> /dev/null
dd if=sample.dbf bs=1 skip=$((513 + 161 * 10)) count=161 2> /dev/null |
  dd of=swapped.dbf bs=1 seek=$((513 + 161)) conv=notrunc 2> /dev/null
dbfcheck swapped.dbf > out.txt; code=$?
expect_code "records swapped" 1 $code
dbfcheck --against sample.kdt --repair swapped.dbf unswapped.dbf > out.txt; code=$?
expect_code "records swapped, --against --repair" 0 $code
cmp -s unswapped.dbf sample.dbf || fail "records swapped: not put back: $(cat out.txt)"

# An ORIGINAL that holds no constants: nothing checked, nothing written.
dbfcheck --against calc.dbf --repair calc.dbf against.dbf > out.txt 2> err.txt; code=$?
expect_code "--against a table that dbf2const refuses" 2 $code
[ ! -s out.txt ] && [ ! -e against.dbf ] || fail "--against a table that dbf2const refuses: $(cat out.txt)"
grep -q '^dbfcheck: calc.dbf: 17902 bytes: neither a constants file' err.txt ||
  fail "--against a table that dbf2const refuses: $(cat err.txt)"

# A file far larger than any table is not read to its end.
head -c 16777217 /dev/zero > big.dbf
dbfcheck --repair big.dbf out.dbf > out.txt; code=$?
expect_code "a file of 16 MB and a byte" 1 $code
[ ! -e out.dbf ] || fail "a file of 16 MB and a byte: OUT was written"
grep -q '^big.dbf: table: more than 16777216 bytes' out.txt || fail "a file of 16 MB and a byte: $(head -c 200 out.txt)"
rm -f big.dbf

# A folder where OUT should go: refused, naming the kind; nothing is left.
mkdir folder
dbfcheck --repair calc.dbf folder > out.txt 2> err.txt; code=$?
expect_code "--repair onto a folder" 2 $code
[ -d folder ] && [ -z "$(ls folder)" ] || fail "--repair onto a folder: the folder changed"
[ -z "$(ls -A | grep -e '\.part$' -e '\.lock$')" ] || fail "--repair onto a folder: a file stayed beside it"
grep -qx 'dbfcheck: folder is a folder: nothing is written' err.txt || fail "--repair onto a folder: $(cat err.txt)"

# Wrong usage and files that cannot be read: 2, with the words on
# standard error.
for run in "" "--repair calc.dbf" "a.dbf b.dbf" "--fast calc.dbf" "nosuch.dbf" "folder" \
  "--against calc.dbf" "--against nosuch.kdt calc.dbf" "--against sample.kdt --against sample.kdt calc.dbf"; do
  # shellcheck disable=SC2086
  dbfcheck $run > out.txt 2> err.txt; code=$?
  expect_code "dbfcheck $run" 2 $code
  [ -s out.txt ] && fail "dbfcheck $run: wrote to standard output"
  grep -q '^dbfcheck: ' err.txt || fail "dbfcheck $run: no message"
done
dbfcheck --help > out.txt; code=$?
expect_code "--help" 0 $code
head -n 1 out.txt | grep -q '^usage: dbfcheck \[--against ORIGINAL\] TABLE$' || fail "--help: $(head -n 1 out.txt)"

e2e_end "dbfcheck end to end: passed"
