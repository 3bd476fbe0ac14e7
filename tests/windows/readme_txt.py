"""The Windows README.txt (windows/README.txt.in): plain text, the same as
README.md's Windows section says, and every command it shows one that the
zip's programs accept.

    readme_txt.py check README.txt.in README.md VERSION
    readme_txt.py commands README.txt FOLDER DRIVE_C WINE_RUN
    readme_txt.py messages README.txt PROGRAMS WORK WINE_RUN LPT1_LINK

check: the README.txt of VERSION is plain ASCII text with no Markdown or
HTML markers, short, its prose within 76 columns; and README.md's
Windows section holds it, as Markdown, word for word (markdown() below
says how each part reads there), so that the two say the same.

commands: runs, under Wine (WINE_RUN, in $WINEPREFIX, whose C: is
DRIVE_C, with the zip unpacked at DRIVE_C/FOLDER), every command of the
README.txt of the zip that starts one of its programs, in the folder of
its prompt; a program whose answers the README shows after the command is
given those answers and must write exactly those prompts and its final
message. Commands of Windows itself (set, net use, ...) are not run, but
must be among those known here, so that a mistyped program name is
caught. The folders of the README's prompts are there, and answers.txt in
the zip's folder holds the answers of the README's const2dbf dialogue.

messages: runs the zip's programs (in PROGRAMS, the samples in its
examples folder) under Wine in the folder WORK, each on the inputs that
bring about its messages (LPT1_LINK the prefix's link for LPT1, made to a
capture file or removed), and holds each final message and exit code
against the table of README.txt's "WHAT THE PROGRAMS SAY": each must be a
row of its program, and each row must be met.
"""

import os
import re
import subprocess
import sys

PROGRAMS = {"const2dbf", "dbf2const", "pcxdot", "pcxlaser", "printpreview", "dbfcheck",
            "dbf2sheet", "sheet2dbf"}
# The tools that take their files on the command line and ask nothing.
TOOLS = {"printpreview", "dbfcheck", "dbf2sheet", "sheet2dbf"}
# The answers given to a program that the README shows started without
# its dialogue.
DEFAULT_ANSWERS = {
    "const2dbf": b"examples\\sample.kdt\r\nbare.dbf\r\n",
    "dbf2const": b"bare.dbf\r\nbare.kdt\r\n",
}
# Commands of Windows itself that the README shows (first words, lower case).
WINDOWS_COMMANDS = {"set", "$env:path", "net", "start", "get-content", "set-content", "chcp",
                    "mkdir", "cd", "copy"}
# The printing programs' question whose answer follows its "Y/N ".
READY = "Printer Ready, Continue? Y/N "

COMMAND = re.compile(r"^    (PS )?([A-Z]:\\[^>]*)> (.+)$")
HEADING = re.compile(r"^[A-Z][A-Z0-9 ]*$")
MARKERS = [
    (re.compile(r"`"), "a backtick"),
    (re.compile(r"^\s*#"), "a heading mark #"),
    (re.compile(r"\*\*|__"), "bold marks"),
    (re.compile(r"<!--|-->|</?[A-Za-z][A-Za-z0-9]*[ />]"), "an HTML mark"),
    (re.compile(r"\[[^\]]*\]\("), "a Markdown link"),
    (re.compile(r"^\s*\|.*\|\s*$"), "a table row"),
    (re.compile(r"^\s*(===+|---+)\s*$"), "an underline"),
]
MOST_LINES = 300
PROSE_COLUMNS = 76


def configured(template, version):
    folder = f"chelator-toolset-{version}-windows-x86_64"
    return (template.replace("@PROJECT_VERSION@", version)
            .replace("@TOOLSET_ZIP_FOLDER@", folder))


def plain_problems(text):
    problems = []
    lines = text.split("\n")
    if len(lines) > MOST_LINES:
        problems.append(f"{len(lines)} lines, more than {MOST_LINES}")
    for number, line in enumerate(lines, 1):
        if any(ord(c) > 127 for c in line):
            problems.append(f"line {number}: not ASCII: {line!r}")
        for pattern, what in MARKERS:
            if pattern.search(line):
                problems.append(f"line {number}: {what}: {line!r}")
        if not line.startswith("    ") and len(line) > PROSE_COLUMNS:
            problems.append(f"line {number}: {len(line)} columns: {line!r}")
    return problems


def sentence_case(heading):
    return heading[0] + heading[1:].lower()


