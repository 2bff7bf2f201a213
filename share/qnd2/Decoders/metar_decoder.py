#!/usr/bin/python3
"""METAR decoder: a QND2 decoder tool that reads airport weather reports (METAR).

Command line (the QND2 decoder tool protocol, version 1):

  metar_decoder.py -V            describe the tool
  metar_decoder.py -L '"PLACE"'  look PLACE up; PLACE is one or more ICAO station
                                 codes (YSSY, KSJC, "EGLL LFPG"), double quotes around
                                 it are optional
  metar_decoder.py -W ADDRESS    read the current observation at ADDRESS

Observation addresses:

  YSSY                    an ICAO station code: the station's report in the public
                          text feed of the US National Weather Service,
                          https://tgftp.nws.noaa.gov/data/observations/metar/stations/YSSY.TXT
  http://... https://...  any address that answers with plain text holding a METAR
                          report; the first report in the text is read

Every reply begins with a line break and writes each value as `key: value ` on a
line of its own, numbers in the program's base units (degrees C, millibars, mm per
hour, km/h, degrees), texts between double quotes. A value the report does not
give is left out. Exit status: 0 a report was read, 1 the address could not be read
or held no report, 2 the command line was wrong.

Standard library only.
"""

import re
import sys

NAME = "METAR decoder"
VERSION = "1.0"
AUTHOR = "Quillmoor"
SERVICE = "METAR"
COMMENT = (
    "Reads METAR airport weather reports over HTTP. Look places up by their ICAO "
    "station codes (for example YSSY or KSJC; several separated by blanks). An "
    "observation address is an ICAO code, read from the NOAA text feed "
    "https://tgftp.nws.noaa.gov/data/observations/metar/stations/CODE.TXT, or an "
    "http or https address answering with plain text that holds a METAR report."
)
FEED = "https://tgftp.nws.noaa.gov/data/observations/metar/stations/{code}.TXT"
FETCH_TIMEOUT_S = 60
USER_AGENT = "QND2-metar-decoder/" + VERSION

STATION = re.compile(r"^[A-Z][A-Z0-9]{3}$")
REPORT_TIME = re.compile(r"^\d{6}Z$")
WIND = re.compile(r"^(\d{3}|VRB|///)(\d{2,3}|//)(?:G(\d{2,3}|//))?(KT|MPS|KMH)$")
TEMPERATURES = re.compile(r"^(M?\d{2}|//)/(M?\d{2}|//)?$")
QNH = re.compile(r"^Q(\d{4})$")
ALTIMETER = re.compile(r"^A(\d{4})$")
CLOUDS = re.compile(r"^(FEW|SCT|BKN|OVC|VV)(\d{3}|///)(CB|TCU|///)?$")
CLEAR_SKY = {"CAVOK", "SKC", "CLR", "NSC", "NCD"}
WEATHER = re.compile(
    r"^(?P<intensity>-|\+|VC)?(?P<descriptor>MI|PR|BC|DR|BL|SH|TS|FZ)?"
    r"(?P<phenomena>(?:DZ|RA|SN|SG|IC|PL|GR|GS|UP|BR|FG|FU|VA|DU|SA|HZ|PY|PO|SQ|FC|SS|DS)*)$"
)
PRECISE_TEMPERATURES = re.compile(r"^T([01])(\d{3})([01])(\d{3})$")
HOURLY_PRECIPITATION = re.compile(r"^P(\d{4})$")
TREND = {"NOSIG", "BECMG", "TEMPO"}

