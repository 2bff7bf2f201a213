#pragma once
// The month cache of one location: which sample indexes each cached month answers
// and the month arrays themselves (MonthSamples, loaded on demand by the data
// manager). A sample index counts minutes back from the index origin, the newest
// stored minute.
//
// Layout, with the origin in slot s0 of the current month:
//   - the current month (year record 0) answers 0..s0: index i is slot s0 - i;
//   - each older month answers end..start with end = the newer month's start + 1 and
//     start = end + its slot count: index i is slot start - 1 - i, and the index equal
//     to start itself also gives slot 0;
//   - year record y holds the months of the year y years before the layout year.
// A record not laid out has both indexes -1. SampleIndex.h holds the same layout as
// arithmetic, continued past the months laid out here.
//
// Thread-safety: none of its own; the data manager's monitor guards it.

#include <array>
#include <memory>
#include <optional>

#include "store/DMSample.h"
#include "store/SampleIndex.h"

struct CacheMonthRecord {
    int start_index = -1;
    int end_index = -1;
    /// The month's minutes, or none while the month is not loaded.
    std::unique_ptr<MonthSamples> samples;
    /// Its file could not be read at this layout: its minutes are absent (none of its
    /// indexes is answered) and the file is not tried again until the next layout.
    bool unreadable = false;

    bool laidOut() const { return start_index != -1 || end_index != -1; }
};

struct CacheYearRecord {
    int start_index = -1;
    int end_index = -1;
    std::array<CacheMonthRecord, 12> months;  ///< record m: month m + 1
};

class DMSampleCache {
public:
    static constexpr int kYears = 50;

    /// Where an index lies: year record, month record and month slot.
    struct Place {
        int year = 0;
        int month = 0;
        int slot = 0;
    };

    /// Frees every month array and clears every range; sets `initted`, the calendar
    /// month the layout is made in (year record 0 holds that year) and the slot of the
    /// index origin in it.
    void clearForLayout(int layoutYear, int layoutMonth, int originSlot);

    /// The place of an index, or none (never laid out, or outside every range).
    std::optional<Place> locate(int index) const;

    /// Moves the index origin `delta` minutes on: the origin's slot, the current
    /// month's start, year record 0's start, the cache's start, and both indexes of
    /// every other laid-out record grow by delta.
    void moveOrigin(int delta);

    /// The minute index 0 designates (meaningful once laid out).
    sampleindex::Origin origin() const { return {layout_year, layout_month, origin_slot}; }

    CacheMonthRecord& month(int year, int month) {
        return years[static_cast<std::size_t>(year)].months[static_cast<std::size_t>(month)];
    }
    const CacheMonthRecord& month(int year, int month) const {
        return years[static_cast<std::size_t>(year)].months[static_cast<std::size_t>(month)];
    }
    /// The current month's record (the month of the origin).
    CacheMonthRecord& currentMonth() { return month(0, layout_month - 1); }
    const CacheMonthRecord& currentMonth() const { return month(0, layout_month - 1); }

    /// The calendar year of a year record: counted back from the year of the layout,
    /// never from today's date (the first minutes of a new year come before the
    /// next layout).
    int calendarYear(int yearRecord) const { return layout_year - yearRecord; }

    /// The number of month arrays now loaded.
    int loadedMonths() const;
    /// Bytes held by the loaded month arrays.
    std::size_t memoryBytes() const;

    int start_index = 0;  ///< the largest index answered
    int end_index = 0;    ///< the smallest index answered: always 0
    int initted = 0;      ///< 1 once laid out; never cleared
    int layout_year = 0;
    int layout_month = 0;  ///< 1-12
    /// The slot of the index origin in the layout month; the current month's start
    /// index while that month is laid out.
    int origin_slot = 0;
    std::array<CacheYearRecord, kYears> years;
};
