#!/usr/bin/python3
"""Makes the benchmark's report from the figures of a run alone.

  bench/report.py [RUN]

reads RUN/figures.tsv (RUN is build-bench/run unless given), writes
RUN/report.md and prints it. It measures nothing and runs nothing, so the
report of a run can be made again, or in a new form, at any time after it.
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRINTERS = ("pcxdot", "pcxlaser")
CONVERTERS = ("const2dbf", "dbf2const")
PEERS = ("netpbm", "magick")
CONSOLE_OF = {"ours-dev": "/dev/null", "ours-file": "console.txt"}


class Figures:
    """figures.tsv: figure, program, image, command, value; "-" where a part is none.
    Rows keep the order in which they were measured."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as data:
            lines = [line.rstrip("\n").split("\t") for line in data]
        if not lines or lines[0] != ["figure", "program", "image", "command", "value"]:
            raise ValueError(f"{path} is not a benchmark figures file")
        self.rows = [tuple(line) for line in lines[1:] if line != [""]]
        self.values = {row[:4]: row[4] for row in self.rows}

    def run(self, figure):
        """A figure of the whole run (date, machine, load...)."""
        return self.values[figure, "-", "-", "-"]

    def has_run(self, figure):
        return (figure, "-", "-", "-") in self.values

    def number(self, figure, program, image, command):
        return float(self.values[figure, program, image, command])

    def where(self, figure, program=None):
        """(program, image, command, value) of the rows of a figure, in order."""
        return [row[1:] for row in self.rows
                if row[0] == figure and program in (None, row[1])]

    def images(self, program, figure="median_s"):
        return list(dict.fromkeys(image for _, image, _, _ in self.where(figure, program)))

    def commands(self, program, figure="median_s"):
        return list(dict.fromkeys(command for _, _, command, _ in self.where(figure, program)))


def rows_of(image):
    """The row count of an image named kind-width-rows, None for another."""
    parts = image.split("-")
    return int(parts[2]) if len(parts) == 3 else None


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