PHENOMENA = {
    "DZ": "Drizzle", "RA": "Rain", "SN": "Snow", "SG": "Snow Grains", "IC": "Ice Crystals",
    "PL": "Ice Pellets", "GR": "Hail", "GS": "Small Hail", "UP": "Unknown Precipitation",
    "BR": "Mist", "FG": "Fog", "FU": "Smoke", "VA": "Volcanic Ash", "DU": "Dust",
    "SA": "Sand", "HZ": "Haze", "PY": "Spray", "PO": "Dust Whirls", "SQ": "Squalls",
    "FC": "Funnel Cloud", "SS": "Sandstorm", "DS": "Duststorm",
}
DESCRIPTORS = {
    "MI": "Shallow", "PR": "Partial", "BC": "Patches of", "DR": "Low Drifting",
    "BL": "Blowing", "FZ": "Freezing",
}
SKY = {"FEW": (1, "Few Clouds"), "SCT": (2, "Partly Cloudy"), "BKN": (3, "Mostly Cloudy"),
       "OVC": (4, "Overcast"), "VV": (5, "Sky Obscured")}

KMH_PER_KNOT = 1.852
KMH_PER_MPS = 3.6
MB_PER_INHG = 33.8639
MM_PER_INCH = 25.4


def write(text):
    sys.stdout.write(text)


def write_text(key, value):
    # A text value sits between double quotes, so it may not hold one.
    write('%s "%s" \n' % (key, str(value).replace('"', "'")))


def write_number(key, value):
    write("%s %.1f \n" % (key, value + 0.0))


def describe():
    write("\n")
    write("protocolversion: 1 \n")
    write_text("decodername:", NAME)
    write_text("authorname:", AUTHOR)
    write_text("decoderversionnumber:", VERSION)
    write_text("decodercomment:", COMMENT)
    return 0


def strip_quotes(text):
    text = text.strip()
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        text = text[1:-1]
    return text


def look_up(place):
    write("\n")
    for word in re.split(r"[\s,;]+", strip_quotes(place).upper()):
        if STATION.match(word):
            write_text("service:", SERVICE)
            write_text("location:", word)
            write_text("url:", word)
    return 0


def address_to_url(address):
    address = address.strip()
    if re.match(r"^https?://", address, re.IGNORECASE):
        return address
    code = address.upper()
    if STATION.match(code):
        return FEED.format(code=code)
    return None


def is_report_start(tokens):
    if tokens and tokens[0] in ("METAR", "SPECI"):
        tokens = tokens[1:]
    return len(tokens) >= 2 and bool(STATION.match(tokens[0])) and bool(REPORT_TIME.match(tokens[1]))


