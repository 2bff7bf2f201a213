#include "store/SampleIndex.h"

#include <algorithm>
#include <array>
#include <climits>
#include <ctime>

#include "store/LocalCalendar.h"

namespace sampleindex {

namespace {

constexpr int kSlotsPerDay = 1440;
/// The most indexes one month answers: 31 days of slots and the index its start
/// repeats.
constexpr long long kMostIndexesPerMonth = 31LL * kSlotsPerDay + 1;

bool validMonth(int month) {
    return month >= 1 && month <= 12;
}

int slotCount(int year, int month) {
    return storecal::daysInMonth(year, month) * kSlotsPerDay;
}

long long monthNumber(int year, int month) {
    return static_cast<long long>(year) * 12 + (month - 1);
}

/// The oldest index of the month `k` months before the origin's (k >= 1), or none when
/// it does not fit an index.
std::optional<long long> oldestOf(const Origin& origin, long long k, int* year, int* month) {
    const long long number = monthNumber(origin.year, origin.month) - k;
    const long long y = number >= 0 ? number / 12 : (number - 11) / 12;
    *year = static_cast<int>(y);
    *month = static_cast<int>(number - y * 12) + 1;
    const long long days = storecal::daysFromCivil(origin.year, origin.month, 1) -
                           storecal::daysFromCivil(*year, *month, 1);
    const long long oldest = origin.slot + k + days * kSlotsPerDay;
    if (oldest > INT_MAX) return std::nullopt;
    return oldest;
}

double wallSecondsOf(const MonthSlot& p) {
    const int day = p.slot / kSlotsPerDay + 1;
    const int minuteOfDay = p.slot % kSlotsPerDay;
    return static_cast<double>(storecal::daysFromCivil(p.year, p.month, day)) * 86400.0 +
           minuteOfDay * 60.0;
}

bool validPlace(const MonthSlot& p) {
    return validMonth(p.month) && p.slot >= 0 && p.slot < slotCount(p.year, p.month);
}

}  // namespace

std::optional<IndexRange> rangeOfMonth(const Origin& origin, int year, int month) {
    if (!validMonth(month) || !validMonth(origin.month)) return std::nullopt;
    const long long k = monthNumber(origin.year, origin.month) - monthNumber(year, month);
    if (k < 0) return std::nullopt;
    if (k == 0) return IndexRange{0, origin.slot};
    int y = 0;
    int m = 0;
    const std::optional<long long> oldest = oldestOf(origin, k, &y, &m);
    if (!oldest) return std::nullopt;
    return IndexRange{static_cast<int>(*oldest - slotCount(y, m)), static_cast<int>(*oldest)};
}

std::optional<MonthSlot> placeOfIndex(const Origin& origin, int index) {
    if (!validMonth(origin.month)) return std::nullopt;
    if (index <= origin.slot) {
        const long long slot = static_cast<long long>(origin.slot) - index;
        if (slot >= slotCount(origin.year, origin.month)) return std::nullopt;
        return MonthSlot{origin.year, origin.month, static_cast<int>(slot)};
    }
    // No month answers more indexes than a long one does, so the month found this way
    // is never past the one holding the index; step back from there.
    const long long back = static_cast<long long>(index) - origin.slot;
    for (long long k = std::max(1LL, back / kMostIndexesPerMonth);; ++k) {
        int year = 0;
        int month = 0;
        const std::optional<long long> oldest = oldestOf(origin, k, &year, &month);
        if (!oldest) return std::nullopt;
        if (*oldest < index) continue;
        const int slot = static_cast<int>(std::max(*oldest - 1 - index, 0LL));
        return MonthSlot{year, month, slot};
    }
}

std::optional<int> indexOfPlace(const Origin& origin, const MonthSlot& place) {
    if (!validPlace(place)) return std::nullopt;
    const std::optional<IndexRange> range = rangeOfMonth(origin, place.year, place.month);
    if (!range) return std::nullopt;
    if (place.year == origin.year && place.month == origin.month) return origin.slot - place.slot;
    return range->oldest - 1 - place.slot;
}

std::optional<double> instantOfPlace(const MonthSlot& place) {
    if (!validPlace(place)) return std::nullopt;
    const double wall = wallSecondsOf(place);
    // The offsets in force on either side of the minute: where they differ the clock
    // moved near it, and the minute exists once, twice or not at all. Each offset that
    // gives back the minute's own wall-clock time names an instant of it.
    const std::array<int, 3> offsets = {storecal::utcOffsetAt(wall - 86400.0),
                                        storecal::utcOffsetAt(wall),
                                        storecal::utcOffsetAt(wall + 86400.0)};
    std::optional<double> first;
    for (const int offset : offsets) {
        const double t = wall - offset;
        if (storecal::utcOffsetAt(t) != offset) continue;
        if (!first || t < *first) first = t;
    }
    return first;
}

double instantOrNextOf(const MonthSlot& place) {
    if (const std::optional<double> t = instantOfPlace(place)) return *t;
    if (validPlace(place)) {
        const int count = slotCount(place.year, place.month);
        for (int slot = place.slot + 1; slot < count; ++slot) {
            if (const std::optional<double> t = instantOfPlace({place.year, place.month, slot}))
                return *t;
        }
    }
    const double wall = wallSecondsOf(place);
    return wall - storecal::utcOffsetAt(wall);
}

MonthSlot placeOfInstant(double secondsSince1970) {
    const storecal::LocalFields f = storecal::localFields(secondsSince1970);
    return {f.year, f.month, (f.day - 1) * kSlotsPerDay + f.hour * 60 + f.minute};
}

std::string minuteText(const char* strftimePattern, const MonthSlot& place) {
    const int day = place.slot / kSlotsPerDay + 1;
    const int minuteOfDay = place.slot % kSlotsPerDay;
    const long long days = storecal::daysFromCivil(place.year, place.month, day);
    std::tm tm{};
    tm.tm_year = place.year - 1900;
    tm.tm_mon = place.month - 1;
    tm.tm_mday = day;
    tm.tm_hour = minuteOfDay / 60;
    tm.tm_min = minuteOfDay % 60;
    tm.tm_wday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1 January 1970 was a Thursday
    tm.tm_yday = static_cast<int>(days - storecal::daysFromCivil(place.year, 1, 1));
    tm.tm_isdst = -1;
    char buffer[256];
    const std::size_t n = std::strftime(buffer, sizeof buffer, strftimePattern, &tm);
    return std::string(buffer, n);
}

}  // namespace sampleindex
