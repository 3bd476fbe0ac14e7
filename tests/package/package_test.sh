#!/bin/sh
# package_test.sh SOURCE WORK CMAKE
# Builds the Debian package of SOURCE in WORK with LPT1 the capture file
# WORK/lpt1.prn, checks its control fields and contents, unpacks it into
# WORK/root with dpkg -x and runs the unpacked programs: the sample constants
# through const2dbf and dbf2const must come back byte for byte, and the
# sample image printed by pcxdot and by pcxlaser must preview as the same
# 640 x 480 page.
set -u
source=$1
work=$2
cmake=$3
cpack=$(dirname "$cmake")/cpack
for tool in dpkg-shlibdeps file gzip; do
  command -v $tool >/dev/null 2>&1 || {
    echo "$tool is missing (Debian: dpkg-dev, file, gzip): the package is not tested"
    exit 77
  }
done
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
checks=0
check() {  # what, then a command that must succeed
  what=$1
  shift
  checks=$((checks + 1))
  if ! "$@"; then
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}

lpt1=$work/lpt1.prn
"$cmake" -S "$source" -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOOLSET_TESTS=OFF -DTOOLSET_DEBIAN_PACKAGE=ON -DLPT1_DEVICE="$lpt1" \
  > build.log 2>&1 &&
  "$cmake" --build build >> build.log 2>&1 &&
  "$cpack" -G DEB -B "$work/cpack" --config build/CPackConfig.cmake >> build.log 2>&1 || {
    tail -n 30 build.log
    echo "FAIL the package could not be made (log: $work/build.log)"
    exit 1
  }
deb=$(ls cpack/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" > control.txt
dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > contents.txt

# Control fields.
field() { sed -n "s/^$1: //p" control.txt; }
check "Package is chelator-toolset" test "$(field Package)" = chelator-toolset
check "Section is science" test "$(field Section)" = science
check "a maintainer with an address" sh -c "sed -n 's/^Maintainer: //p' control.txt | grep -q '<.*@.*>'"
check "Depends is the C library and zlib (printpreview's PNG) alone: $(field Depends)" \
  sh -c "sed -n 's/^Depends: //p' control.txt | grep -Eq '^libc6 \(>= [0-9.]+\), zlib1g \(>= [0-9:.]+\)$'"
check "a description with a synopsis and more" sh -c "grep -A1 '^Description: ' control.txt | tail -n 1 | grep -q '^ [A-Za-z]'"

# The files.
doc=/usr/share/doc/chelator-toolset
for path in /usr/bin/const2dbf /usr/bin/dbf2const /usr/bin/pcxdot /usr/bin/pcxlaser \
  /usr/bin/printpreview $doc/README.md $doc/sample.kdt $doc/sample.pcx $doc/sample.txt \
  $doc/copyright $doc/changelog.Debian.gz; do
  check "the package holds $path" grep -qx "$path" contents.txt
done
for program in const2dbf dbf2const pcxdot pcxlaser printpreview; do
  check "the manual page of $program, compressed" grep -qx "/usr/share/man/man1/$program.1.gz" contents.txt
done

dpkg -x "$deb" root || { echo "FAIL dpkg -x"; exit 1; }
bin=$work/root/usr/bin
man=$work/root/usr/share/man/man1
# gzip -9n: no name and no time stamp in the header (bytes 4 to 7 zero,
# flags byte 3 without FNAME), maximum compression (byte 8 is 2).
for page in "$man"/*.1.gz; do
  header=$(od -An -tx1 -N9 "$page" | tr -d ' \n')
  check "$(basename "$page") is compressed with gzip -9n (header $header)" \
    test "$(echo "$header" | cut -c7-18)" = "000000000002"
done
check "the manual page of pcxdot names this build's printer" \
  sh -c "gzip -dc '$man/pcxdot.1.gz' | sed 's/\\\\-/-/g' | grep -qF '$lpt1'"
check "the copyright file is Debian's machine-readable format" \
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$work/root$doc/copyright"
check "the copyright file holds the licence" grep -q '^License: Expat' "$work/root$doc/copyright"

# The sample round trip with the unpacked converters (names are short: the
# programs take 79 characters of a name).
cp "$work/root$doc/sample.kdt" "$work/root$doc/sample.pcx" .
printf 'sample.kdt\r\nsample.dbf\r\n' | "$bin/const2dbf" > export.txt
check "const2dbf: SUCCESSFUL" grep -q 'SUCCESSFUL' export.txt
printf 'sample.dbf\r\nback.kdt\r\n' | "$bin/dbf2const" > import.txt
check "dbf2const: SUCCESSFUL" grep -q 'SUCCESSFUL' import.txt
check "the constants came back byte for byte" cmp sample.kdt back.kdt

# A print on each printer, into the capture file.
for program in pcxdot pcxlaser; do
  : > "$lpt1"
  printf 'sample.pcx\r\ny\r\n' | "$bin/$program" > $program.txt
  code=$?
  check "$program: exit status $code" test $code -eq 0
  check "$program: SUCCESSFULL" grep -q 'SUCCESSFULL' $program.txt
  mv "$lpt1" $program.prn
  check "printpreview of the $program print" "$bin/printpreview" $program.prn $program.pbm
done
check "the preview of each print is a 640 x 480 page" \
  sh -c "head -c 11 pcxdot.pbm | tr '\n' ' ' | grep -qx 'P4 640 480 '"
check "both printers print the same page" cmp pcxdot.pbm pcxlaser.pbm

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
