/*
 * Turns a minute index, counted back from the newest minute, into a year record, month record and
 * slot. clearForLayout() must run first; locate() then searches whatever ranges the records have
 * been given. moveOrigin() shifts those ranges when the origin advances, so stored minutes keep
 * their slots.
 */
#include "store/DMSampleCache.h"

#include <algorithm>

void DMSampleCache::clearForLayout(int layoutYear, int layoutMonth, int originSlot) {
    initted = 1;
    layout_year = layoutYear;
    layout_month = layoutMonth;
    origin_slot = originSlot;
    for (CacheYearRecord& y : years) {
        y.start_index = -1;
        y.end_index = -1;
        for (CacheMonthRecord& m : y.months) {
            m.start_index = -1;
            m.end_index = -1;
            m.samples.reset();
            m.unreadable = false;
        }
    }
    start_index = 0;
    end_index = 0;
    // The start stays -1, so locate() finds nothing, not even index 0, until ranges are filled in.
    years[0].end_index = 0;
}

std::optional<DMSampleCache::Place> DMSampleCache::locate(int index) const {
    // A cache never laid out answers nothing: its ranges would otherwise send index 0
    // to a month that was never looked for.
    if (!initted) return std::nullopt;
    if (index < 0 || index > start_index || index < end_index) return std::nullopt;
    for (int y = 0; y < kYears; ++y) {
        const CacheYearRecord& year = years[static_cast<std::size_t>(y)];
        if (index < year.end_index || index > year.start_index) continue;
        for (int m = 11; m >= 0; --m) {
            const CacheMonthRecord& rec = year.months[static_cast<std::size_t>(m)];
            if (!rec.laidOut() || index < rec.end_index || index > rec.start_index) continue;
            // With the current month at 0..100, a 30-day month before it has 101..43301: index 101
            // gives slot 43199, 43300 gives slot 0, and 43301 gives -1, raised to 0 below.
            const int slot =
                rec.end_index == 0 ? rec.start_index - index : rec.start_index - 1 - index;
            return Place{y, m, std::max(slot, 0)};
        }
    }
    return std::nullopt;
}

void DMSampleCache::moveOrigin(int delta) {
    origin_slot += delta;
    start_index += delta;
    CacheMonthRecord& current = currentMonth();
    for (int y = 0; y < kYears; ++y) {
        CacheYearRecord& year = years[static_cast<std::size_t>(y)];
        if (y == 0) {
            if (year.start_index != -1) year.start_index += delta;
        } else {
            if (year.start_index != -1) year.start_index += delta;
            if (year.end_index != -1) year.end_index += delta;
        }
        for (CacheMonthRecord& m : year.months) {
            if (!m.laidOut()) continue;
            m.start_index += delta;
            // The current month keeps end 0 to take in the new minutes: a delta of 5 turns 0..100
            // into 0..105 and 101..43301 into 106..43306.
            if (&m != &current) m.end_index += delta;
        }
    }
}

int DMSampleCache::loadedMonths() const {
    int n = 0;
    for (const CacheYearRecord& y : years) {
        for (const CacheMonthRecord& m : y.months) n += m.samples != nullptr;
    }
    return n;
}

std::size_t DMSampleCache::memoryBytes() const {
    // Covers the inline year and month records; month arrays are added only where loaded.
    std::size_t bytes = sizeof(*this);
    for (const CacheYearRecord& y : years) {
        for (const CacheMonthRecord& m : y.months) {
            if (m.samples) bytes += m.samples->memoryBytes();
        }
    }
    return bytes;
}
