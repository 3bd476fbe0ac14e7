#!/bin/bash
# How dbfcheck --repair and printpreview write a user's file, as built, on
# this host: one table of cases (what is at OUT, what fails and when), each
# run in a folder of its own beside a copy of that folder in which the
# expected outcome is made by hand (OUT written in place with the mended
# bytes, or nothing at all). The two must then agree in every name, kind,
# mode, owner, group, link count, link target, byte, access list and
# extended attribute: nothing outside OUT changes, and OUT keeps what it
# had. Faults come from strace's fault injection (a full disk at the write,
# at the rename, a kill -9 at each step); a table changed during the repair
# is changed while the repair is stopped just before its rename.
#
# Run as root, the table runs as root and then again as an ordinary user
# (nobody, by setpriv), from copies of the tools in a folder of its own
# that the user may reach.
#
# Last, a standard output that cannot take the report or the page.
#
# Arguments: dbfcheck, printpreview, const2dbf, a pcxdot whose LPT1 is
# the file named next in the folder it runs in, the examples folder, the
# scratch folder. (The run as the other user gets "again" after them, and the
# folder of the inputs made by the first run in place of the examples.)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../testing/e2e.sh" || exit 1
dbfcheck=$1
printpreview=$2
const2dbf=$3
pcxdot=$4
printer=$5
examples=$6
work=$7
as=${8:-first}
e2e_start "$work"
need_strace
for tool in setfacl getfacl setfattr getfattr setpriv; do
  command -v $tool > /dev/null || { echo "SKIPPED: no $tool (Debian packages acl, attr)"; exit 77; }
done