def markdown(text):
    """README.txt as README.md's Windows section has it: the title left
    out, each heading (a line in capitals) a ### heading, each block of
    lines indented by four a fenced text block, the rest as it is."""
    out = []
    block = False
    for line in text.split("\n")[1:]:
        indented = line.startswith("    ")
        if indented and not block:
            out.append("```text")
            block = True
        elif not indented and block:
            out.append("```")
            block = False
        if indented:
            out.append(line[4:])
        elif HEADING.match(line):
            out.append("### " + sentence_case(line))
        else:
            out.append(line)
    if block:
        out.append("```")
    while out and out[-1] == "":
        out.pop()
    return "\n".join(out) + "\n"


def windows_section(readme):
    start = readme.index("\n## Windows\n")
    end = readme.index("\n## ", start + 1)
    return readme[start:end + 1]


def check(argv):
    template, readme, version = argv
    with open(template, encoding="ascii") as f:
        text = configured(f.read(), version)
    problems = plain_problems(text)
    with open(readme, encoding="utf-8") as f:
        section = windows_section(f.read())
    if markdown(text) not in section:
        want = markdown(text).split("\n")
        got = section.split("\n")
        first = next((line for line in want if line not in got), None)
        problems.append("README.md's Windows section does not hold README.txt as Markdown; "
                        f"the first line it lacks: {first!r}")
    for problem in problems:
        print(f"FAIL {problem}")
    print("README.txt:", "plain, and as README.md says" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


def transcripts(text):
    """Each command: its folder, whether PowerShell runs it, the command,
    and the lines shown after it in its block, up to the next command."""
    found = []
    current = None
    for line in text.split("\n"):
        match = COMMAND.match(line)
        if match:
            current = (match.group(2), bool(match.group(1)), match.group(3), [])
            found.append(current)
        elif line.startswith("    ") and current is not None:
            current[3].append(line[4:])
        else:
            current = None
    return found


def first_word(stage):
    word = stage.split()[0].lower()
    if word.startswith(".\\"):
        word = word[2:]
    word = word.rsplit("\\", 1)[-1]
    if word.endswith(".exe"):
        word = word[:-4]
    return word


def run_commands(argv):
    readme, folder, drive_c, wine_run = argv
    with open(readme, "rb") as f:
        text = f.read().decode("ascii").replace("\r\n", "\n")
    failures = 0
    ran = 0

    def fail(what):
        nonlocal failures
        failures += 1
        print(f"FAIL {what}")

    for where, powershell, command, shown in transcripts(text):
        stages = [stage.strip() for stage in command.split("|")]
        for stage in stages:
            word = first_word(stage)
            if word not in PROGRAMS and word not in WINDOWS_COMMANDS:
                fail(f"{where}> {command}: {word} is neither a program of the zip nor a known command")
        program_stages = [s for s in stages if first_word(s) in PROGRAMS]
        if not program_stages:
            continue
        stage = program_stages[-1]
        program = first_word(stage)
        cwd = os.path.join(drive_c, *where[3:].split("\\")) if len(where) > 3 else drive_c
        words = stage.split()
        # A program named by its path (the capture builds) is run from there.
        words[0] = words[0] + ".exe" if "\\" in words[0] else program + ".exe"
        if program in TOOLS:
            # cmd finds a program in the current folder; the zip's folder is
            # not on this prefix's PATH, so it is named in full.
            words[0] = "C:\\" + folder + "\\" + program + ".exe"
        stdin = None
        if powershell and stages[0].lower().startswith("get-content "):
            with open(os.path.join(cwd, stages[0].split()[1]), "rb") as f:
                stdin = f.read()
        questions = [line for line in shown if "? " in line]
        if questions:
            stdin = "".join((line[len(READY):] if line.startswith(READY) else line.split("? ", 1)[1])
                            + "\r\n" for line in questions).encode()
        if stdin is None and program in TOOLS:
            stdin = b""  # it asks nothing
        if stdin is None and "<" not in words:
            if program not in DEFAULT_ANSWERS:
                fail(f"{where}> {command}: no answers for {program} here")
                continue
            stdin = DEFAULT_ANSWERS[program]
        done = subprocess.run([wine_run, "cmd.exe", "/c", " ".join(words)], cwd=cwd,
                              input=stdin, capture_output=True, timeout=120)
        ran += 1
        name = f"{where}> {command}"
        if done.returncode != 0:
            fail(f"{name}: exit code {done.returncode}: {done.stdout!r} {done.stderr!r}")
            continue
        if program == "printpreview":
            image = os.path.join(cwd, words[-1])
            with open(image, "rb") as f:
                if f.read(8) != b"\x89PNG\r\n\x1a\n":
                    fail(f"{name}: {words[-1]} is no PNG image")
            continue
        output = done.stdout
        if program in ("dbfcheck", "dbf2sheet", "sheet2dbf"):
            # Its report, line by line, when the README shows it.
            want = "".join(line + "\r\n" for line in shown).encode()
            if shown and output != want:
                fail(f"{name}: wrote {output!r}, the README shows {want!r}")
            continue
        if ">" in words:
            with open(os.path.join(cwd, words[words.index(">") + 1]), "rb") as f:
                output = f.read()
        if program in ("pcxdot", "pcxlaser"):
            # The dialogue's lines, then the count of rows and the last
            # message on one line; a capture build's file in the folder.
            text = output.decode("latin-1")
            for line in shown[:-1]:
                if "? " not in line and line not in text:
                    fail(f"{name}: wrote {output[:200]!r}, without the README's {line!r}")
            if not text.endswith(shown[-1] + "\r\n"):
                fail(f"{name}: wrote {output[-80:]!r}, not ending with {shown[-1]!r}")
            capture = os.path.join(cwd, "print.prn")
            if "\\capture\\" in words[0].lower() and not (os.path.exists(capture) and
                                                        os.path.getsize(capture) > 0):
                fail(f"{name}: no print in print.prn")
        elif questions:
            want = "".join(line.split("? ", 1)[0] + "? " for line in questions)
            want += shown[len(questions)] + "\r\n"
            if output != want.encode():
                fail(f"{name}: wrote {output!r}, the README shows {want!r}")
        elif b"SUCCESSFUL" not in output:
            fail(f"{name}: wrote {output!r}")
    if ran == 0:
        fail("no command of a program found")
    print(f"README.txt commands: {ran} run,", "all accepted" if not failures else f"{failures} failed")
    return 1 if failures else 0


GROUP = re.compile(r"^([a-z0-9]+(?: and [a-z0-9]+)?):$")
ROW = re.compile(r"^    +(\d+)  (\S.*)$")
MEANING = re.compile(r"^ {10}\S")
SECTION = "WHAT THE PROGRAMS SAY"


def variants(message, program):
    """A row's message as `program` writes it: "X (pcxdot), Y (pcxlaser)"
    is X or Y; "M (NNNN:NNNN for pcxlaser)" has that place in pcxlaser."""
    pair = re.match(r"^(.*) \((\w+)\), (.*) \((\w+)\)$", message)
    if pair:
        return pair.group(1) if pair.group(2) == program else pair.group(3)
    place = re.match(r"^(.* at )(\d{4}:\d{4})(\.) \((\d{4}:\d{4}) for (\w+)\)$", message)
    if place:
        own = place.group(4) if place.group(5) == program else place.group(2)
        return place.group(1) + own + place.group(3)
    return message


def message_table(text):
    """README.txt's table of messages: {program: [(exit code, message)]},
    None for a row in parentheses (no message at all)."""
    start = text.index("\n" + SECTION + "\n")
    end = re.search(r"\n[A-Z][A-Z0-9 ]*\n", text[start + len(SECTION) + 2:])
    section = text[start:start + len(SECTION) + 2 + end.start()]
    table = {}
    programs = []
    for line in section.split("\n"):
        group = GROUP.match(line)
        row = ROW.match(line)
        if group:
            programs = group.group(1).split(" and ")
        elif row and not MEANING.match(line):
            code, message = int(row.group(1)), row.group(2)
            for program in programs:
                shown = None if message.startswith("(") else variants(message, program)
                table.setdefault(program, []).append((code, shown))
    return table


def pcx(bytes_per_line, planes=1, rows=8, data=b""):
    header = bytes([0x0A, 5, 1, 1, 0, 0, 0, 0])
    header += (bytes_per_line * 8 - 1).to_bytes(2, "little") + (rows - 1).to_bytes(2, "little")
    header += bytes(53) + bytes([planes]) + bytes_per_line.to_bytes(2, "little") + bytes(60)
    return header + data


# What each scenario is given: the answers, the name typed that stands for
# "name" in the message, and whether LPT1 is there; the files are made by
# setup().
SCENARIOS = {
    "const2dbf": [
        ("sample.kdt\r\nout.dbf\r\n", None, True),
        ("nosuch.kdt\r\nx.dbf\r\n", "nosuch.kdt", True),
        ("sample.kdt\r\nnofolder\\x.dbf\r\n", None, True),
        ("short.kdt\r\nx.dbf\r\n", None, True),
    ],
    "dbf2const": [
        ("out.dbf\r\nback.kdt\r\n", None, True),
        ("nosuch.dbf\r\nx.kdt\r\n", "nosuch.dbf", True),
        ("sample.kdt\r\nx.kdt\r\n", None, True),
        ("out.dbf\r\nnofolder\\x.kdt\r\n", None, True),
    ],
}
PCX_SCENARIOS = [
    ("sample.pcx\r\nY\r\n", None, True),
    ("sample.pcx\r\nN\r\n", None, True),
    ("nosuch.pcx\r\n", "nosuch.pcx", True),
    ("wide.pcx\r\n", None, True),
    ("odd.pcx\r\n", None, True),
    ("planes.pcx\r\n", None, True),
    ("short.pcx\r\n", None, True),
    ("sample.pcx\r\nY\r\n", None, False),
]
SCENARIOS["pcxdot"] = PCX_SCENARIOS
SCENARIOS["pcxlaser"] = PCX_SCENARIOS
# Rows that no scenario here can bring about, and why.
UNREACHED = {
    ("dbf2const", "UNABLE TO OPEN DBase FILE"):
        "a table found but not opened needs another program holding it",
}


def setup(work, examples):
    with open(os.path.join(examples, "sample.kdt"), "rb") as f:
        kdt = f.read()
    with open(os.path.join(examples, "sample.pcx"), "rb") as f:
        image = f.read()
    files = {
        "sample.kdt": kdt, "short.kdt": kdt[:100], "sample.pcx": image,
        "wide.pcx": pcx(128), "odd.pcx": pcx(20), "planes.pcx": pcx(8, planes=2),
        "short.pcx": image[:50],
    }
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)


