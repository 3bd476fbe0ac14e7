#!/bin/sh
# The emulator of the Windows build (cmake/windows-x86_64.cmake): runs the
# Windows program $1 with its arguments under Wine, in the prefix
# $WINEPREFIX (made on first use), quietly unless WINEDEBUG says otherwise.
#
# The first program of a Wine server starts Wine's own services (about a
# second), and they keep that program's standard output and error open for
# as long as they run: a caller that waits for the end of that output (a
# test reading it through a pipe) would wait for them. So the prefix is
# made, and a server is started with its services, by programs of their
# own whose output goes nowhere; the server is kept 30 s after the last
# program ends, so that a suite of many short runs starts them once.
#
# Every Wine process starts without address randomisation. Wine needs the
# page at 7FFE0000h for Windows' shared user data, and Debian's wine64
# loads at 7D000000h without a preloader that would reserve that page
# first: the kernel starts the C library's heap (brk) at a random place up
# to a gigabyte above the loader, and about one start in a thousand the
# heap has grown over the page before Wine maps it. Wine then ends at once
# with exit status 1 and no output ("failed to map the shared user data:
# c0000018" is an err: message, which WINEDEBUG=-all hides). Without
# randomisation the heap starts right after the loader, tens of megabytes
# below the page. Where the personality cannot be set (a sandbox that
# forbids it), Wine runs as it is.
set -u
: "${WINEPREFIX:?the Wine prefix to run in}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
wine=/usr/lib/wine/wine64
fixed=""
if setarch -R true 2> /dev/null; then
  fixed="setarch -R"
fi
if [ ! -d "$WINEPREFIX" ]; then
  # Wine's note that it has no 32-bit rundll32.exe is harmless.
  $fixed "$wine" wineboot --init < /dev/null > /dev/null 2>&1 || :
fi
# Fails, harmlessly, when a server of this prefix is already running.
if /usr/lib/wine/wineserver -p30 < /dev/null > /dev/null 2>&1; then
  $fixed "$wine" cmd.exe /c exit < /dev/null > /dev/null 2>&1 || :
fi
exec $fixed "$wine" "$@"
