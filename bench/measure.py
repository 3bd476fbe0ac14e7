#!/usr/bin/python3
"""Measures the benchmark and writes its figures to RUN/figures.tsv.

Times pcxdot and pcxlaser against the Debian tools a user would print a PCX
image with instead (netpbm's pipelines to ESC/P and PCL, ImageMagick's PCL
writer) and against floors (a copy of the image, a minimal decoder that
writes one printer command per band or row), and the two converters against
a copy of their input; takes the peak memory on the smallest and the largest
image, the system call counts and the instruction counts. It writes figures
only: bench/report.py makes the report from them.

scripts/bench runs it after the set-up and the build, as
  bench/measure.py --run DIR --bin DIR --tools DIR --sample-maker FILE
                   --rows "480 4096" --warmup 1 --runs 3 [--programs-given]

Every command is held as a list of stages, each an argument list, with the
files for its standard input and output, and runs without a shell. The one
text made from a command is the command line given to hyperfine, which runs
it through its shell and subtracts that shell's start-up from the times.
"""

import argparse
import contextlib
import datetime
import json
import os
import re
import shlex
import subprocess
import sys
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The sources the four programs are built from: a change in one of them that
# is not committed is named in the report beside the commit.
PROGRAM_SOURCES = ["CMakeLists.txt", "cmake", "common", "host", "pcx", "pcxdot", "pcxlaser",
                   "constants", "const2dbf", "dbf2const"]

# The floor printer's mode for each printing program.
FLOOR_MODE = {"pcxdot": "dot", "pcxlaser": "laser"}

# ImageMagick's program, not a stand-in of the same name earlier on PATH.
MAGICK_CANDIDATES = ["/usr/bin/convert-im6.q16", "/usr/bin/convert", "/usr/bin/magick"]

# Debian's ImageMagick policy refuses images over 16384 rows, and past 256 MiB
# it keeps its pixels on disk; the benchmark's own policy file, for its runs
# alone, lifts the height limit and lets it keep the largest image in memory.
MAGICK_POLICY = """<policymap>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="memory" value="4GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="area" value="2GP"/>
</policymap>
"""


class BenchError(Exception):
    """A check or a measurement that failed: the run stops with its message."""


@dataclass
class Command:
    """Stages joined by pipes; stdin and stdout are file names, None for /dev/null."""
    stages: list
    stdin: str = None
    stdout: str = None


@dataclass
class Image:
    """A benchmark image, named kind-width-rows unless named otherwise."""
    kind: str
    width: int
    rows: int
    name: str = ""

    def __post_init__(self):
        self.name = self.name or f"{self.kind}-{self.width}-{self.rows}"

    @property
    def pcx(self):
        return f"img/{self.name}.pcx"

    @property
    def answers(self):
        return f"img/{self.name}.answers"


class Figures:
    """The rows of figures.tsv: figure, program, image, command, value ("-" where none)."""

    HEADER = ("figure", "program", "image", "command", "value")

    def __init__(self):
        self.rows = []

    def add(self, figure, value, program="-", image="-", command="-"):
        row = tuple(str(part) for part in (figure, program, image, command, value))
        if any("\t" in part or "\n" in part for part in row):
            raise BenchError(f"a figure holds a tab or a line end: {row}")
        self.rows.append(row)

    def write(self, path):
        """Writes all rows at once, so the file is always one whole run."""
        with open(path + ".part", "w", encoding="utf-8") as out:
            for row in [self.HEADER] + self.rows:
                out.write("\t".join(row) + "\n")
        os.replace(path + ".part", path)


