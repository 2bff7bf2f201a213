#include "store/MonthFile.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "store/DataManagerHost.h"
#include "store/DataPaths.h"
#include "store/HourlyStatsFile.h"
#include "store/LocalCalendar.h"
#include "store/MonthFileScanImpl.h"
#include "store/StoreFileIO.h"
#include "store/TextNumbers.h"

namespace monthfile {

namespace {

constexpr std::string_view kDescription =
    "QND data file ***If you modify this file, be sure to delete the relevent .hrs file***.\n"
    "t and V are not optional, all other fields are. \n"
    "t is the day, hour and minute (2 digits each), T is outside temperature, Ti is internal "
    "temperature, T1 to T8 is auxiliary temperatures, D is dew point, Pr is barometric pressure, W "
    "is wind speed, \n"
    "Wd is wind direction, Wc is wind chill, Wg is wind gust, Ph is hourly precipitation, P is "
    "total "
    "precipitation,\n"
    "H is outside humidity, Hi is internal humidity, H1 to H8 are auxiliary humidity sensors, S is "
    "solar, \n"
    "Sm1 to Sm4 is soil moisture, Lw1 to Lw4 is leaf wetness, St1 to St4 is soil temperature,\n"
    "Lt1 to Lt4 is leaf temperature, U is UV, Pm is monthly precipitation, Py is annual "
    "precipitation, Ed is daily ET, Em is monthly ET, Ey is yearly ET, C is current conditions "
    "(delimited by double quotes), V is validation.\n"
    "\n";
static_assert(kDescription.size() == 857);

bool droppedFromConditions(unsigned char c) {
    return c == '"' || c < 0x20 || c == 0x7f;
}

// One core field: its key and the printf precision. A quantity the minute does not
// hold is left out of its line: written with a default value it would read back as a
// measurement (an imported file that carried only some quantities, a month converted
// from the older formats).
struct CoreColumn {
    SampleField field;
    std::string_view prefix;
    int precision;
};
constexpr CoreColumn kCoreColumns[] = {
    {SampleField::Temperature, "T:", 2}, {SampleField::IndoorTemperature, "Ti:", 2},
    {SampleField::DewPoint, "D:", 2},    {SampleField::Pressure, "Pr:", 4},
    {SampleField::WindSpeed, "W:", 2},   {SampleField::WindDirection, "Wd:", 0},
    {SampleField::WindChill, "Wc:", 2},  {SampleField::Gust, "Wg:", 2},
    {SampleField::RainRate, "Ph:", 2},   {SampleField::RainTotal, "P:", 2},
    {SampleField::Humidity, "H:", 0},    {SampleField::IndoorHumidity, "Hi:", 0},
    {SampleField::Solar, "S:", 0},       {SampleField::UV, "U:", 1},
};

int extraPrecision(int index) {
    return index >= static_cast<int>(ExtraField::MonthlyRain) ? 2 : 1;
}

char* putText(char* p, std::string_view text) {
    for (const char c : text) *p++ = c;
    return p;
}

char* putConditions(char* p, std::string_view text) {
    const bool clean =
        text.size() <= kMaxConditionsBytes && std::none_of(text.begin(), text.end(), [](char c) {
            return droppedFromConditions(static_cast<unsigned char>(c));
        });
    if (clean) {
        if (text.empty()) return p;
        return putText(putText(putText(p, "C:\""), text), "\" ");
    }
    const std::string safe = sanitizeConditions(text);
    if (safe.empty()) return p;
    return putText(putText(putText(p, "C:\""), safe), "\" ");
}

// The longest line: slot and t fields, 14 core and 37 extra fields of at most
// kMaxNumberChars each with their keys, the conditions text, the Z and the V field.
constexpr std::size_t kMaxLineBytes = 32 +
                                      (14 + kExtraFieldCount) * (textnum::kMaxNumberChars + 5) +
                                      kMaxConditionsBytes + 8 + 16 + 32;

// The t field names a wall-clock minute, which the clock passes twice where it moves
// back: a line of the second pass says so by the minutes the clock was ahead of UTC
// then. A line without it is of the first pass, as every line of an earlier file is, so
// every other line stays as it always was.
std::optional<int> repeatedMinuteOffset(const DMSample& r, int slot,
                                        std::span<const storecal::SlotRun> repeated) {
    const bool inRepeated = std::any_of(
        repeated.begin(), repeated.end(),
        [slot](const storecal::SlotRun& run) { return slot >= run.first && slot < run.end; });
    if (!inRepeated || !storecal::holdsLaterPass(r.time_of_sample, slot)) return std::nullopt;
    return storecal::utcOffsetAt(r.time_of_sample) / 60;
}

// ---- the reader ----

class MonthParser {
public:
    MonthParser(const char* begin, MonthData& month, int year, int monthNumber, const QString& path,
                DataManagerHost* host)
        : begin_(begin),
          samples_(month.samples),
          clock_(year, monthNumber),
          path_(path),
          host_(host) {}

