"""The Windows programs in a console, as a user types at them.

    console_test.py WINDOWS-BUILD NATIVE-BIN SOURCE WORK

Run under Wine on a pseudo-terminal, a Windows program has a real console
(Wine's, drawn on the terminal): standard input is the console's, names
are typed in its code page, and Ctrl-C is a key the console turns into its
Ctrl-C event. Each session here waits for a prompt on the screen before it
types the answer, and then checks the exit code, the screen and the files:

- names typed with accents (as UTF-8 on the terminal, so in the console's
  code page for the program) find and make the files of those names, and
  the files are those that the Linux programs make of the same input;
- Ctrl-C at a prompt ends the program at once with exit code 255, with
  nothing more on the screen and nothing more written, also when its
  parent turned Ctrl-C off for its children or started it in a process
  group of its own (tests/console_parent.exe; under Wine a typed Ctrl-C
  reaches only the parent then, so the program gets SIGINT, which Wine
  turns into the Ctrl-C event);
- after `chcp 65001`, an answers file in UTF-8 redirected to the program
  names the files with accents that it names on the screen;
- answer files as Windows writes them (Notepad's UTF-8 with a byte-order
  mark, its "Unicode" and "Unicode big endian", PowerShell 5.1's `>`),
  redirected in a console of code page 437, name the files of those names
  (`Łódź €`, which that code page cannot show) for every program;
- Ctrl-Z and Enter at a prompt end the input, as on Linux the end of the
  input does.

Wine's prefix is $WINEPREFIX (default WINDOWS-BUILD/wineprefix); its LPT1
is pointed at a capture file here.
"""

import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import termios
import time

WAIT = 60  # seconds for a prompt or an end; a sign of a hang, never a measure

failures = 0


def fail(what):
    global failures
    failures += 1
    print(f"FAIL {what}")


def screen_text(raw):
    """The characters of the screen, without the terminal's control
    sequences that Wine's console draws with."""
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", raw)