class Bench:
    def __init__(self, options):
        self.options = options
        self.bin = options.bin
        self.tools = options.tools
        self.rows = [int(rows) for rows in options.rows.split()]
        self.smallest = min(self.rows)
        self.largest = max(self.rows)
        self.magick = find_magick()
        self.figures = Figures()
        self.images = [Image(kind, width, rows) for kind in ("noise", "text", "white")
                       for width in (640, 960) for rows in self.rows]

    # ------------------------------------------------------------ commands
    def commands_of(self, program, image):
        """The timed commands of a printing program on one image, by name, in table order.
        Each writes its output to a file under out/."""
        f = image.pcx
        decode = [["pcxtoppm", f], ["ppmtopgm"], ["pgmtopbm", "-threshold"]]
        ours = os.path.join(self.bin, program)
        floor = os.path.join(self.tools, "floor_print")
        commands = {
            "ours-dev": Command([[ours]], stdin=image.answers, stdout="/dev/null"),
            "ours-file": Command([[ours]], stdin=image.answers, stdout="out/console.txt"),
            "floor": Command([[floor, FLOOR_MODE[program], f, "out/floor.prn"]]),
            "copy": Command([["cp", f, "out/copy.pcx"]]),
        }
        if program == "pcxdot":
            commands["netpbm"] = Command(
                decode + [["pbmtoepson", "-protocol=escp", "-dpi=80"]], stdout="out/netpbm.esc")
        else:
            commands["netpbm"] = Command(
                decode + [["pbmtolj", "-resolution", "150"]], stdout="out/netpbm.pcl")
            commands["magick"] = Command(
                [[self.magick, f, "-negate", "-density", "150", "pcl:out/magick.pcl"]])
        return commands

    def converter_commands(self, program):
        """A converter on the sample, and cp of its input file."""
        source = {"const2dbf": "out/sample.kdt", "dbf2const": "out/sample.dbf"}[program]
        copy = "out/copy" + os.path.splitext(source)[1]
        return {
            "ours": Command([[os.path.join(self.bin, program)]],
                            stdin=f"out/{program}.answers", stdout="/dev/null"),
            "copy": Command([["cp", source, copy]]),
        }

    def images_of(self, program):
        """pcxdot takes rows of 640 pixels at most."""
        return [image for image in self.images if program == "pcxlaser" or image.width == 640]

    def shown(self, command):
        """The command as the report shows it: bin/, bench/ and convert for the long paths."""
        def short(word):
            for directory, name in ((self.bin, "bin"), (self.tools, "bench")):
                if os.path.dirname(word) == directory:
                    return name + "/" + os.path.basename(word)
            return "convert" if word == self.magick else word
        return shell_text(Command([[short(word) for word in stage] for stage in command.stages],
                                  command.stdin, command.stdout))

    # ------------------------------------------------------------ the run
    def make_inputs(self):
        for directory in ("img", "out", "magick"):
            os.makedirs(directory, exist_ok=True)
        with open("magick/policy.xml", "w", encoding="ascii") as policy:
            policy.write(MAGICK_POLICY)
        os.environ["MAGICK_CONFIGURE_PATH"] = os.path.abspath("magick")
        for image in self.images:
            check_call([os.path.join(self.tools, "make_pcx"), image.kind, str(image.width),
                        str(image.rows), image.pcx])
            with open(image.answers, "wb") as answers:
                answers.write(f"{image.pcx}\r\ny\r\n".encode("ascii"))
            self.figures.add("image_bytes", os.path.getsize(image.pcx), image=image.name)
        # The converters: a constants file made from the sample, and its table.
        check_call([self.options.sample_maker, os.path.join(ROOT, "examples", "sample.txt"),
                    "out/sample.kdt"])
        with open("out/const2dbf.answers", "wb") as answers:
            answers.write(b"out/sample.kdt\r\nout/sample.dbf\r\n")
        with open("out/dbf2const.answers", "wb") as answers:
            answers.write(b"out/sample.dbf\r\nout/back.kdt\r\n")

    def check_outputs(self):
        """Before anything is timed: every command runs, ours print what the floor prints
        byte for byte, and netpbm and ImageMagick decode the images to the very picture that
        the floor (so ours) decodes. ImageMagick reads this monochrome PCX with black and
        white swapped, whatever the palette says, so it is given -negate to print the same
        picture (which costs it nothing measurable)."""
        print("Checking the outputs...")
        for program in ("pcxdot", "pcxlaser"):
            for image in self.images_of(program):
                commands = self.commands_of(program, image)
                # The floor first, so that each of ours is compared with it as it runs.
                for name in ["floor"] + [name for name in commands if name != "floor"]:
                    if not run(commands[name]):
                        raise BenchError(f"{program}/{name} failed on {image.name}")
                    if name.startswith("ours") and not same_file("print.prn", "out/floor.prn"):
                        raise BenchError(f"{program} and the floor differ on {image.name}")
                with open("out/console.txt", "rb") as console:
                    if b"SUCCESSFULL" not in console.read()[-13:]:
                        raise BenchError(f"{program} did not finish {image.name}")
        for image in self.images:
            check_call([os.path.join(self.tools, "floor_print"), "pbm", image.pcx, "out/ours.pbm"])
            netpbm = Command([["pcxtoppm", image.pcx], ["ppmtopgm"], ["pgmtopbm", "-threshold"]],
                             stdout="out/netpbm.pbm")
            if not run(netpbm) or not same_file("out/ours.pbm", "out/netpbm.pbm"):
                raise BenchError(f"netpbm decodes {image.name} otherwise")
            # ImageMagick's PBM writer takes seconds on the largest images: the
            # smaller ones show that it reads the file as we do.
            if image.rows > 4096:
                continue
            magick = Command([[self.magick, image.pcx, "-negate", "pbm:out/magick.pbm"]])
            if not run(magick) or not same_file("out/ours.pbm", "out/magick.pbm"):
                raise BenchError(f"ImageMagick decodes {image.name} otherwise")
        for program in ("const2dbf", "dbf2const"):
            ours = self.converter_commands(program)["ours"]
            ours.stdout = "out/console.txt"
            if not run(ours):
                raise BenchError(f"{program} failed")
            with open("out/console.txt", "rb") as console:
                if b"SUCCESSFUL" not in console.read():
                    raise BenchError(f"{program} failed")

    def time_all(self):
        options = self.options
        load_before = load_average()
        print(f"Timing ({options.warmup} warm-ups, {options.runs} runs per command;"
              f" load {load_before})...")
        for program in ("pcxdot", "pcxlaser"):
            for image in self.images_of(program):
                print(f"  {program} {image.name}")
                self.time_commands(program, image.name, self.commands_of(program, image))
        print("  const2dbf, dbf2const")
        for program in ("const2dbf", "dbf2const"):
            self.time_commands(program, "sample", self.converter_commands(program))
        self.figures.add("load_before", load_before)
        self.figures.add("load_after", load_average())

    def time_commands(self, program, image, commands):
        """hyperfine: wall clock, median, mean and standard deviation in seconds."""
        export = "out/hyperfine.json"
        args = ["hyperfine", "--style", "none", "--warmup", str(self.options.warmup),
                "--runs", str(self.options.runs), "--export-json", export]
        for name, command in commands.items():
            args += ["-n", name, shell_text(command)]
        check_call(args, stdout=subprocess.DEVNULL)
        with open(export, encoding="utf-8") as results:
            results = json.load(results)["results"]
        for name, result in zip(commands, results, strict=True):
            if result["command"] != name:
                raise BenchError(f"hyperfine names {result['command']} where {name} was timed")
            for statistic in ("median", "mean", "stddev"):
                self.figures.add(statistic + "_s", repr(result[statistic]), program, image, name)

    def measure_memory(self):
        """The maximum resident set of the largest process, on the smallest and the
        largest images; the peers and the floor beside ours on /dev/null."""
        print("Peak memory...")
        for program in ("pcxdot", "pcxlaser"):
            for image in self.images_of(program):
                if image.rows not in (self.smallest, self.largest):
                    continue
                for name, command in self.commands_of(program, image).items():
                    if name not in ("ours-file", "copy"):
                        self.figures.add("peak_kib", peak_kib(command), program, image.name, name)
        for program in ("const2dbf", "dbf2const"):
            command = self.converter_commands(program)["ours"]
            self.figures.add("peak_kib", peak_kib(command), program, "sample", "ours")

    def count_calls(self):
        """strace -c of the whole process, with the console on /dev/null and into a file."""
        print("System calls...")
        for program, width in (("pcxdot", 640), ("pcxlaser", 960)):
            for kind in ("noise", "white"):
                for rows in self.rows:
                    image = Image(kind, width, rows)
                    commands = self.commands_of(program, image)
                    for name in ("ours-dev", "ours-file"):
                        calls = system_calls(commands[name])
                        for figure in ("reads", "writes", "calls"):
                            self.figures.add(figure, calls[figure], program, image.name, name)

    def count_instructions(self):
        """User-space instructions, counted by callgrind: the same whatever else the
        machine is doing."""
        print("Instructions...")
        for program in ("pcxdot", "pcxlaser"):
            for image in self.images_of(program):
                if image.rows not in (self.smallest, self.largest):
                    continue
                commands = self.commands_of(program, image)
                for name in ("ours-dev", "floor"):
                    self.figures.add("instructions", instructions(commands[name]),
                                     program, image.name, name)

    def describe(self):
        """The run, the machine, the tools and the commands, as the report shows them."""
        options = self.options
        figures = self.figures
        figures.add("date", datetime.datetime.now(datetime.timezone.utc)
                    .strftime("%Y-%m-%d %H:%M UTC"))
        figures.add("warmup", options.warmup)
        figures.add("runs", options.runs)
        figures.add("rows", " ".join(str(rows) for rows in self.rows))
        lscpu = output(["lscpu"])
        figures.add("machine", (re.findall(r"^Model name: *(.*)$", lscpu, re.M) or ["?"])[0])
        figures.add("cpus", output(["nproc"]).strip())
        memory = re.search(r"^Mem: +(\d+)", output(["free", "-g"]), re.M)
        figures.add("memory_gib", memory.group(1) if memory else "?")
        figures.add("kernel", f"{os.uname().sysname} {os.uname().release}")
        tools = output(["dpkg-query", "-W", "-f=${Package} ${Version}, ",
                        "hyperfine", "netpbm", "imagemagick"], check=False)
        figures.add("tools", tools.rstrip(", "))
        figures.add("compiler", output(["g++", "--version"]).splitlines()[0])
        if options.programs_given:
            figures.add("programs", self.bin)
        else:
            commit = output(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], check=False)
            figures.add("commit", commit.strip() or "unknown")
            status = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--"]
                                    + PROGRAM_SOURCES, capture_output=True, text=True)
            dirty = status.returncode != 0 or status.stdout.strip() != ""
            figures.add("uncommitted", "yes" if dirty else "no")
        example = Image("", 0, 0, name="IMAGE")  # the report shows IMAGE for the image
        for program in ("pcxdot", "pcxlaser"):
            for name, command in self.commands_of(program, example).items():
                figures.add("command", self.shown(command), program, "IMAGE", name)


