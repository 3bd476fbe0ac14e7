"""Shared helpers of the tests that hold our files against other software.

The tests run the real programs on real files, and read or write those
files with tools that nobody here wrote. A tool that is missing is a
failure, never a skipped test: `scripts/setup` installs the Debian packages
named in `scripts/test`.

Our own formats are decoded here again, independently of the C++ code:
the 6-byte numbers of a constants file, the expected text of every table
field, and the netpbm images.
"""

import importlib
import os
import shutil
import subprocess
import sys
from fractions import Fraction


class Checks:
    """Counts checks; every failed one is printed with what it was about."""

    def __init__(self, name):
        self.name = name
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            if self.failed <= 40:
                print(f"FAIL {what}")
        return ok

    def equal(self, got, want, what):
        return self.check(got == want, f"{what}: got {got!r}, expected {want!r}")

    def finish(self):
        print(f"{self.name}: {self.passed} passed, {self.failed} failed")
        sys.exit(1 if self.failed or not self.passed else 0)


def missing(what, package):
    print(f"MISSING {what}: install the Debian package {package} "
          f"(scripts/setup {package}, as scripts/test does)")
    sys.exit(1)


def require_module(name, package):
    try:
        return importlib.import_module(name)
    except ImportError:
        missing(f"Python module {name} for {sys.executable}", package)


def require_program(name, package):
    path = shutil.which(name)
    if path is None:
        missing(f"program {name}", package)
    return path


def fresh_directory(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def run(command, answers="", cwd=None):
    """Runs a program with `answers` on its standard input."""
    return subprocess.run(command, input=answers.encode("latin-1"),
                          capture_output=True, cwd=cwd, check=False)


def text(completed):
    return (completed.stdout + completed.stderr).decode("latin-1")


# The constants file: 12 records of 497 bytes.

RECORD_SIZE = 497
CHELATORS = 12
SLOTS = 9


def decode_real6(six):
    """The exact value of a 6-byte number and its sign bit."""
    negative = (six[5] & 0x80) != 0
    exponent = six[0]
    if exponent == 0:
        return negative, Fraction(0)
    fraction = (six[1] | six[2] << 8 | six[3] << 16 | six[4] << 24
                | (six[5] & 0x7F) << 32)
    significand = (1 << 39) | fraction
    shift = exponent - 168
    magnitude = (Fraction(significand) * 2 ** shift if shift >= 0
                 else Fraction(significand, 2 ** -shift))
    return negative, magnitude


def length_prefixed(data, offset, capacity):
    """The characters that the length byte counts, at most the capacity."""
    length = min(data[offset], capacity)
    return data[offset + 1:offset + 1 + length]


def read_constants(path):
    """The twelve chelators as dicts of texts (bytes) and numbers."""
    data = open(path, "rb").read()
    assert len(data) == RECORD_SIZE * CHELATORS, f"{path}: {len(data)} bytes"
    chelators = []
    for i in range(CHELATORS):
        r = data[i * RECORD_SIZE:(i + 1) * RECORD_SIZE]
        numbers = lambda at, count: [decode_real6(r[at + 6 * k:at + 6 * k + 6])
                                     for k in range(count)]
        chelators.append({
            "name": length_prefixed(r, 0, 7),
            "H": numbers(8, 4),
            "DH": numbers(32, 4),
            "metal": [length_prefixed(r, 56 + 4 * j, 3) for j in range(SLOTS)],
            "ML": numbers(92, SLOTS),
            "MHL": numbers(146, SLOTS),
            "DML": numbers(200, SLOTS),
            "DMHL": numbers(254, SLOTS),
            "comment": [length_prefixed(r, 308 + 21 * j, 20)
                        for j in range(SLOTS)],
        })
    return chelators


# The table: 15 fields, 108 records, 17901 bytes.

TABLE_SIZE = 17901
FIELDS = [("CHELATOR", "C", 25, 0)] + \
    [(f"H{k}", "N", 9, 3) for k in range(1, 5)] + \
    [(f"DH{k}", "N", 9, 3) for k in range(1, 5)] + \
    [("METAL", "C", 3, 0)] + \
    [(name, "N", 9, 3) for name in ("ML", "MHL", "DML", "DMHL")] + \
    [("COMMENTS", "C", 24, 0)]


def field_number(number):
    """A numeric field's 9 characters: the value rounded half up to three
    decimals, a minus sign whenever the sign bit is set, right-aligned in 9
    characters, and only the first 9 of a longer text."""
    negative, magnitude = number
    thousandths = int(magnitude * 1000 + Fraction(1, 2))
    digits = f"{thousandths // 1000}.{thousandths % 1000:03d}"
    return f"{'-' if negative else ''}{digits}".rjust(9)[:9].encode()


def expected_records(chelators):
    """The 108 records as dicts from field name to the field's bytes."""
    records = []
    for c in chelators:
        for j in range(SLOTS):
            values = {"CHELATOR": c["name"], "METAL": c["metal"][j],
                      "COMMENTS": c["comment"][j]}
            for k in range(4):
                values[f"H{k + 1}"] = field_number(c["H"][k])
                values[f"DH{k + 1}"] = field_number(c["DH"][k])
            for name in ("ML", "MHL", "DML", "DMHL"):
                values[name] = field_number(c[name][j])
            records.append(values)
    return records


def export(const2dbf, constants, table, cwd):
    """const2dbf, answering its two prompts."""
    done = run([const2dbf], f"{constants}\r\n{table}\r\n", cwd)
    return done.returncode == 0 and b"SUCCESSFUL" in done.stdout, text(done)


def import_table(dbf2const, table, constants, cwd):
    """dbf2const, answering its two prompts."""
    done = run([dbf2const], f"{table}\r\n{constants}\r\n", cwd)
    return done.returncode == 0 and b"SUCCESSFUL" in done.stdout, text(done)


# Netpbm images as rows of "0" and "1" characters, "1" for black.

def _tokens(data, count):
    """The first `count` header tokens and the offset just after the single
    white-space byte that ends the last one."""
    tokens, at = [], 0
    while len(tokens) < count:
        while data[at:at + 1].isspace() or data[at:at + 1] == b"#":
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        tokens.append(data[start:at])
    return tokens, at + 1


def read_pbm(data):
    """A raw PBM (P4): 1 is black."""
    (magic, width, height), at = _tokens(data, 3)
    assert magic == b"P4", magic
    width, height = int(width), int(height)
    row_bytes = (width + 7) // 8
    assert len(data) == at + row_bytes * height, "PBM size"
    return [
        "".join(f"{b:08b}" for b in data[at + y * row_bytes:
                                          at + (y + 1) * row_bytes])[:width]
        for y in range(height)
    ]


BLACK_OR_WHITE = bytes.maketrans(b"\x00\xff", b"10")


def read_ppm(data):
    """A raw PPM (P6) of black and white pixels only."""
    (magic, width, height, maxval), at = _tokens(data, 4)
    assert magic == b"P6" and maxval == b"255", (magic, maxval)
    width, height = int(width), int(height)
    assert len(data) == at + 3 * width * height, "PPM size"
    rows = []
    for y in range(height):
        row = data[at + 3 * width * y:at + 3 * width * (y + 1)]
        red = row[0::3]
        assert red == row[1::3] == row[2::3], f"row {y}: not grey"
        assert set(red) <= {0, 255}, f"row {y}: not black and white"
        rows.append(red.translate(BLACK_OR_WHITE).decode())
    return rows


def negative(rows):
    return [row.translate(str.maketrans("01", "10")) for row in rows]
