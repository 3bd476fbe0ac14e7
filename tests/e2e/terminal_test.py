"""The programs as built, on terminals and pipes of this host.

    terminal_test.py CONST2DBF DBF2CONST PCXDOT DOT-LPT1 PCXLASER LASER-LPT1 WORK

PCXDOT and PCXLASER print to LPT1 at the paths DOT-LPT1 and LASER-LPT1
(files of WORK, where they run; the same path for both when they print to
the one file there), which this test turns into links to its own
pseudo-terminals and capture files. Three tables of cases:

- a pseudo-terminal as the printer (a serial printer), set up by the user
  with flow control (ixon ixoff), output processing (opost onlcr), a speed
  and a parity: while the program runs, only output processing is off; the
  stream reaches the line as a capture file gets it; and every setting is
  as before once the program has ended, however it ended (printed, a
  run-time error, Ctrl-C at a terminal with its signal keys on or off,
  SIGTERM);
- Ctrl-C typed at a raw terminal (signal keys off), which arrives as the
  byte 03h: the program ends at once with exit code 255, writes nothing
  more; the same byte from a file or a pipe is part of the name;
- a standard output that is a pipe left non-blocking, read only once the
  program is seen asleep with the pipe full: the program waits for room
  (never a failure), leaves the descriptor as it was, and writes the same
  bytes as to a file.

A program still running WAIT seconds after it should have ended has hung:
it is killed and the case fails.

A machine may have no pseudo-terminal to give (a build chroot without
/dev/pts): the cases that need one are then skipped, saying why, and the
test ends with SKIPPED (77) once the others have passed. So is a case that
needs standard output closed where a child started with it closed finds it
open (a library preloaded into every program, such as faketime's, took
the descriptor).
"""

import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from terminals import no_pseudo_terminal  # noqa: E402  (the path above first)

WAIT = 60  # seconds; a sign of a hang, never a measure

SKIPPED = 77  # the exit code that ctest takes for a skipped test

failures = 0
skipped = 0


def fail(what):
    global failures
    failures += 1
    print(f"FAIL {what}")


def skip(what, why):
    global skipped
    skipped += 1
    print(f"SKIP {what}: {why}")


def output_closed_in_child():
    """Whether a child started with standard output closed, as the cases
    start their programs, finds descriptor 1 closed."""
    probe = subprocess.run(["sh", "-c", "[ ! -e /proc/$$/fd/1 ]"],
                           preexec_fn=lambda: os.close(1), timeout=WAIT)
    return probe.returncode == 0


def pcx(bytes_per_line, rows, row):
    """A one-plane PCX image of `rows` rows, each the bytes `row`."""
    def word(n):
        return struct.pack("<H", n)
    header = (b"\x0a\x05\x01\x01" + word(0) + word(0) + word(bytes_per_line * 8 - 1)
              + word(rows - 1) + bytes(53) + b"\x01" + word(bytes_per_line) + bytes(60))
    data = b"".join(bytes([0xC1, b]) if b >= 0xC0 else bytes([b]) for b in row)
    return header + data * rows


def modes(fd):
    return termios.tcgetattr(fd)


def describe(mode):
    iflag, oflag, cflag, lflag, ispeed, ospeed, _ = mode
    return f"iflag {iflag:o} oflag {oflag:o} cflag {cflag:o} lflag {lflag:o} speed {ispeed}/{ospeed}"


class Run:
    """A program with its standard input and output on `console` (a
    pseudo-terminal's other side, its controlling terminal) or as given,
    and the bytes read meanwhile from the masters of the console and the
    printer."""

    def __init__(self, command, cwd, console=None, stdin=None, stdout=None,
                 close_output=False):
        self.console = console
        self.screen = b""
        self.printed = b""
        self.printer = None

        def child():
            if console is not None:
                os.setsid()
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if close_output:
                os.close(1)

        if console is not None:
            stdin = stdout = console.slave
        self.process = subprocess.Popen(command, cwd=cwd, stdin=stdin, stdout=stdout,
                                        preexec_fn=child, close_fds=True)

    def pump(self, timeout):
        """Reads what the console and the printer have to give, waiting
        up to `timeout` seconds for the first of it."""
        fds = [t.master for t in (self.console, self.printer) if t is not None]
        if not fds:
            time.sleep(timeout)
            return
        ready, _, _ = select.select(fds, [], [], timeout)
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if self.console is not None and fd == self.console.master:
                self.screen += data
            else:
                self.printed += data

    def wait_for(self, text):
        deadline = time.monotonic() + WAIT
        while text not in self.screen:
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.pump(0)
                return text in self.screen
            self.pump(0.1)
        return True

    def type(self, data):
        os.write(self.console.master, data)

    def end(self):
        """The exit code (negative: the signal that ended it), once the
        program has ended and its output has been read; None for a hang."""
        deadline = time.monotonic() + WAIT
        while self.process.poll() is None:
            if time.monotonic() > deadline:
                self.process.kill()
                self.process.wait()
                return None
            self.pump(0.05)
        while True:
            before = len(self.screen) + len(self.printed)
            self.pump(0)
            if len(self.screen) + len(self.printed) == before:
                break
        return self.process.returncode