def last_message(output):
    """The program's final message: the last line after its prompts and
    the count of rows; None when it ended at a prompt."""
    if not output.endswith(b"\r\n"):
        return None
    line = output[:-2].split(b"\r\n")[-1]
    return line.split(b"? ")[-1].split(b"\r")[-1].decode("latin-1")


def check_messages(argv):
    """messages: every scenario's final message and exit code is a row of
    README.txt's table for its program, and every row is met."""
    readme, programs, work, wine_run, lpt1 = argv
    with open(readme, "rb") as f:
        text = f.read().decode("ascii").replace("\r\n", "\n")
    table = message_table(text)
    failures = 0
    met = set()
    os.makedirs(work, exist_ok=True)
    setup(work, os.path.join(programs, "examples"))
    for program, scenarios in SCENARIOS.items():
        if program not in table:
            print(f"FAIL README.txt has no messages of {program}")
            failures += 1
            continue
        for answers, name, printer in scenarios:
            capture = os.path.join(work, "print.prn")
            if os.path.lexists(lpt1):
                os.remove(lpt1)
            if printer:
                open(capture, "wb").close()
                os.symlink(capture, lpt1)
            done = subprocess.run([wine_run, os.path.join(programs, program + ".exe")], cwd=work,
                                  input=answers.encode(), capture_output=True, timeout=120)
            if os.path.lexists(lpt1):
                os.remove(lpt1)
            got = last_message(done.stdout)
            rows = [(code, message if message is None or name is None
                     else message.replace("name", name))
                    for code, message in table[program]]
            matched = [row for row in zip(rows, table[program]) if row[0] == (done.returncode, got)]
            if not matched:
                print(f"FAIL {program} given {answers!r}: exit code {done.returncode}, "
                      f"{got!r}: no such row in README.txt")
                failures += 1
            for _, row in matched:
                met.add((program, row))
    for program, rows in table.items():
        for row in rows:
            if (program, row) not in met and (program, row[1]) not in UNREACHED:
                print(f"FAIL README.txt's row {row} of {program}: no run gave it")
                failures += 1
    print("README.txt messages:", "each one as the programs give it" if not failures
          else f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "check":
        sys.exit(check(sys.argv[2:]))
    if sys.argv[1] == "messages":
        sys.exit(check_messages(sys.argv[2:]))
    sys.exit(run_commands(sys.argv[2:]))
