"""The queue builds of the printing programs against a real CUPS.

    cups_queue_test.py EXAMPLES WORK DEFAULT-DOT DEFAULT-LASER NAMED-DOT
        NAMED-LASER CAPTURE-DOT CAPTURE-LASER DEVICE-DOT DEVICE-LASER

DEFAULT-* are the shipped queue builds (LPT1 "cups:", the default
destination), NAMED-* queue builds whose LPT1 is "cups:chelator-test",
CAPTURE-* the capture builds (print.prn in the folder they run in), DEVICE-*
the test builds whose LPT1 is the file LPT1 of that folder. A cupsd of the
test's own (cups_service.py) has the queue chelator-test, raw to a socket
listener of the test, and chelator-eve, raw to ippeveprinter, the default
destination. The cases:

- each program's stream reaches both printers byte for byte as the capture
  build writes it, one job per print, named after the program and image;
- a declined print and a refused image make no job at all;
- Ctrl-C and SIGTERM in the middle of a print cancel the job, and nothing
  reaches the printer;
- a disabled queue, one that rejects jobs, one the user may not print to,
  an unknown queue, no default destination and a stopped service are 152,
  152, 005, 002, 002 and 152 before the first prompt, where the device
  build has its failed open; a queue disabled while the question waits is
  152 at the first byte, with no job;
- the queue's calls failing as the kernel fails them (strace): a refused
  connection 152 at the open, no watcher 160 at the first byte and no job;
  the service killed mid-print, 152 at the next write.

Exit code 77 (skipped), saying why, where cupsd cannot start.
"""

import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import termios
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cups_service import (CANCELED, COMPLETED, WAIT, EvePrinter, Listener,  # noqa: E402
                          Service, Unavailable, wait_until)

failures = 0


def fail(what):
    global failures
    failures += 1
    print(f"FAIL {what}")


def check(what, ok):
    if not ok:
        fail(what)
    return ok


PROGRAMS = ("pcxdot", "pcxlaser")
NAMED = "chelator-test"
DEFAULT = "chelator-eve"
PRINT = b"sample.pcx\r\ny\r\n"


def run(program, folder, answers, env):
    result = subprocess.run([program], cwd=folder, input=answers, capture_output=True,
                            env=env, timeout=WAIT)
    return result.returncode, result.stdout


def runtime_error(output):
    """The number and place of the run-time error that output ends with."""
    found = re.search(rb"Runtime error (\d{3}) at ([0-9A-F]{4}:[0-9A-F]{4})\.\r\n$", output)
    return (int(found.group(1)), found.group(2).decode()) if found else None


class Programs:
    def __init__(self, argv):
        self.default = dict(zip(PROGRAMS, argv[0:2]))
        self.named = dict(zip(PROGRAMS, argv[2:4]))
        self.capture = dict(zip(PROGRAMS, argv[4:6]))
        self.device = dict(zip(PROGRAMS, argv[6:8]))


def folder_with_sample(work, name, examples):
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(examples, "sample.pcx"), folder)
    shutil.copy(os.path.join(examples, "sample.txt"), folder)
    return folder


def print_cases(service, listener, eve, programs, work, examples):
    """Both builds of both programs: the capture build's bytes, one job each."""
    for program in PROGRAMS:
        folder = folder_with_sample(work, f"capture-{program}", examples)
        code, captured_output = run(programs.capture[program], folder, PRINT, service.env)
        with open(os.path.join(folder, "print.prn"), "rb") as capture:
            expected = capture.read()
        check(f"{program}: the capture build prints", code == 0 and expected)

        folder = folder_with_sample(work, f"named-{program}", examples)
        before = service.job_ids(NAMED)
        code, output = run(programs.named[program], folder, PRINT, service.env)
        check(f"{program} cups:{NAMED}: exit 0 and the capture build's console ({code})",
              code == 0 and output == captured_output)
        jobs = [j for j in service.jobs(NAMED) if j[0] not in before]
        if check(f"{program} cups:{NAMED}: one job ({jobs})", len(jobs) == 1):
            job, _, name = jobs[-1]
            check(f"{program}: the job named after program and image ({name!r})",
                  name == f"{program} sample.pcx")
            check(f"{program}: job {job} completed", service.ended(NAMED, job) == COMPLETED)
            received = wait_until("the listener's job", lambda: listener.jobs()[len(before):])
            check(f"{program} cups:{NAMED}: the printer's bytes are the capture's "
                  f"({len(received[-1])} of {len(expected)} bytes)", received[-1] == expected)

        folder = folder_with_sample(work, f"default-{program}", examples)
        kept = eve.files()
        before = service.job_ids(DEFAULT)
        code, output = run(programs.default[program], folder, PRINT, service.env)
        check(f"{program} cups: exit 0 and the capture build's console ({code})",
              code == 0 and output == captured_output)
        jobs = [j for j in service.jobs(DEFAULT) if j[0] not in before]
        if check(f"{program} cups: one job on the default destination ({jobs})",
                 len(jobs) == 1):
            job, _, name = jobs[-1]
            check(f"{program} cups: the job's name ({name!r})", name == f"{program} sample.pcx")
            check(f"{program} cups: job {job} completed", service.ended(DEFAULT, job) == COMPLETED)
            new = [f for f in eve.files() if f not in kept]
            if check(f"{program} cups: ippeveprinter kept one job ({new})", len(new) == 1):
                with open(os.path.join(eve.spool, new[0]), "rb") as kept_job:
                    got = kept_job.read()
                check(f"{program} cups: ippeveprinter's bytes are the capture's "
                      f"({len(got)} of {len(expected)})", got == expected)


