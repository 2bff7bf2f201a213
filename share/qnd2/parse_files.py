#!/usr/bin/env python3
"""Import script of QNDImporter: weather data files into a location's month files.

Usage: parse_files.py PATH [--location N] [--part NAME=N ...] [--unit NAME=UNIT ...]

PATH is one file to import, or a folder whose regular files (sorted by name, not
descending into sub-folders, hidden files left out) are imported. Only regular files
(links followed) of at most 256 MB are read: a named pipe, a device, a socket or a
larger file is an ERROR line saying why it was skipped, and is never opened in a way
that waits or reads without end.

Where the data goes (N is a location, 1 to 3, as QND2 numbers them):
  - data that names no location (a CSV file, an export of one location) goes into
    location N of --location; 1, the station's location, by default;
  - an export of several locations ("Data for <name> follows." before each part)
    brings each part into the location of the same name in QND2's settings; a part
    that names none of them is an ERROR and is left out;
  - --location N given with such an export takes the part named like location N
    alone;
  - --part NAME=N (repeated for each part) sends the part named NAME into location
    N; the named parts not listed are left out.

Files it reads:
  - the data export QND2 writes: tab-separated lines under a header naming the
    columns (Time, Conditions, Temperature, Dewpoint, Wind speed, Direction,
    Pressure, Precipitation), numbers with a '.' or ',' decimal sign in the display
    units of the QND2 that wrote it, which the line below its title names:
        Units: Temperature °F, Dewpoint °C, Wind speed km/h, Direction °, Pressure mb, Precipitation mm.
  - a CSV file whose first row names its columns by those same names, in any order
    and any subset, a Time column among them. A name may carry its unit in
    parentheses or brackets, "Temperature (F)". Columns separated by commas,
    semicolons or tabs.
Units. A value is read in the unit its file names (the export's units line, a CSV
column's own unit). Where the file names none (an export older than the units line,
a CSV column without one) it is read in the unit given by --unit NAME=UNIT for that
quantity, NAME a column name, UNIT one of the units below (the importer's window
passes the units the user chose there); without one, in QND2's display units in its
settings, which a STATUS line then says. Every value is stored in QND2's stored units
(°C, mb, km/h, mm). Units: Temperature and Dewpoint C, F; Wind speed km/h, mph,
knots, m/s; Pressure mb, hPa, inHg; Precipitation mm, in; Direction deg.
A quantity named twice (on the units line, in the header, by two --unit arguments) and
a column whose unit differs from the units line's are an ERROR: which unit the numbers
are in cannot be told, so nothing of the file (with --unit, nothing at all) is
imported. A line repeats at most 80 characters of a file's own text.
Times are local wall-clock times: "05-Mar-2024 at 10:00" as the export writes them,
or "2024-03-05 10:00" (a 'T' or seconds allowed). An empty cell is a quantity the
minute does not hold, and a line holding no value at all is left out.

What it promises:
  - only what the file holds is stored: a quantity the file does not give a minute
    is left out of its line, never written as a value (the month file's fields are
    optional but for t and V, and QND2 reads a missing one as not measured);
  - a minute already stored in a month file is never overwritten: an imported
    minute only fills an empty one;
  - before a month file is changed, it is copied beside it (one BACKUP: line each);
  - the month file is replaced through a temporary file and a rename, so an
    interrupted import leaves the old file whole;
  - the hourly statistics of a changed month are removed, and QND2 rebuilds them;
  - nothing is imported while QND2 runs (its lock file is held).

Progress, one line each:
    TOTALFILES: <number of files>
    FILECOUNT: <1-based number of the file begun>
    FILENAME: <name of that file>
    STATUS: <what became of it>
    BACKUP: <the copy made of a month file>
    ERROR: <file, line number and reason>
It ends with exit status 0 unless a signal ends it.
"""

import calendar
import errno
import fcntl
import math
import os
import re
import signal
import socket
import stat
import struct
import sys
import time

# ---- the month file, as QND2's store writes it ----

DESCRIPTION = (
    "QND data file ***If you modify this file, be sure to delete the relevent .hrs file***.\n"
    "t and V are not optional, all other fields are. \n"
    "t is the day, hour and minute (2 digits each), T is outside temperature, Ti is internal "
    "temperature, T1 to T8 is auxiliary temperatures, D is dew point, Pr is barometric pressure, W "
    "is wind speed, \n"
    "Wd is wind direction, Wc is wind chill, Wg is wind gust, Ph is hourly precipitation, P is "
    "total precipitation,\n"
    "H is outside humidity, Hi is internal humidity, H1 to H8 are auxiliary humidity sensors, S is "
    "solar, \n"
    "Sm1 to Sm4 is soil moisture, Lw1 to Lw4 is leaf wetness, St1 to St4 is soil temperature,\n"
    "Lt1 to Lt4 is leaf temperature, U is UV, Pm is monthly precipitation, Py is annual "
    "precipitation, Ed is daily ET, Em is monthly ET, Ey is yearly ET, C is current conditions "
    "(delimited by double quotes), V is validation.\n"
    "\n").encode("ascii")
assert len(DESCRIPTION) == 857
HEADER = DESCRIPTION + b"VERS:3\n\n"