class Report:
    def __init__(self, figures):
        self.figures = figures
        self.lines = []
        rows = [int(rows) for rows in figures.run("rows").split()]
        self.smallest = min(rows)
        self.largest = max(rows)

    def out(self, *lines):
        self.lines.extend(lines)

    def ms(self, program, image, command):
        return self.figures.number("median_s", program, image, command) * 1000

    def ours_ms(self, program, image):
        """The slower of the two consoles."""
        return max(self.ms(program, image, "ours-dev"), self.ms(program, image, "ours-file"))

    def text(self):
        self.heading()
        for program in PRINTERS:
            self.printer_times(program)
        self.cost_per_row()
        self.converters()
        self.memory()
        self.instructions()
        self.system_calls()
        self.targets()
        return "\n".join(self.lines) + "\n"

    def heading(self):
        run = self.figures.run
        self.out(f"# Benchmark run of {run('date')}", "",
                 f"Machine: {run('machine')}, {run('cpus')} CPUs online, {run('memory_gib')} GiB;"
                 f" kernel {run('kernel')}.",
                 f"Tools: {run('tools')}, {run('compiler')}.")
        if self.figures.has_run("programs"):
            self.out(f"Programs timed: {run('programs')}.")
        else:
            uncommitted = " (with changes not committed)" if run("uncommitted") == "yes" else ""
            self.out(f"Programs built from commit {run('commit')}{uncommitted}.")
        self.out(f"Load average before timing {run('load_before')}, after {run('load_after')}."
                 f" Each figure is the median of {run('runs')} runs after {run('warmup')} warm-up"
                 " runs (hyperfine, wall clock, shell start-up subtracted).", "",
                 "Commands (f = the image, all output to files under build-bench/run/out):", "")
        for program, _, name, command in self.figures.where("command"):
            self.out(f"- {program} {name}: `{command}`")
        self.out("",
                 "ours = the slower of ours-dev (console on /dev/null, a character device: the"
                 " count is",
                 "written after every band or row) and ours-file (console into a file: 128-byte"
                 " blocks).",
                 "floor = the minimal decoder; copy = cp of the image. All times in milliseconds.")

    def printer_times(self, program):
        peers = [peer for peer in PEERS if peer in self.figures.commands(program)]
        names = (["image", "ours-dev", "ours-file", "floor", "copy"] + peers
                 + [f"ours/{peer}" for peer in peers] + ["ours/floor", "ours/copy"])
        self.out("", f"## {program}", "", table_head(names, left=1))
        for image in self.figures.images(program):
            ms = {name: self.ms(program, image, name)
                  for name in ["ours-dev", "ours-file", "floor", "copy"] + peers}
            ours = self.ours_ms(program, image)
            cells = ([image] + [f"{ms[name]:.2f}" for name in ("ours-dev", "ours-file", "floor", "copy")]
                     + [f"{ms[peer]:.1f}" for peer in peers]
                     + [f"{ours / ms[peer]:.3f}" for peer in peers]
                     + [f"{ours / ms['floor']:.2f}", f"{ours / ms['copy']:.2f}"])
            self.out(table_row(cells))

    def cost_per_row(self):
        self.out("", "## Cost per row (ours-dev, and the floor beside it)", "",
                 "Microseconds per image row: the median divided by the rows, and the step from one",
                 "row count to the next divided by the rows added.", "",
                 table_head(["program", "image", "rows", "ms", "µs/row", "µs/row added",
                             "floor µs/row added"], left=2))
        for program in PRINTERS:
            groups = {}  # kind-width: its images, fewest rows first as measured
            for image in self.figures.images(program):
                groups.setdefault(image.rsplit("-", 1)[0], []).append(image)
            for group, images in groups.items():
                last = None
                for image in images:
                    rows = rows_of(image)
                    us = self.ms(program, image, "ours-dev") * 1000
                    cells = [program, group, str(rows), f"{us / 1000:.2f}", f"{us / rows:.3f}"]
                    if last:
                        added = rows - rows_of(last)
                        floor_step = (self.ms(program, image, "floor")
                                      - self.ms(program, last, "floor")) * 1000
                        cells += [f"{(us - self.ms(program, last, 'ours-dev') * 1000) / added:.3f}",
                                  f"{floor_step / added:.3f}"]
                        self.out(table_row(cells))
                    else:
                        self.out(table_row(cells) + " | |")
                    last = image

    def converters(self):
        self.out("", "## Converters", "",
                 table_head(["program", "ours ms", "cp of its input ms", "ours/copy"], left=1))
        for program in CONVERTERS:
            ours, copy = self.ms(program, "sample", "ours"), self.ms(program, "sample", "copy")
            self.out(table_row([program, f"{ours:.2f}", f"{copy:.2f}", f"{ours / copy:.2f}"]))

    def memory(self):
        """Per program and command: the range over the images of each size. A converter has
        one figure, on its sample, which stands for both sizes."""
        self.out("", "## Peak memory (maximum resident set, KiB; for a pipeline its largest"
                 " process)", "",
                 table_head(["program", "command", f"{self.smallest} rows: min-max over images",
                             f"{self.largest} rows: min-max", "largest / smallest"], left=2))
        sizes = {}
        for program, image, command, kib in self.figures.where("peak_kib"):
            rows = rows_of(image)
            for size in (self.smallest, self.largest) if rows is None else (rows,):
                sizes.setdefault((program, command), {}).setdefault(size, []).append(int(kib))
        for (program, command), by_size in sizes.items():
            small, large = by_size[self.smallest], by_size[self.largest]
            self.out(table_row([program, command, f"{min(small)}-{max(small)}",
                                f"{min(large)}-{max(large)}", f"{max(large) / max(small):.2f}"]))

    def instructions(self):
        self.out("", "## Instructions (callgrind: user-space work only, not disturbed by the load)",
                 "", table_head(["program", "image", "ours", "floor", "ours/floor"], left=2))
        for program, image, command, count in self.figures.where("instructions"):
            if command != "ours-dev":
                continue
            ours = float(count)
            floor = self.figures.number("instructions", program, image, "floor")
            self.out(table_row([program, image, f"{ours / 1e6:.1f} M", f"{floor / 1e6:.1f} M",
                                f"{ours / floor:.2f}"]))

    def system_calls(self):
        self.out("", "## System calls (strace -c, whole process)", "",
                 "units = bands of 8 rows (pcxdot) or rows (pcxlaser). The image is read in blocks",
                 "of 4096 bytes, so reads follow the size of the file in blocks; writes follow the",
                 "units: one printer write per unit, and on /dev/null one console write per unit.",
                 "", table_head(["program", "image", "image bytes", "units", "console", "read",
                                 "write", "write/unit", "all calls"], left=2, also_left=[5]))
        for program, image, command, reads in self.figures.where("reads"):
            units = rows_of(image) // 8 if program == "pcxdot" else rows_of(image)
            writes = int(self.figures.values["writes", program, image, command])
            calls = self.figures.values["calls", program, image, command]
            size = self.figures.values["image_bytes", "-", image, "-"]
            self.out(table_row([program, image, size, str(units), CONSOLE_OF[command], reads,
                                str(writes), f"{writes / units:.3f}", calls]))

    def targets(self):
        self.out("", "## Targets", "")
        for program in PRINTERS:
            worst, worst_at = 0, ""
            dev, file = [], []
            for image in self.figures.images(program):
                ours = self.ours_ms(program, image)
                for peer in PEERS:
                    if peer in self.figures.commands(program):
                        ratio = ours / self.ms(program, image, peer)
                        if ratio > worst:
                            worst, worst_at = ratio, f"{image} against {peer}"
                if rows_of(image) == self.largest:
                    floor = self.ms(program, image, "floor")
                    dev.append(self.ms(program, image, "ours-dev") / floor)
                    file.append(self.ms(program, image, "ours-file") / floor)
            self.out(f"- {program} faster than every peer on every image:"
                     f" {yes(worst < 1)} (the closest: ours/peer {worst:.3f}, {worst_at}).")
            self.out(f"- {program} within 1.5x of the floor on the {self.largest}-row images"
                     f" (median of {len(dev)} ratios): ours-dev {median(dev):.2f},"
                     f" ours-file {median(file):.2f}:"
                     f" {yes(median(dev) <= 1.5 and median(file) <= 1.5)}.")
            peak = {self.smallest: 0, self.largest: 0}
            for _, image, command, kib in self.figures.where("peak_kib", program):
                if command == "ours-dev" and rows_of(image) in peak:
                    peak[rows_of(image)] = max(peak[rows_of(image)], int(kib))
            small, large = peak[self.smallest], peak[self.largest]
            self.out(f"- {program} peak memory {small} KiB on {self.smallest} rows, {large} KiB on"
                     f" {self.largest} rows ({100 * (large - small) / small:+.1f}%):"
                     f" {yes(0.9 * small <= large <= 1.1 * small)}.")


