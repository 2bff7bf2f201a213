#!/usr/bin/python3
"""A picture server on loopback for the imagery and remote web cam tests.

Listens on 127.0.0.1 at a free port, prints "PORT <n>" on its standard output once
it accepts connections, and serves the files of the folder given by --root, each
read afresh at every request (the test may replace them), with its type by its
extension: .jpg image/jpeg, .png image/png, .txt text/plain, anything else
application/octet-stream. A missing file is 404. A path below "/stall/" is answered
only after --stall seconds (a server that never answers in time), then served as
the same path without "/stall". Every request's path is appended, one a line, to
the file given by --log.

Runs with the system's /usr/bin/python3. Ends on SIGTERM or when its standard input
closes, so a test that dies does not leave it behind.
"""

import argparse
import os
import signal
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TYPES = {".jpg": "image/jpeg", ".png": "image/png", ".txt": "text/plain"}
ARGS = None
LOG_LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        with LOG_LOCK:
            with open(ARGS.log, "a", encoding="utf-8") as f:
                f.write(path + "\n")
        if path.startswith("/stall/"):
            deadline = time.monotonic() + ARGS.stall
            while time.monotonic() < deadline:
                time.sleep(0.05)
            path = path[len("/stall"):]
        name = os.path.basename(path)
        full = os.path.join(ARGS.root, name)
        if not name or not os.path.isfile(full):
            self.answer(404, b"not here\n", "text/plain")
            return
        with open(full, "rb") as f:
            body = f.read()
        self.answer(200, body, TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))

    def answer(self, status, body, kind):
        try:
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except OSError:
            # The client gave up first (its time limit): nothing to answer.
            pass

    def log_message(self, *_):
        pass


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--stall", type=float, default=3600.0)
    ARGS = p.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True

    def stop(*_):
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)

    def watch_stdin():
        while sys.stdin.buffer.read1(4096):
            pass
        stop()

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
