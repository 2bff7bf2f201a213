#!/usr/bin/python3
"""Reads one message file the way a mail program would and prints it as JSON.

Output: {"headers": {name: decoded value}, "raw_headers": {name: value as sent},
"content_type", "charset", "transfer_encoding", "body" (the decoded text, line ends as LF),
"defects" (what the parser found wrong), "longest_line" (octets, without CR LF),
"bare_line_ends" (LF without CR, or CR without LF)}.
"""

import email
import email.policy
import json
import re
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    msg = email.message_from_bytes(data, policy=email.policy.default)
    raw = email.message_from_bytes(data, policy=email.policy.compat32)
    head, _, _ = data.partition(b"\r\n\r\n")
    out = {
        "headers": {k: str(v) for k, v in msg.items()},
        "raw_headers": {k: str(v) for k, v in raw.items()},
        "content_type": msg.get_content_type(),
        "charset": msg.get_content_charset(),
        "transfer_encoding": msg.get("Content-Transfer-Encoding", ""),
        "body": msg.get_content().replace("\r\n", "\n"),
        "defects": [type(d).__name__ for d in msg.defects]
                   + [type(d).__name__ for d in
                      (msg["Subject"].defects if msg["Subject"] is not None else [])],
        "longest_line": max(len(line) for line in data.split(b"\r\n")),
        "bare_line_ends": len(re.findall(rb"\r(?!\n)|(?<!\r)\n", data)),
        "header_bytes_ascii": all(b < 128 for b in head),
    }
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
