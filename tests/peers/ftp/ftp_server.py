#!/usr/bin/python3
"""An FTP server on loopback for the upload queues' tests.

Listens on 127.0.0.1 at a free port (passive transfers on loopback too), prints
"PORT <n>" on its standard output once it accepts connections, and keeps what is
uploaded in the folder given by --root. One account, --user and --password, may
write there; any other login is refused with 530.

With --hold FILE, every login waits, before it is answered, until FILE exists, so
that a test can look at the client while it is connected.

With --received-log FILE, the name of every file received, relative to --root,
is appended to FILE as one line once the file is complete, so that a test can
tell the order in which uploads arrived.

With --mode, the server misbehaves in one way, for the tests of what the
uploads make of it:
  silent      accepts connections and never says a word (no banner);
  banner-only sends its banner, then never answers again;
  cut         drops the control and data connections once part of a file came;
  disk-full   takes every file's data, keeps none, and answers 452 (disk full).

Runs with the system's /usr/bin/python3 (pyftpdlib). Ends on SIGTERM or when its
standard input closes, so a test that dies does not leave it behind.
"""

import argparse
import errno
import os
import signal
import socket
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, _FileReadWriteError
from pyftpdlib.servers import ThreadedFTPServer


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True, help="the folder uploads are kept in")
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--hold", help="logins wait until this file exists")
    p.add_argument("--received-log", help="each received file's name is appended here")
    p.add_argument("--mode", default="normal",
                   choices=["normal", "silent", "banner-only", "cut", "disk-full"])
    return p.parse_args()


class HoldingAuthorizer(DummyAuthorizer):
    hold = None

    def validate_authentication(self, username, password, handler):
        if self.hold:
            deadline = time.monotonic() + 120
            while not os.path.exists(self.hold) and time.monotonic() < deadline:
                time.sleep(0.02)
        super().validate_authentication(username, password, handler)


def stop_with_stdin(stop):
    def watch_stdin():
        # The test's end closes our standard input.
        while sys.stdin.buffer.read1(4096):
            pass
        stop()

    threading.Thread(target=watch_stdin, daemon=True).start()


def serve_mute(banner):
    """Accepts every connection and keeps it open, saying at most its banner."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    held = []

    def stop(*_):
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    stop_with_stdin(stop)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        if banner:
            conn.sendall(b"220 test server ready\r\n")
        held.append(conn)


class CuttingDTPHandler(DTPHandler):
    """Drops both connections once the first bytes of a file came."""

    def handle_read(self):
        super().handle_read()
        if self.tot_bytes_received > 0:
            self.cmd_channel.close()

    handle_read_event = handle_read


class FullDiskDTPHandler(DTPHandler):
    """Takes a file's bytes and keeps none, then says the disk is full (452), as a
    server does whose writes failed."""

    def handle_read(self):
        chunk = self.recv(self.ac_in_buffer_size)
        if chunk:
            self.tot_bytes_received += len(chunk)
            return
        self.handle_close()

    handle_read_event = handle_read

    def handle_close(self):
        if not self._closed:
            self.transfer_finished = True
            try:
                self._resp = ("452 Insufficient storage space.", lambda *_: None)
            finally:
                self.close()


def main():
    args = parse_args()
    if args.mode in ("silent", "banner-only"):
        serve_mute(args.mode == "banner-only")
        return
    authorizer = HoldingAuthorizer()
    authorizer.hold = args.hold
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    received_lock = threading.Lock()

    class Handler(FTPHandler):
        def on_file_received(self, file):
            if not args.received_log:
                return
            root = os.path.realpath(args.root)
            name = os.path.relpath(os.path.realpath(file), root)
            # Transfers run on threads of their own: one whole line each.
            with received_lock, open(args.received_log, "a") as log:
                log.write(name + "\n")

    Handler.authorizer = authorizer
    if args.mode == "cut":
        Handler.dtp_handler = CuttingDTPHandler
    elif args.mode == "disk-full":
        Handler.dtp_handler = FullDiskDTPHandler
    Handler.masquerade_address = None
    Handler.permit_foreign_addresses = False
    Handler.banner = "test server ready"
    # A refused login is answered at once: the tests count attempts, not seconds.
    Handler.auth_failed_timeout = 0.01
    server = ThreadedFTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]

    def stop(*_):
        server.close_all()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)

    stop_with_stdin(stop)
    print("PORT %d" % port, flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
