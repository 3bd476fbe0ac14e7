#!/bin/bash
# The Windows programs under Wine against the Linux programs, on the same
# inputs: every run happens twice, in linux/NAME and in windows/NAME, each a
# fresh copy of the same fixtures, and the two folders must then hold the
# same bytes: the files the program wrote or left alone, the console output
# (console.out), the exit code (exit.code), the printer stream
# (printer.prn; not LPT1.prn, which Windows takes for the device) and the
# print preview of it. Only a table's date (bytes 1 to 3) is left
# out, after the Windows table's date is checked against the clock.
#
#   compare_test.sh WINDOWS-BUILD NATIVE-BIN WORK
#
# WINDOWS-BUILD holds bin/*.exe; its programs print to the device LPT1,
# which the Wine prefix ($WINEPREFIX, default WINDOWS-BUILD/wineprefix,
# made on first use) maps to a capture file in the run's folder through its
# dosdevices/lpt1 link (none at all: no printer). NATIVE-BIN is the bin
# folder of a native build with its tests: its converters and printpreview
# run from there, its printing programs from the tests folder beside it
# (their test builds test_pcxdot and test_pcxlaser, whose LPT1 is the file
# LPT1 of the run's folder), and make_extreme_constants from its tools
# folder.
#
# Beyond the comparisons: Ctrl-C at a prompt (Wine turns SIGINT into the
# console's Ctrl-C event), a standard output whose reader has gone, and
# names typed with letters of the OEM code page 437 (how Wine reads piped
# input), which must reach the files of those UTF-16 names, and names in
# double quotes, which name the files inside them.
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/testing/e2e.sh" || exit 1
source "$root/pcx/end_to_end_lib.sh" || exit 1
windows_build=$(cd "$1" && pwd) || exit 1
native_bin=$(cd "$2" && pwd) || exit 1
mkdir -p "$3" && work=$(cd "$3" && pwd) || exit 1
native_tests=$(cd "$native_bin/../tests" && pwd) || exit 1
native_tools=$(cd "$native_bin/../tools" && pwd) || exit 1
winbin=$windows_build/bin
wine_run=$root/cmake/windows-x86_64-wine.sh
export WINEPREFIX=${WINEPREFIX:-$windows_build/wineprefix}
export WINEDEBUG=-all
export LC_ALL=C.UTF-8  # Wine's names on Linux in UTF-8, its OEM code page 437
lpt1_link=$WINEPREFIX/dosdevices/lpt1

for program in "$winbin"/{const2dbf,dbf2const,pcxdot,pcxlaser,printpreview}.exe \
    "$native_bin"/{const2dbf,dbf2const,printpreview} \
    "$native_tests"/test_{pcxdot,pcxlaser} "$native_tools/make_extreme_constants"; do
  if [ ! -x "$program" ]; then
    echo "compare_test: no $program" >&2
    exit 1
  fi
done

# As root, only an immutable file is one that a program cannot write.
as_root=false
[ "$(id -u)" = 0 ] && as_root=true
unlock() { find "$work" -name 'readonly*' -exec chattr -i {} + 2>/dev/null; }
[ -d "$work" ] && unlock
e2e_start "$work"
trap 'unlock; rm -f "$lpt1_link" "$WINEPREFIX/dosdevices/q:"' EXIT

# The prefix is made (or brought up to date) before any run is compared,
# so that Wine's messages of that stay out of the runs.
"$wine_run" "$winbin/printpreview.exe" --help > /dev/null 2>&1
[ -d "$WINEPREFIX/dosdevices" ] || { echo "compare_test: no Wine prefix" >&2; exit 1; }

# --- Fixtures, the same for both hosts.
mkdir fixtures && cd fixtures || exit 1
cp "$root/examples/sample.kdt" "$root/examples/sample.pcx" .
"$native_tools/make_extreme_constants" extreme.kdt
head -c 100 sample.kdt > short.kdt
mkdir folder
for table in sample extreme; do
  printf '%s.kdt\r\n%s.dbf\r\n' $table $table | "$native_bin/const2dbf" > /dev/null
