// The mapping between sample indexes, stored minutes and instants: the cache's
// layout continued to any month back, exact inverses for every minute of months 0 to
// 600 back, and both clock changes (Europe/London) with their repeated and skipped
// hours.

#include "store/SampleIndex.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/LocalCalendar.h"
#include "store/SlotMonths_fixture.h"
#include "store/StoreHost_fixture.h"

namespace {

using sampleindex::MonthSlot;

constexpr int kDay = 1440;

int slotOf(int day, int hour, int minute) {
    return (day - 1) * kDay + hour * 60 + minute;
}

/// 2026-03-29 and 2026-10-25, Europe/London: the clock goes from 01:00 to 02:00
/// (00:59 GMT is followed by 02:00 BST), and from 02:00 back to 01:00.
constexpr double kSpringChange = 1774746000.0;  // 01:00 UTC
constexpr double kAutumnChange = 1792890000.0;  // 01:00 UTC

class SampleIndexTest : public ::testing::Test {
protected:
    storetest::ScopedTimeZone zone_{"Europe/London"};
    /// 10:00 on 16 December 2026.
    const sampleindex::Origin december_{2026, 12, slotOf(16, 10, 0)};
};

TEST_F(SampleIndexTest, IndexesFollowTheLayoutOfTheCache) {
    struct Case {
        const char* name;
        sampleindex::Origin origin;
        int index;
        std::optional<MonthSlot> place;
    };
    // 12:05 on 3 June: May has 31 days, April 30.
    const sampleindex::Origin june{2026, 6, slotOf(3, 12, 5)};
    const std::vector<Case> cases = {
        {"the origin", june, 0, MonthSlot{2026, 6, 3605}},
        {"the first minute of the origin's month", june, 3605, MonthSlot{2026, 6, 0}},
        {"the last minute of the month before", june, 3606, MonthSlot{2026, 5, 44639}},
        {"its first minute", june, 48245, MonthSlot{2026, 5, 0}},
        {"its start index also gives its first minute", june, 48246, MonthSlot{2026, 5, 0}},
        {"one further back: the last minute of April", june, 48247, MonthSlot{2026, 4, 43199}},
        {"a minute after the origin", june, -10, MonthSlot{2026, 6, 3615}},
        {"past the end of the origin's month", june, 3605 - 30 * kDay, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sampleindex::placeOfIndex(c.origin, c.index), c.place);
    }
    // The first minute of January 2026 seen from 16 December: the slots of the
    // fifteen days and ten hours before the origin, every month's slots from
    // January to November, and one index for each of the eleven months' starts.
    int slotsBefore = 0;
    for (int month = 1; month <= 11; ++month)
        slotsBefore += storecal::daysInMonth(2026, month) * kDay;
    const int january = slotOf(16, 10, 0) + slotsBefore + 11 - 1;
    EXPECT_EQ(sampleindex::placeOfIndex(december_, january), (MonthSlot{2026, 1, 0}));
    EXPECT_EQ(sampleindex::placeOfIndex(december_, january + 1), (MonthSlot{2026, 1, 0}));
    EXPECT_EQ(sampleindex::placeOfIndex(december_, january + 2), (MonthSlot{2025, 12, 44639}));
    EXPECT_EQ(sampleindex::rangeOfMonth(december_, 2027, 1), std::nullopt);
    EXPECT_EQ(sampleindex::indexOfPlace(december_, {2027, 1, 0}), std::nullopt);
}

TEST_F(SampleIndexTest, IndexesAndMinutesAreInversesForEveryMinuteOfAMonth) {
    for (const int monthsBack : {0, 1, 2, 12, 120, 600}) {
        SCOPED_TRACE(monthsBack);
        const int number = 2026 * 12 + 11 - monthsBack;
        const int year = number / 12;
        const int month = number % 12 + 1;
        const int slots = storecal::daysInMonth(year, month) * kDay;
        std::optional<int> previous;
        for (int slot = 0; slot < slots; ++slot) {
            const MonthSlot place{year, month, slot};
            const std::optional<int> index = sampleindex::indexOfPlace(december_, place);
            ASSERT_TRUE(index) << slot;
            ASSERT_EQ(sampleindex::placeOfIndex(december_, *index), place) << slot;
            // Each later minute is one index nearer the origin.
            if (previous) {
                ASSERT_EQ(*index, *previous - 1) << slot;
            }
            previous = index;
        }
        const std::optional<sampleindex::IndexRange> range =
            sampleindex::rangeOfMonth(december_, year, month);
        ASSERT_TRUE(range);
        if (monthsBack == 0) {
            EXPECT_EQ(range->newest, 0);
            EXPECT_EQ(range->oldest, december_.slot);
            continue;
        }
        // The month answers from its last minute to one index past its first, and
        // the newer month starts one index nearer the origin.
        EXPECT_EQ(sampleindex::indexOfPlace(december_, {year, month, slots - 1}), range->newest);
        EXPECT_EQ(sampleindex::indexOfPlace(december_, {year, month, 0}), range->oldest - 1);
        EXPECT_EQ(sampleindex::placeOfIndex(december_, range->oldest), (MonthSlot{year, month, 0}));
        const int newer = number + 1;
        const std::optional<sampleindex::IndexRange> next =
            sampleindex::rangeOfMonth(december_, newer / 12, newer % 12 + 1);
        ASSERT_TRUE(next);
        EXPECT_EQ(range->newest, next->oldest + 1);
    }
}

TEST_F(SampleIndexTest, MinutesAndInstantsAcrossBothClockChanges) {
    struct Case {
        const char* name;
        int day;          ///< of the month
        int month;        ///< of 2026
        double midnight;  ///< local midnight, seconds since 1970
        int skipped;      ///< slots of the day that name no instant
        int repeated;     ///< instants of the day whose slot an earlier instant names
    };
    const std::vector<Case> cases = {
        {"an ordinary day", 16, 12, 1797379200.0, 0, 0},
        {"the spring change", 29, 3, kSpringChange - 3600.0, 60, 0},
        {"the autumn change", 25, 10, kAutumnChange - 7200.0, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every slot of the day: the instant it names gives it back.
        int skipped = 0;
        for (int minute = 0; minute < kDay; ++minute) {
            const MonthSlot place{2026, c.month, (c.day - 1) * kDay + minute};
            const std::optional<double> t = sampleindex::instantOfPlace(place);
            if (!t) {
                ++skipped;
                // 01:00 to 01:59 on the spring day, and the clock's move stands for them.
                EXPECT_EQ(minute / 60, 1);
                EXPECT_EQ(sampleindex::instantOrNextOf(place), kSpringChange);
                continue;
            }
            ASSERT_EQ(sampleindex::placeOfInstant(*t), place) << minute;
            EXPECT_EQ(sampleindex::instantOrNextOf(place), *t);
        }
        EXPECT_EQ(skipped, c.skipped);
        // Every instant of the day: its slot names it, or its first occurrence.
        int repeated = 0;
        const double nextMidnight = c.midnight + (kDay - c.skipped + c.repeated) * 60.0;
        for (double t = c.midnight; t < nextMidnight; t += 60.0) {
            const MonthSlot place = sampleindex::placeOfInstant(t);
            ASSERT_EQ(place.year, 2026);
            ASSERT_EQ(place.slot / kDay + 1, c.day) << t;
            const std::optional<double> named = sampleindex::instantOfPlace(place);
            ASSERT_TRUE(named) << t;
            if (*named != t) {
                ++repeated;
                EXPECT_EQ(*named, t - 3600.0);
            }
        }
        EXPECT_EQ(repeated, c.repeated);
        EXPECT_EQ(sampleindex::placeOfInstant(nextMidnight).slot, c.day * kDay);
    }
}

TEST_F(SampleIndexTest, MinuteTextsNameTheirOwnMinute) {
    struct Case {
        MonthSlot place;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{2026, 12, slotOf(16, 10, 0)}, "Wed 16-Dec-2026 at 10:00"},
        {{2026, 3, slotOf(29, 1, 30)}, "Sun 29-Mar-2026 at 01:30"},  // a minute the clock skipped
        {{2026, 10, slotOf(25, 1, 30)}, "Sun 25-Oct-2026 at 01:30"},
        {{1976, 2, slotOf(29, 23, 59)}, "Sun 29-Feb-1976 at 23:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sampleindex::minuteText("%a %d-%b-%Y at %H:%M", c.place), c.text);
    }
}

}  // namespace