# The inputs: a table as a spreadsheet saves it (its end-of-file byte, which
# --repair mends) and the table it mends to; a capture of a print.
if [ "$as" = again ]; then
  cp "$examples"/* .
else
  cp "$examples/sample.kdt" .
  printf 'sample.kdt\nexport.dbf\n' | "$const2dbf" > /dev/null || fail "no table exported"
  { cat export.dbf; printf '\032'; } > saved.dbf
  cp "$examples/sample.pcx" .
  : > "$printer"
  printf 'sample.pcx\nY\n' | "$pcxdot" > /dev/null || fail "no capture printed"
  mv "$printer" capture.prn
  "$printpreview" capture.prn page.pbm || fail "no page made of the capture"
fi
mended=$PWD/export.dbf
page=$PWD/page.pbm
user=$(id -un)

# snapshot DIR: every entry below DIR with what a user sees of it, inode
# numbers and times aside: kind, mode, owner, group, links, link target,
# bytes, access list and extended attributes, one line each, sorted.
snapshot() {
  (
    cd "$1" || exit 1
    find . -mindepth 1 -printf '%p %y %m %u %g %n %l\n'
    find . -mindepth 1 -type f -exec sha256sum {} +
    # Each "# file: NAME" block, its lines after the name.
    { getfacl -R -p -P . 2>/dev/null; getfattr -R -h -d -m - --absolute-names . 2>/dev/null; } |
      awk '/^# file: / { file = substr($0, 9); next } /^#/ || /^$/ { next } { print file, $0 }'
  ) | LC_ALL=C sort
}

# The cases. who: root, user or both. setup: shell words run in a fresh
# case folder holding d/ (where the tool runs, with saved.dbf, capture.prn
# and the planted files) and elsewhere/ (a file that must not change); made
# twice, for the run and for the expected outcome. command: the tool's
# arguments, @ standing for OUT. fault: an strace -e inject= argument,
# "stop" (stopped before the rename while saved.dbf is changed), "held"
# (OUT locked as one of the four programs locks it) or -. exit, the message
# on standard error (- for none), and the outcome: "old" (nothing changes),
# "new:PATH" (PATH, from the case folder, holds the mended bytes or the
# page), or "edited" (saved.dbf as it was edited, nothing else changes).
cases() {
  cat <<'EOF'
# A new OUT, an old one, one with its mode, group, access list and
# attributes, and (as root) another user's: written, all of it kept.
both|new|:|dbf @|new.dbf|-|0|-|new:d/new.dbf
both|old|printf OLD > o.dbf; chmod 600 o.dbf|dbf @|o.dbf|-|0|-|new:d/o.dbf
both|kept|printf OLD > o.dbf; chmod 640 o.dbf; setfacl -m u:daemon:r,g:adm:rw o.dbf; setfattr -n user.origin -v kept o.dbf|dbf @|o.dbf|-|0|-|new:d/o.dbf
root|owner|printf OLD > o.dbf; chmod 660 o.dbf; chown nobody:nogroup o.dbf; setfacl -m u:daemon:rw o.dbf|dbf @|o.dbf|-|0|-|new:d/o.dbf
both|in place|:|dbf saved.dbf|saved.dbf|-|0|-|new:d/saved.dbf
# Links planted where the old tool put its part file, and at the lock
# file's name: the first never followed, the second refused.
both|link at the part name|printf OLD > o.dbf; printf TARGET > ../elsewhere/target; ln -s ../elsewhere/target o.dbf.dbfcheck-part|dbf @|o.dbf|-|0|-|new:d/o.dbf
both|hard link at the part name|printf OLD > o.dbf; printf TARGET > ../elsewhere/target; ln ../elsewhere/target o.dbf.dbfcheck-part|dbf @|o.dbf|-|0|-|new:d/o.dbf
both|link at the lock name|printf OLD > o.dbf; printf TARGET > ../elsewhere/target; ln -s ../elsewhere/target .o.dbf.lock|dbf @|o.dbf|-|2|dbfcheck: o.dbf cannot be written: the lock file .o.dbf.lock beside it cannot be made: Too many levels of symbolic links; it is as it was|old
# What may not be replaced: refused by its kind, nothing written.
both|device|:|dbf @|/dev/null|-|2|dbfcheck: /dev/null is a device: nothing is written|old
root|device here|mknod o.dbf c 1 3|dbf @|o.dbf|-|2|dbfcheck: o.dbf is a device: nothing is written|old
both|FIFO|mkfifo o.dbf|dbf @|o.dbf|-|2|dbfcheck: o.dbf is a FIFO (a named pipe): nothing is written|old
both|socket|python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("o.dbf")'|dbf @|o.dbf|-|2|dbfcheck: o.dbf is a socket: nothing is written|old
both|folder|mkdir o.dbf|dbf @|o.dbf|-|2|dbfcheck: o.dbf is a folder: nothing is written|old
user|read-only|printf OLD > o.dbf; chmod 444 o.dbf|dbf @|o.dbf|-|2|dbfcheck: o.dbf is read-only: nothing is written|old
root|read-only, as root|printf OLD > o.dbf; chmod 444 o.dbf|dbf @|o.dbf|-|0|-|new:d/o.dbf
both|hard-linked OUT|printf OLD > o.dbf; ln o.dbf ../elsewhere/other|dbf @|o.dbf|-|2|dbfcheck: o.dbf has 2 hard links, and replacing it would split them: nothing is written|old
both|link to nothing|ln -s ../elsewhere/missing o.dbf|dbf @|o.dbf|-|2|dbfcheck: o.dbf is a link to a file that does not exist: nothing is written|old
# A link OUT: its target is replaced, the link stays.
both|symlinked OUT|printf OLD > ../elsewhere/target; chmod 604 ../elsewhere/target; ln -s ../elsewhere/target o.dbf|dbf @|o.dbf|-|0|-|new:elsewhere/target
# A file that one of the four programs is writing.
both|in use|printf OLD > o.dbf|dbf @|o.dbf|held|2|dbfcheck: o.dbf is in use (another program is writing it): nothing is written|old
# The table edited while it was repaired into itself.
both|table changed|:|dbf saved.dbf|saved.dbf|stop|2|dbfcheck: saved.dbf changed while it was being read: saved.dbf is not written|edited
# A full disk at the write and at the rename, a disk that fails its flush:
# the old file whole.
both|full at the write|printf OLD > o.dbf|dbf @|o.dbf|write:error=ENOSPC:when=1|2|dbfcheck: o.dbf cannot be written: No space left on device; it is as it was|old
both|full at the rename|printf OLD > o.dbf|dbf @|o.dbf|renameat:error=ENOSPC:when=1|2|dbfcheck: o.dbf cannot be written: No space left on device; it is as it was|old
both|full, new file|:|dbf @|new.dbf|write:error=ENOSPC:when=1|2|dbfcheck: new.dbf cannot be written: No space left on device; nothing is written|old
both|flush fails|printf OLD > o.dbf|dbf @|o.dbf|fsync:error=EIO:when=1|2|dbfcheck: o.dbf cannot be written: Input/output error; it is as it was|old
# A system that cannot name a file made without one: made under a name.
both|no unnamed file|printf OLD > o.dbf; chmod 640 o.dbf|dbf @|o.dbf|linkat:error=EPERM:when=1|0|-|new:d/o.dbf
# Killed at each step: the old file whole.
both|killed at the lock|printf OLD > o.dbf|dbf @|o.dbf|flock:signal=KILL:when=1|137|-|old
both|killed at the write|printf OLD > o.dbf|dbf @|o.dbf|write:signal=KILL:when=1|137|-|old
both|killed at the flush|printf OLD > o.dbf|dbf @|o.dbf|fsync:signal=KILL:when=1|137|-|old
both|killed at the naming|printf OLD > o.dbf|dbf @|o.dbf|linkat:signal=KILL:when=1|137|-|old
both|killed at the rename|printf OLD > o.dbf|dbf @|o.dbf|renameat:signal=KILL:when=1|137|-|old
# printpreview: the same rules for its page.
both|page, new|:|preview capture.prn @|p.pbm|-|0|-|new:d/p.pbm
both|page, old kept|printf OLD > p.pbm; chmod 600 p.pbm; setfattr -n user.origin -v kept p.pbm|preview capture.prn @|p.pbm|-|0|-|new:d/p.pbm
both|page, a device|:|preview capture.prn @|/dev/null|-|1|printpreview: /dev/null is a device: nothing is written|old
both|page, the capture itself|:|preview capture.prn @|capture.prn|-|1|printpreview: capture.prn is the capture itself, which the page would replace: nothing is written|old
both|page, full disk|printf OLD > p.pbm|preview capture.prn @|p.pbm|write:error=ENOSPC:when=1|1|printpreview: p.pbm cannot be written: No space left on device; it is as it was|old
both|page, in use|printf OLD > p.pbm|preview capture.prn @|p.pbm|held|1|printpreview: p.pbm is in use (another program is writing it): nothing is written|old
EOF
}

# make_case DIR SETUP: a fresh case folder.
make_case() {
  mkdir -p "$1/d" "$1/elsewhere" && cp saved.dbf capture.prn "$1/d/" &&
    (cd "$1/d" && eval "$2") > /dev/null 2>&1
}

# LeakSanitizer (a sanitizer build's tools) cannot work under strace.
traced_env="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# run_tool COMMAND OUT FAULT: the tool, in d/, with strace when a fault
# is injected; its exit code.
run_tool() {
  local words=$1 out=$2 fault=$3 tool args
  case $words in
    dbf*) tool=$dbfcheck args=(--repair saved.dbf) ;;
    preview*) tool=$printpreview args=(capture.prn) ;;
  esac
  [ "$words" = "dbf saved.dbf" ] || [ "$words" = "dbf @" ] || [ "$words" = "preview capture.prn @" ] ||
    { fail "unknown command $words"; return 99; }
  args+=("$out")
  case $fault in
    -)
      "$tool" "${args[@]}" > out.txt 2> err.txt ;;
    held)
      # As a program holds what it writes: flock on a descriptor of its own.
      exec 5< "$out" && flock -x 5 || fail "$out: no lock taken"
      "$tool" "${args[@]}" > out.txt 2> err.txt
      local code=$?
      exec 5<&-
      return $code ;;
    stop)
      # Stopped as it flushes its new file (a stop that strace reports in
      # its log, the event waited for); the table is edited meanwhile.
      env "$traced_env" strace -f -qq -o strace.log -e trace=fsync \
        -e inject=fsync:signal=SIGSTOP:when=1 "$tool" "${args[@]}" > out.txt 2> err.txt &
      local tracer=$! i
      for i in $(seq $((hang_seconds * 20))); do
        grep -q 'stopped' strace.log 2>/dev/null && break
        sleep 0.05
      done
      grep -q 'stopped' strace.log || fail "the repair never stopped before its rename"
      printf 'edited' >> saved.dbf
      pkill -CONT -P $tracer
      wait $tracer
      return ;;
    *)
      # A shell of its own waits for it, so that its word on a killed
      # program goes nowhere.
      bash -c '"$@" > out.txt 2> err.txt' sh \
        env "$traced_env" strace -f -qq -o /dev/null -e inject="$fault" "$tool" "${args[@]}" \
        2> /dev/null ;;
  esac
}

count=0
while IFS='|' read -r who name setup words out fault want said outcome; do
  case $who in '#'* | '') continue ;; esac
  [ "$who" = both ] || { [ "$who" = root ] && [ "$user" = root ]; } ||
    { [ "$who" = user ] && [ "$user" != root ]; } || continue
  label="$user: $name"
  dir=case$count
  rm -rf "$dir" "$dir.expected"
  if ! make_case "$dir" "$setup" || ! make_case "$dir.expected" "$setup"; then
    skip "$label" "its files cannot be made here (no ACL or user attributes?)"
    continue
  fi
  count=$((count + 1))
  case $outcome in
    new:*) target=${outcome#new:}
      case $words in dbf*) cat "$mended" ;; *) cat "$page" ;; esac > "$dir.expected/$target" ;;
    edited) printf 'edited' >> "$dir.expected/d/saved.dbf" ;;
    old) ;;
    *) fail "$label: unknown outcome $outcome" ;;
  esac
  (cd "$dir/d" && run_tool "$words" "$out" "$fault"); code=$?
  expect_code "$label" "$want" "$code"
  if [ "$said" = - ]; then
    [ -s "$dir/d/err.txt" ] && fail "$label: said $(cat "$dir/d/err.txt")"
  else
    [ "$(cat "$dir/d/err.txt")" = "$said" ] || fail "$label: said $(cat "$dir/d/err.txt")"
  fi
  rm -f "$dir/d/out.txt" "$dir/d/err.txt" "$dir/d/strace.log"
  if [ "$want" = 137 ]; then
    # A killed run leaves its lock file (which never stands in the way of
    # the next run) and, killed between naming its new file and the rename,
    # that file: nothing else.
    rm -f "$dir/d/.$out.lock"
    [ "$name" = "killed at the rename" ] && rm -f "$dir"/d/."$out".*.part
  fi
  if [ "$(snapshot "$dir")" != "$(snapshot "$dir.expected")" ]; then
    fail "$label: the folder is not as expected"
    diff <(snapshot "$dir.expected") <(snapshot "$dir") | head -20
  fi
done < <(cases)
[ $count -gt 20 ] || fail "only $count cases ran"

# A standard output that cannot take the report (full, closed): OUT is
# written all the same, and the words and the exit code say both.
mkdir -p output && cp saved.dbf capture.prn output/
cd output || exit 1
hows=full
if closed_in_child 1; then hows="full closed"; else skip "$user: report to a closed output" "$taken"; fi
for how in $hows; do
  rm -f o.dbf
  case $how in
    full) "$dbfcheck" --repair saved.dbf o.dbf > /dev/full 2> err.txt ;;
    closed) "$dbfcheck" --repair saved.dbf o.dbf >&- 2> err.txt ;;
  esac
  expect_code "$user: report to a $how output" 2 $?
  case $how in
    full) reason="No space left on device" ;;
    closed) reason="Bad file descriptor" ;;
  esac
  [ "$(cat err.txt)" = "dbfcheck: o.dbf is written, but the report cannot be written to standard output: $reason" ] ||
    fail "$user: report to a $how output: said $(cat err.txt)"
  cmp -s o.dbf "$mended" || fail "$user: report to a $how output: OUT not written"
done
"$dbfcheck" saved.dbf > /dev/full 2> err.txt
expect_code "$user: a check to a full output" 2 $?
[ "$(cat err.txt)" = "dbfcheck: the report cannot be written to standard output: No space left on device" ] ||
  fail "$user: a check to a full output: said $(cat err.txt)"
"$printpreview" capture.prn - > /dev/full 2> err.txt
expect_code "$user: a page to a full output" 1 $?
[ "$(cat err.txt)" = "printpreview: the page cannot be written to standard output: No space left on device" ] ||
  fail "$user: a page to a full output: said $(cat err.txt)"
cd ..

if [ "$as" = first ] && [ "$user" = root ]; then
  # Again as an ordinary user, from copies that the user may reach.
  other=$(mktemp -d /tmp/replace_test.XXXXXX)
  chmod 755 "$other"
  mkdir -p "$other/tests/replace" "$other/testing" "$other/inputs"
  cp "$dbfcheck" "$printpreview" "$other/"
  cp "$0" "$other/tests/replace/" && cp "$here/../../testing/e2e.sh" "$other/testing/"
  cp saved.dbf capture.prn export.dbf page.pbm "$other/inputs/"
  chown -R nobody:nogroup "$other/inputs" "$other/tests" "$other/testing"
  chown nobody:nogroup "$other"
  setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
    bash "$other/tests/replace/replace_test.sh" "$other/dbfcheck" "$other/printpreview" \
    - - - "$other/inputs" "$other/work" again
  code=$?
  rm -rf "$other"
  expect_code "the cases as an ordinary user" 0 $code
fi
e2e_end "all $count replacement cases as $user ended as expected"