done
[ "$(stat -c %s sample.dbf)" = 17901 ] || fail "setup: no table"
# Paths of 124 and 300 characters, as Explorer's default extraction folder
# and a deep OneDrive folder give them (with / here, which both hosts take):
# folders of the fixtures, the sample files in them. pad LENGTH HEAD END is
# HEAD, x's, then END: LENGTH characters.
pad() {
  printf '%s%s%s' "$2" "$(printf '%*s' $(($1 - ${#2} - ${#3})) '' | tr ' ' x)" "$3"
}
extracted=Downloads/chelator-toolset-1.0.0-windows-x86_64/chelator-toolset-1.0.0-windows-x86_64/examples
onedrive="OneDrive - Coordination Chemistry Lab/Projects 2024/Chelators and metals/Constants from the old PC/Tables checked by hand/Copies for the printer"
mkdir -p "$extracted" "$onedrive"
declare -A folder_of=([124]=$extracted [300]=$onedrive)
for n in 124 300; do
  for ending in kdt dbf pcx; do
    path=$(pad $n "${folder_of[$n]}/sample " .$ending)
    [ ${#path} = $n ] || fail "setup: a path of ${#path} characters, not $n"
    cp sample.$ending "$path"
  done
done

# pcx BYTES-PER-LINE ROWS SEED: a one-plane image of pseudo-random rows,
# every byte value among them, in runs and single bytes (testing/random_pcx.awk).
pcx() {
  LC_ALL=C awk -v bpl="$1" -v rows="$2" -v x="$3" -f "$root/testing/random_pcx.awk"
}
pcx 80 203 1 > dots-80.pcx
pcx 24 37 2 > dots-24.pcx
pcx 120 101 3 > rows-120.pcx
pcx 128 9 4 > wide.pcx      # wider than either printer takes
pcx 20 5 5 > odd.pcx        # not a multiple of 8 bytes
{ header 63 7 2 8; zeros 16; } > planes.pcx
head -c 50 sample.pcx > short.pcx
cd "$work" || exit 1

# The command of PROGRAM on host SIDE, in the array `command`.
command_of() {
  case $1:$2 in
    linux:pcxdot | linux:pcxlaser) command=("$native_tests/test_$2") ;;
    linux:*) command=("$native_bin/$2") ;;
    windows:*) command=("$wine_run" "$winbin/$2.exe") ;;
  esac
}
launch() {
  command_of "$1" "$2"
  shift 2
  "${command[@]}" "$@"
}

# printer_before SIDE PROGRAM PRINTER DIR: a printer that is there (its
# capture file holds old bytes, which the program's open must empty), one
# on a full disk (/dev/full), or none at all; printer_after moves the
# capture into DIR as printer.prn.
printer_before() {
  local side=$1 program=$2 printer=$3 dir=$4
  local capture=$dir/LPT1
  rm -f "$lpt1_link"
  [ "$side" = linux ] && rm -f "$capture"
  if [ "$printer" = full ]; then
    if [ "$side" = linux ]; then ln -s /dev/full "$capture"; else ln -s /dev/full "$lpt1_link"; fi
    return 0
  fi
  [ "$printer" = present ] || return 0
  if [ "$side" = linux ]; then
    printf 'old bytes' > "$capture"
  else
    printf 'old bytes' > "$dir/printer.prn"
    ln -s "$dir/printer.prn" "$lpt1_link"
  fi
}
printer_after() {
  local side=$1 program=$2 dir=$3
  local capture=$dir/LPT1
  if [ "$side" = linux ]; then
    case $program in
      pcxdot | pcxlaser)
        if [ -L "$capture" ]; then rm -f "$capture"
        elif [ -e "$capture" ]; then mv "$capture" "$dir/printer.prn"
        fi ;;
    esac
  fi
  rm -f "$lpt1_link"
  return 0
}

# The print preview of the capture in DIR, as a file and through standard
# input and output. Its messages go to standard error, which on Windows is
# text: CR LF there, LF on Linux.
preview() {
  local side=$1 dir=$2 code
  [ -f "$dir/printer.prn" ] || return 0
  cd "$dir" || return
  code=0
  launch "$side" printpreview printer.prn page.pbm > preview.out 2> preview.err || code=$?
  echo $code > preview.code
  code=0
  launch "$side" printpreview - - < printer.prn > piped.pbm 2> piped.err || code=$?
  echo $code > piped.code
  for err in preview.err piped.err; do
    if [ "$side" = windows ]; then
      tr -d '\r' < "$err" > "$err.lf" && mv "$err.lf" "$err"
    fi
  done
  cd "$work" || return
}

# A table's date bytes (1 to 3) as numbers: year - 1900, month, day.
date_bytes() { od -An -tu1 -j1 -N3 "$1" | tr -s ' ' | sed 's/^ //'; }
today() { date +'%Y %m %d' | awk '{ print $1 - 1900, $2 + 0, $3 + 0 }'; }