def find_report(text):
    """The first METAR report in a text, its continuation lines joined."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if not is_report_start(line.split()):
            continue
        report = [line.strip()]
        for more in lines[i + 1:]:
            if report[-1].endswith("=") or not more.strip() or is_report_start(more.split()):
                break
            report.append(more.strip())
        return " ".join(report).rstrip("=").strip()
    return None


def signed(text):
    return -float(text[1:]) if text.startswith("M") else float(text)


def weather_phrase(match):
    intensity = match.group("intensity") or ""
    descriptor = match.group("descriptor") or ""
    codes = match.group("phenomena") or ""
    names = [PHENOMENA[codes[i:i + 2]] for i in range(0, len(codes), 2)]
    if intensity == "+" and codes == "FC":
        names = ["Tornado"]
    what = " and ".join(names)
    if descriptor == "SH":
        phrase = (what + " Showers") if what else "Showers"
    elif descriptor == "TS":
        phrase = ("Thunderstorm with " + what) if what else "Thunderstorm"
    elif descriptor:
        phrase = DESCRIPTORS[descriptor] + (" " + what if what else "")
    else:
        phrase = what
    if intensity == "-":
        phrase = "Light " + phrase
    elif intensity == "+" and names != ["Tornado"]:
        phrase = "Heavy " + phrase
    elif intensity == "VC":
        phrase += " in the Vicinity"
    return phrase


def decode_report(report):
    """The OBS values of one METAR report, as a list of (key, value) in reply order."""
    tokens = report.split()
    if tokens and tokens[0] in ("METAR", "SPECI"):
        tokens = tokens[1:]
    tokens = tokens[2:]  # the station and the time
    if "NIL" in tokens:
        return []
    remarks = []
    if "RMK" in tokens:
        remarks = tokens[tokens.index("RMK") + 1:]
        tokens = tokens[:tokens.index("RMK")]
    for i, token in enumerate(tokens):
        if token in TREND:
            tokens = tokens[:i]  # the rest forecasts the coming hours
            break

    values = {}
    weather = []
    sky = (-1, None)
    for token in tokens:
        wind = WIND.match(token)
        if wind:
            direction, speed, _gust, unit = wind.groups()
            if speed != "//":
                factor = {"KT": KMH_PER_KNOT, "MPS": KMH_PER_MPS, "KMH": 1.0}[unit]
                values["windspeed"] = int(speed) * factor
            if direction.isdigit():
                values["winddirection"] = float(int(direction))
            continue
        temperatures = TEMPERATURES.match(token)
        if temperatures:
            t, d = temperatures.groups()
            if t != "//":
                values["temperature"] = signed(t)
            if d and d != "//":
                values["dewpoint"] = signed(d)
            continue
        qnh = QNH.match(token)
        if qnh:
            values["pressure"] = float(int(qnh.group(1)))
            continue
        altimeter = ALTIMETER.match(token)
        if altimeter:
            values["pressure"] = int(altimeter.group(1)) / 100.0 * MB_PER_INHG
            continue
        if token in CLEAR_SKY:
            sky = max(sky, (0, "Clear"))
            continue
        clouds = CLOUDS.match(token)
        if clouds:
            sky = max(sky, SKY[clouds.group(1)])
            continue
        present = WEATHER.match(token)
        if present and (present.group("descriptor") or present.group("phenomena")):
            weather.append(weather_phrase(present))

    # US stations add tenths of a degree and the last hour's rain in their remarks.
    for token in remarks:
        precise = PRECISE_TEMPERATURES.match(token)
        if precise:
            t = int(precise.group(2)) / 10.0
            d = int(precise.group(4)) / 10.0
            values["temperature"] = -t if precise.group(1) == "1" else t
            values["dewpoint"] = -d if precise.group(3) == "1" else d
            continue
        rain = HOURLY_PRECIPITATION.match(token)
        if rain:
            values["precipitation"] = int(rain.group(1)) / 100.0 * MM_PER_INCH

    out = []
    for key in ("temperature", "dewpoint", "pressure", "precipitation", "windspeed",
                "winddirection"):
        if key in values:
            out.append(("OBS." + key + ":", values[key]))
    conditions = ", ".join(weather) if weather else sky[1]
    if conditions:
        out.append(("OBS.currentconditions:", conditions))
    return out


def fetch(url):
    # Only observations go to the network; the version and lookup calls stay quick.
    import urllib.request

    request = urllib.request.Request(url, headers={"User-Agent": USER_AGENT})
    with urllib.request.urlopen(request, timeout=FETCH_TIMEOUT_S) as answer:
        return answer.read().decode("latin-1")


def observe(address):
    write("\n")
    url = address_to_url(address)
    if url is None:
        sys.stderr.write("metar_decoder: no observation address (%r); give an ICAO code "
                         "or an http address\n" % address)
        return 1
    try:
        body = fetch(url)
    except (OSError, ValueError) as error:  # URLError and HTTPError are OSErrors
        sys.stderr.write("metar_decoder: could not read %s: %s\n" % (url, error))
        return 1
    report = find_report(body)
    if report is None:
        sys.stderr.write("metar_decoder: no METAR report at %s\n" % url)
        return 1
    for key, value in decode_report(report):
        if isinstance(value, str):
            write_text(key, value)
        else:
            write_number(key, value)
    return 0


def main(argv):
    if len(argv) == 2 and argv[1] == "-V":
        return describe()
    if len(argv) == 3 and argv[1] == "-L":
        return look_up(argv[2])
    if len(argv) == 3 and argv[1] == "-W":
        return observe(argv[2])
    sys.stderr.write("usage: metar_decoder.py -V | -L PLACE | -W ADDRESS\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