# The core fields in the order the store writes them, with their decimals.
CORE_FIELDS = [
    ("T", 2), ("Ti", 2), ("D", 2), ("Pr", 4), ("W", 2), ("Wd", 0), ("Wc", 2), ("Wg", 2),
    ("Ph", 2), ("P", 2), ("H", 0), ("Hi", 0), ("S", 0), ("U", 1),
]
GOOD_SAMPLE = 4
MAX_CONDITIONS_BYTES = 998


def single(value):
    """The value as the store holds it: a 32-bit float."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def clean_conditions(text):
    raw = bytes(c for c in text.encode("utf-8") if c != 0x22 and c >= 0x20 and c != 0x7F)
    if len(raw) > MAX_CONDITIONS_BYTES:
        cut = MAX_CONDITIONS_BYTES
        while cut > 0 and (raw[cut] & 0xC0) == 0x80:
            cut -= 1
        raw = raw[:cut]
    return raw


def month_line(slot, day, hour, minute, values):
    """The minute's line with the fields it holds alone: a value written for a
    quantity the file did not carry would be read back as a measurement."""
    parts = [b"%5d t:%02d%02d%02d " % (slot, day, hour, minute)]
    for key, decimals in CORE_FIELDS:
        if key in values:
            parts.append(key.encode("ascii") + b":" + (b"%.*f" % (decimals, single(values[key])))
                         + b" ")
    conditions = values.get("C")
    if conditions is None:
        # As the store writes a minute without a text: "not available", no value.
        parts.append(b'C:"N/A" ')
    else:
        text = clean_conditions(conditions)
        if text:
            parts.append(b'C:"' + text + b'" ')
    parts.append(b"V:%d \n" % GOOD_SAMPLE)
    return b"".join(parts)


def read_int_token(text, start):
    end = start
    while end < len(text) and text[end] not in b" \n":
        end += 1
    token = text[start:end]
    if not token or any(c not in b"0123456789-" for c in token):
        return None
    digits = token.replace(b"-", b"")
    value = int(digits) if digits else 0
    return -value if b"-" in token else value


def stored_slots(text):
    """The slots a month file holds a minute in: the last line of a slot decides,
    and any validation but 0 counts as held. Quoted texts are never read."""
    held = {}
    line_start = 0
    while line_start < len(text):
        line_end = text.find(b"\n", line_start)
        if line_end < 0:
            line_end = len(text)
        line = text[line_start:line_end]
        # Quoted conditions texts are blanked so nothing in them is taken for a key.
        line = re.sub(rb'"[^"]*("|$)', lambda m: b" " * len(m.group(0)), line)
        starts = [m.start() for m in re.finditer(rb"t:", line)]
        for i, where in enumerate(starts):
            segment = line[where:starts[i + 1] if i + 1 < len(starts) else len(line)]
            t = read_int_token(segment, 2)
            if t is None:
                continue
            day, hour, minute = t // 10000, (t % 10000) // 100, t % 100
            if not (1 <= day <= 31 and 0 <= hour <= 23 and 0 <= minute <= 59):
                continue
            v = re.search(rb"(?:^|[^A-Za-z0-9])V:", segment)
            validation = read_int_token(segment, v.end()) if v else None
            held[(day - 1) * 1440 + hour * 60 + minute] = bool(validation)
        line_start = line_end + 1
    return {slot for slot, on in held.items() if on}


def file_version(text):
    m = re.search(rb"VERS:", text)
    if not m:
        return None
    first_data = re.search(rb"t:", text)
    if first_data and first_data.start() < m.start():
        return None
    return read_int_token(text, m.end())


# ---- where things are ----

def home():
    return os.environ.get("HOME") or os.path.expanduser("~")


def data_folder():
    return os.path.join(home(), "Library", "QNDData")


def month_path(location, year, month):
    return os.path.join(data_folder(), "Location%d" % location, str(year),
                        "%d_QND_Data.qn2" % month)


def lock_holder():
    """The process id holding QND2's lock file, or None when QND2 does not run."""
    path = os.path.join(data_folder(), "QND2.lock")
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        return None
    try:
        try:
            fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
            locked = False
            fcntl.flock(fd, fcntl.LOCK_UN)
        except OSError:
            locked = True
        content = os.read(fd, 4096).split(b"\n")
    finally:
        os.close(fd)
    try:
        pid = int(content[0])
    except (ValueError, IndexError):
        pid = 0
    if locked:
        return pid or -1
    host = content[2].decode("utf-8", "replace") if len(content) > 2 else ""
    if pid <= 0 or (host and host != socket.gethostname()):
        return None
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return None  # left behind by a QND2 that crashed
    except PermissionError:
        pass
    return pid


# ---- what an output line repeats of a file ----

# A cell, a name or a unit is repeated in an output line up to this many characters:
# a line of a megabyte in a file would be a line of a megabyte in the importer's window.
SHOWN_CHARACTERS = 80


def shown(text):
    """Text of a file or an argument as an output line repeats it: cut to a readable
    length, the cut marked."""
    if len(text) <= SHOWN_CHARACTERS:
        return text
    return text[:SHOWN_CHARACTERS] + "\u2026"


# ---- units: what the export's numbers are in ----

