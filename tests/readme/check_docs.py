"""Runs what the README and the manual pages show, and compares.

    check_docs.py readme README.md SOURCE WORK NAME=PROGRAM...
    check_docs.py man WORK DOCDIR SAMPLES PRINTER NAME=PROGRAM... -- PAGE...
    check_docs.py users WORK DOCDIR SAMPLES PRINTER NAME=PROGRAM... -- README

readme: every fenced block of README.md that holds commands runs in the
scratch folder WORK, in order, so that a block may use what an earlier one
made. WORK mirrors the source tree SOURCE (links to its folders, a copy of
examples/), with build/bin holding the programs under test, named, and
build/capture the capture builds (given as capture/NAME=PROGRAM). A
session block (a block without a language whose lines start with "$ ") is
run on a pseudo-terminal, its answers typed after their prompts, and the
screen is compared with the block (sessions.py). A block marked sh must
run to its end without a failing command. A block right after the comment
<!-- not run: REASON --> is not run; blocks in other languages are not
commands.

A command shown in running text or in a table (a code span whose first
word is a command and which has an argument, such as `scripts/package deb`)
must be a command of a block, run or marked, or stand in a paragraph, a
list item or a table that has the marker on its own line right before it,
as a block has. A marker inside a line of text fails: it would stand
in the middle of a sentence of the plain text. A reader sees no marker, and
the installed copy holds none.

man: every example of the pages (.EX to .EE) that is a session runs the
same way in WORK, with the installed names of the programs on the PATH
(pcxdot and pcxlaser given are builds whose LPT1 is the file PRINTER of
the folder they run in; in WORK that is a link to print.prn, the capture
file that the sessions name, which is made empty before each session, as
a printer would be there) and the samples of DOCDIR taken from SAMPLES.
An example after the comment .\\" not run: REASON is not run; after
.\\" session: no printer, print.prn is removed first.

users: the installed README of the users (doc/README.md.in as a build
fills it in) is run as the manual pages are: its session blocks on a
pseudo-terminal and its sh blocks, in order, with the installed names of
the programs and the samples of DOCDIR taken from SAMPLES, print.prn made
empty before each block. A block after <!-- not run: REASON --> is not run.
"""

import os
import re
import shutil
import subprocess
import sys

import sessions

SH_TIMEOUT = 900  # seconds; only a build takes more than a moment
INSIDE = "TOOLSET_DOCS_CHECK"  # set in the environment of every block run


class Report:
    def __init__(self, name):
        self.name, self.ran, self.skipped, self.failed = name, 0, 0, 0
        # Sessions left out where no pseudo-terminal can be had: the check
        # then ends as skipped (77) once the rest has passed.
        self.no_terminal = sessions.no_terminal()
        self.sessions_skipped = 0

    def session_skipped(self):
        """True, counting it, when a session cannot run here."""
        if self.no_terminal:
            self.sessions_skipped += 1
        return bool(self.no_terminal)

    def fail(self, where, lines):
        self.failed += 1
        print(f"FAIL {where}")
        for line in lines:
            print(f"    {line}")

    def finish(self):
        print(f"{self.name}: {self.ran} blocks and commands checked, {self.skipped} "
              f"not run (marked), {self.failed} failed")
        print(f"{self.ran - self.failed} passed, {self.failed} failed")
        if not self.failed and self.sessions_skipped:
            print(f"SKIPPED {self.sessions_skipped} sessions: {self.no_terminal}")
            sys.exit(77)
        sys.exit(1 if self.failed or not self.ran else 0)


# ----------------------------------------------------------------- README

FENCE = re.compile(r"^( *)(```+)(.*)$")
NOT_RUN = re.compile(r"^\s*<!--\s*not run:\s*(.+?)\s*-->\s*$")


def markdown_blocks(text):
    """(line number, language, body, reason not run or None) of each fenced
    block."""
    lines = text.splitlines()
    blocks = []
    i = 0
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            i += 1
            continue
        indent, fence, language = len(match.group(1)), match.group(2), match.group(3).strip()
        start = i + 1
        j = start
        while j < len(lines) and not lines[j].strip().startswith(fence):
            j += 1
        body = "\n".join(line[indent:] if line[:indent].strip() == "" else line
                         for line in lines[start:j])
        k = i - 1
        while k >= 0 and not lines[k].strip():
            k -= 1
        marker = NOT_RUN.match(lines[k]) if k >= 0 else None
        blocks.append((i + 1, language, body, marker.group(1) if marker else None))
        i = j + 1
    return blocks