class Terminal:
    """A pseudo-terminal: the test holds both sides open, so its settings
    outlive every program that uses it."""

    def __init__(self, raw=False):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        if raw:
            mode = modes(self.slave)
            mode[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN)
            mode[0] &= ~(termios.ICRNL | termios.IXON)
            termios.tcsetattr(self.slave, termios.TCSANOW, mode)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


def serial_printer():
    """A pseudo-terminal set up as a user sets up a serial printer with
    stty: 9600 bit/s, 7 bits with even parity, XON/XOFF both ways, RTS/CTS,
    output processing with LF sent as CR LF."""
    printer = Terminal()
    mode = modes(printer.slave)
    mode[0] |= termios.IXON | termios.IXOFF
    mode[1] |= termios.OPOST | termios.ONLCR
    mode[2] = (mode[2] & ~termios.CSIZE) | termios.CS7 | termios.PARENB | termios.CRTSCTS
    mode[4] = mode[5] = termios.B9600
    termios.tcsetattr(printer.slave, termios.TCSANOW, mode)
    return printer


def link(path, target):
    if os.path.lexists(path):
        os.remove(path)
    os.symlink(target, path)


def printer_cases(programs, work):
    """Each printing program, each ending, with a serial printer."""
    image = pcx(8, 16, bytes([0x0A, 0xF5] * 4))  # LF bytes in either sense
    with open(os.path.join(work, "page.pcx"), "wb") as f:
        f.write(image)
    answers = os.path.join(work, "answers")
    with open(answers, "wb") as f:
        f.write(b"page.pcx\nY\n")

    # ending: (how the run goes on at "Y/N", the exit code it ends with)
    endings = [
        ("printed", b"Y\r", 0),
        ("Ctrl-C, signal keys on", b"\x03", 255),
        ("Ctrl-C, signal keys off", b"\x03", 255),
        ("SIGTERM", signal.SIGTERM, -signal.SIGTERM),
        ("run-time error: output closed", None, 6),
    ]
    closed_output = output_closed_in_child()
    for name, (program, lpt1) in programs.items():
        # The stream as a capture file gets it.
        capture = os.path.join(work, f"{name}.prn")
        open(capture, "wb").close()
        link(lpt1, capture)
        with open(answers, "rb") as answered:
            subprocess.run([program], cwd=work, stdin=answered, stdout=subprocess.DEVNULL,
                           timeout=WAIT)
        with open(capture, "rb") as f:
            stream = f.read()
        if b"\n" not in stream:
            fail(f"{name}: the stream has no LF byte, so it shows nothing of output processing")

        for ending, then, code in endings:
            case = f"{name}, {ending}"
            if then is None and not closed_output:
                skip(case, "standard output: a child started with it closed finds it open "
                     "(a library preloaded into every program took it)")
                continue
            printer = serial_printer()
            before = modes(printer.slave)
            link(lpt1, printer.path)
            console = None
            if then is None:
                answered = open(answers, "rb")
                run = Run([program], work, stdin=answered, close_output=True)
            else:
                console = Terminal(raw=ending.endswith("keys off"))
                run = Run([program], work, console=console)
            run.printer = printer
            if then is not None:
                if not run.wait_for(b"print? "):
                    fail(f"{case}: no first prompt: {run.screen!r}")
                # The printer is open from the start: its mode now.
                during = modes(printer.slave)
                want = list(before)
                want[1] &= ~termios.OPOST
                if during != want:
                    fail(f"{case}: the printer's mode while printing is {describe(during)}, "
                         f"expected {describe(want)}")
                run.type(b"page.pcx\r")
                if not run.wait_for(b"Y/N "):
                    fail(f"{case}: no question: {run.screen!r}")
                if isinstance(then, bytes):
                    run.type(then)
                else:
                    run.process.send_signal(then)
            got = run.end()
            if then is None:
                answered.close()
            after = modes(printer.slave)
            if got != code:
                fail(f"{case}: exit code {got}, expected {code}")
            if after != before:
                fail(f"{case}: the printer was left {describe(after)}, "
                     f"expected {describe(before)}")
            if code == 0 and run.printed != stream:
                fail(f"{case}: the line got {len(run.printed)} bytes other than the "
                     f"{len(stream)} of the capture")
            if code != 0 and not stream.startswith(run.printed):
                fail(f"{case}: the line got bytes that are not the start of the stream")
            # A terminal with its signal keys on echoes the key as ^C.
            shown = run.screen.rsplit(b"Y/N ", 1)[-1]
            if code == 255 and shown.strip(b"^C\r\n "):
                fail(f"{case}: the screen shows more after the question: {shown!r}")
            printer.close()
            if console is not None:
                console.close()
        os.remove(lpt1)