# ---------------------------------------------------------------- running commands
def shell_text(command):
    """The command line of a command, each word quoted where the shell needs it."""
    text = " | ".join(shlex.join(stage) for stage in command.stages)
    if command.stdin:
        text += " < " + shlex.quote(command.stdin)
    if command.stdout:
        text += " > " + shlex.quote(command.stdout)
    return text


@contextlib.contextmanager
def streams(command):
    """The command's standard input and output, opened as the shell's < and > would."""
    with contextlib.ExitStack() as files:
        source = files.enter_context(open(command.stdin or os.devnull, "rb"))
        sink = files.enter_context(open(command.stdout or os.devnull, "wb"))
        yield source, sink


def run(command, wrap=lambda number, argv: argv):
    """Runs the stages joined by pipes, each through wrap(stage number from 1, argv);
    True when every stage exits with 0."""
    with streams(command) as (source, sink):
        processes = []
        for number, argv in enumerate(command.stages, 1):
            last = number == len(command.stages)
            process = subprocess.Popen(wrap(number, argv), stdin=source,
                                       stdout=sink if last else subprocess.PIPE)
            if processes:
                source.close()  # the next stage holds it; a stage that ends early is seen
            source = process.stdout
            processes.append(process)
        return all([process.wait() == 0 for process in processes])


