"""Terminal sessions of the programs, run as a person runs them.

A session is what a document shows of a terminal:

    $ build/bin/const2dbf
    NAME OF PLIX CONSTANTS FILE TO CONVERT? examples/sample.kdt
    NAME OF DBASEIII FILE TO SAVE TO? sample.dbf
    SUCCESSFUL

Each "$ " line is a command, run by sh on a pseudo-terminal; the lines
after it, up to the next command, are the screen it leaves. A line that
holds a prompt (it has "? " or "Y/N ") is the prompt and, after it, the
answer typed: the answer is typed only once the program has written the
prompt, so the terminal echoes it where a person sees it. The screen is
rendered as a terminal shows it (a carriage return goes back to the start
of the line, so the row count of a print ends under the final message),
and compared line by line, trailing blanks aside.
"""

import os
import pty
import re
import select
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from terminals import no_pseudo_terminal  # noqa: E402  (the path above first)

# The end of a prompt: the last "? " or "Y/N " of the line.
PROMPT_END = re.compile(r".*(\? |Y/N )")

# A session that waits this long for output has hung: no program here
# takes more than a fraction of a second on its sample.
HANG_SECONDS = 120


def parse(block):
    """The commands of a session block: a list of (command, lines)."""
    commands = []
    for line in block.splitlines():
        if line.startswith("$ "):
            commands.append((line[2:], []))
        elif commands:
            commands[-1][1].append(line)
        elif line.strip():
            raise ValueError(f"a session block starts with '$ ': {line!r}")
    return commands


def is_session(block):
    return block.lstrip("\n").startswith("$ ")


def prompts_of(lines):
    """(prompt, answer) for each line that holds a prompt, in order."""
    found = []
    for line in lines:
        match = PROMPT_END.match(line)
        if match:
            found.append((match.group(0), line[match.end():]))
    return found


def render(data):
    """The lines that a terminal shows of these bytes."""
    lines = [[]]
    column = 0
    # A terminal of a UTF-8 locale, as the documents are written: bytes
    # that are no UTF-8 (a DOS program's own) each as one character.
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        text = data.decode("latin-1")
    for ch in text:
        if ch == "\r":
            column = 0
        elif ch == "\b":
            column = max(column - 1, 0)
        elif ch == "\n":
            lines.append([])
            column = 0
        else:
            line = lines[-1]
            while len(line) < column:
                line.append(" ")
            if column < len(line):
                line[column] = ch
            else:
                line.append(ch)
            column += 1
    if not lines[-1]:
        lines.pop()
    return ["".join(line).rstrip() for line in lines]


class Hung(Exception):
    pass


def no_terminal():
    """Why no session can run here (no pseudo-terminal can be had, as in a
    bare build chroot), or None."""
    return no_pseudo_terminal()


def run(command, lines, cwd, env=None):
    """Runs one command on a pseudo-terminal, typing the answers of `lines`
    after their prompts. Returns the rendered screen lines and the exit
    status."""
    master, slave = pty.openpty()
    process = subprocess.Popen(["sh", "-c", command], cwd=cwd, env=env,
                               stdin=slave, stdout=slave, stderr=slave,
                               start_new_session=True)
    os.close(slave)
    data = b""

    def read_some():
        nonlocal data
        ready, _, _ = select.select([master], [], [], HANG_SECONDS)
        if not ready:
            raise Hung(f"no output for {HANG_SECONDS} s")
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO: the other side is closed
            chunk = b""
        data += chunk
        return chunk

    try:
        for prompt, answer in prompts_of(lines):
            # Type the answer once the screen ends with its prompt.
            while not data.decode("latin-1").endswith(prompt):
                if not read_some():
                    break
            else:
                os.write(master, answer.encode("latin-1") + b"\n")
                continue
            break
        # Then the end of the input, as Ctrl-D types it: a program that
        # asks for more than the document shows ends instead of waiting.
        try:
            os.write(master, b"\x04")
        except OSError:
            pass
        while read_some():
            pass
    except Hung:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        os.close(master)
        raise
    os.close(master)
    status = process.wait()
    return render(data), status


def compare(command, want, got):
    """A list of differences, empty when the screen is as shown."""
    want = [line.rstrip() for line in want]
    while want and not want[-1]:
        want.pop()
    if got == want:
        return []
    width = max(len(want), len(got))
    report = [f"$ {command}: the screen differs from the document"]
    for i in range(width):
        w = want[i] if i < len(want) else "<nothing>"
        g = got[i] if i < len(got) else "<nothing>"
        mark = "  " if w == g else "! "
        report.append(f"{mark}shown: {w!r}")
        if w != g:
            report.append(f"  got:   {g!r}")
    return report


def run_unseen(block, cwd, env=None):
    """Runs every command of a session block without a terminal, each
    given its answers on standard input, for what it makes (a later block
    may use a file that it writes); its screen is not compared."""
    for command, lines in parse(block):
        answers = "".join(answer + "\n" for _, answer in prompts_of(lines))
        subprocess.run(["sh", "-c", command], cwd=cwd, env=env, input=answers.encode("latin-1"),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=HANG_SECONDS, check=False)


def run_block(block, cwd, env=None):
    """Runs every command of a session block; a list of differences."""
    problems = []
    for command, lines in parse(block):
        try:
            got, _ = run(command, lines, cwd, env)
        except Hung as hung:
            problems.append(f"$ {command}: {hung}")
            continue
        problems += compare(command, lines, got)
    return problems

