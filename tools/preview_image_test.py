"""printpreview's images as a viewer reads them, and its exit status for
every kind of input.

    preview_image_test.py PRINTPREVIEW WORK linux|windows

Printer streams of both languages are made here, with pseudo-random dots,
and the page each should print is worked out from the same dots. The PNG
that printpreview writes (for a name ending in .png, in any case) is read
by the Python imaging library: its pixels are exactly those of the page,
and of the PBM that printpreview writes of the same stream, and its
resolution is the printer's. Then inputs that are no capture at all (a
folder, a device, an empty file, one that cannot be read, a file that
cannot be written) give exit status 1 and a message, never a crash. On
Windows, /? is help and a name that Windows changes (a blank or a dot at
its end) gets the format of the name that the file gets.

PRINTPREVIEW may be a script that runs printpreview.exe under Wine
(windows): it is run in WORK with names relative to it.
"""

import os
import random
import re
import shutil
import subprocess
import sys

from PIL import Image

failures = 0


def expected_printer_bytes():
    """The strings and numbers of testing/expected_printer_bytes.h, by
    name: a string as its bytes (octal escapes), a number as an int."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing",
                          "expected_printer_bytes.h")
    with open(header, encoding="ascii") as f:
        text = f.read()
    found = {name: value.encode("ascii").decode("unicode_escape").encode("latin-1")
             for name, value in re.findall(r'^inline const std::string (\w+) = "(.*)";$',
                                           text, re.M)}
    found.update({name: int(value) for name, value in
                  re.findall(r"^inline constexpr \S+ (\w+) = (\d+);$", text, re.M)})
    return found


EXPECTED = expected_printer_bytes()
ESCP_DPI = (EXPECTED["EscPDotsPerInchAcross"], EXPECTED["EscPDotsPerInchDown"])
PCL_DPI = (EXPECTED["PclDotsPerInch"], EXPECTED["PclDotsPerInch"])


def fail(what):
    global failures
    failures += 1
    print(f"FAIL {what}")


def dots_rows(seed, width, height):
    """Rows of `width` dots (1 a printed dot), pseudo-random, some blank."""
    rng = random.Random(seed)
    return [[0] * width if rng.random() < 0.1 else
            [1 if rng.random() < 0.3 else 0 for _ in range(width)]
            for _ in range(height)]


def escp_stream(rows):
    """pcxdot's stream of `rows` (a multiple of 8 of them): a band of 8
    rows is one byte per dot column, bit 7 the top row."""
    width = len(rows[0])
    out = bytearray(EXPECTED["EscPSetUp"])
    for top in range(0, len(rows), 8):
        out += b"\x1b*\x04" + bytes([width % 256, width // 256])
        for column in range(width):
            out.append(sum(rows[top + pin][column] << (7 - pin) for pin in range(8)))
        out += b"\r\n"
    return bytes(out + EXPECTED["EscPReset"])


def pcl_stream(rows):
    """pcxlaser's stream of `rows`: one raster row each, bit 7 of a byte
    its leftmost dot."""
    out = bytearray(EXPECTED["PclRasterStart"])
    for row in rows:
        data = bytes(sum(row[i + bit] << (7 - bit) for bit in range(8))
                     for i in range(0, len(row), 8))
        out += b"\x1b*b%dW" % len(data) + data
    return bytes(out + EXPECTED["PclRasterEnd"])


def page_pixels(rows):
    """The page as the imaging library's mode "1" bytes: 0 black (a dot),
    255 white."""
    return bytes(0 if dot else 255 for row in rows for dot in row)


def run(printpreview, args, work, stdin=None):
    done = subprocess.run([printpreview] + args, cwd=work, input=stdin,
                          capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr.replace(b"\r\n", b"\n")


def image_pixels(path):
    with Image.open(path) as image:
        image.load()
        return image.format, image.mode, image.size, image.convert("L").tobytes(), image.info


# Both languages at their narrowest and widest, and between.
PAGES = [
    # name, make the stream, width in dots, height in rows, resolution (dpi)
    ("escp-64", escp_stream, 64, 8, ESCP_DPI),
    ("escp-640", escp_stream, 640, 48, ESCP_DPI),
    ("pcl-64", pcl_stream, 64, 1, PCL_DPI),
    ("pcl-960", pcl_stream, 960, 37, PCL_DPI),
]


def images(printpreview, work):
    for seed, (name, make, width, height, dpi) in enumerate(PAGES, 1):
        rows = dots_rows(seed, width, height)
        with open(os.path.join(work, f"{name}.prn"), "wb") as f:
            f.write(make(rows))
        want = page_pixels(rows)
        for output in (f"{name}.png", f"{name}-upper.PNG", f"{name}.pbm"):
            code, _, err = run(printpreview, [f"{name}.prn", output], work)
            if code != 0:
                fail(f"{name} -> {output}: exit status {code}: {err!r}")
                continue
            kind, mode, size, pixels, info = image_pixels(os.path.join(work, output))
            expected_kind = "PNG" if output.lower().endswith(".png") else "PPM"
            if kind != expected_kind or mode != "1":
                fail(f"{output}: a {kind} image of mode {mode}, expected {expected_kind} of mode 1")
            if size != (width, height):
                fail(f"{output}: {size[0]} x {size[1]} pixels, expected {width} x {height}")
            elif pixels != want:
                wrong = sum(a != b for a, b in zip(pixels, want))
                fail(f"{output}: {wrong} pixels differ from the page's dots")
            if kind == "PNG":
                got = tuple(round(d) for d in info.get("dpi", (0, 0)))
                if got != dpi:
                    fail(f"{output}: {got} dots per inch, expected {dpi}")
        # Standard output takes a PBM image, as before.
        with open(os.path.join(work, f"{name}.prn"), "rb") as f:
            code, out, err = run(printpreview, ["-", "-"], work, stdin=f.read())
        with open(os.path.join(work, f"{name}.pbm"), "rb") as f:
            if code != 0 or out != f.read():
                fail(f"{name} - -: exit status {code}, {len(out)} bytes, not the PBM image: {err!r}")


def statuses(printpreview, work, host):
    """Inputs that are no capture: status 1 and one message, nothing made."""
    with open(os.path.join(work, "empty.prn"), "wb"):
        pass
    os.makedirs(os.path.join(work, "folder.prn"), exist_ok=True)
    os.makedirs(os.path.join(work, "folder.png"), exist_ok=True)
    device = "NUL" if host == "windows" else "/dev/null"
    cases = [
        ("a folder as the capture", ["folder.prn", "page.png"]),
        ("the current folder as the capture", [".", "page.png"]),
        ("a device as the capture", [device, "page.png"]),
        ("an empty capture", ["empty.prn", "page.png"]),
        ("a missing capture", ["missing.prn", "page.png"]),
        ("a folder as the PNG", ["pcl-64.prn", "folder.png"]),
        ("a PNG in a missing folder", ["pcl-64.prn", "missing/page.png"]),
    ]
    if host == "linux":
        cases += [
            # Opened, but every read fails (EIO).
            ("a capture that cannot be read", ["/proc/self/mem", "page.png"]),
            ("an endless device as the capture", ["/dev/zero", "page.png"]),
            ("a full device as the PNG", ["pcl-64.prn", "/dev/full"]),
        ]
    for what, args in cases:
        code, out, err = run(printpreview, args, work)
        lines = err.decode("utf-8", "replace").splitlines()
        if code != 1:
            fail(f"{what}: exit status {code}, expected 1: {err!r}")
        elif len(lines) != 1 or not lines[0].startswith("printpreview: "):
            fail(f"{what}: not one message: {err!r}")
        if out:
            fail(f"{what}: wrote {out!r} to standard output")
        if os.path.exists(os.path.join(work, "page.png")):
            fail(f"{what}: page.png was made")


def names_and_help(printpreview, work, host):
    """/? is help on Windows (status 0, the usage on standard output), and
    a name that Windows changes gets the format of the name it gives the
    file: "blank.png " and "dot.png." make PNG images named blank.png and
    dot.png. Elsewhere /? is a name like any other."""
    code, out, err = run(printpreview, ["/?"], work)
    if host == "windows":
        if code != 0 or not out.startswith(b"usage: printpreview") or err:
            fail(f"/?: exit status {code}, {out[:40]!r}, {err!r}")
        for typed, made in (("blank.png ", "blank.png"), ("dot.png.", "dot.png"),
                            ("dots.PNG..", "dots.PNG")):
            code, _, err = run(printpreview, ["pcl-64.prn", typed], work)
            path = os.path.join(work, made)
            if code != 0 or not os.path.exists(path):
                fail(f"{typed!r}: exit status {code}, no {made}: {err!r}")
                continue
            kind = image_pixels(path)[0]
            if kind != "PNG":
                fail(f"{typed!r}: {made} is a {kind} image, not PNG")
    elif code != 2 or b"a capture file and an image file" not in err:
        fail(f"/? on {host}: exit status {code}, {err!r}: not wrong usage")


def main(argv):
    printpreview, work, host = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    images(printpreview, work)
    statuses(printpreview, work, host)
    names_and_help(printpreview, work, host)
    print("print preview images:", "all passed" if failures == 0 else f"{failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main(sys.argv)