# A code span in running text: its text, and a marker right after it.
INLINE_CODE = re.compile(r"(`+)(.+?)\1(?:[ \t]*<!--\s*not run:\s*(.+?)\s*-->)?", re.S)
# The first word of a command: a name such as ogrinfo, a path such as
# scripts/package or ./dist/x, or a command of PowerShell (Get-Content).
COMMAND_WORD = re.compile(r"^(?:[a-z][a-z0-9+._-]*|[A-Z][a-z]+-[A-Z][a-z]+|"
                          r"(?:\.{1,2}/|[a-z][a-z0-9_.-]*/)\S*)$")


def normalized(command):
    return " ".join(command.split())


def is_command(span):
    """A first word that is a command, and an argument (`rowid = 11` is
    an expression)."""
    words = span.split()
    return (len(words) >= 2 and COMMAND_WORD.match(words[0]) is not None
            and words[1] not in ("=", "==", "<", ">", "<=", ">="))


def block_commands(language, body):
    """The commands of a block: each line of an sh block (without a
    trailing comment), each $ line of a session, and the parts of either
    between && or ;."""
    lines = []
    if language == "sh":
        lines = [re.sub(r"\s+#.*$", "", line) for line in body.splitlines()
                 if line.strip() and not line.lstrip().startswith("#")]
    elif sessions.is_session(body):
        lines = [line[2:] for line in body.splitlines() if line.startswith("$ ")]
    found = set()
    for line in lines:
        found.add(normalized(line))
        for part in re.split(r"&&|;", line):
            if part.strip():
                found.add(normalized(part))
    return found


LIST_ITEM = re.compile(r"^\s*(?:[-*+]|[0-9]+[.)])\s")
TABLE_ROW = re.compile(r"^\s*\|")


def running_text(text):
    """(line number, unit, reason not run or None) of the text outside
    fenced blocks. A unit is a paragraph, a list item (up to the next item)
    or a table; its reason is that of a marker <!-- not run: REASON --> on
    its own line right before it (blank lines between allowed)."""
    lines = text.splitlines()
    out, unit, start, fence, reason, pending = [], [], 0, None, None, None

    def close():
        nonlocal unit, reason
        if unit:
            out.append((start, "\n".join(unit), reason))
        unit, reason = [], None

    for number, line in enumerate(lines, 1):
        if fence is not None:
            if line.strip().startswith(fence):
                fence = None
            continue
        match = FENCE.match(line)
        if match:
            close()
            fence, pending = match.group(2), None
            continue
        marker = NOT_RUN.match(line)
        if marker:
            close()
            pending = marker.group(1)
            continue
        if not line.strip():
            close()
            continue
        if unit and (LIST_ITEM.match(line) or
                     bool(TABLE_ROW.match(line)) != bool(TABLE_ROW.match(unit[-1]))):
            close()
        if not unit:
            start, reason, pending = number, pending, None
        unit.append(line)
    close()
    return out


def inline_commands(text):
    """(line number, command, reason not run or None) of each command
    shown in running text or a table."""
    found = []
    for start, unit, reason in running_text(text):
        for match in INLINE_CODE.finditer(unit):
            span = " ".join(match.group(2).split())
            if is_command(span):
                line = start + unit.count("\n", 0, match.start())
                found.append((line, span, match.group(3) or reason))
    return found


CODE_SPAN = re.compile(r"(`+).+?\1", re.S)
INLINE_MARKER = re.compile(r"<!--\s*not run:")


def check_markers_on_own_lines(text, report):
    """No marker inside a line of running text (one inside a code span is
    text about markers)."""
    for start, unit, _ in running_text(text):
        if INLINE_MARKER.search(CODE_SPAN.sub("", unit)):
            report.ran += 1
            report.fail(f"README.md line {start}", [
                "a <!-- not run: REASON --> inside a line of text: put it on a "
                "line of its own right before the paragraph, list item or table"])


