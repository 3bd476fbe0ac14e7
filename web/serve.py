#!/usr/bin/python3
"""The page's files served as a static web host serves them, for trying the
page on this machine (scripts/web serve) and for its tests and benchmark:

- text, scripts, style sheets and WebAssembly compressed (gzip) for a
  browser that accepts it, images as they are;
- a validator for every file (ETag, Last-Modified) and `Cache-Control:
  no-cache`: a browser keeps each file and asks each time whether it is
  still the one it has (304 Not Modified), so a new build is seen at once,
  as the page's service worker expects;
- the types that the page needs (application/wasm, application/manifest+json).

    serve.py [--quiet] FOLDER [PORT]   serves FOLDER on http://localhost:PORT/
                                       (8000; 0: any free port), --quiet
                                       without a line for each request
"""
import email.utils
import functools
import gzip
import hashlib
import http.server
import io
import os
import sys
import threading

COMPRESSED = {'.html', '.js', '.css', '.wasm', '.json', '.webmanifest', '.svg', '.txt', ''}
TYPES = {'.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
         '.js': 'text/javascript', '.svg': 'image/svg+xml'}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    cache = {}             # path -> (mtime, size, etag, gzip bytes or None)
    cache_lock = threading.Lock()

    def log_message(self, *args):
        if self.server.verbose:
            super().log_message(*args)

    def prepared(self, path):
        """The file's validator and its compressed bytes, made once per version."""
        status = os.stat(path)
        key = (status.st_mtime_ns, status.st_size)
        with self.cache_lock:
            known = self.cache.get(path)
            if known and known[0] == key:
                return known[1], known[2]
        data = self.file_bytes(path)
        etag = '"%s"' % hashlib.sha256(data).hexdigest()[:32]
        packed = None
        if os.path.splitext(path)[1] in COMPRESSED:
            packed = gzip.compress(data, compresslevel=9, mtime=0)
        with self.cache_lock:
            self.cache[path] = (key, etag, packed)
        return etag, packed

    def file_bytes(self, path):
        """The bytes served for the file at `path`."""
        with open(path, 'rb') as f:
            return f.read()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split('?', 1)[0].endswith('/'):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            self.send_error(404, 'File not found')
            return None
        etag, packed = self.prepared(path)
        modified = email.utils.formatdate(os.stat(path).st_mtime, usegmt=True)
        if etag in [tag.strip() for tag in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            self.common_headers(etag, modified, packed is not None)
            self.end_headers()
            return None
        accepts = 'gzip' in self.headers.get('Accept-Encoding', '')
        if packed is not None and accepts:
            body = packed
        else:
            body = self.file_bytes(path)
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Length', str(len(body)))
        if packed is not None and accepts:
            self.send_header('Content-Encoding', 'gzip')
        self.common_headers(etag, modified, packed is not None)
        self.end_headers()
        return io.BytesIO(body)

    def common_headers(self, etag, modified, compressible):
        self.send_header('ETag', etag)
        self.send_header('Last-Modified', modified)
        self.send_header('Cache-Control', 'no-cache')
        if compressible:
            self.send_header('Vary', 'Accept-Encoding')
        self.send_header('X-Content-Type-Options', 'nosniff')


def make_server(folder, port=0, host='127.0.0.1', verbose=False, handler=Handler):
    """A threading server of `folder` (port 0: any free one), not yet started."""
    server = http.server.ThreadingHTTPServer((host, port), functools.partial(handler, directory=folder))
    server.verbose = verbose
    server.daemon_threads = True
    return server


def main():
    arguments = sys.argv[1:]
    quiet = arguments[:1] == ['--quiet']
    if quiet:
        del arguments[0]
    if len(arguments) not in (1, 2):
        raise SystemExit('usage: serve.py [--quiet] FOLDER [PORT]')
    port = int(arguments[1]) if len(arguments) == 2 else 8000
    server = make_server(arguments[0], port, verbose=not quiet)
    print('Serving %s on http://localhost:%d/ (Ctrl-C ends)' % (arguments[0], server.server_port),
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
