"""Whether a test can have a pseudo-terminal here, for the Python tests
that run programs on one (tests/e2e/terminal_test.py, the documents'
sessions in tests/readme/sessions.py): a bare build chroot has none, and
their cases on a terminal are then skipped, saying why."""

import os


def no_pseudo_terminal():
    """Why no pseudo-terminal can be had here, or None when one can."""
    try:
        master, slave = os.openpty()
    except OSError as error:
        return f"no pseudo-terminal on this machine: openpty: {error.strerror}"
    os.close(master)
    os.close(slave)
    return None
