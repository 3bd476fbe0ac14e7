#!/usr/bin/python3
"""The page served for its tests: as web/serve.py serves it, with the test
hooks (tests/web/test_hooks.js) added to the page, and named points where a
run's worker waits until the test lets it go on.

- index.html gets `<script defer src="test-hooks.js">` before app.js; the
  built page in DIST is not changed, and nothing of this is shipped.
- POST /test-hold/NAME: a run's worker waiting at the point NAME (its
  request is answered when the test releases NAME, or after HOLD_S).
- POST /test-release/NAME: lets the run waiting at NAME go on (also before
  it has arrived there); GET /test-held/NAME: "1" while a run waits there.

    test_server.py FOLDER [PORT]   serves FOLDER on http://localhost:PORT/
                                   (0: any free port), as serve.py does
"""
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), 'web'))
import serve  # noqa: E402  (web/serve.py)

HOOKS = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'test_hooks.js')
HOOKS_URL = '/test-hooks.js'
HOLD_S = 60   # a run held longer than this goes on by itself


class Holds:
    """The named points: who waits at each, and the releases not yet used."""

    def __init__(self):
        self.lock = threading.Condition()
        self.waiting = {}    # name -> number of runs waiting there now
        self.released = {}   # name -> releases not yet taken by a run

    def hold(self, name):
        with self.lock:
            self.waiting[name] = self.waiting.get(name, 0) + 1
            self.lock.notify_all()
            self.lock.wait_for(lambda: self.released.get(name, 0) > 0, timeout=HOLD_S)
            if self.released.get(name, 0) > 0:
                self.released[name] -= 1
            self.waiting[name] -= 1
            self.lock.notify_all()

    def release(self, name):
        with self.lock:
            self.released[name] = self.released.get(name, 0) + 1
            self.lock.notify_all()

    def held(self, name):
        with self.lock:
            return self.waiting.get(name, 0) > 0

    def wait_held(self, name, timeout):
        """True once a run waits at `name`, False if none came in `timeout`."""
        with self.lock:
            return self.lock.wait_for(lambda: self.waiting.get(name, 0) > 0, timeout=timeout)


class TestHandler(serve.Handler):
    cache = {}   # its own: the page it serves is not serve.py's
    cache_lock = threading.Lock()

    def translate_path(self, path):
        if path.split('?', 1)[0] == HOOKS_URL:
            return HOOKS
        return super().translate_path(path)

    def file_bytes(self, path):
        data = super().file_bytes(path)
        if os.path.basename(path) == 'index.html':
            app = b'<script defer src="app.js"></script>'
            if app not in data:
                raise RuntimeError('test_server: index.html loads no app.js')
            data = data.replace(app, b'<script defer src="test-hooks.js"></script>\n' + app)
        return data

    def point(self):
        parts = self.path.split('?', 1)[0].split('/')
        return (parts[1], parts[2]) if len(parts) == 3 else (None, None)

    def answer(self, status, body=b''):
        try:
            self.send_response(status)
            self.send_header('Content-Type', 'text/plain')
            self.send_header('Content-Length', str(len(body)))
            self.send_header('Cache-Control', 'no-store')
            self.end_headers()
            self.wfile.write(body)
        except OSError:
            pass  # the worker was ended while it waited (Ctrl-C)

    def do_POST(self):
        kind, name = self.point()
        length = int(self.headers.get('Content-Length') or 0)
        if length:
            self.rfile.read(length)
        if kind == 'test-hold':
            self.server.holds.hold(name)
            self.answer(200)
        elif kind == 'test-release':
            self.server.holds.release(name)
            self.answer(200)
        else:
            self.answer(404)

    def do_GET(self):
        kind, name = self.point()
        if kind == 'test-held':
            self.answer(200, b'1' if self.server.holds.held(name) else b'0')
        else:
            super().do_GET()


def make_server(folder, port=0, verbose=False):
    """A test server of `folder`, not yet started; its `holds` are the test's."""
    server = serve.make_server(folder, port, verbose=verbose, handler=TestHandler)
    server.holds = Holds()
    return server


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit('usage: test_server.py FOLDER [PORT]')
    server = make_server(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 0)
    print('Serving %s on http://localhost:%d/ (Ctrl-C ends)' % (sys.argv[1], server.server_port),
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