def table_head(names, left, also_left=()):
    """The heading and the rule of a table: the first `left` columns and also_left
    (numbered from 1) align left, the others right."""
    rules = ["---" if number <= left or number in also_left else "---:"
             for number in range(1, len(names) + 1)]
    return table_row(names) + "\n" + "|" + "|".join(rules) + "|"


def table_row(cells):
    return "| " + " | ".join(cells) + " |"


def yes(held):
    return "yes" if held else "NO"


def main():
    if len(sys.argv) > 2:
        print("usage: bench/report.py [RUN]", file=sys.stderr)
        return 2
    run = os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                          else os.path.join(ROOT, "build-bench", "run"))
    try:
        text = Report(Figures(os.path.join(run, "figures.tsv"))).text()
    except (OSError, ValueError) as error:
        print(f"bench: no report: {error}", file=sys.stderr)
        return 1
    except KeyError as error:
        print(f"bench: no report: figures.tsv in {run} has no figure {error}", file=sys.stderr)
        return 1
    report = os.path.join(run, "report.md")
    with open(report, "w", encoding="utf-8") as out:
        out.write(text)
    shown = os.path.relpath(report, ROOT) if report.startswith(ROOT + os.sep) else report
    print(text + f"\nReport kept in {shown}.")
    return 0

if __name__ == "__main__":
    sys.exit(main())