def unit_settings():
    """QND2's display-unit choices, from its settings file; metric when unset."""
    choices = {}
    path = os.path.join(home(), ".config", "Quillmoor", "QND2.conf")
    try:
        with open(path, encoding="utf-8", errors="replace") as handle:
            section = ""
            for line in handle:
                line = line.strip()
                if line.startswith("["):
                    section = line
                elif "=" in line and section in ("", "[General]"):
                    key, value = line.split("=", 1)
                    choices[key.strip()] = value.strip().strip('"')
    except OSError:
        pass

    def number(key):
        text = choices.get(key, "0")
        if text.upper() == "YES":
            return 1
        m = re.match(r"[-+]?\d+", text)
        return int(m.group(0)) if m else 0

    pressure = number("pressureUnitsMenu")
    wind = number("windspeedUnitsMenu")
    return {
        "Temperature": "F" if number("temperatureUnitsMenu") else "C",
        "Dewpoint": "F" if number("dewpointUnitsMenu") else "C",
        "Pressure": "inHg" if pressure == 1 else "mb",
        "Wind speed": {1: "mph", 2: "kn", 3: "m/s"}.get(wind, "km/h"),
        "Precipitation": "in" if number("precipitationUnitsMenu") else "mm",
        "Direction": "deg",
    }


# Each unit a column may name, and how its value becomes the stored one (None: it is
# the stored unit).
UNITS = {
    "Temperature": {"c": None, "°c": None, "f": "F", "°f": "F"},
    "Dewpoint": {"c": None, "°c": None, "f": "F", "°f": "F"},
    "Pressure": {"mb": None, "mbar": None, "hpa": None, "inhg": "inHg", "in hg": "inHg"},
    "Wind speed": {"km/h": None, "kmh": None, "kph": None, "mph": "mph", "kn": "kn",
                   "kt": "kn", "knots": "kn", "m/s": "m/s"},
    "Precipitation": {"mm": None, "in": "in", "inches": "in"},
    "Direction": {"deg": None, "°": None, "degrees": None},
}


def unit_key(export_name, text, where):
    """The conversion of a unit named for a quantity; LineError for one not known."""
    units = UNITS[export_name]
    if text.lower() not in units:
        raise LineError("the unit \"%s\" of %s %s is not one of %s"
                        % (shown(text), export_name, where, ", ".join(sorted(units))))
    return units[text.lower()]


def quantity_of(name, where):
    """The export's name of a quantity that has a unit, from any name taken for it."""
    column = COLUMNS.get(name.strip().lower())
    if column is None or column[0] not in UNITS:
        raise LineError("\"%s\" %s is not a quantity with a unit (%s)"
                        % (shown(name), where, ", ".join(UNITS)))
    return column[0]


def units_line(text):
    """The units an export's units line names, {export name: unit text}, or None when
    the line is no units line."""
    if not text.startswith("Units:"):
        return None
    named = {}
    entries = {}
    body = text[len("Units:"):].strip()
    if body.endswith("."):
        body = body[:-1]
    for entry in (e.strip() for e in body.split(",")):
        name, blank, unit = entry.rpartition(" ")
        if not blank or not name.strip() or not unit:
            raise LineError("\"%s\" in the units line names no quantity and unit"
                            % shown(entry))
        export_name = quantity_of(name, "in the units line")
        unit_key(export_name, unit, "in the units line")
        # Which of two would hold cannot be told: the same unit twice is as unsure.
        if export_name in named:
            raise LineError("the units line names %s twice: \"%s\" and \"%s\""
                            % (export_name, shown(entries[export_name]), shown(entry)))
        named[export_name] = unit
        entries[export_name] = entry
    return named


def to_stored(value, unit):
    if unit == "F":
        return (single(value) - 32.0) * 0.5555555555555556
    if unit == "inHg":
        return value * 33.8639
    if unit == "mph":
        return value * 1.609344
    if unit == "kn":
        return value * 1.852
    if unit == "m/s":
        return value * 3.6
    if unit == "in":
        return value * 25.4
    return value


# The export's column names, the month-file key each fills, and other names taken.
COLUMNS = {
    "time": ("Time", None),
    "conditions": ("Conditions", "C"),
    "temperature": ("Temperature", "T"),
    "dewpoint": ("Dewpoint", "D"), "dew point": ("Dewpoint", "D"),
    "wind speed": ("Wind speed", "W"), "windspeed": ("Wind speed", "W"),
    "direction": ("Direction", "Wd"), "wind direction": ("Direction", "Wd"),
    "pressure": ("Pressure", "Pr"),
    "precipitation": ("Precipitation", "P"),
}

MONTHS = {name.lower(): n for n, name in enumerate(calendar.month_abbr) if name}
EXPORT_TIME = re.compile(r"^(\d{1,2})-([^\W\d_]+)\.?-(\d{4}) \S+ (\d{1,2}):(\d{2})$")
ISO_TIME = re.compile(r"^(\d{4})-(\d{1,2})-(\d{1,2})[T ](\d{1,2}):(\d{2})(?::\d{2}(?:\.\d*)?)?$")


class LineError(Exception):
    pass


def month_names():
    """Month abbreviations: English, and those of the user's own language, which the
    export's time texts follow."""
    names = dict(MONTHS)
    try:
        import locale
        locale.setlocale(locale.LC_TIME, "")
        for n in range(1, 13):
            abbr = time.strftime("%b", (2000, n, 1, 0, 0, 0, 0, 1, -1)).lower().rstrip(".")
            names.setdefault(abbr, n)
    except Exception:
        pass
    return names


