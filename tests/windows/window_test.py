"""A window that stays: the Windows programs on a console of their own, as
Explorer starts them, and on a console they share or with redirected
input or output, as cmd, PowerShell and scripts start them.

    window_test.py WINDOWS-BUILD SOURCE WORK

The launcher here is Wine on a pseudo-terminal: a program that Wine runs
there is the only process on Wine's console (drawn on the terminal), as a
program started from Explorer is alone on the console that Windows makes
for it. Then, after its last message, the program writes "Press Enter to
close this window." and waits: it is still running when Enter is typed,
and it ends with its own exit code once it is; printpreview and dbfcheck do
the same after their usage (double-clicked, or /?), printpreview once it has
written the PNG image beside a capture dropped on it, dbfcheck after the
report on a table dropped on it. Started by cmd on the same
terminal, or with its input or its output redirected, it writes nothing
more and ends by itself.

The Wine prefix is WORK/wineprefix, made here; it has no LPT1.
"""

import os
import pty
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import console_test  # noqa: E402  (its Session: a program on a terminal)
from console_test import screen_text  # noqa: E402

CLOSE_LINE = b"Press Enter to close this window."
EXPORT_PROMPTS = [b"CONVERT?", b"SAVE TO?"]
EXPORT_SCREEN_END = b"SAVE TO? out.dbf\r\nSUCCESSFUL\r\n"

failures = 0


def lines(screen):
    """The screen's text as Wine's console draws it, without its line ends
    and blanks (it moves the cursor over a blank, ends a line with CR CR LF
    and wraps a long line at the window's edge)."""
    return screen.replace(b"\r", b"").replace(b"\n", b"").replace(b" ", b"")


def fail(what):
    global failures
    failures += 1
    print(f"FAIL {what}")