    const char* dataLine(const char*, const char* colon) {
        const int line = lines_++;
        active_ = false;
        seen_ = 0;
        const qn2scan::detail::IntToken t = qn2scan::detail::readInt(colon + 1, end_);
        if (!t.ok) return colon + 1;
        const int day = t.value / 10000;
        const int hour = (t.value % 10000) / 100;
        const int minute = t.value % 100;
        if (day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
            return t.stop;
        // The slot comes from the t field itself, never from a time: on the days the
        // clock moves, wall-clock minutes and instants do not line up.
        const int slot = (day - 1) * 1440 + hour * 60 + minute;
        const double time = clock_.instantOf(day, hour, minute);
        anyParsed_ = true;
        lastTime_ = time;
        highestSlot_ = std::max(highestSlot_, slot);
        if (slot >= samples_.slotCount()) {
            if (host_) {
                host_->consoleTrace(QStringLiteral("Out of bounds index in %1 at index %2")
                                        .arg(path_, QString::number(line)));
            }
            return t.stop;
        }
        active_ = true;
        slot_ = slot;
        day_ = day;
        hour_ = hour;
        minute_of_hour_ = minute;
        samples_.clearSlot(slot);
        // The line's record stays in place while its own fields, text and extras are
        // set: nothing else touches the month until the next line.
        minute_ = &samples_.edit(slot);
        minute_->time_of_sample = time;
        return t.stop;
    }

    const char* quoted(const char* colon, qn2scan::detail::QuoteEnd q) {
        if (active_ && !(seen_ & bit(qn2scan::kKeyConditions))) {
            seen_ |= bit(qn2scan::kKeyConditions);
            // A quote left open ends at the line's end: what follows it on the line is
            // text, never a key or the start of another minute.
            const auto length = q.stop - (colon + 2);
            if (length <= qn2scan::detail::kMaxValueBytes) {
                samples_.setConditions(
                    slot_, std::string_view(colon + 2, static_cast<std::size_t>(length)));
            }
        }
        return q.closing ? q.stop + 1 : q.stop;
    }

    const char* colon(const char* c) {
        if (!active_) return c + 1;
        const int key = qn2scan::detail::keyBeforeColon(begin_, c);
        if (key < 0 || key == qn2scan::kKeyTime) return c + 1;
        const std::uint64_t b = bit(key);
        if (seen_ & b) return c + 1;
        seen_ |= b;
        if (key == qn2scan::kKeyValidation) {
            const qn2scan::detail::IntToken v = qn2scan::detail::readInt(c + 1, end_);
            if (!v.ok) return c + 1;
            minute_->validation = v.value;
            return v.stop;
        }
        if (key == qn2scan::kKeyUtcOffset) {
            // Which pass of a minute the clock repeats the line holds: without it, the
            // first (the lines of earlier files, and of every other minute).
            const qn2scan::detail::IntToken z = qn2scan::detail::readInt(c + 1, end_);
            if (!z.ok || z.value < -1440 || z.value > 1440) return c + 1;
            if (const std::optional<double> t =
                    clock_.instantAtOffset(day_, hour_, minute_of_hour_, z.value * 60)) {
                minute_->time_of_sample = *t;
                lastTime_ = *t;
            }
            return z.stop;
        }
        if (key == qn2scan::kKeyConditions) return c + 1;  // C: without its quote reads nothing
        const qn2scan::detail::FloatToken f = qn2scan::detail::readFloat(c + 1, end_);
        if (!f.ok) return c + 1;
        if (key < qn2scan::kKeyConditions) {
            minute_->set(static_cast<SampleField>(key), f.value);
        } else {
            samples_.setExtra(slot_, static_cast<ExtraField>(key - qn2scan::kKeyExtraBase),
                              f.value);
        }
        return f.plain ? f.stop : c + 1;
    }

    void lineEnd() { active_ = false; }

    void run(const char* from, const char* end) {
        end_ = end;
        qn2scan::detail::scan(begin_, from, end, *this);
    }

    int lines() const { return lines_; }
    bool anyParsed() const { return anyParsed_; }
    double lastTime() const { return lastTime_; }
    int highestSlot() const { return highestSlot_; }

private:
    static std::uint64_t bit(int key) { return std::uint64_t{1} << key; }

    const char* begin_;
    const char* end_ = nullptr;
    MonthSamples& samples_;
    storecal::MonthClock clock_;
    const QString& path_;
    DataManagerHost* host_;
    bool active_ = false;
    int slot_ = 0;
    int day_ = 1, hour_ = 0, minute_of_hour_ = 0;
    DMSample* minute_ = nullptr;
    std::uint64_t seen_ = 0;
    int lines_ = 0;
    bool anyParsed_ = false;
    double lastTime_ = 0.0;
    int highestSlot_ = -1;
};

// The empty minutes between two stored samples take a copy of the one before them:
// they are the minutes of a sampling period longer than one. The store fills every
// longer gap (from the station's archive, or by straight lines), or leaves it empty
// for want of a reading, so a run of empty minutes longer than a gap it leaves to
// copies is an outage nobody measured: it stays empty, as do the minutes after the
// last line. A placeholder ends the copying, as what it stands for was never known.
// The slots the clock skipped take copies too, but are no minutes of the run.
void fillCopies(MonthSamples& samples, int highestSlot, int year, int month) {
    const std::vector<storecal::SlotRun> skipped = storecal::skippedSlots(year, month);
    const auto isSkipped = [&skipped](int slot) {
        return std::any_of(skipped.begin(), skipped.end(), [slot](const storecal::SlotRun& r) {
            return slot >= r.first && slot < r.end;
        });
    };
    const int last = std::min(highestSlot, samples.slotCount() - 1);
    int source = -1;
    int runFirst = -1;
    int runMinutes = 0;
    const auto endRun = [&](int end) {
        if (runFirst >= 0 && runMinutes <= kLongestCopiedRun) {
            for (int s = runFirst; s < end; ++s) {
                if (samples.validation(s) == kNoSample) samples.fillFrom(source, s);
            }
        }
        runFirst = -1;
        runMinutes = 0;
    };
    for (int slot = 0; slot <= last; ++slot) {
        const std::int32_t v = samples.validation(slot);
        if (v == kNoSample) {
            if (source < 0) continue;
            if (runFirst < 0) runFirst = slot;
            if (!isSkipped(slot)) ++runMinutes;
            continue;
        }
        endRun(slot);
        if (isMeasuredSample(v)) {
            source = slot;
        } else if (v == kPlaceholderSample) {
            source = -1;
        }
    }
    // A last line past the month's end (a damaged file) ends the run at the month's end.
    if (highestSlot > last) endRun(last + 1);
}

// `detail` names the file and the system's reason ("Couldn't write ".../3_QND_Data.qn2":
// No space left on device"): a full disk is something the user can mend, given
// the file and the reason.
void fatalWriteStop(DataManagerHost& host, const QString& detail, bool stats) {
    const QString what =
        stats ? QStringLiteral("the weather statistics") : QStringLiteral("the weather data");
    QString why = detail.isEmpty() ? QStringLiteral("The system gave no reason") : detail;
    if (!why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
    host.consoleTrace(QStringLiteral("Fatal error: %1 could not be written. %2 QND terminating...")
                          .arg(what, why));
    host.fatalStop(QStringLiteral("Fatal Error."),
                   QStringLiteral("QND could not write %1. %2 QND will quit.").arg(what, why));
}

bool afterMonthWrite(const QString& path, const MonthData& month, const WriteResult& written,
                     int location, std::optional<float> counterBefore, DataManagerHost& host) {
    if (!written.ok()) {
        fatalWriteStop(host, written.status.message(), false);
        return false;
    }
    const WriteResult stats =
        hourlystats::calcStats(DataPaths::hourlyStatsPath(path), month, location, counterBefore);
    if (!stats.ok()) {
        fatalWriteStop(host, stats.status.message(), true);
        return false;
    }
    if (written.created) host.reinitStats(location);
    return true;
}

}  // namespace

std::string_view description() {
    return kDescription;
}

std::string header() {
    std::string h;
    h.reserve(kDescription.size() + kVersionLines.size());
    h.append(kDescription).append(kVersionLines);
    return h;
}

std::string sanitizeConditions(std::string_view text) {
    std::string out;
    out.reserve(std::min(text.size(), kMaxConditionsBytes + 4));
    for (const char c : text) {
        if (!droppedFromConditions(static_cast<unsigned char>(c))) out.push_back(c);
    }
    if (out.size() > kMaxConditionsBytes) {
        std::size_t cut = kMaxConditionsBytes;
        // Never split a character: back up to the first byte of the one that straddles.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

int minutesPerSlot(int slotCount) {
    return slotCount <= 2999 ? 15 : 1;
}

std::vector<storecal::SlotRun> repeatedMinutesOf(const MonthData& month) {
    if (month.month_start_date <= 0.0 || minutesPerSlot(month.samples.slotCount()) != 1) return {};
    const storecal::LocalFields f = storecal::localFields(month.month_start_date);
    return storecal::repeatedSlots(f.year, f.month);
}

void writeSample(std::string& out, const MonthSamples& samples, int slot,
                 std::span<const storecal::SlotRun> repeated) {
    const DMSample& r = samples.at(slot);
    if (r.validation == kFillCopy) return;
    char line[kMaxLineBytes];
    char* p = line;
    const int position = slot * minutesPerSlot(samples.slotCount());
    p = textnum::putIntWidth(p, slot, 5);
    p = putText(p, " t:");
    p = textnum::putTwoDigits(p, position / 1440 + 1);
    p = textnum::putTwoDigits(p, (position % 1440) / 60);
    p = textnum::putTwoDigits(p, position % 60);
    *p++ = ' ';
    for (const CoreColumn& col : kCoreColumns) {
        if (!r.has(col.field)) continue;
        p = putText(p, col.prefix);
        p = textnum::putFixed(p, r.get(col.field), col.precision);
        *p++ = ' ';
    }
    if (const std::uint64_t extras = samples.extrasPresent(slot)) {
        for (std::uint64_t bits = extras; bits != 0; bits &= bits - 1) {
            const int i = __builtin_ctzll(bits);
            const auto f = static_cast<ExtraField>(i);
            p = putText(p, extraFieldKey(f));
            *p++ = ':';
            p = textnum::putFixed(p, samples.extra(slot, f), extraPrecision(i));
            *p++ = ' ';
        }
    }
    if (r.has(SampleField::Conditions)) {
        p = putConditions(p, samples.conditions(slot));
    } else {
        p = putText(p, "C:\"N/A\" ");
    }
    if (const std::optional<int> ahead = repeatedMinuteOffset(r, slot, repeated)) {
        p = putText(p, "Z:");
        p = textnum::putInt(p, *ahead);
        *p++ = ' ';
    }
    p = putText(p, "V:");
    p = textnum::putInt(p, r.validation);
    p = putText(p, " \n");
    out.append(line, p);
}

std::string wholeMonthText(const MonthData& month) {
    const MonthSamples& s = month.samples;
    int lines = 0;
    for (int slot = 0; slot < s.slotCount(); ++slot) {
        const std::int32_t v = s.at(slot).validation;
        lines += v != kNoSample && v != kFillCopy;
    }
    std::string text = header();
    text.reserve(text.size() + static_cast<std::size_t>(lines) * (s.hasAnyExtras() ? 400 : 180));
    const std::vector<storecal::SlotRun> repeated = repeatedMinutesOf(month);
    for (int slot = 0; slot < s.slotCount(); ++slot) {
        const std::int32_t v = s.at(slot).validation;
        if (v != kNoSample && v != kFillCopy) writeSample(text, s, slot, repeated);
    }
    return text;
}

std::string appendText(const MonthData& month, int first, int last) {
    const MonthSamples& s = month.samples;
    first = std::max(first, 0);
    last = std::min(last, s.slotCount() - 1);
    std::string text;
    const std::vector<storecal::SlotRun> repeated =
        first <= last ? repeatedMinutesOf(month) : std::vector<storecal::SlotRun>{};
    for (int slot = first; slot <= last; ++slot) {
        const std::int32_t v = s.at(slot).validation;
        // An empty minute would only hide an earlier line of the same slot.
        if (v != kNoSample && v != kFillCopy) writeSample(text, s, slot, repeated);
    }
    return text;
}

WriteResult writeWholeMonth(const QString& path, const MonthData& month) {
    const std::string text = wholeMonthText(month);
    return storeio::replaceFile(path, text);
}

WriteResult appendSamples(const QString& path, const MonthData& month, int first, int last) {
    const std::string text = appendText(month, first, last);
    return storeio::appendToFile(path, text, header());
}

bool create_qn2_file_from_dict(const QString& path, const MonthData& month, int location,
                               std::optional<float> counterBefore, DataManagerHost& host) {
    return afterMonthWrite(path, month, writeWholeMonth(path, month), location, counterBefore,
                           host);
}

bool update_qn2_file_from_dict(const QString& path, const MonthData& month, int first, int last,
                               int location, std::optional<float> counterBefore,
                               DataManagerHost& host) {
    return afterMonthWrite(path, month, appendSamples(path, month, first, last), location,
                           counterBefore, host);
}

ReadResult parseMonthText(std::string_view text, int month, int year, const QString& path,
                          DataManagerHost* host) {
    ReadResult result;
    if (text.empty()) {
        result.status = ReadStatus::NoBytes;
        return result;
    }
    if (!qn2scan::readVersion(text, &result.version)) {
        result.status = ReadStatus::VersionUnreadable;
        return result;
    }
    if (result.version > 3) {
        result.status = ReadStatus::LaterVersion;
        return result;
    }
    auto data = std::make_unique<MonthData>(storecal::daysInMonth(year, month) * 1440);
    data->data_version = 3;
    data->month_start_date = storecal::localMidnight(year, month, 1);
    MonthParser parser(text.data(), *data, year, month, path, host);
    const std::size_t first = qn2scan::findDataLine(text, 0);
    if (first != std::string_view::npos) parser.run(text.data() + first, text.data() + text.size());
    result.dataLines = parser.lines();
    fillCopies(data->samples, parser.highestSlot(), year, month);
    if (parser.anyParsed()) data->date_of_last_sample = parser.lastTime();
    result.status = ReadStatus::Ok;
    result.month = std::move(data);
    return result;
}

ReadResult readMonthFile(const QString& path, int month, int year, DataManagerHost* host) {
    const qnd::Result<QByteArray> read = storeio::readWholeFile(path);
    if (read.status.isNotFound()) return {};
    if (!read.ok()) {
        // A file that is there but cannot be read is reported, never taken for a
        // missing one (which would have it replaced by an empty month).
        ReadResult r;
        r.status = ReadStatus::Unreadable;
        r.error = read.status.message();
        return r;
    }
    const QByteArray& bytes = read.value;
    return parseMonthText(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), month, year,
        path, host);
}

int get_number_of_entries_from_qn2_file(const QString& path) {
    const qnd::Result<QByteArray> read = storeio::readWholeFile(path);
    if (!read.ok()) return -1;
    const QByteArray& bytes = read.value;
    return qn2scan::countDataLines(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString corruptFileMessage(const QString& path) {
    return QStringLiteral(
               "QND has detected corruption in the file '%1' - couldn't read the file. Please quit "
               "and "
               "restore your QND data from a backup.")
        .arg(path);
}

QString unreadableVersionMessage(const QString& path) {
    return QStringLiteral(
               "QND has detected corruption in the file '%1' - couldn't read the version number. "
               "Please quit "
               "and restore your QND data from a backup or press 'Initialize' to create a new data "
               "file.")
        .arg(path);
}

QString laterVersionMessage(const QString& path) {
    return QStringLiteral(
               "The file '%1' is from a later version of QND and is not loadable with this  "
               "version. Please "
               "run an updated release of QND.")
        .arg(path);
}

}  // namespace monthfile
