"""The printing programs as built, ended in the middle of a print on a
serial printer.

    print_endings_test.py PCXDOT DOT-LPT1 PCXLASER LASER-LPT1 WORK

PCXDOT and PCXLASER print to LPT1 at the paths DOT-LPT1 and LASER-LPT1
(files of WORK, where they run; the same path for both when they print to
the one file there), which this test turns into links to its own
pseudo-terminals. The printer is a pseudo-terminal set up as a user sets up
a serial printer (opost onlcr ixon ixoff, 9600 bit/s) that nobody reads: the
print blocks once the line is full, so that whatever happens after its first
byte arrives happens in the middle of the print. Two tables of cases:

- each signal whose default ends a program, sent then: the program ends by
  that signal (SIGINT and SIGQUIT: exit code 255), and the printer's
  settings are as before; a signal that the parent ignored stays ignored:
  once the line is read, the print ends whole with exit code 0 (SIGINT and
  SIGQUIT end it even then);
- Ctrl-C typed then at a console whose signal keys are off (the byte 03h):
  once the line is read again, the program ends at its next console write,
  with 255, without "SUCCESSFULL", and with the settings as before.

Without a pseudo-terminal (a build machine without /dev/pts) the test is
skipped: exit code 77, saying why.
"""

import os
import resource
import select
import signal
import subprocess
import sys
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_test import (WAIT, Run, Terminal, describe, link, modes, pcx,  # noqa: E402
                           serial_printer)

failures = 0


def fail(what):
    global failures
    failures += 1
    print(f"FAIL {what}")


# The signals whose default ends a program, each with the exit code that
# it gives once the program has put the line back: None for the signal
# itself, 255 for Ctrl-C and SIGQUIT.
ENDING_SIGNALS = [
    (signal.SIGINT, 255), (signal.SIGQUIT, 255),
    (signal.SIGTERM, None), (signal.SIGHUP, None), (signal.SIGALRM, None),
    (signal.SIGUSR1, None), (signal.SIGUSR2, None), (signal.SIGVTALRM, None),
    (signal.SIGPROF, None), (signal.SIGXCPU, None),
    (signal.SIGSEGV, None), (signal.SIGBUS, None), (signal.SIGFPE, None),
    (signal.SIGILL, None), (signal.SIGABRT, None), (signal.SIGTRAP, None),
    (signal.SIGSYS, None),
]


class AnsweredRun(Run):
    """A program with its answers from the file `answers` and its console
    output thrown away, started with the signal `ignored` (if any) set to
    be ignored, as a parent sets it, and leaving no core file."""

    def __init__(self, command, cwd, answers, ignored=None):
        self.console = None
        self.screen = b""
        self.printed = b""
        self.printer = None

        def child():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            if ignored is not None:
                signal.signal(ignored, signal.SIG_IGN)

        # A sanitizer build's runtime takes the crash signals for itself at
        # its start, whatever the parent set; here it leaves them as set, so
        # that the program's own handling is what is tested. Other builds
        # never read the variable.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = ":".join(
            filter(None, [env.get("ASAN_OPTIONS"), "handle_segv=0:handle_sigbus=0:handle_sigfpe=0"]))
        with open(answers, "rb") as answered:
            self.process = subprocess.Popen(command, cwd=cwd, stdin=answered,
                                            stdout=subprocess.DEVNULL, preexec_fn=child,
                                            close_fds=True, env=env)


def line_capacity():
    """How many bytes a pseudo-terminal that nobody reads takes before a
    write waits."""
    line = Terminal()
    mode = modes(line.slave)
    mode[1] &= ~termios.OPOST
    termios.tcsetattr(line.slave, termios.TCSANOW, mode)
    os.set_blocking(line.slave, False)
    taken = 0
    try:
        while True:
            taken += os.write(line.slave, bytes(4096))
    except BlockingIOError:
        pass
    line.close()
    return taken


def print_started(printer):
    """Waits, reading nothing, until the printer line has a byte to give."""
    ready, _, _ = select.select([printer.master], [], [], WAIT)
    return bool(ready)