def check_inline_commands(text, blocks, report):
    """Each command of the running text is one of a block, or is marked."""
    check_markers_on_own_lines(text, report)
    shown = set()
    for _, language, body, _ in blocks:
        shown |= block_commands(language, body)
    for line, command, reason in inline_commands(text):
        if reason is not None:
            report.skipped += 1
            continue
        report.ran += 1
        if normalized(command) not in shown:
            report.fail(f"README.md line {line}", [
                f"`{command}` is a command in running text that no block "
                "runs; show it in a block, or mark it: "
                "`...`<!-- not run: REASON -->"])


def write_picture(path):
    """A 640 x 32 PBM picture for the encoder examples: a frame and a
    diagonal."""
    width, height = 640, 32
    rows = bytearray()
    for y in range(height):
        bits = [1 if x in (0, width - 1) or y in (0, height - 1) or
                x // 20 == y else 0 for x in range(width)]
        for b in range(0, width, 8):
            rows.append(sum(bit << (7 - n) for n, bit in enumerate(bits[b:b + 8])))
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, height) + bytes(rows))


def link_programs(programs, folder):
    """A link in FOLDER for each program, named NAME; a NAME of a folder and
    a name (capture/pcxdot) is a link in that folder of FOLDER's parent, as
    a build's capture builds sit beside its bin/."""
    for name, path in programs.items():
        link = (os.path.join(os.path.dirname(folder), name) if "/" in name
                else os.path.join(folder, name))
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(path, link)


def prepare_readme_work(source, programs, work):
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    for entry in sorted(os.listdir(source)):
        if entry.startswith(".") or entry.startswith("build") or entry in (
                "out", "dist", "examples"):
            continue
        os.symlink(os.path.join(source, entry), os.path.join(work, entry))
    shutil.copytree(os.path.join(source, "examples"), os.path.join(work, "examples"))
    link_programs(programs, os.path.join(work, "build", "bin"))
    write_picture(os.path.join(work, "picture.pbm"))
    if shutil.which("pnmtopng"):
        with open(os.path.join(work, "picture.png"), "wb") as png:
            subprocess.run(["pnmtopng", os.path.join(work, "picture.pbm")],
                           stdout=png, stderr=subprocess.DEVNULL, check=True)


def run_sh(body, cwd, env=None):
    """Problems of running the block as one sh -e script."""
    try:
        done = subprocess.run(["sh", "-e", "-c", body], cwd=cwd, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=SH_TIMEOUT)
    except subprocess.TimeoutExpired:
        return [f"still running after {SH_TIMEOUT} s"]
    if done.returncode == 0:
        return []
    output = done.stdout.decode("utf-8", "replace").splitlines()
    return [f"exit status {done.returncode}; the last lines of its output:"] + output[-25:]


def check_readme(readme, source, work, programs):
    report = Report("README")
    prepare_readme_work(source, programs, work)
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    blocks = markdown_blocks(text)
    check_inline_commands(text, blocks, report)
    for line, language, body, reason in blocks:
        where = f"README.md line {line}"
        if reason is not None:
            report.skipped += 1
            continue
        if language == "" and sessions.is_session(body):
            if report.session_skipped():
                sessions.run_unseen(body, work)
                continue
            report.ran += 1
            problems = sessions.run_block(body, work)
        elif language == "sh":
            report.ran += 1
            problems = run_sh(body, work)
        elif language == "":
            report.ran += 1
            problems = ["a block without a language must be a session "
                        "('$ ' lines), or name its language "
                        "(sh for commands, text for anything else)"]
        else:
            continue
        if problems:
            report.fail(where, problems)
    report.finish()


# ----------------------------------------------------------------- manual pages

ROFF_ESCAPES = [("\\(->", "\u2192"),
                ("\\-", "-"), ("\\(aq", "'"), ("\\(dq", '"'), ("\\&", ""),
                ("\\fI", ""), ("\\fB", ""), ("\\fR", ""), ("\\fP", "")]


def unroff(line):
    out = line
    for escape, text in ROFF_ESCAPES:
        out = out.replace(escape, text)
    return out.replace("\\e", "\\")


