#!/bin/sh
# package_test.sh SOURCE WORK CMAKE CXX=... CXXFLAGS=... LDFLAGS=... TYPE=...
# Builds the Debian package of SOURCE in WORK as scripts/package deb does,
# with the compiler, flags and build type of the build that runs the test
# (so that it tests what that build tests, not the default compiler again),
# and LPT1 the capture file WORK/print.prn. Checks its control fields and
# contents (modes, the folders the manual pages name, the documentation
# files), unpacks it into WORK/root with dpkg -x and runs the unpacked
# programs: the sample constants through const2dbf and dbf2const must come
# back byte for byte (debian/tests/converters), the sample image printed
# by pcxdot and by pcxlaser must preview as the same 640 x 480 page, and
# their capture builds must print the same bytes into print.prn.
set -u
source=$1
work=$2
cmake=$3
shift 3
cxx= cxxflags= ldflags= type=
for setting in "$@"; do
  case $setting in
    CXX=*) cxx=${setting#CXX=} ;;
    CXXFLAGS=*) cxxflags=${setting#CXXFLAGS=} ;;
    LDFLAGS=*) ldflags=${setting#LDFLAGS=} ;;
    TYPE=*) type=${setting#TYPE=} ;;
  esac
done
cpack=$(dirname "$cmake")/cpack
for tool in dpkg-shlibdeps file gzip; do
  command -v $tool >/dev/null 2>&1 || {
    echo "$tool is missing (Debian: dpkg-dev, file, gzip): the package is not tested"
    exit 77
  }
done
. "$source/cmake/shipped_programs.sh"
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

lpt1=$work/print.prn
"$cmake" -S "$source" -B build -G Ninja -DCMAKE_BUILD_TYPE="$type" \
  ${cxx:+"-DCMAKE_CXX_COMPILER=$cxx"} -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DTOOLSET_DEBIAN_PACKAGE=ON \
  -DTOOLSET_STATIC_RUNTIME=ON -DLPT1_DEVICE="$lpt1" \
  > build.log 2>&1 &&
  "$cmake" --build build >> build.log 2>&1 &&
  (umask 022 && "$cpack" -G DEB -B "$work/cpack" --config build/CPackConfig.cmake) >> build.log 2>&1 || {
    tail -n 30 build.log
    echo "FAIL the package could not be made (log: $work/build.log)"
    exit 1
  }
deb=$(ls cpack/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" > control.txt
dpkg-deb --contents "$deb" > listing.txt
awk '{ print $6 }' listing.txt | sed 's|^\./|/|; s|/$||' > contents.txt

# Control fields.
field() { sed -n "s/^$1: //p" control.txt; }
check "Package is chelator-toolset" test "$(field Package)" = chelator-toolset
check "Section is science" test "$(field Section)" = science
check "the maintainer of debian/control" \
  test "$(field Maintainer)" = "$(sed -n 's/^Maintainer: //p' "$source/debian/control")"
check "the version of debian/changelog, with +static (its own runtime)" \
  test "$(field Version)" = "$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$source/debian/changelog")+static"
check "Depends is the C library, libcups (the queue builds), zlib (printpreview's PNG) and the spreadsheet route's libraries alone: $(field Depends)" \
  sh -c "sed -n 's/^Depends: //p' control.txt | grep -Eq '^libc6 \(>= [0-9.]+\), libcups2 \(>= [0-9.~a-z]+\), libexpat1 \(>= [0-9.]+\), libminizip1 \(>= [0-9.]+\), libxlsxwriter4 \(>= [0-9.]+\), zlib1g \(>= [0-9:.]+\)$'"
check "a description with a synopsis and more" sh -c "grep -A1 '^Description: ' control.txt | tail -n 1 | grep -q '^ [A-Za-z]'"

# The files: where Debian wants them, with the modes that Debian wants,
# whatever the umask of the build (folders and programs 755, other files
# 644, all root's).
doc=/usr/share/doc/chelator-toolset
data=/usr/share/chelator-toolset
capture=/usr/lib/chelator-toolset/capture
queue=/usr/lib/chelator-toolset/queue
for path in $(printf '/usr/bin/%s ' $toolset_programs) $(printf "$capture/%s " $toolset_capture_programs) \
  $(printf "$queue/%s " $toolset_queue_programs) $doc/README.md \
  $data/examples/sample.kdt $data/examples/sample.pcx \
  $data/examples/sample.txt $doc/examples $doc/copyright $doc/changelog.Debian.gz \
  /usr/share/lintian/overrides/chelator-toolset; do
  check "the package holds $path" grep -qx "$path" contents.txt
done
# The samples in the data folder, which a system that leaves out
# /usr/share/doc keeps; the doc folder's examples a relative link to them.
check "$doc/examples is a link to ../../chelator-toolset/examples" \
  sh -c "grep -q '^l.* \./usr/share/doc/chelator-toolset/examples -> \.\./\.\./chelator-toolset/examples\$' listing.txt"
for program in $toolset_programs; do
  check "the manual page of $program, compressed" grep -qx "/usr/share/man/man1/$program.1.gz" contents.txt
done
check "no licence file beside the copyright file" sh -c "! grep -q '^$doc/LICENSE' contents.txt"
check "every folder is drwxr-xr-x root/root" \
  sh -c "awk '/^d/ && (\$1 != \"drwxr-xr-x\" || \$2 != \"root/root\")' listing.txt | grep -c . | grep -qx 0"
programs='^\.\/usr\/(bin|lib\/chelator-toolset\/(capture|queue))\/'
check "every program is -rwxr-xr-x root/root" \
  sh -c "awk '/^-/ && \$6 ~ /$programs/ && (\$1 != \"-rwxr-xr-x\" || \$2 != \"root/root\")' listing.txt | grep -c . | grep -qx 0"
check "every other file is -rw-r--r-- root/root" \
  sh -c "awk '/^-/ && \$6 !~ /$programs/ && (\$1 != \"-rw-r--r--\" || \$2 != \"root/root\")' listing.txt | grep -c . | grep -qx 0"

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
# Every file of the package that a manual page names is where it says.
for page in "$man"/*.1.gz; do
  gzip -dc "$page" | sed 's/\\-/-/g' | grep -oE '/usr/share/(doc/)?chelator-toolset/[A-Za-z0-9._/-]*[A-Za-z0-9]' | sort -u > named.txt
  check "$(basename "$page") names a file of the package's folders" test -s named.txt
  while read -r path; do
    check "$(basename "$page") names $path, which the package holds" grep -qx "$path" contents.txt
  done < named.txt
done
# Dated by the top entry of debian/changelog, as its trailer writes the date.
released=$(sed -n 's/^ -- .*>  [A-Z][a-z][a-z], *\([0-9]*\) \([A-Z][a-z][a-z]\) \([0-9]*\) .*/\1 \2 \3/p' "$source/debian/changelog" |
  head -n 1 | awk '{ printf "%s-%02d-%02d", $3, index("JanFebMarAprMayJunJulAugSepOctNovDec", $2) / 3 + 1, $1 }')