MONTH_NAMES = month_names()


def parse_time(text):
    text = text.strip()
    m = EXPORT_TIME.match(text)
    if m:
        day, name, year, hour, minute = m.groups()
        month = MONTH_NAMES.get(name.lower().rstrip("."))
        if month is None:
            raise LineError("the month \"%s\" of the time \"%s\" is not known"
                            % (shown(name), shown(text)))
        fields = (int(year), month, int(day), int(hour), int(minute))
    else:
        m = ISO_TIME.match(text)
        if not m:
            raise LineError("\"%s\" is not a time" % shown(text))
        fields = tuple(int(g) for g in m.groups())
    year, month, day, hour, minute = fields
    if not (1 <= month <= 12 and 1 <= day <= calendar.monthrange(year, month)[1]
            and hour <= 23 and minute <= 59):
        raise LineError("\"%s\" is not a time" % shown(text))
    return fields


def parse_number(text, comma_decimal):
    text = text.strip()
    if comma_decimal and "," in text and "." not in text:
        text = text.replace(",", ".", 1)
    if not re.match(r"^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$", text):
        raise LineError("\"%s\" is not a number" % shown(text))
    value = float(text)
    try:
        if not math.isfinite(single(value)):
            raise OverflowError
    except OverflowError:
        raise LineError("\"%s\" is out of range" % shown(text)) from None
    return value


def column_of(name, display, unnamed=None, line_units=None):
    """(export name, month-file key, unit) of a header cell, or None when unknown. A
    quantity whose unit the cell does not name takes it from `display` and is added to
    `unnamed`. A unit the cell names must be the one `line_units` (the export's units
    line, {export name: unit text}) names for its quantity, if any."""
    m = re.match(r"^\s*(.*?)\s*(?:[(\[]\s*(.*?)\s*[)\]])?\s*$", name)
    base, unit_text = m.group(1).lower().rstrip(".,"), m.group(2)
    if base not in COLUMNS:
        return None
    export_name, key = COLUMNS[base]
    units = UNITS.get(export_name)
    if unit_text is None or units is None:
        unit = display.get(export_name)
        if units is not None:
            if unnamed is not None:
                unnamed.add(export_name)
            unit = units.get(unit.lower(), unit) if unit else None
            unit = None if unit in ("C", "mb", "km/h", "mm", "deg") else unit
        return export_name, key, unit
    if unit_text.lower() not in units:
        raise LineError("the unit \"%s\" of the column \"%s\" is not one of %s"
                        % (shown(unit_text), shown(m.group(1)), ", ".join(sorted(units))))
    on_line = (line_units or {}).get(export_name)
    # Two units for one column: which the numbers were written in cannot be told.
    if on_line is not None and units[on_line.lower()] != units[unit_text.lower()]:
        raise LineError("the column \"%s\" names the unit %s, but the units line names "
                        "%s %s" % (shown(name.strip()), shown(unit_text), export_name, on_line))
    return export_name, key, units[unit_text.lower()]


# ---- reading a file into minutes ----

class Targets:
    """Where the data of a file goes: the location for data that names none, whether
    it was chosen on the command line, the parts chosen by name (name -> location),
    and the names of QND2's locations."""

    def __init__(self, location, chosen, parts, names):
        self.location = location
        self.chosen = chosen
        self.parts = parts
        self.names = names

    def described(self):
        return ", ".join("%d %s" % (n + 1, name) for n, name in enumerate(self.names))


class ImportFile:
    """The minutes of one file, keyed by (location, year, month) then slot, and its
    errors."""

    MAX_ERRORS = 20

    def __init__(self, name, targets):
        self.name = name
        self.targets = targets
        self.minutes = {}
        self.errors = []
        self.bad_lines = 0
        self.empty_lines = 0
        self.left_out = []
        # Quantities of columns that name no unit of their own, and those whose unit
        # the file's units line names.
        self.unnamed = set()
        self.named = set()

    def guessed(self):
        """The quantities read in a unit the file does not name, in column order."""
        # Direction has one unit, degrees: nothing to say about it.
        return [name for name in UNITS if name != "Direction" and name in self.unnamed
                and name not in self.named]

    def error(self, number, reason):
        self.bad_lines += 1
        if len(self.errors) < self.MAX_ERRORS:
            self.errors.append("%s line %d: %s" % (self.name, number, reason))

    def add(self, location, fields, values):
        year, month, day, hour, minute = fields
        slot = (day - 1) * 1440 + hour * 60 + minute
        self.minutes.setdefault((location, year, month), {})[slot] = (day, hour, minute, values)

    def row(self, location, number, cells, columns, comma_decimal):
        try:
            values = {}
            fields = None
            for index, (export_name, key, unit) in columns.items():
                cell = cells[index] if index < len(cells) else ""
                if export_name == "Time":
                    fields = parse_time(cell)
                elif key == "C":
                    text = cell.strip()
                    if text.endswith(","):
                        text = text[:-1].rstrip()  # the preview's form
                    if text and text != "N/A":
                        values["C"] = text
                elif cell.strip():
                    values[key] = to_stored(parse_number(cell, comma_decimal), unit)
            if fields is None:
                raise LineError("no time")
            if not values:
                # Nothing measured in that minute: there is nothing to store.
                self.empty_lines += 1
                return
            self.add(location, fields, values)
        except LineError as problem:
            self.error(number, str(problem))


