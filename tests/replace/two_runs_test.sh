#!/bin/bash
# Two runs at once, as built, many times over: each pair started together
# into one file, from two inputs that give two different results.
#   - two repairs (dbfcheck --repair) into one OUT take turns: both say
#     "written", OUT is one of the two whole tables, and a reader that reads
#     OUT all the while never sees it missing, empty or partial;
#   - two prints into one capture file (pcxdot and pcxlaser, test builds
#     whose LPT1 is that file): the capture is one of the two whole streams,
#     and a print that finds it held stops with Runtime error 152 at the
#     printer open, before anything is printed;
#   - two const2dbf runs writing one table: the table is one of the two
#     whole exports, and a run that finds it held gives its own "UNABLE TO
#     CREATE DBase FILE".
#
# Arguments: dbfcheck, const2dbf, make_extreme_constants, pcxdot and
# pcxlaser whose LPT1 is the file named next in the folder they run in,
# the examples folder, the scratch folder, and the number of pairs of each.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../testing/e2e.sh" || exit 1
dbfcheck=$1
const2dbf=$2
make_extreme=$3
pcxdot=$4
pcxlaser=$5
printer=$6
examples=$7
work=$8
pairs=${9:-200}
e2e_start "$work"

# Two constants files, their exports, and two tables that --repair mends to
# two different tables (the second with another date, which a repair
# keeps).
cp "$examples/sample.kdt" "$examples/sample.pcx" .
"$make_extreme" extreme.kdt || fail "no second constants file"
printf 'sample.kdt\nA.DBF\n' | "$const2dbf" > /dev/null
printf 'extreme.kdt\nB.DBF\n' | "$const2dbf" > /dev/null
{ cat A.DBF; printf '\032'; } > a.dbf
{ head -c 1 A.DBF; printf '\120'; tail -c +3 A.DBF; printf '\032'; } > b.dbf
"$dbfcheck" --repair a.dbf mended-a.dbf > /dev/null &&
  "$dbfcheck" --repair b.dbf mended-b.dbf > /dev/null || fail "the tables are not mended"
cmp -s mended-a.dbf mended-b.dbf && fail "the two repairs give one table"
cmp -s A.DBF B.DBF && fail "the two exports are one table"
: > "$printer"
printf 'sample.pcx\nY\n' | "$pcxdot" > /dev/null && mv "$printer" dot.prn
: > "$printer"
printf 'sample.pcx\nY\n' | "$pcxlaser" > /dev/null && mv "$printer" laser.prn
[ -s dot.prn ] && [ -s laser.prn ] || fail "no captures printed"

# The repairs, with a reader of OUT all the while: it reads OUT whole as
# fast as it can until told to stop, and counts every read that is not one
# of the two tables.
cp mended-a.dbf out.dbf
python3 - out.dbf mended-a.dbf mended-b.dbf stop.reader > reader.txt <<'EOF' &
import os, sys
out, a, b, stop = sys.argv[1:]
whole = {open(a, 'rb').read(), open(b, 'rb').read()}
reads = bad = 0
print('reading', flush=True)
while not os.path.exists(stop):
    try:
        with open(out, 'rb') as f:
            seen = f.read()
    except FileNotFoundError:
        seen = b'(missing)'
    reads += 1
    if seen not in whole:
        bad += 1
        if bad <= 3:
            print('saw', len(seen), 'bytes', flush=True)
print('reads', reads, 'bad', bad, flush=True)
EOF
reader=$!
for i in $(seq $((hang_seconds * 20))); do
  grep -q reading reader.txt && break
  sleep 0.05
done
for i in $(seq "$pairs"); do
  "$dbfcheck" --repair a.dbf out.dbf > a.txt 2>&1 &
  first=$!
  "$dbfcheck" --repair b.dbf out.dbf > b.txt 2>&1
  second=$?
  wait $first
  expect_code "repair pair $i, first" 0 $?
  expect_code "repair pair $i, second" 0 $second
  [ "$(tail -n 1 a.txt)" = "out.dbf: written: dbf2const imports what a.dbf shows" ] &&
    [ "$(tail -n 1 b.txt)" = "out.dbf: written: dbf2const imports what b.dbf shows" ] ||
    fail "repair pair $i: $(cat a.txt b.txt)"
  cmp -s out.dbf mended-a.dbf || cmp -s out.dbf mended-b.dbf || fail "repair pair $i: OUT is neither"
done
touch stop.reader
wait $reader
read -r _ reads _ bad < <(grep '^reads' reader.txt)
[ "${bad:-1}" = 0 ] || fail "the reader saw OUT neither table $bad times: $(cat reader.txt)"
[ "${reads:-0}" -gt 0 ] || fail "the reader read nothing"
leftovers=$(ls -A | grep -e '\.part$' -e '\.lock$')
[ -z "$leftovers" ] || fail "files left beside OUT: $leftovers"

# The prints: the capture one of the two streams; the loser stopped at its
# printer open.
overlapped=0
for i in $(seq "$pairs"); do
  : > "$printer"
  printf 'sample.pcx\nY\n' | "$pcxdot" > dot.txt &
  first=$!
  printf 'sample.pcx\nY\n' | "$pcxlaser" > laser.txt
  second=$?
  wait $first
  first=$?
  for run in "dot $first" "laser $second"; do
    read -r program code <<< "$run"
    case $code in
      0) grep -q 'SUCCESSFULL' $program.txt || fail "print pair $i, $program: $(cat $program.txt)" ;;
      152) overlapped=$((overlapped + 1))
        grep -q '^Runtime error 152 at ' $program.txt || fail "print pair $i, $program: $(cat $program.txt)" ;;
      *) fail "print pair $i, $program: exit code $code" ;;
    esac
  done
  [ "$first" = 152 ] && [ "$second" = 152 ] && fail "print pair $i: both refused"
  cmp -s "$printer" dot.prn || cmp -s "$printer" laser.prn ||
    fail "print pair $i: the capture is neither stream ($first, $second)"
done
echo "prints: $overlapped of $pairs pairs met at the printer"

# The exports: the table one of the two; the loser's own message.
overlapped=0
for i in $(seq "$pairs"); do
  printf 'sample.kdt\nT.DBF\n' | "$const2dbf" > a.txt &
  first=$!
  printf 'extreme.kdt\nT.DBF\n' | "$const2dbf" > b.txt
  wait $first
  for out in a.txt b.txt; do
    if grep -q 'UNABLE TO CREATE DBase FILE' $out; then
      overlapped=$((overlapped + 1))
    else
      grep -q 'SUCCESSFUL' $out || fail "export pair $i: $(cat $out)"
    fi
  done
  cmp -s T.DBF A.DBF || cmp -s T.DBF B.DBF || fail "export pair $i: the table is neither export"
done
echo "exports: $overlapped of $pairs pairs met at the table"
e2e_end "$pairs pairs of repairs, prints and exports, each one whole"
