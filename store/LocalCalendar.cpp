#include "store/LocalCalendar.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/ClockChanges.h"

namespace storecal {

namespace {

using qnd::localTm;

double wallSeconds(int year, int month, int day, int hour, int minute) {
    return static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 + hour * 3600.0 +
           minute * 60.0;
}

}  // namespace

long long daysFromCivil(long long y, long long m, long long d) {
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
    if (m <= 0) {
        m += 12;
        y -= 1;
    }
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalFields localFields(double secondsSince1970) {
    const std::tm tm = localTm(secondsSince1970);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int utcOffsetAt(double secondsSince1970) {
    return static_cast<int>(localTm(secondsSince1970).tm_gmtoff);
}

double localMidnight(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    const std::time_t t = mktime(&tm);
    // mktime normalises a midnight the clock skipped to a time after it; the day's
    // first minute is then the start of the day, which is what callers want.
    return static_cast<double>(t);
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInYear(int year) {
    return isLeapYear(year) ? 366 : 365;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

int slotOfInstant(double secondsSince1970) {
    const LocalFields f = localFields(secondsSince1970);
    return (f.day - 1) * 1440 + f.hour * 60 + f.minute;
}

namespace {

/// The runs of a month's slots where the clock moves on a day: forward (the slots it
/// skips) or back (the slots it repeats).
std::vector<SlotRun> movedSlots(int year, int month, bool forward) {
    std::vector<SlotRun> runs;
    const int days = daysInMonth(year, month);
    if (days == 0) return runs;
    const double monthWall = wallSeconds(year, month, 1, 0, 0);
    const int slots = days * 1440;
    double dayStart = localMidnight(year, month, 1);
    for (int d = 1; d <= days; ++d) {
        const double nextStart = localMidnight(year, month, d + 1);
        // The offsets just before the day's first instant and at its last second: a
        // move at midnight itself belongs to the day it starts.
        const int before = utcOffsetAt(dayStart - 1.0);
        const int after = utcOffsetAt(nextStart - 1.0);
        if (forward ? after > before : after < before) {
            // The first second of the later offset, `at`: there the wall clock jumps
            // from at + before to at + after.
            double lo = dayStart - 1.0, at = nextStart - 1.0;
            while (at - lo > 1.0) {
                const double mid = std::floor((lo + at) / 2.0);
                (utcOffsetAt(mid) == before ? lo : at) = mid;
            }
            const auto slotAt = [&](double wall) {
                const int slot = static_cast<int>(std::ceil((wall - monthWall) / 60.0));
                return slot < 0 ? 0 : (slot > slots ? slots : slot);
            };
            const SlotRun run = forward ? SlotRun{slotAt(at + before), slotAt(at + after)}
                                        : SlotRun{slotAt(at + after), slotAt(at + before)};
            if (run.end > run.first) runs.push_back(run);
        }
        dayStart = nextStart;
    }
    return runs;
}

// The moves of a month cost 31 days of mktime and localtime_r, and the writers ask for
// them with every minute they append: they are worked out once per month and zone.
// The C library takes up another zone only when TZ names another one (tzset() of an
// unchanged TZ keeps the zone it read), so TZ's text tells the zones apart.
std::vector<SlotRun> movedSlotsOnce(int year, int month, bool forward) {
    using Key = std::tuple<bool, std::string, int, int, bool>;
    static std::mutex mutex;
    static std::map<Key, std::vector<SlotRun>> known;
    // A bound that a run of the program never reaches, against a test that walks zones.
    constexpr std::size_t kMostKept = 512;
    const char* zone = std::getenv("TZ");
    Key key{zone != nullptr, zone != nullptr ? std::string(zone) : std::string(), year, month,
            forward};
    {
        std::lock_guard lock(mutex);
        if (const auto it = known.find(key); it != known.end()) return it->second;
    }
    std::vector<SlotRun> runs = movedSlots(year, month, forward);
    std::lock_guard lock(mutex);
    if (known.size() >= kMostKept) known.clear();
    known.emplace(std::move(key), runs);
    return runs;
}

}  // namespace

std::vector<SlotRun> skippedSlots(int year, int month) {
    return movedSlotsOnce(year, month, true);
}

std::vector<SlotRun> repeatedSlots(int year, int month) {
    return movedSlotsOnce(year, month, false);
}

bool holdsLaterPass(double secondsSince1970, int slot) {
    if (secondsSince1970 <= 0.0) return false;
    // A time that is not of the slot's own minute tells nothing of its pass.
    if (slotOfInstant(secondsSince1970) != slot) return false;
    return qnd::earlierPassOf(secondsSince1970).has_value();
}

MonthClock::MonthClock(int year, int month) {
    monthStart_ = localMidnight(year, month, 1);
    for (int d = 1; d <= 31; ++d) {
        const double start = localMidnight(year, month, d);
        const double next = localMidnight(year, month, d + 1);
        days_[d] = {wallSeconds(year, month, d, 0, 0), utcOffsetAt(start), utcOffsetAt(next - 1.0)};
    }
}

double MonthClock::instantOf(int day, int hour, int minute) const {
    const Day& d = days_[day >= 1 && day <= 31 ? day : 1];
    const double wall = d.wallStart + hour * 3600.0 + minute * 60.0;
    const double first = wall - d.offsetAtStart;
    if (d.offsetAtStart == d.offsetAtEnd) return first;
    // The clock moves on this day: take the offset that really holds at the minute.
    if (utcOffsetAt(first) == d.offsetAtStart) return first;
    const double second = wall - d.offsetAtEnd;
    if (utcOffsetAt(second) == d.offsetAtEnd) return second;
    return first;
}

std::optional<double> MonthClock::instantAtOffset(int day, int hour, int minute,
                                                  int offsetSeconds) const {
    const Day& d = days_[day >= 1 && day <= 31 ? day : 1];
    if (offsetSeconds != d.offsetAtStart && offsetSeconds != d.offsetAtEnd) return std::nullopt;
    const double t = d.wallStart + hour * 3600.0 + minute * 60.0 - offsetSeconds;
    if (utcOffsetAt(t) != offsetSeconds) return std::nullopt;
    return t;
}

}  // namespace storecal
