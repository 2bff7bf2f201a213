#!/usr/bin/python3
"""Reads one data server packet (the file named, or standard input) the way a
client does, without the program's own code, and says whether it is well formed:
ASCII only, 422 comma-terminated fields, the line feed, "W" and colon marker right
after the 29th comma and nowhere else, version 3, whole numbers where integers are
written and six decimals where reals are, and at most 8000 bytes.

Prints "OK <bytes> <fields>" and exits 0, or prints what is wrong and exits 1."""

import re
import sys

FIELDS = 422
MARKER_AFTER = 29
MARKER = b"\nW:"
LIMIT = 8000

INTEGER = re.compile(rb"-?[0-9]+\Z")
REAL = re.compile(rb"-?[0-9]+\.[0-9]{6}\Z")

# Fields written as integers (1-based): the version and three counts, the flags of
# fields 5-26, the two humidities, and the live wind bucket.
INTEGER_FIELDS = {1, 2, 3, 4, 7, 11, 30} | set(range(6, 27, 2))


def check(packet):
    if len(packet) > LIMIT:
        return "packet is %d bytes, more than %d" % (len(packet), LIMIT)
    try:
        packet.decode("ascii")
    except UnicodeDecodeError as err:
        return "not ASCII: %s" % err
    commas = [i for i, b in enumerate(packet) if b == ord(",")]
    if len(commas) < MARKER_AFTER:
        return "only %d commas" % len(commas)
    at = commas[MARKER_AFTER - 1] + 1
    if packet[at:at + len(MARKER)] != MARKER:
        return "no marker after comma %d: %r" % (MARKER_AFTER, packet[at:at + 8])
    if packet.count(MARKER) != 1 or packet.count(b"\n") != 1:
        return "the marker bytes appear elsewhere too"
    body = packet[:at] + packet[at + len(MARKER):]
    if not body.endswith(b","):
        return "the last field has no comma"
    fields = body[:-1].split(b",")
    if len(fields) != FIELDS:
        return "%d fields, not %d" % (len(fields), FIELDS)
    for number, field in enumerate(fields, start=1):
        form = INTEGER if number in INTEGER_FIELDS else REAL
        if not form.match(field):
            return "field %d is %r" % (number, field)
    if fields[0] != b"3":
        return "version %r, not 3" % fields[0]
    return None


def main():
    if len(sys.argv) > 1:
        with open(sys.argv[1], "rb") as f:
            packet = f.read()
    else:
        packet = sys.stdin.buffer.read()
    problem = check(packet)
    if problem:
        print(problem)
        return 1
    print("OK %d %d" % (len(packet), FIELDS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
