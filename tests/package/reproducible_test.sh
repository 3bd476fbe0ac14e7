#!/bin/sh
# reproducible_test.sh [WORK]
# The same sources give the same packages, byte for byte: two clean clones
# of the last commit, in two folders of different names and depths, each
# package with `scripts/package deb zip`, the first under umask 022 in UTC,
# the second under umask 077 fourteen hours ahead of UTC; then the .deb and
# the zip of one are compared with those of the other. SOURCE_DATE_EPOCH is
# left unset: scripts/package takes the time of the last commit.
# WORK defaults to build-reproducible (it is emptied first).
set -u
cd "$(dirname "$0")/../.." || exit 1
source=$PWD
work=${1:-build-reproducible}
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1

one=$work/a/src
two=$work/second/b/other
# name umask TZ folder: packages a clone made in folder
package() {
  echo "== $1: umask $2, TZ=$3, in $4"
  mkdir -p "$(dirname "$4")"
  (umask "$2" &&
   git clone -q --no-hardlinks "$source" "$4" &&
   cd "$4" &&
   env -u SOURCE_DATE_EPOCH TZ="$3" scripts/package deb zip) > "$work/$1.log" 2>&1 || {
    tail -n 40 "$work/$1.log"
    echo "FAIL scripts/package in $4 (log: $work/$1.log)"
    echo "0 passed, 1 failed"
    exit 1
  }
}
package first 022 UTC0 "$one"
package second 077 '<+14>-14' "$two"

passed=0
failed=0
names_one=$(cd "$one/dist" && ls)
names_two=$(cd "$two/dist" && ls)
if [ "$names_one" != "$names_two" ] || [ -z "$names_one" ]; then
  echo "FAIL the two runs made different files: [$names_one] and [$names_two]"
  failed=$((failed + 1))
fi
for name in $names_one; do
  if cmp "$one/dist/$name" "$two/dist/$name"; then
    echo "the same: $name ($(wc -c < "$one/dist/$name") bytes)"
    passed=$((passed + 1))
  else
    echo "FAIL $name differs between the two runs"
    failed=$((failed + 1))
  fi
done
# Neither is dated by the clock of the run.
deb=$(ls "$one"/dist/*.deb)
when=$(git -C "$one" log -1 --format=%ct)
stamp=$(TZ=UTC0 date -d "@$when" '+%Y-%m-%d %H:%M')
if dpkg-deb --contents "$deb" | awk '{ print $4, $5 }' | grep -vqx "$stamp"; then
  echo "FAIL an entry of $deb is not dated $stamp, the last commit"
  failed=$((failed + 1))
else
  passed=$((passed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