def no_job_cases(service, listener, programs, work, examples):
    """A declined print and a refused image: the questions, and no job."""
    cases = [("declined", b"sample.pcx\r\nn\r\n", 0), ("not a PCX", b"sample.txt\r\n", None),
             ("missing", b"missing.pcx\r\n", None)]
    for program in PROGRAMS:
        folder = folder_with_sample(work, f"nojob-{program}", examples)
        for what, answers, code_wanted in cases:
            before = service.job_ids(NAMED)
            code, output = run(programs.named[program], folder, answers, service.env)
            _, device_output = run(programs.capture[program], folder, answers, service.env)
            check(f"{program} {what}: the capture build's console ({code}, {output!r})",
                  output == device_output and (code_wanted is None or code == code_wanted))
            check(f"{program} {what}: no job", service.job_ids(NAMED) == before)


class OnConsole:
    """A program whose standard output is a pseudo-terminal with XON/XOFF (a
    character device, which gets each step at once), its input a pipe."""

    def __init__(self, program, folder, env):
        self.screen, console = os.openpty()
        tty.setraw(console)
        mode = termios.tcgetattr(console)
        mode[0] |= termios.IXON
        termios.tcsetattr(console, termios.TCSANOW, mode)
        self.filler = os.open(os.ttyname(console), os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK)
        self.process = subprocess.Popen([program], cwd=folder, stdin=subprocess.PIPE,
                                        stdout=console, stderr=subprocess.DEVNULL, env=env)
        os.close(console)
        self.shown = bytearray()

    def type(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def wait_for(self, text):
        while not self.shown.endswith(text):
            ready, _, _ = select.select([self.screen], [], [], WAIT)
            if not ready:
                raise TimeoutError(f"no {text!r}: {bytes(self.shown)!r}")
            self.shown += os.read(self.screen, 4096)

    def stop_output(self):
        """XOFF: the console's output stops, so that the program's next write
        to it waits, once the terminal has taken the XOFF: a write that it no
        longer takes (one that it takes is a NUL on the screen)."""
        os.write(self.screen, b"\x13")

        def stopped():
            try:
                os.write(self.filler, b"\0")
                return False
            except BlockingIOError:
                return True
        wait_until("the console stopped", stopped)

    def end(self):
        """Lets the console's output go on (XON), waits for the program's
        end: its exit code, and what it showed."""
        os.write(self.screen, b"\x11")
        self.close_filler()  # the terminal ends with the program's end
        shown = bytearray()
        while True:
            ready, _, _ = select.select([self.screen], [], [], WAIT)
            if not ready:
                raise TimeoutError(f"no end: {bytes(shown[-80:])!r}")
            try:
                chunk = os.read(self.screen, 65536)
            except OSError:  # the terminal's last writer has gone
                break
            if not chunk:
                break
            shown += chunk
        self.shown += shown
        code = self.process.wait(WAIT)
        while select.select([self.screen], [], [], 0)[0]:
            try:
                chunk = os.read(self.screen, 65536)
            except OSError:  # the terminal's last writer has gone
                break
            if not chunk:
                break
            self.shown += chunk
        return code, bytes(self.shown)

    def close_filler(self):
        if self.filler is not None:
            os.close(self.filler)
            self.filler = None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.close_filler()
        os.close(self.screen)


def interrupt_cases(service, listener, programs, work, examples):
    """Ended mid-print: the job cancelled, the printer given nothing.

    The console is stopped with XOFF once the question is asked: the print
    sends the set-up and the first rows, making the job, and waits at its
    first count on the console, in the middle of its job."""
    for program, ending, code_wanted in (("pcxdot", signal.SIGINT, 255),
                                         ("pcxlaser", signal.SIGTERM, -signal.SIGTERM),
                                         ("pcxdot", signal.SIGTERM, -signal.SIGTERM)):
        what = f"{program} ended by {ending.name} mid-print"
        folder = folder_with_sample(work, f"interrupt-{program}", examples)
        before_jobs = service.job_ids(NAMED)
        before_received = len(listener.jobs())
        run = OnConsole(programs.named[program], folder, service.env)
        try:
            run.type(b"sample.pcx\r\n")
            run.wait_for(b"Y/N ")
            run.stop_output()
            run.type(b"y\r\n")

            def open_job():
                jobs = [j for j in service.jobs(NAMED) if j[0] not in before_jobs]
                return jobs and jobs[-1]
            job, _, _ = wait_until("the job", open_job)
            run.process.send_signal(ending)
            code, shown = run.end()
        finally:
            run.close()
        check(f"{what}: ended by it ({code})", code == code_wanted)
        check(f"{what}: no SUCCESSFULL", b"SUCCESSFULL" not in shown)
        check(f"{what}: job {job} cancelled", service.ended(NAMED, job) == CANCELED)
        check(f"{what}: nothing printed", len(listener.jobs()) == before_received)


def kernel_cases(service, programs, work, examples, places):
    """The queue's own calls failing as the kernel fails them (strace's fault
    injection): the connection to the service refused is 152 before the
    first prompt; no watcher (fork or its pipe refused) is 160 at the first
    byte, with no job made. Skipped without strace."""
    strace = shutil.which("strace")
    if strace is None:
        print("kernel cases skipped: no strace")
        return
    # Each failing only past the calls that a declined print makes (a
    # sanitizer's runtime makes some of its own at the start).
    cases = [("connect refused", "connect", "ECONNREFUSED", 152, True),
             ("no fork for the watcher", "clone,clone3,fork,vfork", "EAGAIN", 160, False),
             ("no pipe for the watcher", "pipe,pipe2", "EMFILE", 160, False)]
    for program in PROGRAMS:
        folder = folder_with_sample(work, f"kernel-{program}", examples)
        for what, calls, error, number, at_open in cases:
            # Refused connections: every one of them.
            when = "1+" if at_open else calls_made(strace, calls, programs.named[program],
                                                    folder, service.env) + 1
            jobs = service.job_ids()
            code, output = run_traced(strace, f"{calls}:error={error}:when={when}",
                                      programs.named[program], folder, service.env)
            got = runtime_error(output)
            at = got and (got[1] == places[program][1]) == at_open
            check(f"{program} {what}: {number} {'at the open' if at_open else 'at the first byte'}"
                  f" ({code}, {output[-60:]!r})",
                  code == number and got and got[0] == number and at)
            check(f"{program} {what}: no job", service.job_ids() == jobs)


def calls_made(strace, calls, program, folder, env):
    """How many of `calls` a declined print makes."""
    trace = os.path.join(folder, "trace.txt")
    subprocess.run([strace, "-o", trace, "-e", f"trace={calls}", program], cwd=folder,
                   input=b"sample.pcx\r\nn\r\n", capture_output=True, env=env, timeout=WAIT,
                   check=True)
    with open(trace) as lines:
        return sum(1 for line in lines if not line.startswith("+++"))


def run_traced(strace, injected, program, folder, env):
    result = subprocess.run([strace, "-o", "/dev/null", "-e", f"inject={injected}", program],
                            cwd=folder, input=PRINT, capture_output=True, env=env,
                            timeout=WAIT)
    return result.returncode, result.stdout


def service_gone_case(service, programs, work, examples):
    """The print service killed in the middle of a print: the next write
    that reaches it fails, 152, and the run ends without SUCCESSFULL."""
    folder = folder_with_sample(work, "gone", examples)
    jobs = service.job_ids(NAMED)
    console = OnConsole(programs.named["pcxlaser"], folder, service.env)
    try:
        console.type(b"sample.pcx\r\n")
        console.wait_for(b"Y/N ")
        console.stop_output()
        console.type(b"y\r\n")
        wait_until("the job", lambda: [j for j in service.job_ids(NAMED) if j not in jobs])
        service.cupsd.kill()
        service.cupsd.wait(WAIT)
        service.cupsd = None
        code, shown = console.end()
    finally:
        console.close()
    got = runtime_error(shown)
    check(f"pcxlaser, the service gone mid-print: 152 ({code}, {shown[-60:]!r})",
          code == 152 and got and got[0] == 152)
    check("pcxlaser, the service gone mid-print: no SUCCESSFULL", b"SUCCESSFULL" not in shown)


def refusal_cases(service, listener, programs, work, examples):
    """A queue that cannot print: the error before the first prompt."""
    places = {}
    for program in PROGRAMS:
        folder = folder_with_sample(work, f"device-{program}", examples)
        _, output = run(programs.device[program], folder, PRINT, service.env)
        places[program] = runtime_error(output)
        check(f"{program}: the device build's failed open ({output!r})",
              places[program] and places[program][0] == 2 and output.startswith(b"Runtime"))

    def refused(what, number, build, env=None):
        for program in PROGRAMS:
            folder = folder_with_sample(work, f"refused-{program}", examples)
            jobs = service.job_ids() if service.cupsd else None
            code, output = run(build[program], folder, PRINT, env or service.env)
            check(f"{program} {what}: {number:03} before the first prompt ({code}, {output!r})",
                  code == number and output.startswith(b"Runtime error")
                  and runtime_error(output) == (number, places[program][1]))
            if jobs is not None:
                check(f"{program} {what}: no job", service.job_ids() == jobs)

    service.run(["cupsdisable", NAMED])
    refused("disabled queue", 152, programs.named)
    service.run(["cupsenable", NAMED])
    service.run(["cupsreject", NAMED])
    refused("rejecting queue", 152, programs.named)
    service.run(["cupsaccept", NAMED])
    service.run(["lpadmin", "-p", NAMED, "-u", f"deny:{os.environ.get('USER', 'root')}"])
    refused("user denied", 5, programs.named)
    service.run(["lpadmin", "-p", NAMED, "-u", "allow:all"])
    refused("unknown default destination", 2, programs.default,
            dict(service.env, LPDEST="no-such-queue"))

    # Disabled while the question waits: refused at the first byte.
    for program in PROGRAMS:
        folder = folder_with_sample(work, f"late-{program}", examples)
        jobs = service.job_ids(NAMED)
        console = OnConsole(programs.named[program], folder, service.env)
        try:
            console.type(b"sample.pcx\r\n")
            console.wait_for(b"Y/N ")
            service.run(["cupsdisable", NAMED])
            console.type(b"y\r\n")
            code, output = console.end()
        finally:
            console.close()
            service.run(["cupsenable", NAMED])
        got = runtime_error(output)
        check(f"{program} disabled at the question: 152 at the first byte ({output[-40:]!r})",
              code == 152 and got and got[0] == 152 and got[1] != places[program][1])
        check(f"{program} disabled at the question: no job", service.job_ids(NAMED) == jobs)

    kernel_cases(service, programs, work, examples, places)

    service.run(["lpadmin", "-x", DEFAULT])
    refused("no default destination", 2, programs.default)
    service.run(["lpadmin", "-x", NAMED])
    refused("unknown queue", 2, programs.named)
    service.run(["lpadmin", "-p", NAMED, "-E", "-v", "socket://127.0.0.1:9", "-m", "raw"])
    service_gone_case(service, programs, work, examples)
    refused("stopped service", 152, programs.named)


def main(argv):
    examples, work = argv[1], argv[2]
    programs = Programs(argv[3:])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        service = Service(os.path.join(work, "cups"))
    except Unavailable as why:
        print(f"skipped: {why}")
        return 77
    listener = Listener()
    eve = None
    try:
        try:
            eve = EvePrinter(work)
        except Unavailable as why:
            print(f"skipped: {why}")
            return 77
        service.add_queue(NAMED, f"socket://127.0.0.1:{listener.port}")
        service.add_queue(DEFAULT, eve.uri)
        service.run(["lpadmin", "-d", DEFAULT])
        print_cases(service, listener, eve, programs, work, examples)
        no_job_cases(service, listener, programs, work, examples)
        interrupt_cases(service, listener, programs, work, examples)
        refusal_cases(service, listener, programs, work, examples)
    finally:
        service.close()
        if eve:
            eve.close()
    print("all passed" if failures == 0 else f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