def peak_kib(command):
    """/usr/bin/time -f %M on every stage: the largest maximum resident set, in KiB."""
    def timed(number, argv):
        return ["/usr/bin/time", "-f", "%M", "-o", f"out/peak-{number}.txt"] + argv
    if not run(command, timed):
        raise BenchError(f"failed under /usr/bin/time: {shell_text(command)}")
    peaks = []
    for number in range(1, len(command.stages) + 1):
        with open(f"out/peak-{number}.txt", encoding="ascii") as report:
            peaks.append(int(report.read().split()[-1]))
    return max(peaks)


def system_calls(command):
    """strace -c: the calls of read and write, and of all system calls."""
    def traced(number, argv):
        return ["strace", "-c", "-o", "out/strace.txt"] + argv
    if not run(command, traced):
        raise BenchError(f"failed under strace: {shell_text(command)}")
    calls = {"reads": 0, "writes": 0, "calls": 0}
    names = {"read": "reads", "write": "writes", "total": "calls"}
    with open("out/strace.txt", encoding="utf-8") as report:
        for line in report:
            words = line.split()
            if len(words) >= 4 and words[-1] in names:
                calls[names[words[-1]]] = int(words[3])  # % time, seconds, usecs/call, calls
    return calls


def instructions(command):
    """The instructions that callgrind collects from the one program of the command."""
    (argv,) = command.stages
    with streams(command) as (source, sink):
        result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
                                + argv, stdin=source, stdout=sink, stderr=subprocess.PIPE,
                                text=True, check=False)
    collected = re.search(r"Collected : (\d+)", result.stderr)
    if result.returncode != 0 or not collected:
        raise BenchError(f"failed under callgrind: {shell_text(command)}\n{result.stderr}")
    return int(collected.group(1))