INPUT_LIMIT_BYTES = 256 << 20


class Skipped(Exception):
    """An entry that is no file to import; the text says why."""


def kind_of(mode):
    if stat.S_ISDIR(mode):
        return "a folder"
    if stat.S_ISFIFO(mode):
        return "a named pipe"
    if stat.S_ISCHR(mode):
        return "a character device"
    if stat.S_ISBLK(mode):
        return "a block device"
    if stat.S_ISSOCK(mode):
        return "a socket"
    return "not a file"


def check_input(info):
    if not stat.S_ISREG(info.st_mode):
        raise Skipped("it is %s, not a regular file" % kind_of(info.st_mode))
    if info.st_size > INPUT_LIMIT_BYTES:
        raise Skipped("it is larger than the 256 MB such a file may be")


def read_lines(path):
    check_input(os.stat(path))
    # Not blocking: an entry that became a pipe since it was looked at opens at once
    # and is refused by the second look.
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
    with os.fdopen(fd, "rb") as handle:
        check_input(os.fstat(handle.fileno()))
        data = handle.read(INPUT_LIMIT_BYTES + 1)
    if len(data) > INPUT_LIMIT_BYTES:
        raise Skipped("it is larger than the 256 MB such a file may be")
    if b"\0" in data[:65536]:
        raise LineError("not a text file")
    return data.split(b"\n")


def decode(number, raw, result):
    try:
        return raw.decode("utf-8").rstrip("\r")
    except UnicodeDecodeError:
        result.error(number, "not UTF-8 text")
        return None


def parse_export(lines, result, display):
    """A data export: its units line, and the location parts, each with its header
    naming the columns."""
    display = dict(display)
    line_units = {}  # what the units line names
    parts = []  # (location name, line number of its name, [(line number, text)], columns)
    name = None
    name_line = 1
    columns = None
    expect_header = False
    for number, raw in enumerate(lines, start=1):
        text = decode(number, raw, result)
        if text is None:
            continue
        if not parts and columns is None and not expect_header:
            try:
                named = units_line(text)
            except LineError as problem:
                raise LineError("line %d: %s" % (number, problem)) from None
            if named is not None:
                # The units it was written in: they hold whatever else was given.
                display.update(named)
                line_units.update(named)
                result.named.update(named)
                continue
        m = re.match(r"^Data for (.*) follows\.$", text)
        if m:
            name, name_line, columns = m.group(1), number, None
            continue
        if text.startswith("Oldest sample is first."):
            expect_header = True
            continue
        if expect_header:
            expect_header = False
            cells = [c.strip() for c in text.strip().rstrip(".").split(",")]
            cols = {}
            for i, cell in enumerate(cells):
                try:
                    col = column_of(cell, display, result.unnamed, line_units)
                except LineError as problem:
                    raise LineError("line %d: %s" % (number, problem)) from None
                if col is None:
                    raise LineError("line %d: \"%s\" is not a column of the export"
                                    % (number, shown(cell)))
                cols[i] = col
            twice = named_twice(cells, cols)
            if twice:
                raise LineError("line %d: %s" % (number, twice))
            columns = cols
            parts.append((name, name_line, [], columns))
            continue
        if not text.strip() or text.startswith("QND Data Export created at") or set(
                text.strip()) == {"-"}:
            continue
        if text.startswith("-" * 120):
            text = text[120:]
            if not text.strip():
                continue
        if columns is None:
            # Written without a header: all eight items, in their order.
            columns = {i: column_of(n, display, result.unnamed) for i, n in enumerate(
                ["Time", "Conditions", "Temperature", "Dewpoint", "Wind speed", "Direction",
                 "Pressure", "Precipitation"])}
            parts.append((name, name_line, [], columns))
        parts[-1][2].append((number, text))
    for part_name, name_line, rows, cols in parts:
        location = part_location(part_name, name_line, [p[0] for p in parts], result)
        if location is None:
            continue
        for number, text in rows:
            # Every cell is followed by a tab: an empty cell between two tabs is a
            # quantity the minute does not hold.
            cells = text.split("\t")
            if cells and cells[-1] == "":
                cells.pop()
            if len(cells) != len(cols):
                result.error(number, "%d values where %d columns were expected"
                             % (len(cells), len(cols)))
                continue
            result.row(location, number, cells, cols, comma_decimal=True)


