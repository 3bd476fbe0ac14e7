"""Monochrome PCX images made by encoders that nobody here wrote, printed by
pcxdot and pcxlaser into capture files, and compared through the print
preview, pixel for pixel, with what netpbm's pcxtoppm decodes from the
same file.

    pcx_encoders.py PCXDOT DOT_LPT1 PCXLASER LASER_LPT1 PRINTPREVIEW \\
                    SAMPLE.pcx WORKDIR

The printing programs are builds whose LPT1 is the capture file given
beside them. A black pixel must be a printed dot; pcxdot prints only whole
bands of 8 rows. The findings about the encoders, checked here so that a
change shows:
- Both netpbm's ppmtopcx and ImageMagick write ceil(width / 8) bytes per
  row, so only widths that are a multiple of 64 pixels are printable
  (up to 640 for pcxdot, 960 for pcxlaser).
- ppmtopcx makes its palette of the colours present: black comes first in
  a picture of both colours, but a blank page gets white as entry 0 and
  prints black all over. With -palette naming black and white, in that
  order, it prints as it should.
- ImageMagick writes a PBM picture as 24-bit colour (three planes of a
  byte per pixel, a row as many bytes as pixels across), which both
  programs refuse; the width and row-length checks come first, so pcxdot
  says "WIDTH TOO LARGE!" from 81 pixels on and pcxlaser from 121, and a
  narrower width that is not a multiple of 8 gets the row-length message.
  Remapped to a two-colour palette it writes one plane, in the palette's
  order: black first prints right, white first prints the negative.
"""

import os
import shutil
import subprocess
import sys

import realtools as rt

HEIGHT = 100  # rows: pcxdot prints 96 of them


