#!/bin/sh
# Every manual page formats without a warning of groff or man:
#   man_warnings.sh PAGE...
# Skipped (exit status 77) where man or groff is missing.
command -v man >/dev/null 2>&1 && command -v groff >/dev/null 2>&1 || {
  echo "man or groff is missing (Debian: man-db, groff-base): not checked"
  exit 77
}
failed=0
for page in "$@"; do
  # man's sandbox refuses what a library preloaded into every program may
  # need (faketime's semaphore, as a reproducible build varies the clock),
  # and that library's complaint would be taken for the page's warning:
  # the page is formatted outside the sandbox.
  warnings=$(MAN_DISABLE_SECCOMP=1 LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL $page:"
    echo "$warnings" | sed 's/^/    /'
    failed=$((failed + 1))
  fi
done
echo "$# pages: $(($# - failed)) passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$#" -gt 0 ]
