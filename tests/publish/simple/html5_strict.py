#!/usr/bin/python3
"""Parses each HTML file named on the command line with html5lib in strict mode.

Prints one line for every file that does not parse without errors, naming the
file and the first error, and ends with status 1 when there was any.
"""

import sys

import html5lib


def main():
    failed = 0
    for path in sys.argv[1:]:
        with open(path, "rb") as page:
            try:
                html5lib.HTMLParser(strict=True).parse(page)
            except html5lib.html5parser.ParseError as error:
                print("%s: %s" % (path, error))
                failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main())