def check_call(args, **redirects):
    if subprocess.run(args, check=False, **redirects).returncode != 0:
        raise BenchError(f"failed: {shlex.join(args)}")


def output(args, check=True):
    result = subprocess.run(args, capture_output=True, text=True, check=False)
    if check and result.returncode != 0:
        raise BenchError(f"failed: {shlex.join(args)}\n{result.stderr}")
    return result.stdout


def same_file(first, second):
    with open(first, "rb") as one, open(second, "rb") as other:
        return one.read() == other.read()


def load_average():
    with open("/proc/loadavg", encoding="ascii") as load:
        return " ".join(load.read().split()[:3])


def find_magick():
    for candidate in MAGICK_CANDIDATES:
        if os.access(candidate, os.X_OK):
            version = subprocess.run([candidate, "-version"], capture_output=True, text=True,
                                     check=False)
            if "ImageMagick" in version.stdout:
                return candidate
    raise BenchError("ImageMagick's convert not found")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--run", required=True, help="the run directory: images, outputs, figures")
    parser.add_argument("--bin", required=True, help="the directory of the four programs")
    parser.add_argument("--tools", required=True, help="the directory of make_pcx and floor_print")
    parser.add_argument("--sample-maker", required=True, help="the make_sample tool")
    parser.add_argument("--rows", required=True, help="the row counts of the images")
    parser.add_argument("--warmup", type=int, required=True)
    parser.add_argument("--runs", type=int, required=True)
    parser.add_argument("--programs-given", action="store_true",
                        help="the programs are not the ones built from this checkout")
    options = parser.parse_args()
    for directory in ("bin", "tools"):
        setattr(options, directory, os.path.abspath(getattr(options, directory)))
    options.sample_maker = os.path.abspath(options.sample_maker)
    sys.stdout.reconfigure(line_buffering=True)
    os.chdir(options.run)
    try:
        bench = Bench(options)
        bench.make_inputs()
        bench.check_outputs()
        bench.time_all()
        bench.measure_memory()
        bench.count_calls()
        bench.count_instructions()
        bench.describe()
    except BenchError as error:
        print(f"bench: {error}", file=sys.stderr)
        return 1
    bench.figures.write("figures.tsv")
    return 0


if __name__ == "__main__":
    sys.exit(main())
