#!/bin/sh
# agree_test.sh DEB DEB
# The two Debian packages of the toolset, the one that CPack makes
# (scripts/package deb) and the one of debian/ (dpkg-buildpackage), hold the
# same files and folders, with the same modes and owners, and the same
# control fields but for those that follow from how the programs are linked
# (the C++ runtime in them or not: Depends, Installed-Size, and the version,
# the CPack one's being the Debian one's with "+static" after it).
set -u
[ $# -eq 2 ] || { echo "usage: agree_test.sh DEB DEB" >&2; exit 2; }
listing() {  # mode owner path of each entry but the top folder ./, sorted
  dpkg-deb --contents "$1" | awk '$6 != "./" { print $1, $2, $6 }' | sed 's| \./| /|; s|/$||' | LC_ALL=C sort
}
a=$(listing "$1") || exit 1
b=$(listing "$2") || exit 1
if [ -z "$a" ] || [ -z "$b" ]; then
  echo "FAIL an empty package"
  exit 1
fi
failed=0
fields=same
if [ "$(dpkg-deb --field "$1" Version)" != "$(dpkg-deb --field "$2" Version)+static" ]; then
  echo "FAIL the CPack package's version is not the Debian one's with +static:"
  dpkg-deb --field "$1" Version
  dpkg-deb --field "$2" Version
  fields=differ
fi
for name in Package Architecture Section Priority Maintainer Description; do
  if [ "$(dpkg-deb --field "$1" "$name")" != "$(dpkg-deb --field "$2" "$name")" ]; then
    echo "FAIL the field $name differs:"
    dpkg-deb --field "$1" "$name"
    dpkg-deb --field "$2" "$name"
    fields=differ
  fi
done
[ "$fields" = same ] || failed=$((failed + 1))
if [ "$a" = "$b" ]; then
  echo "the two packages hold the same $(echo "$a" | wc -l) entries"
else
  echo "FAIL the packages' files differ (< $1, > $2):"
  printf '%s\n' "$a" > "${TMPDIR:-/tmp}/agree.$$.a"
  printf '%s\n' "$b" > "${TMPDIR:-/tmp}/agree.$$.b"
  diff "${TMPDIR:-/tmp}/agree.$$.a" "${TMPDIR:-/tmp}/agree.$$.b" | grep '^[<>]'
  rm -f "${TMPDIR:-/tmp}/agree.$$.a" "${TMPDIR:-/tmp}/agree.$$.b"
  failed=$((failed + 1))
fi
echo "$((2 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