class Session:
    """A Windows program on a pseudo-terminal of its own."""

    def __init__(self, command, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execv(command[0], command)
        self.raw = b""
        self.status = None

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 4096)
        except OSError:
            data = b""
        self.raw += data
        return bool(data)

    def wait_for(self, text):
        """Reads the screen until `text` is on it; false after WAIT s."""
        deadline = time.monotonic() + WAIT
        while text not in screen_text(self.raw):
            if time.monotonic() > deadline or not self.read(0.2):
                return False
        return True

    def type(self, data):
        """Types `data` once Wine's console reads the terminal raw: before
        that, the terminal's own line discipline would take the keys (its
        echo, CR made LF)."""
        deadline = time.monotonic() + WAIT
        while termios.tcgetattr(self.fd)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                fail("the console never put the terminal in raw mode")
                break
            self.read(0.05)
        os.write(self.fd, data)

    def end(self):
        """The exit code, once the program has ended (None after WAIT s,
        and the program is killed)."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                while self.read(0.1):
                    pass
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
            self.read(0.1)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        return None


# A program alone on its console (as each is here) keeps its window open
# after its last message until Enter is typed (tests/windows/window_test.py).
CLOSE_LINE = b"Press Enter to close this window."


def marked(mark, exe, leader):
    """The process other than `leader` that runs the Windows program `exe`
    (its first argument, a path) with `mark` in its environment; None if
    there is none. Wine starts a child detached from its parent (a session
    of its own), so the environment, which the child inherits, is what ties
    them."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == leader:
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                first = f.read().split(b"\0")[0]
            with open(f"/proc/{entry}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if first == exe.encode() and mark.encode() in environment:
            return int(entry)
    return None


# An answer that is no key: SIGINT to the program itself.
SIGINT = "SIGINT"

# The environment variable that tells each session's processes apart.
MARK = "CONSOLE_TEST_SESSION"
sessions_started = 0
pid = os.getpid()


def dialogue(name, command, cwd, steps, exe=None, holds=True):
    """Runs `command` in `cwd`, typing each answer of `steps` once its
    prompt is on the screen (SIGINT: sending it to the process of the
    Windows program `exe`, a child of the command), and Enter once the
    close line is shown when it `holds` its window; the exit code and the
    screen after the last prompt."""
    global sessions_started
    sessions_started += 1
    mark = f"{pid}-{sessions_started}"
    os.environ[MARK] = mark
    session = Session(command, cwd)
    after = 0
    for prompt, answer in steps:
        if not session.wait_for(prompt):
            fail(f"{name}: no {prompt!r} on the screen: {screen_text(session.raw)!r}")
            break
        after = len(screen_text(session.raw))
        if answer == SIGINT:
            child = marked(f"{MARK}={mark}", exe, session.pid)
            if child is None:
                fail(f"{name}: no process of {exe} beside the parent")
            else:
                os.kill(child, signal.SIGINT)
        else:
            session.type(answer)
    if holds:
        if session.wait_for(CLOSE_LINE):
            session.type(b"\r")
        else:
            fail(f"{name}: no close line: {screen_text(session.raw)[after:]!r}")
    code = session.end()
    return code, screen_text(session.raw)[after:]


def without_date(path):
    """A table's bytes with its date (bytes 1 to 3) blanked."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data[1:4] = b"\0\0\0"
    return bytes(data)


def same_file(name, got, want, table=False):
    if not os.path.isfile(got):
        fail(f"{name}: no {os.path.basename(got)}; the folder holds {sorted(os.listdir(os.path.dirname(got)))}")
        return
    read = without_date if table else (lambda p: open(p, "rb").read())
    if read(got) != read(want):
        fail(f"{name}: {os.path.basename(got)} is not what the Linux program wrote")


def main(argv):
    windows_build, native_bin, source, work = (os.path.abspath(a) for a in argv[1:5])
    os.environ.setdefault("WINEPREFIX", os.path.join(windows_build, "wineprefix"))
    os.environ["WINEDEBUG"] = "-all"
    os.environ["LC_ALL"] = "C.UTF-8"
    wine_run = os.path.join(source, "cmake", "windows-x86_64-wine.sh")

    def program(name, parent=None):
        exe = os.path.join(windows_build, "bin", name + ".exe")
        if parent is None:
            return [wine_run, exe]
        return [wine_run, os.path.join(windows_build, "tests", "console_parent.exe"), parent, exe]

    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    sample = os.path.join(source, "examples", "sample.kdt")
    linux = os.path.join(work, "linux")
    os.makedirs(linux)
    shutil.copy(sample, linux)
    subprocess.run([os.path.join(native_bin, "const2dbf")], cwd=linux, check=True,
                   input=b"sample.kdt\nsample.dbf\n", stdout=subprocess.DEVNULL)
    subprocess.run([os.path.join(native_bin, "dbf2const")], cwd=linux, check=True,
                   input=b"sample.dbf\nback.kdt\n", stdout=subprocess.DEVNULL)

    windows = os.path.join(work, "windows")
    os.makedirs(windows)
    shutil.copy(sample, os.path.join(windows, "café.kdt"))
    shutil.copy(sample, windows)
    shutil.copy(os.path.join(source, "examples", "sample.pcx"), windows)
    capture = os.path.join(windows, "printer.prn")
    lpt1 = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "lpt1")
    # The prefix is made first, away from the sessions' screens.
    subprocess.run(program("printpreview") + ["--help"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    try:
        if os.path.lexists(lpt1):
            os.remove(lpt1)
        os.symlink(capture, lpt1)
        sessions(program, windows, linux, capture)
    finally:
        if os.path.lexists(lpt1):
            os.remove(lpt1)
    print("console sessions:", "all passed" if failures == 0 else f"{failures} failed")
    sys.exit(1 if failures else 0)


def sessions(program, windows, linux, capture):
    export_prompts = [b"CONVERT?", b"SAVE TO?"]
    import_prompts = [b"TO CONVERT?", b"SAVEAS?"]

    # Names with accents, typed.
    code, screen = dialogue("accents, const2dbf", program("const2dbf"), windows,
                            zip(export_prompts, ["café.kdt\r".encode(), "résultat.dbf\r".encode()]))
    if code != 0 or b"SUCCESSFUL" not in screen:
        fail(f"accents, const2dbf: exit code {code}, screen {screen!r}")
    same_file("accents, const2dbf", os.path.join(windows, "résultat.dbf"),
              os.path.join(linux, "sample.dbf"), table=True)
    code, screen = dialogue("accents, dbf2const", program("dbf2const"), windows,
                            zip(import_prompts, ["résultat.dbf\r".encode(), "déjà.kdt\r".encode()]))
    if code != 0 or b"SUCCESSFUL" not in screen:
        fail(f"accents, dbf2const: exit code {code}, screen {screen!r}")
    same_file("accents, dbf2const", os.path.join(windows, "déjà.kdt"), os.path.join(linux, "back.kdt"))

    # Ctrl-C at a prompt: 255 at once, nothing more on the screen or in the
    # files; the printer was opened (emptied) and sent nothing. Typed, or
    # under a parent that turned Ctrl-C off or started the program in a
    # process group of its own.
    cases = [
        ("Ctrl-C, const2dbf second prompt", "const2dbf", [b"CONVERT?", b"SAVE TO?"], ["sample.kdt\r", "\x03"], None),
        ("Ctrl-C, pcxdot image name", "pcxdot", [b"print?"], ["\x03"], None),
        ("Ctrl-C, pcxlaser printer ready", "pcxlaser", [b"print?", b"Y/N"], ["sample.pcx\r", "\x03"], None),
        ("Ctrl-C, parent turned it off", "const2dbf", [b"CONVERT?", b"SAVE TO?"], ["sample.kdt\r", SIGINT], "ctrl-c-off"),
        ("Ctrl-C, a process group of its own", "pcxlaser", [b"print?"], [SIGINT], "new-group"),
    ]
    for name, prog, prompts, answers, parent in cases:
        with open(capture, "wb") as f:
            f.write(b"old bytes")
        before = sorted(os.listdir(windows))
        code, screen = dialogue(name, program(prog, parent), windows,
                                zip(prompts, [a if a == SIGINT else a.encode() for a in answers]),
                                exe=program(prog)[1], holds=False)
        if code != 255:
            fail(f"{name}: exit code {code}, expected 255")
        if screen.strip(b"\r\n ^C"):
            fail(f"{name}: the screen shows more after the prompt: {screen!r}")
        if sorted(os.listdir(windows)) != before:
            fail(f"{name}: files changed: {sorted(set(os.listdir(windows)) ^ set(before))}")
        if prog != "const2dbf" and os.path.getsize(capture) != 0:
            fail(f"{name}: the printer got {os.path.getsize(capture)} bytes")

    # After chcp 65001, answers in UTF-8 from a file: the names are text of
    # the console's code page, whatever the input is.
    answers = os.path.join(windows, "answers-utf8.txt")
    with open(answers, "wb") as f:
        f.write("café.kdt\r\nrésumé.dbf\r\n".encode())
    exe = "Z:" + program("const2dbf")[1].replace("/", "\\")
    code, screen = dialogue("chcp 65001, answers file", [program("const2dbf")[0], "cmd.exe", "/c",
                            f"chcp 65001 > NUL & {exe} < answers-utf8.txt"], windows, [],
                            holds=False)  # cmd shares the console: no window to keep
    # The console wraps its lines: the word may be cut by a line end.
    if code != 0 or b"SUCCESSFUL" not in screen.replace(b"\r", b"").replace(b"\n", b""):
        fail(f"chcp 65001, answers file: exit code {code}, screen {screen!r}")
    same_file("chcp 65001, answers file", os.path.join(windows, "résumé.dbf"),
              os.path.join(linux, "sample.dbf"), table=True)

    # Answer files that begin with a byte-order mark, redirected by cmd in a
    # console of code page 437: read in their encoding, they name files that
    # the code page cannot show. Notepad ends its last line with no line
    # end; PowerShell 5.1's `>` writes UTF-16 LE with a mark and ends every
    # line with CR LF.
    name = "Łódź €"
    shutil.copy(os.path.join(windows, "sample.kdt"), os.path.join(windows, name + ".kdt"))
    shutil.copy(os.path.join(linux, "sample.dbf"), os.path.join(windows, name + ".dbf"))
    shutil.copy(os.path.join(windows, "sample.pcx"), os.path.join(windows, name + ".pcx"))
    forms = [
        ("Notepad UTF-8", lambda text: b"\xef\xbb\xbf" + text.encode()),
        ("Notepad Unicode", lambda text: b"\xff\xfe" + text.encode("utf-16-le")),
        ("Notepad Unicode big endian", lambda text: b"\xfe\xff" + text.encode("utf-16-be")),
        ("PowerShell 5.1", lambda text: b"\xff\xfe" + (text + "\r\n").encode("utf-16-le")),
    ]
    runs = [
        ("const2dbf", f"{name}.kdt\r\n{name} out.dbf", b"SUCCESSFUL", f"{name} out.dbf", "sample.dbf"),
        ("dbf2const", f"{name}.dbf\r\n{name} out.kdt", b"SUCCESSFUL", f"{name} out.kdt", "back.kdt"),
        ("pcxdot", f"{name}.pcx\r\nN", b"Y/N", None, None),
        ("pcxlaser", f"{name}.pcx\r\nN", b"Y/N", None, None),
    ]
    for form, encode in forms:
        for prog, text, shown, made, want in runs:
            label = f"{form} answer file, {prog}"
            answers = os.path.join(windows, "answers-marked.txt")
            with open(answers, "wb") as f:
                f.write(encode(text))
            exe = "Z:" + program(prog)[1].replace("/", "\\")
            code, screen = dialogue(label, [program(prog)[0], "cmd.exe", "/c",
                                    f"chcp 437 > NUL & {exe} < answers-marked.txt"], windows, [],
                                    holds=False)
            if code != 0 or shown not in screen.replace(b"\r", b"").replace(b"\n", b""):
                fail(f"{label}: exit code {code}, screen {screen!r}")
            if made is not None:
                same_file(label, os.path.join(windows, made), os.path.join(linux, want),
                          table=made.endswith(".dbf"))
                os.remove(os.path.join(windows, made))

    # Ctrl-Z and Enter: the end of the input, so the name is empty.
    code, screen = dialogue("Ctrl-Z", program("const2dbf"), windows, [(b"CONVERT?", b"\x1a\r")])
    if code != 0 or b" FILE NOT FOUND OR UNABLE TO OPEN" not in screen:
        fail(f"Ctrl-Z: exit code {code}, screen {screen!r}")


if __name__ == "__main__":
    main(sys.argv)