def part_location(name, name_line, names_in_file, result):
    """The location a part of an export goes into, or None when it is left out."""
    targets = result.targets
    several = len(names_in_file) > 1
    if name is None:
        if several:
            raise LineError("line 1: the export holds the data of several locations without "
                            "naming them; export each location alone")
        return targets.location
    if targets.parts:
        location = targets.parts.get(name)
        if location is None:
            result.left_out.append(name)
        return location
    if not several:
        return targets.location
    if targets.chosen:
        # The part named like the chosen location, alone.
        chosen_name = targets.names[targets.location - 1]
        if names_in_file.count(chosen_name) != 1:
            raise LineError("line 1: the export holds the data of several locations (%s); "
                            "none is named like the chosen one (%s)"
                            % (shown(", ".join(shown(str(n)) for n in names_in_file)),
                               chosen_name))
        if name != chosen_name:
            result.left_out.append(name)
            return None
        return targets.location
    matches = [n + 1 for n, own in enumerate(targets.names) if own == name]
    if names_in_file.count(name) != 1 or len(matches) != 1:
        why = ("names no location of QND2 (%s)" % targets.described() if not matches else
               "is not the only one of that name")
        result.error(name_line, "the data for \"%s\" %s; it is left out: choose its location "
                                "in the importer's window, or with --part \"%s=N\""
                     % (shown(name), why, shown(name)))
        result.left_out.append(name)
        return None
    return matches[0]


def named_twice(cells, columns):
    """What is wrong when two header cells name the same column, or None: the second
    would silently take the first one's place in every line."""
    first = {}
    for index in sorted(columns):
        export_name = columns[index][0]
        if export_name in first:
            return "the header names %s twice: \"%s\" and \"%s\"" % (
                export_name, shown(cells[first[export_name]]), shown(cells[index]))
        first[export_name] = index
    return None


def split_csv(text, delimiter):
    import csv
    return next(csv.reader([text], delimiter=delimiter))


def parse_csv(lines, result, display):
    header_number = 0
    header = None
    for number, raw in enumerate(lines, start=1):
        text = decode(number, raw, result)
        if text is None or not text.strip():
            continue
        header_number, header = number, text
        break
    if header is None:
        raise LineError("line 1: the file holds no data")
    counts = {d: header.count(d) for d in ("\t", ";", ",")}
    delimiter = max(counts, key=lambda d: (counts[d], d == ","))
    try:
        header_cells = [c.strip() for c in split_csv(header, delimiter)]
    except Exception as problem:  # csv.Error: a cell beyond the csv module's limit
        raise LineError("line %d: %s" % (header_number, problem)) from None
    columns = {}
    for index, cell in enumerate(header_cells):
        try:
            col = column_of(cell.strip().lstrip("\ufeff"), display, result.unnamed)
        except LineError as problem:
            raise LineError("line %d: %s" % (header_number, problem)) from None
        if col is None:
            result.error(header_number,
                         "the column \"%s\" is not one the importer knows; it is left out"
                         % shown(cell.strip()))
            continue
        columns[index] = col
    twice = named_twice(header_cells, columns)
    if twice:
        raise LineError("line %d: %s" % (header_number, twice))
    if not any(col[0] == "Time" for col in columns.values()):
        raise LineError("line %d: no Time column: the first row must name the columns (%s)"
                        % (header_number, ", ".join(
                            ["Time", "Conditions", "Temperature", "Dewpoint", "Wind speed",
                             "Direction", "Pressure", "Precipitation"])))
    if len(columns) < 2:
        raise LineError("line %d: no column of data beside the time" % header_number)
    for number in range(header_number + 1, len(lines) + 1):
        text = decode(number, lines[number - 1], result)
        if text is None or not text.strip():
            continue
        try:
            cells = split_csv(text, delimiter)
        except Exception as problem:  # csv.Error
            result.error(number, str(problem))
            continue
        result.row(result.targets.location, number, cells, columns,
                   comma_decimal=(delimiter != ","))


def read_file(path, targets, display):
    result = ImportFile(os.path.basename(path), targets)
    lines = read_lines(path)
    if lines and lines[-1] == b"":
        lines.pop()
    head = b"\n".join(lines[:8])
    if head.startswith(b"QND Data Export created at") or b"Oldest sample is first." in head:
        parse_export(lines, result, display)
    else:
        parse_csv(lines, result, display)
    return result


# ---- writing a month ----

class Refused(Exception):
    pass


def write_month(location, year, month, minutes, emit):
    """Adds the minutes not yet stored to one month file. Returns (added, kept)."""
    if lock_holder():
        raise Refused("QND2 is running (it holds its lock file); quit QND2 and import again")
    path = month_path(location, year, month)
    stem = path[:-len(".qn2")]
    old = None
    if os.path.exists(path):
        with open(path, "rb") as handle:
            old = handle.read()
        version = file_version(old)
        if not old or version is None or version > 3:
            raise LineError("%s cannot be read as a month file; it is left as it is" % path)
        held = stored_slots(old)
    else:
        for older in (stem + ".qnd", stem + ".xml"):
            if os.path.exists(older):
                raise LineError("%s is in an older format: start QND2 once to convert it, "
                                "then import again" % older)
        held = set()
    days = calendar.monthrange(year, month)[1]
    new = {slot: m for slot, m in minutes.items() if slot < days * 1440 and slot not in held}
    kept = len(minutes) - len(new)
    if not new:
        return 0, kept
    text = b"".join(month_line(slot, *new[slot]) for slot in sorted(new))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if old is not None:
        backup = "%s.backup-%s" % (path, time.strftime("%Y%m%d-%H%M%S"))
        n = 1
        while os.path.exists(backup):
            n += 1
            backup = "%s.backup-%s-%d" % (path, time.strftime("%Y%m%d-%H%M%S"), n)
        copy_file(path, backup)
        emit("BACKUP", backup)
        body = old if old.endswith(b"\n") else old + b"\n"
    else:
        body = HEADER
    replace_file(path, body + text)
    try:
        os.remove(path + ".hrs")
    except FileNotFoundError:
        pass
    return len(new), kept