def picture(width, height=HEIGHT):
    """A test picture as rows of "0"/"1" ("1" black): noise (bytes of every
    value, C0h and above among them), runs of all lengths, stripes, and
    a rule every 64 columns."""
    seed = 12345
    rows = []
    for y in range(height):
        if y < 24:
            bits = ""
            for _ in range(width // 8):
                seed = (seed * 1103515245 + 12345) % 2 ** 31
                bits += f"{seed >> 16 & 0xFF:08b}"
        elif y < 48:
            black = width * (y - 24) // 24
            bits = "1" * black + "0" * (width - black)
        elif y < 72:
            bits = "".join("1" if (x + 2 * y) // 7 % 2 else "0"
                           for x in range(width))
        else:
            bits = "".join("1" if x % 64 == 0 or x == width - 1 else "0"
                           for x in range(width))
        rows.append(bits)
    return rows


def blank(width, height=HEIGHT):
    return ["0" * width] * height


def pbm(rows):
    width = len(rows[0])
    data = f"P4\n{width} {len(rows)}\n".encode()
    for row in rows:
        padded = row + "0" * (-width % 8)
        data += bytes(int(padded[x:x + 8], 2) for x in range(0, width, 8))
    return data


def shell(command, output=None):
    done = subprocess.run(command, capture_output=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{command}: {done.stderr.decode(errors='replace')}")
    if output:
        with open(output, "wb") as out:
            out.write(done.stdout)


# Encoders: from a PBM (or PNG) file to a PCX file.

def ppmtopcx(source, target):
    shell(["ppmtopcx", source], target)


def ppmtopcx_palette(source, target):
    shell(["ppmtopcx", "-palette=black-white.ppm", source], target)


def convert(*options):
    def encode(source, target):
        shell(["convert", source, *options, target])
    return encode


# ImageMagick's remedy: the picture negated, then remapped to black and
# white in this order.
convert_remedy = convert("-colorspace", "sRGB", "-negate", "+dither",
                         "-remap", "black-white.ppm")


def png_white_first(source, target):
    """A palette PNG whose palette has white first, as paint programs
    write one."""
    depth = subprocess.run(["pamdepth", "255", source], capture_output=True,
                           check=True).stdout
    png = subprocess.run(["pnmtopng", "-palette=white-black.ppm"], input=depth,
                         capture_output=True, check=True).stdout
    with open(target, "wb") as out:
        out.write(png)


CASES = [
    # name, source, encoder, picture, widths, what pcxtoppm reads of the
    # file and what is printed (each "same" or "negative" of the source
    # picture), or the printing programs' refusal
    ("ppmtopcx", None, ppmtopcx, picture, (512, 640, 960), "same", "same"),
    ("ppmtopcx, blank page", None, ppmtopcx, blank, (640,), "same",
     "negative"),
    ("ppmtopcx -palette", None, ppmtopcx_palette, picture, (640,), "same",
     "same"),
    ("ppmtopcx -palette, blank page", None, ppmtopcx_palette, blank, (640,),
     "same", "same"),
    ("ppmtopcx, 600 wide", None, ppmtopcx, picture, (600,), "same",
     "bad length"),
    ("convert", None, convert(), picture, (640,), "same", "8 bits per pixel"),
    ("convert, 64 wide", None, convert(), picture, (64,), "same",
     "not monochrome"),
    ("convert of a palette PNG", png_white_first, convert(), picture,
     (512, 640, 960), "same", "negative"),
    ("convert -remap", None, convert("-colorspace", "sRGB", "+dither",
                                     "-remap", "black-white.ppm"),
     picture, (640,), "negative", "negative"),
    ("convert -negate -remap", None, convert_remedy, picture, (512, 640, 960),
     "same", "same"),
    ("convert -negate -remap, blank page", None, convert_remedy, blank,
     (640,), "same", "same"),
    ("convert -negate -remap, 600 wide", None, convert_remedy, picture,
     (600,), "same", "bad length"),
]

REFUSALS = {
    # outcome: (pcxdot's message, pcxlaser's message)
    "bad length": ("BAD LINE LENGTH", "BAD PCX FORMAT"),
    "not monochrome": ("NOT A MONOCHROME PCX FILE", "NOT A MONOCHROME PCX FILE"),
    # A byte per pixel: the width check comes before the planes.
    "8 bits per pixel": ("WIDTH TOO LARGE!", "WIDTH TOO LARGE!"),
    "too wide": ("WIDTH TOO LARGE!", None),
}


def as_read(rows, how):
    return rows if how == "same" else rt.negative(rows)


class Printer:
    def __init__(self, name, program, lpt1, widest, whole_bands):
        self.name, self.program, self.lpt1 = name, program, lpt1
        self.widest, self.whole_bands = widest, whole_bands

    def print(self, pcx):
        """Exit code, console text and the bytes that reached the printer."""
        open(self.lpt1, "wb").close()
        done = rt.run([self.program], f"{pcx}\r\nY\r\n")
        return done.returncode, rt.text(done), open(self.lpt1, "rb").read()


def preview(printpreview, capture_bytes, name):
    with open(f"{name}.prn", "wb") as capture:
        capture.write(capture_bytes)
    done = rt.run([printpreview, f"{name}.prn", f"{name}.pbm"])
    if done.returncode != 0:
        return None, f"exit code {done.returncode}: {rt.text(done)}"
    return rt.read_pbm(open(f"{name}.pbm", "rb").read()), ""


def first_difference(got, want):
    for y, (a, b) in enumerate(zip(got, want), start=1):
        if a != b:
            x = next(x for x in range(min(len(a), len(b))) if a[x] != b[x]) \
                if len(a) == len(b) else "width"
            return f"row {y}, column {x if x == 'width' else x + 1}"
    return f"{len(got)} rows, expected {len(want)}"


def check_print(checks, printer, printpreview, pcx, width, source, prints,
                what):
    """Prints the file; the print must be `prints` ("same" or "negative")
    of the source picture, or refused."""
    code, console, capture = printer.print(pcx)
    where = f"{what}, {width} wide, {printer.name}"
    if prints in ("same", "negative") and width > printer.widest:
        prints = "too wide"
    if prints in REFUSALS:
        message = REFUSALS[prints][0 if printer.whole_bands else 1]
        checks.check(code == 1 and message in console and capture == b"",
                     f"{where}: expected {message!r}, exit code 1 and nothing "
                     f"printed; got exit code {code}, {len(capture)} bytes, "
                     f"{console!r}")
        return
    if not checks.check(code == 0 and "SUCCESSFULL" in console,
                        f"{where}: exit code {code}: {console!r}"):
        return
    got, said = preview(printpreview, capture, safe_name(f"{where}"))
    if not checks.check(got is not None, f"{where}: printpreview: {said}"):
        return
    want = as_read(source, prints)
    if printer.whole_bands:
        want = want[:len(want) // 8 * 8]
    checks.check(got == want, f"{where}: the print is not the {prints} of "
                 f"the picture: {first_difference(got, want)}")


def safe_name(text):
    return "".join(c if c.isalnum() else "_" for c in text)


def main():
    dot, dot_lpt1, laser, laser_lpt1, printpreview, sample, work = map(
        os.path.abspath, sys.argv[1:8])
    checks = rt.Checks("pcx_encoders")
    for program in ("ppmtopcx", "pcxtoppm", "pamdepth", "pnmtopng"):
        rt.require_program(program, "netpbm")
    rt.require_program("convert", "imagemagick")
    rt.fresh_directory(work)
    os.chdir(work)
    # The image's name is typed relative to the work folder.
    shutil.copyfile(sample, "sample.pcx")
    sample = "sample.pcx"
    printers = [Printer("pcxdot", dot, dot_lpt1, 640, True),
                Printer("pcxlaser", laser, laser_lpt1, 960, False)]

    open("black-white.ppm", "w").write("P3\n2 1\n255\n0 0 0 255 255 255\n")
    open("white-black.ppm", "w").write("P3\n2 1\n255\n255 255 255 0 0 0\n")

    for what, make_source, encode, draw, widths, reads, prints in CASES:
        for width in widths:
            rows = draw(width)
            name = safe_name(f"{what} {width}")
            with open(f"{name}.pbm", "wb") as source:
                source.write(pbm(rows))
            source = f"{name}.pbm"
            if make_source:
                make_source(source, f"{name}.png")
                source = f"{name}.png"
            encode(source, f"{name}.pcx")
            decoded = subprocess.run(["pcxtoppm", f"{name}.pcx"],
                                     capture_output=True, check=True).stdout
            checks.check(rt.read_ppm(decoded) == as_read(rows, reads),
                         f"{what}, {width} wide: pcxtoppm does not read the "
                         f"{reads} of the picture")
            for printer in printers:
                check_print(checks, printer, printpreview, f"{name}.pcx",
                            width, rows, prints, what)

    # The project's own sample image, made by make_test_page: the print is
    # what pcxtoppm reads.
    decoded = subprocess.run(["pcxtoppm", sample], capture_output=True,
                             check=True).stdout
    for printer in printers:
        check_print(checks, printer, printpreview, sample, 640,
                    rt.read_ppm(decoded), "same", "examples/sample.pcx")
    checks.finish()


if __name__ == "__main__":
    main()
