#!/usr/bin/python3
"""An HTTP server on loopback for the HTTP uploaders' tests.

Listens on 127.0.0.1 at a free port, prints "PORT <n>" on its standard output once
it accepts connections, and appends one JSON line per request to the file given by
--log: the request line exactly as it came (its bytes as Latin-1 text) and its query
as urllib.parse.parse_qs reads it (blank values kept).

What it answers is read afresh for every request from the file given by --reply,
which the test replaces whole: a first line "<status> <delay seconds>", then the body's
bytes, as they are. Without the file it answers 200 with "OK\\n" at once. A long delay
stands for a server that never answers. A path below "/moved" is first sent on, by a
redirect with a body of its own, to the same path without "/moved".

Runs with the system's /usr/bin/python3. Ends on SIGTERM or when its standard input
closes, so a test that dies does not leave it behind.
"""

import argparse
import json
import os
import signal
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--log", required=True, help="one JSON line per request is appended here")
    p.add_argument("--reply", required=True, help="the reply to give, read at every request")
    return p.parse_args()


ARGS = None
LOG_LOCK = threading.Lock()


def read_reply():
    try:
        with open(ARGS.reply, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return 200, 0.0, b"OK\n"
    head, _, body = data.partition(b"\n")
    status, delay = head.split()
    return int(status), float(delay), body


class Handler(BaseHTTPRequestHandler):
    # One request per connection: each upload is a connection of its own.
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        line = self.raw_requestline.rstrip(b"\r\n").decode("latin-1")
        query = urllib.parse.urlsplit(self.path).query
        record = {
            "line": line,
            "query": urllib.parse.parse_qs(query, keep_blank_values=True, encoding="latin-1"),
        }
        with LOG_LOCK:
            with open(ARGS.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(record) + "\n")
        if self.path.startswith("/moved/"):
            self.answer(302, b"OK: the old place", location=self.path[len("/moved"):])
            return
        status, delay, body = read_reply()
        deadline = time.monotonic() + delay
        while time.monotonic() < deadline:
            time.sleep(min(0.05, max(0.0, deadline - time.monotonic())))
        self.answer(status, body)

    def answer(self, status, body, location=None):
        try:
            self.send_response(status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            if location:
                self.send_header("Location", location)
            self.end_headers()
            self.wfile.write(body)
        except OSError:
            # The client gave up first (its deadline): nothing to answer.
            pass

    def log_message(self, *_):
        pass


def main():
    global ARGS
    ARGS = parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    port = server.server_address[1]

    def stop(*_):
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)

    def watch_stdin():
        # The test's end closes our standard input.
        while sys.stdin.buffer.read1(4096):
            pass
        stop()

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
