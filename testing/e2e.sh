# The frame of the end-to-end test scripts, sourced by each before it reads
# its arguments: unset variables are errors, the failed checks are counted,
# and the script works in a scratch directory of its own and ends with a
# status that says whether every check passed.
#
#   e2e_start DIR              empties the scratch directory DIR and enters it
#   fail WHAT                  reports one failed check
#   expect_code NAME WANT GOT  checks an exit code
#   expect NAME WANT GOT TEXT  checks an exit code, and that the console
#                              output in out.txt is TEXT (printf %b)
#   e2e_end MESSAGE            shows MESSAGE when nothing failed, and exits
#                              with 0 then, 1 otherwise
#   watch PID, unwatch         a background program that has not ended 20 s
#                              after watch has hung: it is killed (its exit
#                              code is then 137); unwatch ends the watcher
set -u
failures=0

e2e_start() {
  rm -rf "$1" && mkdir -p "$1" && cd "$1" || exit 1
}

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

expect_code() {
  [ "$3" = "$2" ] || fail "$1: exit code $3, expected $2"
}

expect() {
  expect_code "$1" "$2" "$3"
  printf '%b' "$4" > want.txt
  if ! cmp -s out.txt want.txt; then
    fail "$1: console differs"
    od -c out.txt | head -10
  fi
}

e2e_end() {
  [ $failures -eq 0 ] && echo "$1"
  exit $((failures > 0))
}

# The watcher keeps no descriptor of the test (7 to 9 are the scripts' own),
# so that a reader or writer it holds never keeps a pipe open.
watch() {
  (
    trap 'kill $sleeper 2>/dev/null; exit 0' TERM
    sleep 20 & sleeper=$!
    wait $sleeper
    kill -KILL "$1" 2>/dev/null
  ) > /dev/null 2>&1 7>&- 8>&- 9>&- &
  watcher=$!
}

unwatch() { kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null; }
