// The wall-clock minutes of a month that name no instant: the hour (or half hour)
// the clock skips when it moves forward, at night or at midnight itself; none when
// it moves back or not at all. And those that name two: the hour it repeats when it
// moves back, with the later pass of each of its minutes.

#include "store/LocalCalendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ClockChanges.h"
#include "store/StoreHost_fixture.h"

namespace {

int slotOf(int day, int hour, int minute) {
    return (day - 1) * 1440 + hour * 60 + minute;
}

struct SkippedCase {
    const char* name;
    const char* zone;
    int year;
    int month;
    std::vector<storecal::SlotRun> skipped;
};

TEST(LocalCalendarTest, TheSlotsTheClockSkips) {
    const std::vector<SkippedCase> cases = {
        {"London spring", "Europe/London", 2027, 3, {{slotOf(28, 1, 0), slotOf(28, 2, 0)}}},
        {"New York spring", "America/New_York", 2027, 3, {{slotOf(14, 2, 0), slotOf(14, 3, 0)}}},
        {"Havana at midnight", "America/Havana", 2027, 3, {{slotOf(14, 0, 0), slotOf(14, 1, 0)}}},
        {"Lord Howe half hour",
         "Australia/Lord_Howe",
         2027,
         10,
         {{slotOf(3, 2, 0), slotOf(3, 2, 30)}}},
        {"London autumn", "Europe/London", 2027, 10, {}},
        {"London summer", "Europe/London", 2027, 6, {}},
        {"UTC", "UTC", 2027, 3, {}},
    };
    for (const SkippedCase& c : cases) {
        SCOPED_TRACE(c.name);
        storetest::ScopedTimeZone zone(c.zone);
        const std::vector<storecal::SlotRun> runs = storecal::skippedSlots(c.year, c.month);
        ASSERT_EQ(runs.size(), c.skipped.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].first, c.skipped[i].first);
            EXPECT_EQ(runs[i].end, c.skipped[i].end);
        }
        // Every other minute names an instant whose own slot it is; the skipped ones
        // name none.
        const storecal::MonthClock clock(c.year, c.month);
        for (const storecal::SlotRun& run : runs) {
            for (const int slot : {run.first - 1, run.first, run.end - 1, run.end}) {
                const double t = clock.instantOf(slot / 1440 + 1, slot % 1440 / 60, slot % 60);
                const bool skipped = slot >= run.first && slot < run.end;
                EXPECT_EQ(storecal::slotOfInstant(t) == slot, !skipped) << slot;
            }
        }
    }
}

// The slots of the hour the clock repeats, and each instant's later pass: a minute of
// the first pass comes round again as far on as the clock moves back, with the same
// wall-clock fields; the later pass, and every other minute, has none.
TEST(LocalCalendarTest, TheSlotsTheClockRepeatsAndTheirTwoPasses) {
    const std::vector<SkippedCase> cases = {
        {"London autumn", "Europe/London", 2027, 10, {{slotOf(31, 1, 0), slotOf(31, 2, 0)}}},
        {"New York autumn", "America/New_York", 2026, 11, {{slotOf(1, 1, 0), slotOf(1, 2, 0)}}},
        {"Lord Howe half hour",
         "Australia/Lord_Howe",
         2027,
         4,
         {{slotOf(4, 1, 30), slotOf(4, 2, 0)}}},
        {"London spring", "Europe/London", 2027, 3, {}},
        {"UTC", "UTC", 2027, 10, {}},
    };
    for (const SkippedCase& c : cases) {
        SCOPED_TRACE(c.name);
        storetest::ScopedTimeZone zone(c.zone);
        const std::vector<storecal::SlotRun> runs = storecal::repeatedSlots(c.year, c.month);
        ASSERT_EQ(runs.size(), c.skipped.size());
        const storecal::MonthClock clock(c.year, c.month);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].first, c.skipped[i].first);
            EXPECT_EQ(runs[i].end, c.skipped[i].end);
            const storecal::SlotRun& run = runs[i];
            for (const int slot : {run.first - 1, run.first, run.end - 1, run.end}) {
                SCOPED_TRACE(slot);
                // The first instant of the wall-clock minute, mid-minute.
                const double t =
                    clock.instantOf(slot / 1440 + 1, slot % 1440 / 60, slot % 60) + 30.0;
                const std::optional<double> later = qnd::laterPassOf(t);
                const bool repeated = slot >= run.first && slot < run.end;
                ASSERT_EQ(later.has_value(), repeated);
                if (!later) continue;
                EXPECT_EQ(storecal::slotOfInstant(*later), slot);
                EXPECT_DOUBLE_EQ(*later - t,
                                 storecal::utcOffsetAt(t) - storecal::utcOffsetAt(*later));
                EXPECT_FALSE(qnd::laterPassOf(*later).has_value());
                // And back: the later pass names its first, the first none before it.
                EXPECT_EQ(qnd::earlierPassOf(*later), t);
                EXPECT_FALSE(qnd::earlierPassOf(t).has_value());
            }
        }
    }
}

}  // namespace