def check_ending(case, run, got, want, before, stream):
    """The exit code, the line's settings, and what reached the line: the
    whole print after exit code 0, a part of its start otherwise."""
    after = modes(run.printer.slave)
    if got != want:
        fail(f"{case}: exit code {got}, expected {want}")
    if after != before:
        fail(f"{case}: the printer was left {describe(after)}, expected {describe(before)}")
    if want == 0 and run.printed != stream:
        fail(f"{case}: the line got {len(run.printed)} bytes other than the "
             f"{len(stream)} of the print")
    if want != 0 and not (len(run.printed) < len(stream) and stream.startswith(run.printed)):
        fail(f"{case}: the line got {len(run.printed)} bytes, not a part of the print's start")


def signal_cases(programs, work, streams):
    """Each ending signal in the middle of a print, sent to each printing
    program, and sent when the parent had set it to be ignored."""
    answers = os.path.join(work, "answers")
    for name, (program, lpt1) in programs.items():
        for sig, code in ENDING_SIGNALS:
            for ignored in (False, True):
                case = f"{name}, {sig.name}" + (", ignored by the parent" if ignored else "")
                printer = serial_printer()
                before = modes(printer.slave)
                link(lpt1, printer.path)
                run = AnsweredRun([program], work, answers, sig if ignored else None)
                run.printer = printer
                if not print_started(printer):
                    fail(f"{case}: nothing reached the printer")
                run.process.send_signal(sig)
                # Ignored, the signal changes nothing: the print goes on as
                # the line is read, to its end.
                want = code if code is not None else (0 if ignored else -sig)
                check_ending(case, run, run.end(), want, before, streams[name])
                printer.close()


def typed_interrupt_cases(programs, work, streams):
    """Ctrl-C typed as the byte 03h at a raw console while the print waits
    for the printer: the program ends at its next console write."""
    for name, (program, lpt1) in programs.items():
        case = f"{name}, 03h typed in the middle of the print"
        printer = serial_printer()
        before = modes(printer.slave)
        link(lpt1, printer.path)
        console = Terminal(raw=True)
        run = Run([program], work, console=console)
        run.printer = printer
        if not run.wait_for(b"print? "):
            fail(f"{case}: no first prompt: {run.screen!r}")
        run.type(b"page.pcx\r")
        if not run.wait_for(b"Y/N "):
            fail(f"{case}: no question: {run.screen!r}")
        run.type(b"Y\r")
        # Nothing is read of the line until the 03h has been typed.
        if not print_started(printer):
            fail(f"{case}: nothing reached the printer")
        run.type(b"\x03")
        got = run.end()
        check_ending(case, run, got, 255, before, streams[name])
        if b"SUCCESSFULL" in run.screen:
            fail(f"{case}: the screen says SUCCESSFULL: {run.screen[-80:]!r}")
        printer.close()
        console.close()


def main(argv):
    pcxdot, dot_lpt1, pcxlaser, laser_lpt1, work = (os.path.abspath(a) for a in argv[1:6])
    try:
        os.close(os.openpty()[0])
    except OSError as error:
        print(f"skipped: no pseudo-terminal can be had here: {error}")
        sys.exit(77)
    if os.path.isdir(work):
        subprocess.run(["rm", "-rf", work], check=True)
    os.makedirs(work)
    programs = {"pcxdot": (pcxdot, dot_lpt1), "pcxlaser": (pcxlaser, laser_lpt1)}
    # 4000 rows of 640 dots with LF bytes in either sense: a print many
    # times what the line holds.
    with open(os.path.join(work, "page.pcx"), "wb") as f:
        f.write(pcx(80, 4000, bytes([0x0A, 0xF5] * 40)))
    with open(os.path.join(work, "answers"), "wb") as f:
        f.write(b"page.pcx\nY\n")
    capacity = line_capacity()
    streams = {}
    for name, (program, lpt1) in programs.items():
        capture = os.path.join(work, f"{name}.prn")
        open(capture, "wb").close()
        link(lpt1, capture)
        with open(os.path.join(work, "answers"), "rb") as answered:
            subprocess.run([program], cwd=work, stdin=answered, stdout=subprocess.DEVNULL,
                           timeout=WAIT)
        with open(capture, "rb") as f:
            streams[name] = f.read()
        if len(streams[name]) < 4 * capacity:
            fail(f"{name}: the print of {len(streams[name])} bytes is not many times the "
                 f"{capacity} that the line holds")
    signal_cases(programs, work, streams)
    typed_interrupt_cases(programs, work, streams)
    # Both programs may print to the one file of the folder.
    for lpt1 in {lpt1 for _, lpt1 in programs.values()}:
        os.remove(lpt1)
    if failures == 0:
        print("every ending in the middle of a print passed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main(sys.argv)