def interrupt_cases(const2dbf, dbf2const, work, no_terminal):
    """Ctrl-C as the byte 03h: from a raw terminal, the end; from a file or
    a pipe, a byte of the name. The raw terminal's cases are skipped for
    the reason `no_terminal` when it is not None."""
    with open(os.path.join(work, "zero.kdt"), "wb") as f:
        f.write(bytes(5964))
    # name, program, how, [(prompt, typed)], exit code, screen after the
    # last prompt (None: not checked), a file that must not appear
    cases = [
        ("const2dbf, first prompt", const2dbf, "raw",
         [(b"CONVERT? ", b"\x03")], 255, b"", None),
        ("const2dbf, second prompt", const2dbf, "raw",
         [(b"CONVERT? ", b"zero.kdt\r"), (b"SAVE TO? ", b"\x03")], 255, b"", "z1.dbf"),
        ("const2dbf, in the middle of a name", const2dbf, "raw",
         [(b"CONVERT? ", b"zero.kdt\r"), (b"SAVE TO? ", b"z1.d\x03bf\r")], 255, b"", "z1.d"),
        ("dbf2const, first prompt", dbf2const, "raw",
         [(b"CONVERT? ", b"\x03")], 255, b"", None),
        ("const2dbf, 03h from a file", const2dbf, "file",
         b"ze\x03ro.kdt\nz2.dbf\n", 0,
         b"ze\x03ro.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n", "z2.dbf"),
        ("const2dbf, 03h from a pipe", const2dbf, "pipe",
         b"ze\x03ro.kdt\nz3.dbf\n", 0,
         b"ze\x03ro.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n", "z3.dbf"),
    ]
    for name, program, how, steps, code, rest, absent in cases:
        if how == "raw" and no_terminal:
            skip(name, no_terminal)
            continue
        if how == "raw":
            console = Terminal(raw=True)
            run = Run([program], work, console=console)
            after = 0
            for prompt, typed in steps:
                if not run.wait_for(prompt):
                    fail(f"{name}: no {prompt!r}: {run.screen!r}")
                    break
                after = len(run.screen)
                run.type(typed)
            got = run.end()
            screen = run.screen[after:]
            console.close()
        else:
            out = os.path.join(work, "out.txt")
            with open(out, "wb") as output:
                if how == "file":
                    with open(os.path.join(work, "in.txt"), "wb") as f:
                        f.write(steps)
                    with open(os.path.join(work, "in.txt"), "rb") as answered:
                        got = subprocess.run([program], cwd=work, stdin=answered,
                                             stdout=output, timeout=WAIT).returncode
                else:
                    got = subprocess.run([program], cwd=work, input=steps, stdout=output,
                                         timeout=WAIT).returncode
            with open(out, "rb") as f:
                screen = f.read()
        if got != code:
            fail(f"{name}: exit code {got}, expected {code}")
        if rest is not None and not screen.endswith(rest):
            fail(f"{name}: the screen ends {screen[-60:]!r}, expected {rest!r}")
        if absent is not None and os.path.exists(os.path.join(work, absent)):
            fail(f"{name}: {absent} was made")