def man_examples(text):
    """(line number, body, marker) of each .EX block: marker is the text of
    a comment .\\" just before it, or None."""
    lines = text.splitlines()
    found = []
    for i, line in enumerate(lines):
        if line.strip() != ".EX":
            continue
        j = i + 1
        body = []
        while j < len(lines) and lines[j].strip() != ".EE":
            body.append(".sp" == lines[j].strip() and "" or unroff(lines[j]))
            j += 1
        before = lines[i - 1].strip() if i > 0 else ""
        marker = before[3:].strip() if before.startswith('.\\"') else None
        found.append((i + 1, "\n".join(body), marker))
    return found


# The samples' folder as the sessions name it: a link in WORK, named from
# WORK, so that no blank of a path is a word of a command.
SAMPLES_LINK = "samples"


# The capture file that the sessions name, as a user's capture build of
# the programs would print to it.
CAPTURE = "print.prn"


def prepare_installed_work(work, samples, printer):
    """The capture file's path in WORK, whose file PRINTER links to it."""
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    os.symlink(os.path.abspath(samples), os.path.join(work, SAMPLES_LINK))
    os.symlink(CAPTURE, os.path.join(work, printer))
    return os.path.join(work, CAPTURE)


def check_man(work, docdir, samples, printer, programs, pages):
    report = Report("manual pages")
    lpt1 = prepare_installed_work(work, samples, printer)
    bin_dir = os.path.join(work, "bin")
    link_programs(programs, bin_dir)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
    for page in pages:
        with open(page, encoding="utf-8") as f:
            examples = man_examples(f.read())
        for line, body, marker in examples:
            if not sessions.is_session(body):
                continue
            where = f"{os.path.basename(page)} line {line}"
            if marker and marker.startswith("not run:"):
                report.skipped += 1
                continue
            body = body.replace(docdir, SAMPLES_LINK)
            if marker == "session: no printer":
                if os.path.exists(lpt1):
                    os.remove(lpt1)
            else:
                open(lpt1, "wb").close()
            if report.session_skipped():
                sessions.run_unseen(body, work, env)
                continue
            report.ran += 1
            problems = sessions.run_block(body, work, env)
            if problems:
                report.fail(where, problems)
    report.finish()


def check_users(work, docdir, samples, printer, programs, readme):
    report = Report("users' README")
    lpt1 = prepare_installed_work(work, samples, printer)
    bin_dir = os.path.join(work, "bin")
    link_programs(programs, bin_dir)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
    with open(readme, encoding="utf-8") as f:
        blocks = markdown_blocks(f.read())
    for line, language, body, reason in blocks:
        where = f"{os.path.basename(readme)} line {line}"
        session = language == "" and sessions.is_session(body)
        if not session and language != "sh":
            continue
        if reason is not None:
            report.skipped += 1
            continue
        body = body.replace(docdir, SAMPLES_LINK)
        open(lpt1, "wb").close()
        if session and report.session_skipped():
            sessions.run_unseen(body, work, env)
            continue
        report.ran += 1
        problems = (sessions.run_block(body, work, env) if session
                    else run_sh(body, work, env))
        if problems:
            report.fail(where, problems)
    report.finish()


def named(pairs):
    return dict(pair.split("=", 1) for pair in pairs)


def main(argv):
    # A block that runs the suite (scripts/test) would run this check again
    # inside itself, and so on: the check never runs inside a block.
    if os.environ.get(INSIDE):
        print("check_docs.py: inside a block of a document: not run again")
        sys.exit(77)
    os.environ[INSIDE] = "1"
    if len(argv) >= 5 and argv[1] == "readme":
        check_readme(argv[2], argv[3], argv[4], named(argv[5:]))
    elif len(argv) >= 8 and argv[1] == "man" and "--" in argv:
        split = argv.index("--")
        check_man(argv[2], argv[3], argv[4], argv[5], named(argv[6:split]),
                  argv[split + 1:])
    elif len(argv) >= 8 and argv[1] == "users" and argv[-2] == "--":
        check_users(argv[2], argv[3], argv[4], argv[5], named(argv[6:-2]), argv[-1])
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv)
