#!/usr/bin/env python3
"""Stand-in import script for QNDImporter.

Usage: parse_files.py PATH

PATH is one file to import, or a folder whose regular files (sorted by name, not
descending into sub-folders) are imported. Progress is reported one line at a time:

    TOTALFILES: <number of files>
    FILECOUNT: <1-based number of the file begun>
    FILENAME: <name of that file>
    STATUS: <what became of it>
    ERROR: <why a file could not be read>

This stand-in reads each file through but imports nothing, and its STATUS lines say so.
It always ends with exit status 0.
"""

import os
import sys


def emit(key, value):
    out = sys.stdout.buffer
    out.write(key.encode("ascii") + b": " + value + b"\n")
    out.flush()


def text(value):
    return os.fsencode(value) if isinstance(value, str) else value


def files_of(path):
    if os.path.isdir(path):
        names = sorted(os.listdir(path))
        return [os.path.join(path, name) for name in names
                if os.path.isfile(os.path.join(path, name))]
    return [path]


def read_through(path):
    size = 0
    with open(path, "rb") as handle:
        while True:
            block = handle.read(1 << 16)
            if not block:
                return size
            size += len(block)


def main(argv):
    if len(argv) != 2:
        emit("TOTALFILES", b"0")
        emit("ERROR", b"expected one path to import, got %d arguments" % (len(argv) - 1))
        return 0
    path = argv[1]
    if not os.path.exists(path):
        emit("TOTALFILES", b"0")
        emit("ERROR", text(path) + b": no such file or folder")
        return 0
    try:
        files = files_of(path)
    except OSError as error:
        emit("TOTALFILES", b"0")
        emit("ERROR", text(path) + b": " + text(error.strerror or str(error)))
        return 0
    emit("TOTALFILES", b"%d" % len(files))
    for number, name in enumerate(files, start=1):
        emit("FILECOUNT", b"%d" % number)
        emit("FILENAME", text(os.path.basename(name)))
        try:
            size = read_through(name)
        except OSError as error:
            emit("ERROR", text(os.path.basename(name)) + b": " +
                 text(error.strerror or str(error)))
            continue
        emit("STATUS", b"read %d bytes; nothing imported (stand-in script)" % size)
    emit("STATUS", b"done: %d files read, nothing imported (stand-in script)" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
