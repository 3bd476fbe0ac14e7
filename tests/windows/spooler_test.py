"""The Windows queue builds under Wine, printing through Wine's spooler to a
CUPS of the test's own.

    spooler_test.py WINDOWS-BUILD NATIVE-BIN WORK

Wine lists the CUPS queues as Windows printers, the CUPS default
destination as the default printer, and sends a RAW job of the spooler to
its queue as it is. The queue builds of WINDOWS-BUILD (queue/pcxdot.exe,
queue/pcxlaser.exe: the default printer) print to the queue chelator-test,
raw to a socket listener of the test's own (tests/queue/cups_service.py):
each program's stream arrives byte for byte as the native capture build
(NATIVE-BIN/../capture) writes it, as one job named after the program and
the image; a declined print makes no job. The printer's states and
refusals, and the cancel (Wine reports a disabled CUPS queue as ready,
refuses a rejecting one only at the job's end, and lets an aborted job
print), are tested with a fake spooler (host/windows/spooler_queue_test.cpp).

Where cupsd cannot start, the test says why and passes as skipped.
"""

import os
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "queue"))
from cups_service import COMPLETED, WAIT, Listener, Service, Unavailable, wait_until  # noqa: E402

failures = 0


def check(what, ok):
    global failures
    if not ok:
        failures += 1
        print(f"FAIL {what}")


def main(argv):
    windows, native_bin, work = (os.path.abspath(a) for a in argv[1:4])
    root = os.path.join(here, "..", "..")
    wine = os.path.join(root, "cmake", "windows-x86_64-wine.sh")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        service = Service(os.path.join(work, "cups"))
    except Unavailable as why:
        print(f"skipped: {why}")
        return 0
    try:
        listener = Listener()
        service.add_queue("chelator-test", f"socket://127.0.0.1:{listener.port}")
        service.run(["lpadmin", "-d", "chelator-test"])
        env = dict(service.env, WINEPREFIX=os.path.join(work, "wineprefix"), WINEDEBUG="-all")
        for program in ("pcxdot", "pcxlaser"):
            folder = os.path.join(work, program)
            os.makedirs(folder)
            shutil.copy(os.path.join(root, "examples", "sample.pcx"), folder)
            capture = subprocess.run([os.path.join(native_bin, "..", "capture", program)],
                                     cwd=folder, input=b"sample.pcx\r\ny\r\n",
                                     capture_output=True, timeout=WAIT)
            with open(os.path.join(folder, "print.prn"), "rb") as printed:
                expected = printed.read()
            check(f"{program}: the native capture build prints", capture.returncode == 0)

            def run(answers):
                return subprocess.run([wine, os.path.join(windows, "queue", f"{program}.exe")],
                                      cwd=folder, input=answers, capture_output=True, env=env,
                                      timeout=120)
            jobs = service.job_ids()
            declined = run(b"sample.pcx\r\nn\r\n")
            check(f"{program}.exe declined: exit 0 ({declined.returncode})",
                  declined.returncode == 0)
            check(f"{program}.exe declined: no job", service.job_ids() == jobs)

            received = len(listener.jobs())
            result = run(b"sample.pcx\r\ny\r\n")
            check(f"{program}.exe: exit 0 and the native console ({result.returncode}, "
                  f"{result.stdout[-40:]!r})",
                  result.returncode == 0 and result.stdout == capture.stdout)
            new = [job for job in service.jobs() if job[0] not in jobs]
            check(f"{program}.exe: one job, named after program and image ({new})",
                  len(new) == 1 and new[0][2] == f"{program} sample.pcx")
            if new:
                check(f"{program}.exe: job completed",
                      service.ended("chelator-test", new[0][0]) == COMPLETED)
                got = wait_until("the printer's job", lambda: listener.jobs()[received:])
                check(f"{program}.exe: the printer's bytes are the capture's "
                      f"({len(got[0])} of {len(expected)})", got[0] == expected)
    finally:
        service.close()
    print("all passed" if failures == 0 else f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