def proc_state(pid):
    """The state letter of process `pid` (R, S, D, Z...), None once gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def queued(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def nonblocking_output_cases(programs, work):
    """A non-blocking pipe as standard output, with a reader that starts
    only once the pipe is full and the program asleep, waiting for room."""
    # 32767 blank rows: far more console text (a count per row) than a
    # pipe holds.
    with open(os.path.join(work, "long.pcx"), "wb") as f:
        f.write(pcx(80, 32767, b"")[:128])
    answers = os.path.join(work, "answers")
    with open(answers, "wb") as f:
        f.write(b"long.pcx\nY\n")
    for name, (program, lpt1) in programs.items():
        case = f"{name}, non-blocking output"
        capture = os.path.join(work, f"{name}-long.prn")
        link(lpt1, capture)
        want = os.path.join(work, "want.txt")
        open(capture, "wb").close()
        with open(answers, "rb") as answered, open(want, "wb") as output:
            subprocess.run([program], cwd=work, stdin=answered, stdout=output, timeout=WAIT)
        with open(want, "rb") as f:
            want_text = f.read()
        with open(capture, "rb") as f:
            want_stream = f.read()

        open(capture, "wb").close()
        reader, writer = os.pipe()
        os.set_blocking(writer, False)
        # A small pipe, so that the text is many times what it holds
        # whatever the page size.
        try:
            fcntl.fcntl(reader, fcntl.F_SETPIPE_SZ, 16384)
        except OSError:
            pass
        capacity = fcntl.fcntl(reader, fcntl.F_GETPIPE_SZ)
        if len(want_text) <= capacity:
            fail(f"{case}: {len(want_text)} bytes of text fit in the pipe; nothing waits")
        with open(answers, "rb") as answered:
            process = subprocess.Popen([program], cwd=work, stdin=answered, stdout=writer)
        os.close(writer)
        # Full: no more room for the 128-byte blocks the text goes in.
        deadline = time.monotonic() + WAIT
        while not (queued(reader) > capacity - 128 and proc_state(process.pid) == "S"):
            if proc_state(process.pid) in (None, "Z") or time.monotonic() > deadline:
                break
            time.sleep(0.01)
        flags = None
        try:
            with open(f"/proc/{process.pid}/fdinfo/1") as f:
                for line in f:
                    if line.startswith("flags:"):
                        flags = int(line.split()[1], 8)
        except OSError:
            pass
        if flags is None or not flags & os.O_NONBLOCK:
            fail(f"{case}: standard output is not left non-blocking while the program waits")
        got = b""
        while True:
            ready, _, _ = select.select([reader], [], [], WAIT)
            data = os.read(reader, 65536) if ready else b""
            if not data:
                break
            got += data
        os.close(reader)
        try:
            code = process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            process.kill()
            code = process.wait()
        with open(capture, "rb") as f:
            stream = f.read()
        if code != 0:
            fail(f"{case}: exit code {code}, expected 0")
        if got != want_text:
            fail(f"{case}: the pipe got {len(got)} bytes other than the {len(want_text)} "
                 "written to a file")
        if stream != want_stream:
            fail(f"{case}: the printer got other bytes")
        os.remove(lpt1)


def main(argv):
    const2dbf, dbf2const, pcxdot, dot_lpt1, pcxlaser, laser_lpt1, work = (
        os.path.abspath(a) for a in argv[1:8])
    if os.path.isdir(work):
        subprocess.run(["rm", "-rf", work], check=True)
    os.makedirs(work)
    printers = {"pcxdot": (pcxdot, dot_lpt1), "pcxlaser": (pcxlaser, laser_lpt1)}
    no_terminal = no_pseudo_terminal()
    if no_terminal:
        skip("the serial printer cases", no_terminal)
    else:
        printer_cases(printers, work)
    interrupt_cases(const2dbf, dbf2const, work, no_terminal)
    nonblocking_output_cases({"pcxlaser": (pcxlaser, laser_lpt1)}, work)
    if failures:
        sys.exit(1)
    if skipped:
        print("the terminal and pipe runs that could run here passed")
        sys.exit(SKIPPED)
    print("all terminal and pipe runs passed")


if __name__ == "__main__":
    main(sys.argv)
