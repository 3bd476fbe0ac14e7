"""What dbfcheck and printpreview write to a terminal, as built.

    terminal_test.py DBFCHECK PRINTPREVIEW CONST2DBF SAMPLE-KDT WORK

Each case runs a tool with standard output and standard error on one
pseudo-terminal in raw mode (so that every byte arrives as written) and
records all it writes. Hostile names (an escape sequence that sets the
title and clears the screen, a CR, a BEL, bytes that are no UTF-8) and a
table whose field type byte is ESC and whose chelator name holds a CSI
sequence must reach the terminal as \\xHH, readable: nothing but text and
line ends, valid UTF-8 without controls, each report line one line; and
printpreview's binary page refuses the terminal. A machine without
pseudo-terminals skips the test (77).
"""

import os
import pty
import select
import subprocess
import sys
import termios
import time
import tty

WAIT = 60  # seconds; a sign of a hang, never a measure
SKIPPED = 77

failures = 0


def fail(what):
    global failures
    failures += 1
    print(f"FAIL {what}")


def on_terminal(argv, cwd):
    """Runs argv with standard output and error on a raw pseudo-terminal:
    its exit code and every byte it wrote."""
    leader, follower = pty.openpty()
    tty.setraw(follower)
    process = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=follower, stderr=follower)
    os.close(follower)
    written = b""
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([leader], [], [], 1)
        if not ready:
            if process.poll() is not None:
                break
            continue
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # the last writer has gone
            break
        if not chunk:
            break
        written += chunk
    else:
        process.kill()
        fail(f"{argv}: still running after {WAIT} s")
    os.close(leader)
    return process.wait(), written


def harmless(name, written):
    """Checks that `written` is text a terminal only shows."""
    try:
        text = written.decode("utf-8")
    except UnicodeDecodeError as e:
        fail(f"{name}: not UTF-8: {e}: {written!r}")
        return ""
    for c in text:
        if c != "\n" and (ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F):
            fail(f"{name}: control U+{ord(c):04X} reached the terminal: {written!r}")
            break
    return text


def main():
    dbfcheck, printpreview, const2dbf, sample, work = sys.argv[1:6]
    try:
        os.close(os.open("/dev/ptmx", os.O_RDWR))
    except OSError as e:
        print(f"SKIPPED: no pseudo-terminal here ({e})")
        return SKIPPED
    os.makedirs(work, exist_ok=True)
    for entry in os.listdir(work):
        path = os.path.join(work, entry)
        if os.path.isdir(path):
            os.rmdir(path)
        else:
            os.remove(path)
    with open(sample, "rb") as f:
        kdt = f.read()
    with open(os.path.join(work, "sample.kdt"), "wb") as f:
        f.write(kdt)
    subprocess.run([const2dbf], cwd=work, input=b"sample.kdt\nexport.dbf\n",
                   stdout=subprocess.DEVNULL, check=True)
    with open(os.path.join(work, "export.dbf"), "rb") as f:
        table = bytearray(f.read())
    # The type byte of H1 (the second field) ESC, then "7" would save the
    # cursor; the name of chelator 2 (record 10) a CSI clear and a CR; a
    # left-aligned number in record 12, so that a line names chelator 2.
    table[32 + 32 * 1 + 11] = 0x1B
    record = lambda r: 513 + 161 * (r - 1)
    table[record(10) + 1:record(10) + 8] = b"\x9b2J\rX\x1b7"
    table[record(12) + 1 + 25 + 9 * 8 + 3:record(12) + 1 + 25 + 9 * 8 + 12] = b"1.5      "

    evil = b"evil\x1b]0;PWNED\x07\x1b[2J\r.dbf"
    undecodable = b"\xff\xfe\xc0\xaf.dbf"
    for name in (evil, undecodable):
        with open(os.path.join(work.encode(), name), "wb") as f:
            f.write(table)
    os.mkdir(os.path.join(work.encode(), b"folder\x1b[2J"))

    cases = [
        ("a hostile table name", [dbfcheck, evil], 1,
         [b"evil\\x1B]0;PWNED\\x07\\x1B[2J\\x0D.dbf: ", b"field H1: \\x1B9.3, not N9.3"]),
        ("bytes that are no UTF-8", [dbfcheck, undecodable], 1,
         [b"\\xFF\\xFE\\xC0\\xAF.dbf: "]),
        ("a hostile OUT that is a folder", [dbfcheck, "--repair", "export.dbf", b"folder\x1b[2J"], 2,
         [b"dbfcheck: folder\\x1B[2J is a folder: nothing is written"]),
        ("a hostile table that cannot be opened", [dbfcheck, b"missing\x1b[2J"], 2,
         [b"dbfcheck: missing\\x1B[2J cannot be opened"]),
        ("a hostile capture name", [printpreview, b"missing\x07\x1b[2J.prn", "page.pbm"], 1,
         [b"printpreview: missing\\x07\\x1B[2J.prn cannot be opened"]),
        ("a hostile page name", [printpreview, evil, b"folder\x1b[2J"], 1,
         [b"printpreview: evil\\x1B]0;PWNED\\x07\\x1B[2J\\x0D.dbf"]),
    ]
    # printpreview's "-" refuses the terminal before it reads anything.
    cases.append(("the page on a terminal", [printpreview, "/dev/zero", "-"], 1,
                  [b"printpreview: the page is an image and is not written to a terminal"]))

    for name, argv, want, expected in cases:
        code, written = on_terminal(argv, work)
        if code != want:
            fail(f"{name}: exit code {code}, expected {want}: {written!r}")
        text = harmless(name, written)
        for part in expected:
            if part not in written:
                fail(f"{name}: {part!r} not in {written!r}")
        # Each report line names its table first: a line broken inside would
        # start otherwise.
        for line in text.split("\n")[:-1]:
            if not line.startswith(("evil", "\\xFF", "export.dbf: ", "dbfcheck: ",
                                    "printpreview: ")):
                fail(f"{name}: a line broken in two: {line!r}")
        if written.endswith(b"\n") is False:
            fail(f"{name}: the last line has no end: {written!r}")
    if failures == 0:
        print(f"all {len(cases)} terminal cases wrote only text")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
