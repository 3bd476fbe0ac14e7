#!/bin/sh
# The emulator of the Windows build (cmake/windows-x86_64.cmake): runs the
# Windows program $1 with its arguments under Wine, in the prefix
# $WINEPREFIX (made on first use), quietly unless WINEDEBUG says otherwise.
# The Wine server is kept 30 s after the last program ends, so that a suite
# of many short runs starts Wine's own services once rather than at every
# run (about a second each).
set -u
: "${WINEPREFIX:?the Wine prefix to run in}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
if [ -d "$WINEPREFIX" ]; then
  # Fails, harmlessly, when a server of this prefix is already running.
  /usr/lib/wine/wineserver -p30 2>/dev/null || :
fi
exec /usr/lib/wine/wine64 "$@"
