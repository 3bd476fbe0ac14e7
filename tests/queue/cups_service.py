"""A CUPS print service of a test's own, in a folder of its own.

The service is a cupsd started from its own cupsd.conf and cups-files.conf
(its own ServerRoot, spool, cache, state, temporary folder and logs),
listening on a local socket in that folder only; its clients reach it with
CUPS_SERVER set to that socket (Service.env). Two kinds of printer stand
behind its queues:

- Listener: a socket of the test's own on 127.0.0.1, for a raw queue of the
  `socket` backend: each connection is one job, kept byte for byte;
- EvePrinter: ippeveprinter (cups-ipp-utils), a network printer that keeps
  each job's file, for a queue of the `ipp` backend. It wants a D-Bus to
  ask for a DNS-SD service: a bus of the test's own is enough, with no
  Avahi behind it.

Where cupsd cannot start (no cupsd, not root, no socket), Unavailable says
why, and the test is skipped. Every wait is for the event it needs, bounded
by WAIT only as a sign of a hang.
"""

import os
import shutil
import signal
import socket
import subprocess
import threading
import time
import urllib.parse

WAIT = 60  # seconds; a sign of a hang, never a measure


class Unavailable(Exception):
    """The service cannot run on this machine: the test is skipped."""


def wait_until(what, check, timeout=WAIT):
    """Polls check() until it returns a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"no {what} in {timeout} s")
        time.sleep(0.02)


# The job states of IPP.
PENDING, HELD, PROCESSING, STOPPED, CANCELED, ABORTED, COMPLETED = range(3, 10)
ENDED = (CANCELED, ABORTED, COMPLETED)

GET_JOBS = """{
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR name requesting-user-name $user
  ATTR keyword which-jobs all
  ATTR keyword requested-attributes job-id,job-name,job-state
  STATUS successful-ok
  DISPLAY job-id
  DISPLAY job-state
  DISPLAY job-name
}
"""

STATES = {"pending": PENDING, "pending-held": HELD, "processing": PROCESSING,
          "processing-stopped": STOPPED, "canceled": CANCELED,
          "aborted": ABORTED, "completed": COMPLETED}


class Service:
    def __init__(self, folder):
        for program in ("cupsd", "lpadmin", "ipptool"):
            if shutil.which(program) is None and not os.path.exists(f"/usr/sbin/{program}"):
                raise Unavailable(f"no {program} (Debian: cups-daemon, cups-client, "
                                  f"cups-ipp-utils)")
        if not os.path.exists("/usr/lib/cups/backend/socket"):
            raise Unavailable("no socket backend (Debian: cups)")
        if os.geteuid() != 0:
            raise Unavailable("cupsd runs its queues' backends only when started as root")
        self.folder = folder
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        # The backends run as lp: they pass through the folder.
        os.chmod(folder, 0o755)
        for sub in ("spool", "cache", "state", "tmp", "log"):
            os.makedirs(os.path.join(folder, sub))
        self.socket = os.path.join(folder, "cups.sock")
        self.env = dict(os.environ, CUPS_SERVER=self.socket, HOME=folder)
        for name in ("LPDEST", "PRINTER", "CUPS_USER", "CUPS_ENCRYPTION"):
            self.env.pop(name, None)
        with open(os.path.join(folder, "cupsd.conf"), "w") as conf:
            conf.write(f"""Listen {self.socket}
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")
        with open(os.path.join(folder, "cups-files.conf"), "w") as conf:
            conf.write(f"""ServerRoot {folder}
RequestRoot {folder}/spool
CacheDir {folder}/cache
StateDir {folder}/state
TempDir {folder}/tmp
ErrorLog {folder}/log/error_log
AccessLog {folder}/log/access_log
PageLog {folder}/log/page_log
Printcap {folder}/printcap
""")
        self.cupsd = None
        self.start()
        self.uri_host = urllib.parse.quote(self.socket, safe="")
        with open(os.path.join(folder, "get-jobs.test"), "w") as test:
            test.write(GET_JOBS)

    def start(self):
        cupsd = shutil.which("cupsd") or "/usr/sbin/cupsd"
        self.cupsd = subprocess.Popen(
            [cupsd, "-f", "-c", os.path.join(self.folder, "cupsd.conf"),
             "-s", os.path.join(self.folder, "cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        def answering():
            if self.cupsd.poll() is not None:
                raise Unavailable("cupsd did not start: " + self.cupsd.stderr.read().decode()
                                  + self.log())
            return self.run(["lpstat", "-r"], check=False).returncode == 0
        try:
            wait_until("cupsd answering", answering)
        except TimeoutError:
            self.stop()
            raise Unavailable("cupsd did not answer on its socket" + self.log())

    def stop(self):
        """Stops the service and waits for it to end."""
        if self.cupsd is not None and self.cupsd.poll() is None:
            self.cupsd.send_signal(signal.SIGTERM)
            self.cupsd.wait(WAIT)
        self.cupsd = None

    def pause(self):
        self.cupsd.send_signal(signal.SIGSTOP)

    def resume(self):
        self.cupsd.send_signal(signal.SIGCONT)

    def log(self):
        try:
            with open(os.path.join(self.folder, "log", "error_log")) as log:
                return "\n" + log.read()[-2000:]
        except OSError:
            return ""

    def run(self, command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                timeout=WAIT)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(command)}: exit {result.returncode}: "
                               f"{result.stderr}{self.log()}")
        return result

    def add_queue(self, name, uri):
        # A raw queue: deprecated in CUPS, and working.
        self.run(["lpadmin", "-p", name, "-E", "-v", uri, "-m", "raw"])

    def jobs(self, queue=None):
        """The queue's jobs, or every queue's: a list of (id, state, name),
        oldest first."""
        resource = f"/printers/{queue}" if queue else "/"
        result = self.run(["ipptool", "-c", "-d", f"user={os.environ.get('USER', 'root')}",
                           f"ipp://{self.uri_host}{resource}",
                           os.path.join(self.folder, "get-jobs.test")])
        jobs = []
        for line in result.stdout.splitlines()[1:]:
            number, state, name = line.split(",", 2)
            jobs.append((int(number), STATES.get(state, state), name))
        return sorted(jobs)

    def job_ids(self, queue=None):
        """The ids of the queue's jobs, or of every queue's (a job's name is
        forgotten some time after it has ended: ids are what stays)."""
        return [number for number, _, _ in self.jobs(queue)]

    def ended(self, queue, job):
        """Waits for the job to end, and gives its state."""
        def state():
            for number, job_state, _ in self.jobs(queue):
                if number == job and job_state in ENDED:
                    return job_state
            return None
        return wait_until(f"end of job {job}", state)

    def close(self):
        self.stop()


class Listener:
    """A printer on a TCP socket: each connection's bytes are one job."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(8)
        self.port = self.server.getsockname()[1]
        self.received = []
        self.lock = threading.Condition()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            data = bytearray()
            with connection:
                while chunk := connection.recv(65536):
                    data += chunk
            with self.lock:
                self.received.append(bytes(data))
                self.lock.notify_all()

    def jobs(self):
        with self.lock:
            return list(self.received)


class EvePrinter:
    """ippeveprinter on a port of its own, keeping each job's file.

    Its printing is /bin/true, done at once (without a command it takes
    seconds to pretend to print a page)."""

    def __init__(self, folder):
        program = shutil.which("ippeveprinter") or "/usr/sbin/ippeveprinter"
        if not os.path.exists(program):
            raise Unavailable("no ippeveprinter (Debian: cups-ipp-utils)")
        daemon = shutil.which("dbus-daemon")
        if daemon is None:
            raise Unavailable("no dbus-daemon, which ippeveprinter needs (Debian: dbus-daemon)")
        self.spool = os.path.join(folder, "eve")
        os.makedirs(self.spool)
        bus = os.path.join(folder, "bus")
        self.bus = subprocess.Popen([daemon, "--session", f"--address=unix:path={bus}",
                                     "--nofork", "--print-address"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.bus.stdout.readline()  # the bus answers once it has printed its address
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        # Raw jobs arrive as application/vnd.cups-raw, kept as they come.
        self.process = subprocess.Popen(
            [program, "-p", str(self.port), "-k", "-d", self.spool, "-r", "off", "-c", "/bin/true",
             "-f", "application/vnd.cups-raw,application/octet-stream", "chelator-eve"],
            env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={bus}"),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            if self.process.poll() is not None:
                raise Unavailable("ippeveprinter did not start")
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                return False
        wait_until("ippeveprinter listening", listening)
        self.uri = f"ipp://127.0.0.1:{self.port}/ipp/print"

    def files(self):
        """The jobs' files as they came (the command's output is .prn)."""
        return sorted(f for f in os.listdir(self.spool) if not f.endswith(".prn"))

    def close(self):
        for process in (self.process, self.bus):
            if process.poll() is None:
                process.terminate()
                process.wait(WAIT)