def write_all(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    try:
        view = memoryview(data)
        while view:
            written = os.write(fd, view)
            view = view[written:]
        os.fsync(fd)
    finally:
        os.close(fd)


def copy_file(source, target):
    with open(source, "rb") as handle:
        data = handle.read()
    try:
        write_all(target, data)
    except OSError:
        try:
            os.remove(target)
        except OSError:
            pass
        raise


def remove_left_temporaries(path):
    """Temporary files of this month left by an import that was killed while writing."""
    folder, name = os.path.split(path)
    prefix = ".%s.import-" % name
    for entry in os.listdir(folder):
        if not entry.startswith(prefix):
            continue
        try:
            os.kill(int(entry[len(prefix):]), 0)
            continue  # its import still runs
        except (ValueError, ProcessLookupError):
            pass
        except PermissionError:
            continue
        try:
            os.remove(os.path.join(folder, entry))
        except OSError:
            pass


def replace_file(path, data):
    folder = os.path.dirname(path)
    remove_left_temporaries(path)
    temporary = os.path.join(folder, ".%s.import-%d" % (os.path.basename(path), os.getpid()))
    try:
        write_all(temporary, data)
        if lock_holder():
            raise Refused("QND2 was started during the import; the month file %s was left "
                          "as it was" % path)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.remove(temporary)
        except OSError:
            pass
        raise
    try:
        fd = os.open(folder, os.O_RDONLY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)
    except OSError:
        pass


# ---- the run ----

def emit(key, value):
    out = sys.stdout.buffer
    if isinstance(value, str):
        value = os.fsencode(value) if os.sep in value else value.encode("utf-8", "replace")
    # One line each: a line end inside a value would start a line of its own.
    value = value.replace(b"\r", b" ").replace(b"\n", b" ")
    out.write(key.encode("ascii") + b": " + value + b"\n")
    out.flush()


def files_of(path):
    """The folder's entries other than sub-folders and hidden ones, by name. Pipes,
    devices and the like are listed too, so that each is reported as skipped rather
    than passed over without a word."""
    if os.path.isdir(path):
        names = sorted(n for n in os.listdir(path) if not n.startswith("."))
        return [os.path.join(path, n) for n in names if not os.path.isdir(os.path.join(path, n))]
    return [path]


# The names QND2 gives its locations until the user names them: registered in
# memory at its start, they are never written to its settings file.
DEFAULT_LOCATION_NAMES = ("Local", "Cupertino, California", "Sydney, New South Wales")

INI_ESCAPES = {"a": "\a", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v",
               "\\": "\\", "'": "'", '"': '"', "?": "?", ";": ";", ",": ","}


def ini_text(value):
    """A text value as QND2's settings file keeps it: in double quotes when it holds a
    comma or blanks at its ends, with backslash escapes."""
    value = value.strip()
    out = []
    quoted = False
    i = 0
    while i < len(value):
        c = value[i]
        if c == '"':
            quoted = not quoted
        elif c == "\\" and i + 1 < len(value):
            i += 1
            c = value[i]
            if c == "x":
                digits = re.match(r"[0-9A-Fa-f]{1,4}", value[i + 1:])
                if digits:
                    out.append(chr(int(digits.group(0), 16)))
                    i += len(digits.group(0))
                else:
                    out.append("x")
            else:
                out.append(INI_ESCAPES.get(c, c))
        else:
            out.append(c)
        i += 1
    return "".join(out)


def location_names():
    """The names of QND2's three locations, as its export names them."""
    names = list(DEFAULT_LOCATION_NAMES)
    path = os.path.join(home(), ".config", "Quillmoor", "QND2.conf")
    try:
        with open(path, encoding="utf-8", errors="replace") as handle:
            section = ""
            for line in handle:
                line = line.strip()
                if line.startswith("["):
                    section = line
                    continue
                key, equals, value = line.partition("=")
                m = re.match(r"^Location([123])$", key.strip())
                if equals and m and section in ("", "[General]"):
                    names[int(m.group(1)) - 1] = ini_text(value)
    except OSError:
        pass
    return names


def location_number(value):
    if value not in ("1", "2", "3"):
        raise LineError("the location must be 1, 2 or 3, not \"%s\"" % shown(value))
    return int(value)


def arguments(argv):
    """(path, location, whether the location was chosen, {part name: location},
    {export name of a quantity: the unit text given for it})."""
    path = None
    location = 1
    chosen = False
    parts = {}
    units = {}
    given = {}  # the --unit argument that gave each quantity its unit
    rest = list(argv[1:])
    while rest:
        arg = rest.pop(0)
        if arg in ("--location", "-l") and rest:
            location, chosen = location_number(rest.pop(0)), True
        elif arg.startswith("--location="):
            location, chosen = location_number(arg.split("=", 1)[1]), True
        elif arg == "--part" and rest:
            # The last "=" ends the name: a location's name may hold one.
            name, equals, value = rest.pop(0).rpartition("=")
            if not equals or not name:
                raise LineError("--part takes NAME=N, the name of a location in the file and "
                                "the location (1, 2 or 3) its data goes into")
            parts[name] = location_number(value)
        elif arg == "--unit" and rest:
            text = rest.pop(0)
            name, equals, unit = text.partition("=")
            if not equals:
                raise LineError("--unit takes NAME=UNIT, a quantity (%s) and the unit its "
                                "values are read in where a file does not name it"
                                % ", ".join(UNITS))
            export_name = quantity_of(name, "given to --unit")
            unit_key(export_name, unit.strip(), "given to --unit")
            if export_name in units:
                raise LineError("--unit names %s twice: \"%s\" and \"%s\""
                                % (export_name, shown(given[export_name]), shown(text)))
            units[export_name] = unit.strip()
            given[export_name] = text
        elif path is None:
            path = arg
        else:
            raise LineError("unexpected argument \"%s\"" % shown(arg))
    if path is None:
        raise LineError("expected the path of a file or folder to import")
    return path, location, chosen, parts, units


def locations_text(locations):
    return ", ".join("Location%d" % n for n in sorted(locations))


def main(argv):
    try:
        path, location, chosen, parts, units = arguments(argv)
    except LineError as problem:
        emit("TOTALFILES", "0")
        emit("ERROR", str(problem))
        return 0
    if not os.path.exists(path):
        emit("TOTALFILES", "0")
        emit("ERROR", "%s: no such file or folder" % path)
        return 0
    holder = lock_holder()
    if holder:
        emit("TOTALFILES", "0")
        who = "process %d holds its lock file" % holder if holder > 0 else "its lock file is held"
        emit("ERROR", "QND2 is running (%s): quit QND2, then import again. Nothing was "
                      "imported." % who)
        return 0
    try:
        files = files_of(path)
    except OSError as error:
        emit("TOTALFILES", "0")
        emit("ERROR", "%s: %s" % (path, error.strerror or error))
        return 0
    # Where a file names no unit: the one given, else QND2's display unit (said below).
    settings = unit_settings()
    display = dict(settings)
    display.update(units)
    targets = Targets(location, chosen, parts, location_names())
    emit("TOTALFILES", "%d" % len(files))
    total_added = total_kept = imported_files = 0
    touched = set()
    for number, name in enumerate(files, start=1):
        emit("FILECOUNT", "%d" % number)
        emit("FILENAME", os.path.basename(name))
        try:
            result = read_file(name, targets, display)
        except Skipped as why:
            emit("ERROR", "%s: skipped: %s" % (os.path.basename(name), why))
            continue
        except OSError as error:
            emit("ERROR", "%s: %s" % (os.path.basename(name), error.strerror or error))
            continue
        except LineError as problem:
            text = str(problem)
            if not text.startswith("line "):
                text = "line 1: " + text
            emit("ERROR", "%s %s" % (os.path.basename(name), text))
            continue
        for message in result.errors:
            emit("ERROR", message)
        guessed = result.guessed()
        if guessed:
            emit("STATUS", "%s: the file does not name the units of %s: read in %s" % (
                result.name, ", ".join(guessed),
                ", ".join("%s %s%s" % (n, display[n], "" if n in units else
                                       " (QND2's display unit)") for n in guessed)))
        if result.bad_lines > len(result.errors):
            emit("ERROR", "%s: %d more lines could not be read" %
                 (result.name, result.bad_lines - len(result.errors)))
        added = {}
        kept = {}
        refused = False
        for (into, year, month) in sorted(result.minutes):
            emit("STATUS", "%s: importing into Location%d %d-%02d"
                 % (result.name, into, year, month))
            try:
                a, k = write_month(into, year, month, result.minutes[(into, year, month)], emit)
            except Refused as refusal:
                emit("ERROR", "%s" % refusal)
                refused = True
                break
            except LineError as problem:
                emit("ERROR", "%s: %s" % (result.name, problem))
                continue
            except OSError as error:
                emit("ERROR", "%s: %d-%02d: %s; the month file was left as it was" %
                     (result.name, year, month, error.strerror or error))
                continue
            added[into] = added.get(into, 0) + a
            kept[into] = kept.get(into, 0) + k
        if refused:
            break
        total_added += sum(added.values())
        total_kept += sum(kept.values())
        imported_files += 1 if sum(added.values()) else 0
        touched.update(added)
        for into in sorted(added) or [location]:
            emit("STATUS", "%s: %d minutes imported into Location%d, %d already stored kept" %
                 (result.name, added.get(into, 0), into, kept.get(into, 0)))
        if result.left_out:
            emit("STATUS", "%s: the data for %s left out" %
                 (result.name, ", ".join("\"%s\"" % shown(n) for n in result.left_out)))
        if result.empty_lines:
            emit("STATUS", "%s: %d lines without any value left out" %
                 (result.name, result.empty_lines))
    emit("STATUS", "done: %d minutes imported into %s from %d of %d files, "
                   "%d already stored kept" %
         (total_added, locations_text(touched or {location}), imported_files, len(files),
          total_kept))
    return 0


def stop(signal_number, _frame):
    # Ended from outside: unwinds like an error, so a temporary file is removed and
    # the month file stays as it was.
    raise SystemExit(128 + signal_number)


if __name__ == "__main__":
    for ending in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(ending, stop)
    sys.exit(main(sys.argv))
