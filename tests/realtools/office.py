"""A headless LibreOffice of a test's own, driven through UNO: started with
a fresh profile listening on a pipe, connected to once the pipe takes a
connection, and ended with every process it started. Shared by the tests
that edit files in Calc (calc_round_trip.py, sheet_round_trip.py)."""

import os
import pathlib
import signal
import subprocess
import time

import realtools as rt

# How long a call into the office may take before the test counts it hung.
HANG_SECONDS = 120


def properties(**values):
    """UNO's PropertyValue sequence of the named values."""
    from com.sun.star.beans import PropertyValue  # noqa: E402 (needs uno)
    result = []
    for name, value in values.items():
        item = PropertyValue()
        item.Name, item.Value = name, value
        result.append(item)
    return tuple(result)


def start_office(work, name):
    """A headless office of its own (a fresh profile in WORK), listening on
    the pipe NAME_<pid>: the process and the pipe's name."""
    soffice = rt.require_program("soffice", "libreoffice-calc-nogui")
    pipe = f"{name}_{os.getpid()}"
    # A URL: a blank or an accent of the path percent-encoded.
    profile = pathlib.Path(work, "profile").as_uri()
    office = subprocess.Popen(
        [soffice, "--headless", "--invisible", "--nologo", "--norestore",
         "--nodefault", f"-env:UserInstallation={profile}",
         f"--accept=pipe,name={pipe};urp;StarOffice.ComponentContext"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True)
    return office, pipe


def end_office(office):
    """The office and every process it started (its launcher starts the
    office proper as a child): none outlives the test."""
    try:
        os.killpg(office.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    office.wait()


def connect(uno, office, pipe):
    """The office's component context and desktop, once its pipe takes a
    connection: the office opens the pipe when it has started, so each try
    that finds no pipe waits for that event, until the office has ended or
    hung."""
    from com.sun.star.connection import NoConnectException  # noqa: E402
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + HANG_SECONDS
    while True:
        try:
            context = resolver.resolve(
                f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            return context, context.ServiceManager.createInstanceWithContext(
                "com.sun.star.frame.Desktop", context)
        except NoConnectException:
            if office.poll() is not None:
                raise RuntimeError(f"the office ended with {office.returncode} before it listened")
            if time.monotonic() > deadline:
                raise RuntimeError(f"the office did not listen within {HANG_SECONDS} s")
            time.sleep(0.1)