for page in "$man"/*.1.gz; do
  check "$(basename "$page") is dated $released, the release" \
    sh -c "gzip -dc '$page' | head -n 1 | grep -q '^\.TH [A-Z0-9]* 1 $released '"
done
check "the copyright file is debian/copyright" cmp "$work/root$doc/copyright" "$source/debian/copyright"
check "the changelog is debian/changelog" \
  sh -c "gzip -dc '$work/root$doc/changelog.Debian.gz' | cmp - '$source/debian/changelog'"
# The README installed is the users' one, with this package's printer and
# samples, and none of the repository's scripts.
check "the installed README is the users' README" \
  grep -q "^# Chelator constants and PCX printing toolset [0-9]" "$work/root$doc/README.md"
check "the installed README names the samples of the data folder and the printer" \
  sh -c "grep -q '$data/examples/sample.kdt' '$work/root$doc/README.md' && grep -qF '$lpt1' '$work/root$doc/README.md'"
check "the installed README names no script of the repository" \
  sh -c "! grep -nE 'scripts/|build/bin|ctest' '$work/root$doc/README.md'"
check "the installed README holds the run-time error table" \
  grep -q '^| 161 | read fault |$' "$work/root$doc/README.md"

# The sample round trip with the unpacked converters, as autopkgtest runs it.
check "debian/tests/converters on the unpacked package" \
  env ROOT="$work/root" AUTOPKGTEST_TMP="$work/converters" sh -c "mkdir -p '$work/converters' && sh '$source/debian/tests/converters'"
cp "$work/root$data/examples/sample.pcx" .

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

# The capture builds print the same bytes into print.prn of the current
# folder, which they make.
for program in $toolset_capture_programs; do
  mkdir -p "capture-$program"
  (cd "capture-$program" && printf '../sample.pcx\r\ny\r\n' | "$work/root$capture/$program" > out.txt)
  check "$capture/$program prints into a print.prn that it makes" \
    cmp "capture-$program/print.prn" $program.prn
done

# The queue builds print to the default CUPS destination: with no print
# service answering, not ready before the first prompt, and no print.prn.
for program in pcxdot pcxlaser; do
  mkdir -p "queue-$program"
  (cd "queue-$program" && printf '../sample.pcx\r\ny\r\n' |
    CUPS_SERVER="$work/no-print-service.sock" "$work/root$queue/$program" > out.txt)
  code=$?
  check "$queue/$program: no print service is 152 before the first prompt (exit $code)" \
    sh -c "test $code -eq 152 && grep -q '^Runtime error 152 at ' 'queue-$program/out.txt'"
  check "$queue/$program makes no file" sh -c "test -z \"\$(ls 'queue-$program' | grep -vx out.txt)\""
done

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
