"""THIRD-PARTY-NOTICES.txt against the copyright files of the Debian
packages whose libraries the Windows programs carry: each section of the
notices must hold, word for word (blanks and line breaks aside), every
copyright line and the whole licence text that the package's copyright
file gives for the parts of it that are built into the programs.

    notices.py NOTICES [DOC]

NOTICES is the notices file (LF or CR LF lines); DOC the folder of the
packages' documentation, /usr/share/doc by default.
"""

import os
import re
import sys

# Each section of the notices, by its heading, and what it must carry: the
# `Files:` paragraphs of a machine-readable copyright file (their Copyright
# lines and License texts), or the text of a plain copyright file from its
# first line to its last.
SECTIONS = [
    ("1. winpthreads", "mingw-w64-x86-64-dev", [
        "mingw-w64-libraries/winpthreads/*",
        "mingw-w64-libraries/winpthreads/include/pthread.h",
        "mingw-w64-libraries/winpthreads/src/libgcc/dll_math.c",
    ]),
    ("2. The mingw-w64 runtime", "mingw-w64-x86-64-dev", [
        "*",
        "mingw-w64-crt/gdtoa/*",
        "mingw-w64-crt/gdtoa/qnan.c",
    ]),
    ("3. The GCC runtime libraries", "gcc-mingw-w64-x86-64-posix-runtime", [
        ("GCC RUNTIME LIBRARY EXCEPTION",
         "requirements of the license of GCC."),
    ]),
    ("4. zlib", "libz-mingw-w64", ["*"]),
    # The spreadsheet route's libraries, built from Debian's sources of
    # them (scripts/sheet-sources), whose copyright files the Linux
    # packages of the same sources install.
    ("5. libxlsxwriter (dbf2sheet)", "libxlsxwriter-dev",
     ["*", "third_party/md5/*", "third_party/tmpfileplus/*"]),
    ("6. minizip (dbf2sheet, sheet2dbf)", "libminizip-dev", ["*"]),
    ("7. expat (sheet2dbf)", "libexpat1-dev", ["*"]),
]
RULE = "=" * 72


def words(text):
    return " ".join(text.split())


def paragraphs(text):
    """The paragraphs of a machine-readable copyright file, each a dict of
    its fields; a field's continuation lines lose their first blank, and a
    line of a lone "." is an empty line."""
    found = []
    for block in re.split(r"\n\s*\n", text):
        fields = {}
        name = None
        for line in block.split("\n"):
            if line[:1] in (" ", "\t") and name:
                rest = line[1:]
                fields[name] += "\n" + ("" if rest.strip() == "." else rest)
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            found.append(fields)
    return found


def required(package, parts, doc):
    """The texts that the section of `package` must hold."""
    with open(os.path.join(doc, package, "copyright"), encoding="utf-8") as f:
        text = f.read()
    texts = []
    all_paragraphs = paragraphs(text)
    for part in parts:
        if isinstance(part, tuple):
            first, last = part
            start = text.index(first)
            texts.append(text[start:text.index(last, start) + len(last)])
            continue
        paragraph = next((p for p in all_paragraphs
                          if p.get("Files", "").split("\n")[0].strip() == part), None)
        if paragraph is None:
            raise SystemExit(f"notices: {package}'s copyright file has no Files: {part}")
        texts += [line.strip() for line in paragraph["Copyright"].split("\n") if line.strip()]
        name, _, body = paragraph["License"].partition("\n")
        if not body.strip():
            body = next((p["License"].partition("\n")[2] for p in all_paragraphs
                         if "Files" not in p and p.get("License", "").split("\n")[0] == name), "")
        if not body.strip():
            raise SystemExit(f"notices: {package}'s copyright file has no text of {name}")
        texts.append(body)
    return texts


def sections(notices):
    """The notices' sections by heading: the text after each rule."""
    found = {}
    for block in notices.split(RULE)[1:]:
        heading, _, body = block.strip("\n").partition("\n")
        found[heading.strip()] = body
    return found


def main(argv):
    notices_path = argv[0]
    doc = argv[1] if len(argv) > 1 else "/usr/share/doc"
    with open(notices_path, encoding="ascii") as f:
        notices = f.read().replace("\r\n", "\n")
    have = sections(notices)
    problems = []
    for heading, package, parts in SECTIONS:
        if heading not in have:
            problems.append(f"no section {heading!r}")
            continue
        body = words(have[heading])
        for text in required(package, parts, doc):
            if words(text) not in body:
                problems.append(f"{heading}: lacks {package}'s {words(text)[:60]!r}...")
    for problem in problems:
        print(f"FAIL {problem}")
    print("THIRD-PARTY-NOTICES.txt:",
          "every section holds its whole notice" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
