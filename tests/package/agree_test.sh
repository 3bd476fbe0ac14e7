#!/bin/sh
# agree_test.sh DEB DEB
# The two Debian packages of the toolset, the one that CPack makes
# (scripts/package deb) and the one of debian/ (dpkg-buildpackage), hold the
# same files and folders, with the same modes and owners. Their contents
# differ only where they must: the C++ runtime linked in or not, the
# dependencies that follow from it.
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
if [ "$a" = "$b" ]; then
  echo "the two packages hold the same $(echo "$a" | wc -l) entries"
  echo "1 passed, 0 failed"
  exit 0
fi
echo "FAIL the packages' files differ (< $1, > $2):"
printf '%s\n' "$a" > "${TMPDIR:-/tmp}/agree.$$.a"
printf '%s\n' "$b" > "${TMPDIR:-/tmp}/agree.$$.b"
diff "${TMPDIR:-/tmp}/agree.$$.a" "${TMPDIR:-/tmp}/agree.$$.b" | grep '^[<>]'
rm -f "${TMPDIR:-/tmp}/agree.$$.a" "${TMPDIR:-/tmp}/agree.$$.b"
echo "0 passed, 1 failed"
exit 1