# The runs of NAME must have left the same bytes on both hosts.
compare() {
  local name=$1 table
  for table in linux/"$name"/*.dbf windows/"$name"/*.dbf; do
    [ -f "$table" ] && [ "$(stat -c %s "$table")" -ge 4 ] &&
      printf '\0\0\0' | dd of="$table" bs=1 seek=1 conv=notrunc 2>/dev/null
  done
  local differences
  if ! differences=$(diff -r "linux/$name" "windows/$name" 2>&1); then
    fail "$name: the Windows run differs from the Linux run"
    printf '%s\n' "$differences" | head -5
    local file
    for file in console.out exit.code printer.prn; do
      if [ -f "linux/$name/$file" ] && ! cmp -s "linux/$name/$file" "windows/$name/$file"; then
        echo "  $file, Linux then Windows:"
        od -c "linux/$name/$file" | head -6
        od -c "windows/$name/$file" 2>/dev/null | head -6
      fi
    done
  fi
  compared=$((compared + 1))
}
compared=0

# run NAME PROGRAM INPUT [PRINTER [HOW]]: PROGRAM on both hosts with INPUT
# (printf %b) as its standard input, piped, or from a file when HOW is
# "file"; its standard output to a file, through a pipe when HOW is
# "pipe", or to the device /dev/full when HOW is "full". PRINTER is
# present, full, missing or none (the converters). Then the
# print preview of what was printed, and the comparison.
# `prepare`, when set, runs in each fresh folder first.
prepare=""
run() {
  local name=$1 program=$2 input=$3 printer=${4:-none} how=${5:-}
  local side dir
  for side in linux windows; do
    dir=$work/$side/$name
    mkdir -p "$work/$side" && cp -a fixtures "$dir" && cd "$dir" || return
    [ -n "$prepare" ] && $prepare
    printf '%b' "$input" > "$work/answers"
    printer_before "$side" "$program" "$printer" "$dir"
    case $how in
      file)
        code=0
        launch "$side" "$program" < "$work/answers" > console.out 2> stderr.out || code=$?
        echo $code > exit.code ;;
      full)
        : > console.out
        code=0
        launch "$side" "$program" < "$work/answers" > /dev/full 2> stderr.out || code=$?
        echo $code > exit.code ;;
      pipe)
        { code=0
          launch "$side" "$program" < "$work/answers" 2> stderr.out || code=$?
          echo $code > exit.code; } | cat > console.out ;;
      *)
        printf '%b' "$input" | {
          code=0
          launch "$side" "$program" > console.out 2> stderr.out || code=$?
          echo $code > exit.code; } ;;
    esac
    printer_after "$side" "$program" "$dir"
    cd "$work" || return
    preview "$side" "$dir"
  done
  compare "$name"
}

# Fixture changes for a few runs.
read_only_table() {
  printf 'keep' > readonly.dbf
  chmod 444 readonly.dbf
  if $as_root && ! chattr +i readonly.dbf; then
    echo "compare_test: chattr cannot make a read-only file for root" >&2
    exit 1
  fi
}
read_only_constants() {
  chmod 444 sample.kdt
}

# --- The conversions, with each kind of line end, and their refusals.
run export-sample const2dbf 'sample.kdt\r\nsample.dbf\r\n'
run export-extreme const2dbf 'extreme.kdt\nextreme-out.dbf\n'
run export-answers-file const2dbf 'sample.kdt\r\nfrom-file.dbf\r\n' none file
run export-piped-output const2dbf 'sample.kdt\rpiped.dbf\r' none pipe
run export-missing const2dbf 'absent.kdt\r\nx.dbf\r\n'
run export-accent-missing const2dbf 'absent\x82.kdt\r\nx.dbf\r\n'
run export-directory const2dbf 'folder\r\nx.dbf\r\n'
run export-into-directory const2dbf 'sample.kdt\r\nfolder\r\n'
run export-into-missing-folder const2dbf 'sample.kdt\r\nnowhere/x.dbf\r\n'
run export-short const2dbf 'short.kdt\r\nshort.dbf\r\n'
run export-empty-names const2dbf '\r\n\r\n'
run export-no-input const2dbf ''
run export-end-of-file-byte const2dbf 'sample.kdt\x1a\r\nx.dbf\r\n'
# 03h from a pipe or a file is a byte of the name, not Ctrl-C.
run export-ctrl-c-byte-piped const2dbf 'sam\x03ple.kdt\r\nx.dbf\r\n'
run export-ctrl-c-byte-file const2dbf 'sam\x03ple.kdt\r\nx.dbf\r\n' none file
run export-full-disk const2dbf 'sample.kdt\r\n/dev/full\r\n'
# A device that takes nothing, as standard output: out of paper (159).
run export-output-full const2dbf 'sample.kdt\r\nx.dbf\r\n' none full
prepare=read_only_constants
run export-read-only-constants const2dbf 'sample.kdt\r\nro.dbf\r\n'
prepare=read_only_table
run export-into-read-only const2dbf 'sample.kdt\r\nreadonly.dbf\r\n'
run import-into-read-only dbf2const 'sample.dbf\r\nreadonly.dbf\r\n'
prepare=""
run import-sample dbf2const 'sample.dbf\r\nback.kdt\r\n'
run import-extreme dbf2const 'extreme.dbf\nextreme-back.kdt\n'
run import-missing dbf2const 'absent.dbf\r\nx.kdt\r\n'
run import-directory dbf2const 'folder\r\nx.kdt\r\n'
run import-not-a-table dbf2const 'sample.kdt\r\nx.kdt\r\n'
run import-into-directory dbf2const 'sample.dbf\r\nfolder\r\n'
run import-full-disk dbf2const 'sample.dbf\r\n/dev/full\r\n'
run import-no-input dbf2const ''
# Paths of 124 and 300 characters are used whole, to read and to write.
for n in 124 300; do
  run "export-path-$n" const2dbf "$(pad $n "${folder_of[$n]}/sample " .kdt)\r\n$(pad $n "${folder_of[$n]}/saved " .dbf)\r\n"
  run "import-path-$n" dbf2const "$(pad $n "${folder_of[$n]}/sample " .dbf)\r\n$(pad $n "${folder_of[$n]}/back " .kdt)\r\n"
  grep -q 'SUCCESSFUL' "windows/export-path-$n/console.out" || fail "export-path-$n: not written"
  grep -q 'SUCCESSFUL' "windows/import-path-$n/console.out" || fail "import-path-$n: not written"
done

# Names in one pair of double quotes, as "Copy as path" gives them, name
# the files inside the quotes on Windows (on Linux a quote is a character
# of the name): a full path with blanks, on a drive Q: of the prefix made
# for it, and one of 300 characters past MAX_PATH inside its quotes; a name
# that names no file is shown with its quote, the first 80 characters read.
quoted=$work/windows/quoted
mkdir -p "$quoted/my files" && cd "$quoted" || exit 1
cp "$work/fixtures/sample.kdt" "my files/sample file.kdt"
ln -sfn "$quoted" "$WINEPREFIX/dosdevices/q:"
full_kdt='Q:\my files\sample file.kdt'
sub=$(printf 'sub folder %0140d' 0)
mkdir -p "my files/$sub"
deep=$(pad 300 "Q:\\my files\\$sub\\" '.kdt')
printf '"%s"\r\n"my files\\out file.dbf"\r\n' "$full_kdt" |
  "$wine_run" "$winbin/const2dbf.exe" > export.out; code=$?
expect_code "quoted full path" 0 $code
grep -q 'SAVE TO? SUCCESSFUL' export.out || fail "quoted full path: $(cat export.out)"
[ "$(stat -c %s "my files/out file.dbf" 2>/dev/null)" = 17901 ] || fail "quoted full path: no table"
printf '"my files\\out file.dbf"\r\n"%s"\r\n' "$deep" |
  "$wine_run" "$winbin/dbf2const.exe" > import.out; code=$?
expect_code "quoted 300 characters" 0 $code
cmp -s "my files/$sub/${deep##*\\}" "$work/fixtures/sample.kdt" ||
  fail "quoted 300 characters: no constants file"
printf '"%sq"\r\n' "$deep" | "$wine_run" "$winbin/dbf2const.exe" > long.out; code=$?
expect_code "quoted, no such file" 0 $code
[ "$(cat long.out)" = "NAME OF DBASEIII FILE TO CONVERT? \"${deep:0:79} FILE NOT FOUND"$'\r' ] ||
  fail "quoted, no such file: $(cat long.out)"
rm -f "$WINEPREFIX/dosdevices/q:"
cd "$work" || exit 1

# The table is dated today by the Windows clock (GetLocalTime): checked on
# a run of its own, the comparisons leave the date out.
dated=$work/windows/dated
mkdir -p "$dated" && cp fixtures/sample.kdt "$dated" && cd "$dated" || exit 1
before=$(today)
printf 'sample.kdt\r\ndated.dbf\r\n' | "$wine_run" "$winbin/const2dbf.exe" > console.out
after=$(today)
got=$(date_bytes dated.dbf)
if [ "$before" = "$after" ] && [ "$got" != "$after" ]; then
  fail "the Windows table is dated $got (year - 1900, month, day), expected $after"
fi
cd "$work" || exit 1

# --- The printing programs: prints, a declined print, refused images, no
# printer at all (error 2 at the first prompt).
for program in pcxdot pcxlaser; do
  for image in sample dots-80 dots-24 rows-120; do
    run "$program-$image" $program "$image.pcx\r\nY\r\n" present
  done
  run "$program-piped-output" $program 'sample.pcx\r\ny\r\n' present pipe
  run "$program-answers-file" $program 'dots-24.pcx\nY\n' present file
  run "$program-declined" $program 'sample.pcx\r\nN\r\n' present
  run "$program-wide" $program 'wide.pcx\r\n' present
  run "$program-odd-width" $program 'odd.pcx\r\n' present
  run "$program-planes" $program 'planes.pcx\r\n' present
  run "$program-short" $program 'short.pcx\r\n' present
  run "$program-missing" $program 'absent.pcx\r\n' present
  run "$program-directory" $program 'folder\r\n' present
  run "$program-empty-name" $program '\r\n' present
  for n in 124 300; do
    run "$program-path-$n" $program "$(pad $n "${folder_of[$n]}/sample " .pcx)\r\nY\r\n" present
  done
  run "$program-no-printer" $program 'sample.pcx\r\nY\r\n' missing
  # A printer on a full disk: out of paper (159).
  run "$program-printer-full" $program 'sample.pcx\r\nY\r\n' full
done
# Paths of 124 and 300 characters opened the image, and it was printed.
for program in pcxdot pcxlaser; do
  for n in 124 300; do
    grep -q 'SUCCESSFULL' "windows/$program-path-$n/console.out" || fail "$program-path-$n: not printed"
  done
done
# What was compared printed something, all but the widest on pcxdot.
for name in pcxdot-sample pcxdot-dots-80 pcxdot-dots-24 pcxlaser-sample \
    pcxlaser-dots-80 pcxlaser-dots-24 pcxlaser-rows-120; do
  if [ "$(cat "windows/$name/exit.code")" != 0 ] || [ ! -s "windows/$name/printer.prn" ] ||
     [ "$(cat "windows/$name/preview.code")" != 0 ]; then
    fail "$name: printed nothing"
  fi
done
grep -q 'Runtime error 002' windows/pcxdot-no-printer/console.out ||
  fail "pcxdot-no-printer: no run-time error 2"
for name in pcxdot-printer-full pcxlaser-printer-full export-output-full; do
  [ "$(cat "windows/$name/exit.code")" = 159 ] ||
    fail "$name: exit code $(cat "windows/$name/exit.code"), expected 159"
done

# --- Ctrl-C at a prompt: exit code 255 and nothing written (the prompt is
# still in the buffer of a redirected standard output); the printer was
# opened, so emptied, and sent nothing.

# Waits until process $1 is blocked in a read of the FIFO $2 (Wine reads
# the FIFO through a descriptor of its own, not 0); false once it has hung
# ($hang_seconds: a Wine start on a loaded machine takes seconds).
read_call=$(read_call_number) || { echo "compare_test: no read system call seen" >&2; exit 1; }
waiting_for_input() {
  local pid=$1 fifo=$2 i call fd
  for i in $(seq $((hang_seconds * 20))); do
    if read -r call fd _ < "/proc/$pid/syscall" 2>/dev/null && [ "$call" = "$read_call" ] &&
       [ "$(readlink "/proc/$pid/fd/$((fd))" 2>/dev/null)" = "$fifo" ]; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# interrupt NAME PROGRAM ANSWERS [PRINTER]: on both hosts, PROGRAM reads
# ANSWERS and then waits for more; SIGINT then, and the comparison.
interrupt() {
  local name=$1 program=$2 answers=$3 printer=${4:-none} side dir pid code
  for side in linux windows; do
    dir=$work/$side/$name
    mkdir -p "$work/$side" && cp -a fixtures "$dir" && cd "$dir" || return
    printer_before "$side" "$program" "$printer" "$dir"
    mkfifo in.fifo
    command_of "$side" "$program"
    "${command[@]}" < in.fifo > console.out 2> stderr.out &
    pid=$!
    exec 7> in.fifo
    printf '%b' "$answers" >&7
    if waiting_for_input $pid "$dir/in.fifo"; then
      kill -INT $pid
    else
      fail "$name ($side): never waited for input"
      kill -KILL $pid
    fi
    code=0
    wait $pid || code=$?
    exec 7>&-
    echo $code > exit.code
    rm -f in.fifo
    printer_after "$side" "$program" "$dir"
    cd "$work" || return
  done
  compare "$name"
  [ "$(cat "windows/$name/exit.code")" = 255 ] || fail "$name: exit code $(cat "windows/$name/exit.code"), expected 255"
}
interrupt ctrl-c-const2dbf-first const2dbf ''
interrupt ctrl-c-const2dbf-second const2dbf 'sample.kdt\r\n'
interrupt ctrl-c-dbf2const-second dbf2const 'sample.dbf\r\n'
interrupt ctrl-c-pcxdot-name pcxdot '' present
interrupt ctrl-c-pcxdot-ready pcxdot 'sample.pcx\r\n' present
interrupt ctrl-c-pcxlaser-ready pcxlaser 'sample.pcx\r\n' present

# --- A standard output whose reader has gone: the first write fails (160,
# write fault); the table is written whole before that.
output_gone() {
  local name=$1 program=$2 answers=$3 side dir pid code
  for side in linux windows; do
    dir=$work/$side/$name
    mkdir -p "$work/$side" && cp -a fixtures "$dir" && cd "$dir" || return
    mkfifo in.fifo out.fifo
    exec 8<> out.fifo
    command_of "$side" "$program"
    "${command[@]}" < in.fifo > out.fifo 2> stderr.out 8<&- &
    pid=$!
    exec 7> in.fifo
    waiting_for_input $pid "$dir/in.fifo" || fail "$name ($side): never waited for input"
    exec 8<&-
    printf '%b' "$answers" >&7
    exec 7>&-
    code=0
    wait $pid || code=$?
    echo $code > exit.code
    rm -f in.fifo out.fifo
    cd "$work" || return
  done
  compare "$name"
  [ "$(cat "windows/$name/exit.code")" = 160 ] || fail "$name: exit code $(cat "windows/$name/exit.code"), expected 160"
}
output_gone output-gone-const2dbf const2dbf 'sample.kdt\r\ngone.dbf\r\n'
[ "$(stat -c %s windows/output-gone-const2dbf/gone.dbf 2>/dev/null)" = 17901 ] ||
  fail "output-gone-const2dbf: the table is not whole"

# --- Names typed in the OEM code page 437 (82h is e acute, 85h a grave):
# the files are those whose UTF-16 names Explorer shows, here in UTF-8 on
# Linux. The runs must match the Linux runs of the same files by ASCII
# names.
accents=$work/windows/accents
mkdir -p "$accents" && cd "$accents" || exit 1
cp "$work/fixtures/sample.kdt" "café.kdt"
printf 'caf\x82.kdt\r\nr\x82sultat.dbf\r\n' | "$wine_run" "$winbin/const2dbf.exe" > export.out
echo $? > export.code
printf 'r\x82sultat.dbf\r\nd\x82j\x85.kdt\r\n' | "$wine_run" "$winbin/dbf2const.exe" > import.out
echo $? > import.code
cd "$work" || exit 1
if [ ! -f "$accents/résultat.dbf" ] || [ ! -f "$accents/déjà.kdt" ]; then
  fail "accents: no résultat.dbf and déjà.kdt; the folder holds: $(ls "$accents" | tr '\n' ' ')"
else
  printf '\0\0\0' | dd of="$accents/résultat.dbf" bs=1 seek=1 conv=notrunc 2>/dev/null
  cmp -s "$accents/résultat.dbf" linux/export-sample/sample.dbf ||
    fail "accents: résultat.dbf is not the table of the sample"
  cmp -s "$accents/déjà.kdt" linux/import-sample/back.kdt ||
    fail "accents: déjà.kdt is not the constants of the table"
fi
cmp -s "$accents/export.out" linux/export-sample/console.out || fail "accents: the export's console differs"
cmp -s "$accents/import.out" linux/import-sample/console.out || fail "accents: the import's console differs"
[ "$(cat "$accents/export.code") $(cat "$accents/import.code")" = "0 0" ] ||
  fail "accents: exit codes $(cat "$accents/export.code") $(cat "$accents/import.code")"

echo "$compared runs compared, each on Linux and on Windows under Wine"
e2e_end "The Windows programs under Wine write what the Linux programs write."