class Launch(console_test.Session):
    """`command` on a terminal of its own, its standard input and output
    that terminal unless `stdin` or `stdout` names a file."""

    def __init__(self, command, cwd, stdin=None, stdout=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            if stdin is not None:
                os.dup2(os.open(stdin, os.O_RDONLY), 0)
            if stdout is not None:
                os.dup2(os.open(stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644), 1)
            os.execv(command[0], command)
        self.raw = b""
        self.status = None

    def running(self):
        done, status = os.waitpid(self.pid, os.WNOHANG)
        if done:
            self.status = status
        return not done

    def end(self):
        if self.status is not None:
            while self.read(0.1):
                pass
            os.close(self.fd)
            return os.waitstatus_to_exitcode(self.status)
        return super().end()


def answer(session, name, steps):
    for prompt, text in steps:
        if not session.wait_for(prompt):
            fail(f"{name}: no {prompt!r} on the screen: {screen_text(session.raw)!r}")
            return False
        session.type(text)
    return True


def held(name, session, steps, last_message, code_wanted):
    """The program, alone on its console, shows `last_message`, then the
    close line, waits for Enter and ends with `code_wanted`."""
    if not answer(session, name, steps):
        session.end()
        return
    if not session.wait_for(CLOSE_LINE):
        fail(f"{name}: no close line: {screen_text(session.raw)!r}")
        session.end()
        return
    screen = screen_text(session.raw)
    if not lines(screen).endswith(lines(last_message + CLOSE_LINE)):
        fail(f"{name}: the screen does not end with the last message and the close line: {screen[-120:]!r}")
    if not session.running():
        fail(f"{name}: ended before Enter was typed")
    session.type(b"\r")
    code = session.end()
    if code != code_wanted:
        fail(f"{name}: exit code {code} after Enter, expected {code_wanted}")


def not_held(name, session, steps, code_wanted):
    """The program ends by itself with `code_wanted` and never shows the
    close line."""
    if steps and not answer(session, name, steps):
        session.end()
        return b""
    code = session.end()
    screen = screen_text(session.raw)
    if code != code_wanted:
        fail(f"{name}: exit code {code}, expected {code_wanted}: {screen!r}")
    if CLOSE_LINE in screen:
        fail(f"{name}: the close line is shown: {screen!r}")
    return screen


def main(argv):
    windows_build, source, work = (os.path.abspath(a) for a in argv[1:4])
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    os.environ["WINEPREFIX"] = os.path.join(work, "wineprefix")
    os.environ["WINEDEBUG"] = "-all"
    os.environ["LC_ALL"] = "C.UTF-8"
    wine_run = os.path.join(source, "cmake", "windows-x86_64-wine.sh")
    exe = {name: os.path.join(windows_build, "bin", name + ".exe")
           for name in ("const2dbf", "pcxlaser", "printpreview", "dbfcheck")}
    # The prefix is made first, away from the sessions' screens; it has no
    # printer.
    subprocess.run([wine_run, "cmd.exe", "/c", "exit"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lpt1 = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "lpt1")
    if os.path.lexists(lpt1):
        os.remove(lpt1)
    shutil.copy(os.path.join(source, "examples", "sample.kdt"), work)
    shutil.copy(os.path.join(source, "examples", "sample.pcx"), work)
    # A table and a capture to drop on the tools: the capture printed by
    # pcxlaser to a file that LPT1 points at for that one run.
    subprocess.run([wine_run, exe["const2dbf"]], cwd=work, input=b"sample.kdt\r\nsample.dbf\r\n",
                   stdout=subprocess.DEVNULL, check=True)
    os.symlink(os.path.join(work, "print.prn"), lpt1)
    with open(os.path.join(work, "print.prn"), "wb"):
        pass
    subprocess.run([wine_run, exe["pcxlaser"]], cwd=work, input=b"sample.pcx\r\nY\r\n",
                   stdout=subprocess.DEVNULL, check=True)
    os.remove(lpt1)

    def dropped(name):
        return "Z:" + os.path.join(work, name).replace("/", "\\")
    steps = list(zip(EXPORT_PROMPTS, [b"sample.kdt\r", b"out.dbf\r"]))
    try:
        # Alone on its console, as from Explorer: the message, then the close
        # line, for a success and for a run-time error.
        held("alone, const2dbf", Launch([wine_run, exe["const2dbf"]], work), steps,
             EXPORT_SCREEN_END, 0)
        # An Enter typed before the program ended (here with the last
        # answer) is not one for the close line: the window still waits.
        ahead = list(zip(EXPORT_PROMPTS, [b"sample.kdt\r", b"ahead.dbf\r\r"]))
        held("alone, Enter typed ahead", Launch([wine_run, exe["const2dbf"]], work), ahead,
             EXPORT_SCREEN_END.replace(b"out.dbf", b"ahead.dbf"), 0)
        held("alone, pcxlaser without a printer", Launch([wine_run, exe["pcxlaser"]], work), [],
             b"Runtime error 002 at 1401:0001.\r\n", 2)

        # printpreview too, double-clicked (its usage, as wrong usage),
        # asked for help with /?, and with a capture dropped on it: the PNG
        # image beside it, and no message.
        usage_end = b"nothing, or a file cannot be read or written; 2 wrong usage.\r\n"
        held("alone, printpreview", Launch([wine_run, exe["printpreview"]], work), [],
             usage_end, 2)
        held("alone, printpreview /?", Launch([wine_run, exe["printpreview"], "/?"], work), [],
             usage_end, 0)
        held("alone, printpreview with a capture dropped on it",
             Launch([wine_run, exe["printpreview"], dropped("print.prn")], work), [], b"", 0)
        with open(os.path.join(work, "print.png"), "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                fail("alone, printpreview with a capture dropped on it: print.png is no PNG image")
        # dbfcheck: double-clicked, /?, a table dropped on it.
        dbfcheck_usage_end = b"such a name.\r\n"
        held("alone, dbfcheck", Launch([wine_run, exe["dbfcheck"]], work), [],
             dbfcheck_usage_end, 2)
        held("alone, dbfcheck /?", Launch([wine_run, exe["dbfcheck"], "/?"], work), [],
             dbfcheck_usage_end, 0)
        held("alone, dbfcheck with a table dropped on it",
             Launch([wine_run, exe["dbfcheck"], dropped("sample.dbf")], work), [],
             b"sample.dbf: dbf2const imports what the table shows\r\n", 0)
        not_held("printpreview, output to a file",
                 Launch([wine_run, exe["printpreview"], "/?"], work,
                        stdout=os.path.join(work, "usage.txt")), [], 0)

        # From cmd, which shares the console: nothing more.
        windows_path = "Z:" + exe["const2dbf"].replace("/", "\\")
        screen = not_held("from cmd, const2dbf",
                          Launch([wine_run, "cmd.exe", "/c", windows_path], work), steps, 0)
        if not lines(screen).endswith(lines(EXPORT_SCREEN_END)):
            fail(f"from cmd, const2dbf: the screen ends with {screen[-80:]!r}")

        # Alone, but its input from a file: nothing more.
        answers = os.path.join(work, "answers.txt")
        with open(answers, "wb") as f:
            f.write(b"sample.kdt\r\nin.dbf\r\n")
        not_held("alone, input from a file",
                 Launch([wine_run, exe["const2dbf"]], work, stdin=answers), [], 0)

        # Alone, but its output to a file: the file holds the program's bytes
        # and nothing more.
        log = os.path.join(work, "log.txt")
        session = Launch([wine_run, exe["const2dbf"]], work, stdout=log)
        session.type(b"sample.kdt\rto-file.dbf\r")
        not_held("alone, output to a file", session, [], 0)
        with open(log, "rb") as f:
            got = f.read()
        want = b"NAME OF PLIX CONSTANTS FILE TO CONVERT? NAME OF DBASEIII FILE TO SAVE TO? SUCCESSFUL\r\n"
        if got != want:
            fail(f"alone, output to a file: the file holds {got!r}")
    finally:
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], stderr=subprocess.DEVNULL)
    total = failures + console_test.failures
    print("window sessions:", "all passed" if total == 0 else f"{total} failed")
    sys.exit(1 if total else 0)


if __name__ == "__main__":
    main(sys.argv)
