#!/usr/bin/python3
"""A mail relay on loopback for the mail service's tests.

Listens on 127.0.0.1 at a free port, prints "PORT <n>" on its standard output once
it accepts connections, and keeps every message it accepts as a file in the folder
given: <n>.eml holds the message's bytes as they arrived (line ends CR LF, dot
stuffing undone) and <n>.json the envelope (sender, recipients, whether the session
was encrypted and who logged in). Each file appears whole: it is written under a
temporary name, then renamed.

Modes:
  normal        accept every message (the default)
  stall         accept the connection, then never say a word
  stall-data    take the message's bytes, then never answer the end of data
  refuse-login  refuse every login, whatever the user name and password

With --user and --password the relay offers AUTH PLAIN and LOGIN and requires a
login before MAIL; with --cert and --key it offers STARTTLS, and a login is only
taken over an encrypted session.

Runs with the system's /usr/bin/python3 (aiosmtpd). Ends on SIGTERM or when its
standard input closes, so a test that dies does not leave it behind.
"""

import argparse
import asyncio
import json
import os
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True, help="folder the messages are kept in")
    p.add_argument("--mode", default="normal",
                   choices=["normal", "stall", "stall-data", "refuse-login"])
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--cert")
    p.add_argument("--key")
    return p.parse_args()


class Keeper:
    """Writes each accepted message and its envelope into the folder."""

    def __init__(self, folder, mode):
        self.folder = folder
        self.mode = mode
        self.count = 0

    def write_whole(self, name, data):
        tmp = os.path.join(self.folder, "." + name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(data)
        os.rename(tmp, os.path.join(self.folder, name))

    async def handle_DATA(self, server, session, envelope):
        if self.mode == "stall-data":
            await asyncio.sleep(3600)
        self.count += 1
        envelope_info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "login": (session.auth_data.decode("utf-8", "replace")
                      if isinstance(session.auth_data, bytes) else None),
        }
        # The envelope first: a test that sees the message may read it at once.
        self.write_whole("%d.json" % self.count, json.dumps(envelope_info).encode())
        self.write_whole("%d.eml" % self.count, envelope.original_content)
        return "250 Message accepted for delivery"


def make_authenticator(args):
    def authenticate(server, session, envelope, mechanism, auth_data):
        if args.mode == "refuse-login":
            return AuthResult(success=False, handled=False)
        ok = (auth_data.login.decode("utf-8", "replace") == args.user
              and auth_data.password.decode("utf-8", "replace") == args.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)
    return authenticate


async def stall(reader, writer):
    # Keeps the connection open and silent until the client gives up.
    try:
        await reader.read()
    finally:
        writer.close()


async def main():
    args = parse_args()
    loop = asyncio.get_running_loop()
    done = loop.create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, lambda: done.done() or done.set_result(None))
    # The test's end closes our standard input.
    loop.add_reader(sys.stdin.fileno(),
                    lambda: (sys.stdin.buffer.read1(4096) or done.done() or done.set_result(None)))

    if args.mode == "stall":
        server = await asyncio.start_server(stall, "127.0.0.1", 0)
    else:
        tls = None
        if args.cert:
            tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            tls.load_cert_chain(args.cert, args.key)
        keeper = Keeper(args.dir, args.mode)
        login = args.user is not None or args.mode == "refuse-login"

        def factory():
            return SMTP(keeper, hostname="relay.test", tls_context=tls,
                        require_starttls=tls is not None,
                        authenticator=make_authenticator(args) if login else None,
                        auth_required=login, auth_require_tls=tls is not None)
        server = await loop.create_server(factory, "127.0.0.1", 0)

    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    await done
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
