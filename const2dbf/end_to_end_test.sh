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

cp "$sample" sample.kdt
printf 'sample.kdt\nsample.dbf\n' | "$export_program" > out.txt; code=$?
expect "export" 0 $code "$p1${p2}SUCCESSFUL\r\n"
[ "$(wc -c < sample.dbf)" = 17901 ] || fail "export: table is not 17901 bytes"
# Dated today: year - 1900, month, day as bytes 1 to 3.
today=$(printf '%02x %02x %02x' $(( $(date +%Y) - 1900 )) $((10#$(date +%m))) $((10#$(date +%d))))
got=$(od -An -tx1 -j1 -N3 sample.dbf | tr -s ' ' | sed 's/^ //')
[ "$got" = "$today" ] || fail "export: date bytes $got, expected $today"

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
