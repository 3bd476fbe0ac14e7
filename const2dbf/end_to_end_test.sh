#!/bin/bash
# Runs the real const2dbf and dbf2const on real files in the scratch
# directory $3: the sample exported and imported back, the failures that the
# programs report themselves, and a disk that is full.
source "$(dirname "$0")/../testing/e2e.sh" || exit 1
export_program=$1
import_program=$2
work=$3
sample=$4
e2e_start "$work"

p1='NAME OF PLIX CONSTANTS FILE TO CONVERT? '
p2='NAME OF DBASEIII FILE TO SAVE TO? '
q1='NAME OF DBASEIII FILE TO CONVERT? '
q2='NAME OF PLIX CONSTANTS FILE TO SAVEAS? '

# Today as a table's date bytes 1 to 3 hold it (year - 1900, month, day),
# in the zone $1 or, without it, the local one.
today() {
  local year month day
  read -r year month day <<< "$(env ${1:+TZ=$1} date +'%Y %m %d')"
  printf '%02x %02x %02x' $((year - 1900)) $((10#$month)) $((10#$day))
}
# dated NAME TABLE BEFORE AFTER: the table is dated with the day before or
# after the run (a run may cross midnight).
dated() {
  local got
  got=$(od -An -tx1 -j1 -N3 "$2" | tr -s ' ' | sed 's/^ //')
  [ "$got" = "$3" ] || [ "$got" = "$4" ] ||
    fail "$1: date bytes $got, expected $3"
}

cp "$sample" sample.kdt
before=$(today)
printf 'sample.kdt\nsample.dbf\n' | "$export_program" > out.txt; code=$?
expect "export" 0 $code "$p1${p2}SUCCESSFUL\r\n"
[ "$(wc -c < sample.dbf)" = 17901 ] || fail "export: table is not 17901 bytes"
dated "export" sample.dbf "$before" "$(today)"

# The date is that of the local zone. Two zones 26 hours apart always have
# different dates, and at least one of them differs from the UTC date.
for zone in EAST-14 WEST+12; do
  before=$(today $zone)
  printf 'sample.kdt\nzoned.dbf\n' | TZ=$zone "$export_program" > out.txt; code=$?
  expect "export in $zone" 0 $code "$p1${p2}SUCCESSFUL\r\n"
  dated "export in $zone" zoned.dbf "$before" "$(today $zone)"
done

printf 'sample.dbf\r\nback.kdt\r\n' | "$import_program" > out.txt; code=$?
expect "import" 0 $code "$q1${q2}SUCCESSFUL\r\n"
cmp -s back.kdt sample.kdt || fail "import: the sample did not come back"

# One name for both files: each is read whole and closed before the other
# replaces it.
cp sample.kdt both
printf 'both\nboth\n' | "$export_program" > out.txt; code=$?
expect "export onto itself" 0 $code "$p1${p2}SUCCESSFUL\r\n"
cmp -s both sample.dbf || fail "export onto itself: not the table"
printf 'both\nboth\n' | "$import_program" > out.txt; code=$?
expect "import onto itself" 0 $code "$q1${q2}SUCCESSFUL\r\n"
cmp -s both sample.kdt || fail "import onto itself: not the constants"

# What the programs report themselves.
printf 'missing.kdt\nx\n' | "$export_program" > out.txt; code=$?
expect "export missing" 0 $code "${p1}missing.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n"
mkdir adir
printf 'sample.kdt\nadir\n' | "$export_program" > out.txt; code=$?
expect "export to a directory" 0 $code "$p1${p2}UNABLE TO CREATE DBase FILE\r\n"
printf 'missing.dbf\nx\n' | "$import_program" > out.txt; code=$?
expect "import missing" 0 $code "${q1}missing.dbf FILE NOT FOUND\r\n"
printf 'adir\nx\n' | "$import_program" > out.txt; code=$?
expect "import a directory" 0 $code "${q1}NOT A PROPER PLIX DATABASE FILE\r\n"
{ cat sample.dbf; printf '\032'; } > eof.dbf
printf 'eof.dbf\nx\n' | "$import_program" > out.txt; code=$?
expect "import 17902 bytes" 0 $code "${q1}NOT A PROPER PLIX DATABASE FILE\r\n"
[ -e x ] && fail "import 17902 bytes: created a file"
printf 'sample.dbf\nadir/none/x.kdt\n' | "$import_program" > out.txt; code=$?
expect "import to a bad path" 0 $code "$q1${q2}NOT UNABLE TO CREATE KDT FILE\r\n"

# A name is used whole up to the host's own limit: on Linux 4095 bytes
# (PATH_MAX less its NUL), at 79, 80, 200, 4000 and 4095 bytes, a deep
# project folder's path. One of 4096 or 5000 bytes is refused, never cut,
# though its first 4095 bytes name a file: the message repeats the 80
# characters read, and nothing is written. The Windows programs under Wine
# take 32767 characters, more than a Linux path that Wine is given can
# hold: they are run on names of up to 1000 characters, and refuse names of
# 32768 and 40000.
if windows_program "$export_program"; then
  whole="79 80 200 1000" cut=1000 past="32768 40000"
else
  whole="79 80 200 4000 4095" cut=4095 past="4096 5000"
fi
for n in $whole; do
  name=$(long_path $n Chelator)
  [ ${#name} = $n ] || fail "long names: $n bytes made ${#name}"
  cp sample.kdt "$name"
  printf '%s\nx.dbf\n' "$name" | "$export_program" > out.txt; code=$?
  expect "export from $n bytes" 0 $code "$p1${p2}SUCCESSFUL\r\n"
  cmp -s x.dbf sample.dbf || fail "export from $n bytes: another table"
  rm -f "$name"
  printf 'sample.kdt\n%s\n' "$name" | "$export_program" > out.txt; code=$?
  expect "export to $n bytes" 0 $code "$p1${p2}SUCCESSFUL\r\n"
  cmp -s "$name" sample.dbf || fail "export to $n bytes: not written"
  printf '%s\n%s.kdt\n' "$name" "${name:0:$((n - 4))}" | "$import_program" > out.txt; code=$?
  expect "import from and to $n bytes" 0 $code "$q1${q2}SUCCESSFUL\r\n"
  cmp -s "${name:0:$((n - 4))}.kdt" sample.kdt || fail "import to $n bytes: not written"
  rm -f x.dbf "$name" "${name:0:$((n - 4))}.kdt"
done
limit=$(long_path $cut Chelator)
for n in $past; do
  long=$limit$(printf '%0*d' $((n - cut)) 0)
  shown=${long:0:80}
  cp sample.kdt "$limit"
  printf '%s\nx.dbf\n' "$long" | "$export_program" > out.txt; code=$?
  expect "export $n bytes" 0 $code "${p1}$shown FILE NOT FOUND OR UNABLE TO OPEN\r\n"
  printf 'sample.kdt\n%s\n' "$long" | "$export_program" > out.txt; code=$?
  expect "export to $n bytes" 0 $code "$p1${p2}UNABLE TO CREATE DBase FILE\r\n"
  cmp -s "$limit" sample.kdt || fail "export to $n bytes: the file of the first $cut changed"
  cp sample.dbf "$limit"
  printf '%s\nx.kdt\n' "$long" | "$import_program" > out.txt; code=$?
  expect "import $n bytes" 0 $code "${q1}$shown FILE NOT FOUND\r\n"
  printf 'sample.dbf\n%s\n' "$long" | "$import_program" > out.txt; code=$?
  expect "import to $n bytes" 0 $code "$q1${q2}NOT UNABLE TO CREATE KDT FILE\r\n"
  cmp -s "$limit" sample.dbf || fail "import to $n bytes: the file of the first $cut changed"
  { [ -e x.dbf ] || [ -e x.kdt ]; } && fail "$n bytes: a file was written"
done
rm -rf "Chelator "0*

# An answer file that begins with a byte-order mark, as Notepad and
# PowerShell write them (UTF-8, UTF-16 little- or big-endian), is read in its
# encoding, the mark dropped: the names are those of the files, and a name
# that names no file is shown in UTF-8 (on Windows in the console's code
# page, which tests/windows/ shows). Without a mark the bytes are the
# program's as they are, a mark-like start too.
cp sample.kdt 'Łódź €.kdt'
for encoding in UTF-8:efbbbf UTF-16LE:fffe UTF-16BE:feff; do
  mark=$(printf '%s' "${encoding#*:}" | sed 's/../\\x&/g')
  printf "$mark" > answers.txt
  printf 'Łódź €.kdt\r\nŁódź €.dbf\r\n' | iconv -t "${encoding%:*}" >> answers.txt
  "$export_program" < answers.txt > out.txt; code=$?
  expect "export from an answer file in ${encoding%:*}" 0 $code "$p1${p2}SUCCESSFUL\r\n"
  cmp -s 'Łódź €.dbf' sample.dbf || fail "answer file in ${encoding%:*}: not the table"
  rm -f 'Łódź €.dbf'
  printf "$mark" > answers.txt
  printf 'Łódź.dbf\r\nx.kdt\r\n' | iconv -t "${encoding%:*}" >> answers.txt
  "$import_program" < answers.txt > out.txt; code=$?
  if windows_program "$import_program"; then
    expect_code "import from an answer file in ${encoding%:*}" 0 $code
  else
    expect "import from an answer file in ${encoding%:*}" 0 $code "${q1}Łódź.dbf FILE NOT FOUND\r\n"
  fi
done
# A file the program reads is never decoded: 3 bytes of a mark and 5961 of
# the sample are the 5964 of a constants file.
head -c 5961 sample.kdt | cat <(printf '\xef\xbb\xbf') - > marked.kdt
printf 'marked.kdt\nx.dbf\n' | "$export_program" > out.txt; code=$?
expect "export a constants file beginning as a mark" 0 $code "$p1${p2}SUCCESSFUL\r\n"
printf '\xef\xbbsample.kdt\n' | "$export_program" > out.txt; code=$?
expect "a name after half a mark" 0 $code "$p1\xef\xbbsample.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n"
rm -f 'Łódź €.kdt' marked.kdt x.dbf

# Run-time errors: a short constants file, a full disk.
head -c 5963 sample.kdt > short.kdt
printf 'short.kdt\nnever.dbf\n' | "$export_program" > out.txt; code=$?
expect "export short" 100 $code "${p1}Runtime error 100 at 1101:0005.\r\n"
[ -e never.dbf ] && fail "export short: created the table"
printf 'sample.kdt\n/dev/full\n' | "$export_program" > out.txt; code=$?
expect "export to a full disk" 101 $code "$p1${p2}Runtime error 101 at 1101:000C.\r\n"
printf 'sample.dbf\n/dev/full\n' | "$import_program" > out.txt; code=$?
expect "import to a full disk" 101 $code "$q1${q2}Runtime error 101 at 1201:000F.\r\n"

e2e_end "all end-to-end checks passed"
