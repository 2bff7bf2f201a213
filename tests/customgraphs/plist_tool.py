"""Reads and makes property lists with Python's own plistlib, for the custom graphs tests.

  plist_tool.py types FILE   prints "index<TAB>key<TAB>type<TAB>value" for every key of
                             every dictionary of the file's top-level array, where type
                             is integer, real, boolean, string or other
  plist_tool.py make FILE    reads JSON from standard input and writes it to FILE as an
                             XML property list (JSON numbers with a point are reals)
"""
import json
import plistlib
import sys


def kind(value):
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, int):
        return "integer"
    if isinstance(value, float):
        return "real"
    if isinstance(value, str):
        return "string"
    return "other"


def main():
    command, path = sys.argv[1], sys.argv[2]
    if command == "types":
        with open(path, "rb") as f:
            root = plistlib.load(f)
        if not isinstance(root, list):
            print("not an array")
            return 1
        for index, record in enumerate(root):
            for key in sorted(record):
                value = record[key]
                shown = repr(value) if not isinstance(value, str) else value
                print(f"{index}\t{key}\t{kind(value)}\t{shown}")
        return 0
    if command == "make":
        with open(path, "wb") as f:
            plistlib.dump(json.load(sys.stdin), f, fmt=plistlib.FMT_XML)
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
