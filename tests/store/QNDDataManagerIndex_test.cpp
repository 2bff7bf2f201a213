// Sample indexes, month slots and dates: the arithmetic across month and year ends
// and both clock changes, and the small queries built on it.

#include <gtest/gtest.h>

#include <functional>

#include "store/DataManager_fixture.h"
#include "store/export/ExportMonths_fixture.h"

namespace {

using dmtest::DataManagerTest;

class DataManagerIndexTest : public DataManagerTest {};

TEST_F(DataManagerIndexTest, IndexFromDateFollowsTheLayoutOfTheCache) {
    struct Case {
        const char* name;
        double now;
        double date;
        std::function<long long(long long minutes)> expected;
    };
    const double may3 = at(2024, 5, 3, 12, 5, 30);
    const std::vector<Case> cases = {
        {"30 seconds ago", may3, may3 - 30, [](long long) { return 0LL; }},
        {"the current minute", may3, may3, [](long long) { return 0LL; }},
        {"in the future", may3, may3 + 600, [](long long) { return 0LL; }},
        {"10 minutes ago", may3, may3 - 600, [](long long) { return 10LL; }},
        {"the previous month", may3, at(2024, 4, 20, 8, 0), [](long long m) { return m; }},
        // One index further back for every month older than the previous one, and the
        // hour the clock skipped on 31 March counts as the wall-clock minutes it names.
        {"two months back", may3, at(2024, 3, 20, 8, 0), [](long long m) { return m + 1 + 60; }},
        {"four months back", may3, at(2024, 1, 20, 8, 0), [](long long m) { return m + 3 + 60; }},
        {"the same month a year earlier", may3, at(2023, 5, 3, 12, 5, 30),
         [](long long m) { return m + 11; }},
        {"December seen from January", at(2025, 1, 1, 0, 10), at(2024, 12, 31, 23, 0),
         [](long long m) { return m; }},
        {"November seen from January", at(2025, 1, 1, 0, 10), at(2024, 11, 30, 23, 0),
         [](long long m) { return m + 1; }},
        // Indexes count the wall-clock minutes of the day, whatever the clock did: 70
        // from 01:50 to 03:00 on the spring day, though 10 minutes passed.
        {"across the spring change", at(2024, 3, 31, 3, 0), at(2024, 3, 31, 1, 50),
         [](long long) { return 70LL; }},
        {"across the autumn change", at(2024, 10, 27, 2, 10) + 3600, at(2024, 10, 27, 1, 50),
         [](long long) { return 20LL; }},
        // The first 02:50 names the same minute as the second one, which is yet to come.
        {"an earlier instant of a later minute", at(2024, 10, 27, 2, 10) + 3600,
         at(2024, 10, 27, 2, 50), [](long long) { return 0LL; }},
    };
    auto dm = make(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.setNow(c.now);
        const long long minutes = static_cast<long long>(c.now - c.date) / 60;
        EXPECT_EQ(dm->getIndexFromDate(c.date), c.expected(minutes));
    }
}

TEST_F(DataManagerIndexTest, DatesFromIndexesAreTheMinutesTheyDesignate) {
    auto dm = make(1);
    const double stored = at(2024, 6, 10, 10, 20, 30.25);
    clock_.setNow(stored);
    dm->setTimeOfLastGoodSample(12345.0);  // any argument: the time kept is now
    EXPECT_EQ(dm->getTIofLastSample(), stored);
    EXPECT_DOUBLE_EQ(dm->getDateFromIndex(0), at(2024, 6, 10, 10, 20));
    EXPECT_DOUBLE_EQ(dm->getDateFromIndex(5), at(2024, 6, 10, 10, 15));
    EXPECT_DOUBLE_EQ(dm->getDateFromIndex(10 * 60 + 21), at(2024, 6, 9, 23, 59));
    EXPECT_EQ(dm->getIndexModDay(0), 10 * 60 + 20);
    EXPECT_EQ(dm->getIndexModDay(10 * 60 + 20), 0);
    EXPECT_EQ(dm->getIndexModDay(10 * 60 + 21), 1439);
}

TEST_F(DataManagerIndexTest, CurrentSampleIndexIsTheWallClockSlot) {
    struct Case {
        const char* name;
        double now;
        int slot;
    };
    const std::vector<Case> cases = {
        {"12:05 on the 3rd", at(2024, 5, 3, 12, 5, 30), 3605},
        {"the first minute of a month", at(2024, 6, 1, 0, 0, 30), 0},
        {"the last minute of a 31-day month", at(2024, 5, 31, 23, 59, 59), 44639},
        {"the last minute of a leap February", at(2024, 2, 29, 23, 59), 28 * 1440 + 1439},
        {"the last minute before the spring change", at(2024, 3, 31, 1, 59), slotOf(31, 1, 59)},
        {"one real minute later", at(2024, 3, 31, 1, 59) + 60, slotOf(31, 3, 0)},
        {"02:30 before the autumn change", at(2024, 10, 27, 2, 30), slotOf(27, 2, 30)},
        {"02:30 again an hour later", at(2024, 10, 27, 2, 30) + 3600, slotOf(27, 2, 30)},
    };
    auto dm = make(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.setNow(c.now);
        EXPECT_EQ(dm->getCurrentSampleIndex(), c.slot);
    }
}

TEST_F(DataManagerIndexTest, StartOfDayIndexIsTheIndexOfMidnight) {
    auto dm = make(1);
    clock_.setNow(at(2024, 6, 10, 10, 20, 30));
    EXPECT_EQ(dm->getStartOfDayIndexFromdate(at(2024, 6, 10, 15, 0)), 10 * 60 + 20);
    EXPECT_EQ(dm->getStartOfDayIndexFromdate(at(2024, 6, 9, 15, 0)), 10 * 60 + 20 + 1440);
    // A day after the newest minute starts after it.
    EXPECT_EQ(dm->getStartOfDayIndexFromdate(at(2024, 6, 11, 15, 0)), 10 * 60 + 20 - 1440);
}

// The newest write is index 0 however long ago it was.
TEST_F(DataManagerIndexTest, IndexesCountFromTheNewestWrite) {
    writeMonth(1, 2024, 6, {});
    auto dm = startAt(1, at(2024, 6, 10, 9, 55));
    storeAt(*dm, at(2024, 6, 10, 10, 0, 30), 12.0f);
    clock_.setNow(at(2024, 6, 10, 10, 7, 10));
    EXPECT_EQ(dm->getIndexFromDate(at(2024, 6, 10, 10, 0, 30)), 0);
    EXPECT_EQ(dm->getIndexFromDate(at(2024, 6, 10, 9, 58)), 2);
    EXPECT_EQ(dm->getIndexFromDate(at(2024, 6, 10, 10, 5)), 0);  // after it
    EXPECT_DOUBLE_EQ(dm->getDateFromIndex(0), at(2024, 6, 10, 10, 0));
    EXPECT_DOUBLE_EQ(dm->getDateFromIndex(-5), at(2024, 6, 10, 10, 5));
    EXPECT_EQ(dm->getSampleByIndex(0).temperature_C, 12.0f);
    EXPECT_EQ(dm->getSample(at(2024, 6, 10, 10, 0, 45)).temperature_C, 12.0f);
}

// Europe/London, 10:00 on 16 December 2026, months 0, 1, 2, 9 and 12 back stored, the
// cache reaching back to October (ExportMonths_fixture.h).
class DataManagerMonthsIndexTest : public exporttest::ExportMonthsTest {};

TEST_F(DataManagerMonthsIndexTest, DatesAndIndexesAreInversesAcrossMonthsAndClockChanges) {
    struct Case {
        const char* name;
        double date;
        double minute;  ///< the instant of the minute the date falls in (its first one)
        const char* text;
        bool cached;
    };
    const double repeat = 3600.0;  // the second 01:00 to 01:59 of 25 October
    const std::vector<Case> cases = {
        {"the origin", now() + 59, now(), "16-Dec-2026 at 10:00", false},
        {"the newest stored minute", now() - 1, now() - 60, "16-Dec-2026 at 09:59", true},
        {"the first minute of the month", at(2026, 12, 1, 0, 0, 30), at(2026, 12, 1, 0, 0),
         "01-Dec-2026 at 00:00", true},
        {"a month back", at(2026, 11, 30, 23, 59), at(2026, 11, 30, 23, 59), "30-Nov-2026 at 23:59",
         true},
        {"a month back, its first minute", at(2026, 11, 1, 0, 0), at(2026, 11, 1, 0, 0),
         "01-Nov-2026 at 00:00", true},
        {"two months back, summer time", at(2026, 10, 3, 14, 7), at(2026, 10, 3, 14, 7),
         "03-Oct-2026 at 14:07", true},
        {"before the autumn change", at(2026, 10, 25, 0, 59), at(2026, 10, 25, 0, 59),
         "25-Oct-2026 at 00:59", true},
        {"the repeated hour, first", at(2026, 10, 25, 1, 30), at(2026, 10, 25, 1, 30),
         "25-Oct-2026 at 01:30", true},
        {"the repeated hour, second", at(2026, 10, 25, 1, 30, 20) + repeat, at(2026, 10, 25, 1, 30),
         "25-Oct-2026 at 01:30", true},
        {"after the autumn change", at(2026, 10, 25, 2, 0), at(2026, 10, 25, 2, 0),
         "25-Oct-2026 at 02:00", true},
        {"before the spring change", at(2026, 3, 29, 0, 59), at(2026, 3, 29, 0, 59),
         "29-Mar-2026 at 00:59", false},
        {"after the spring change", at(2026, 3, 29, 2, 0), at(2026, 3, 29, 2, 0),
         "29-Mar-2026 at 02:00", false},
        {"twelve months back", at(2025, 12, 31, 23, 59, 59), at(2025, 12, 31, 23, 59),
         "31-Dec-2025 at 23:59", false},
        {"fifty years back", at(1976, 12, 16, 10, 0), at(1976, 12, 16, 10, 0),
         "16-Dec-1976 at 10:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = dm_->getIndexFromDate(c.date);
        EXPECT_EQ(dm_->getDateFromIndex(index), c.minute);
        EXPECT_EQ(dm_->getDateAtIndexAsString(index), QString::fromLatin1(c.text));
        EXPECT_EQ(dm_->getIndexFromDate(dm_->getDateFromIndex(index)), index);
        const sampleindex::MonthSlot minute = sampleindex::placeOfInstant(c.minute);
        EXPECT_EQ(dm_->getIndexModDay(index), minute.slot % 1440);
        if (!c.cached) continue;
        // The cache's own record of the index is the minute's.
        const DMSample s = dm_->getSampleByIndex(index);
        EXPECT_EQ(s.temperature_C, static_cast<float>(minute.slot));
        EXPECT_EQ(s.dewpoint_C, slotmonths::monthCode(minute.year, minute.month));
    }
    // The minutes of the skipped hour name no instant: their indexes give the change.
    const int skipped = dm_->indexOfMinute({2026, 3, slotOf(29, 1, 30)});
    EXPECT_EQ(dm_->getDateFromIndex(skipped), at(2026, 3, 29, 2, 0));
    EXPECT_EQ(dm_->getDateAtIndexAsString(skipped), QStringLiteral("29-Mar-2026 at 01:30"));
}

// The cache lays its months out as the index arithmetic counts them, and keeps doing
// so as readings move its origin on.
TEST_F(DataManagerMonthsIndexTest, TheCacheLayoutIsTheIndexArithmetic) {
    const auto sameLayout = [this] {
        const DMSampleCache& cache = dm_->cacheForInspection();
        int months = 0;
        for (int y = 0; y < DMSampleCache::kYears; ++y) {
            for (int m = 0; m < 12; ++m) {
                const CacheMonthRecord& rec = cache.month(y, m);
                if (!rec.laidOut()) continue;
                ++months;
                const std::optional<sampleindex::IndexRange> range =
                    sampleindex::rangeOfMonth(dm_->indexOrigin(), cache.calendarYear(y), m + 1);
                ASSERT_TRUE(range);
                EXPECT_EQ(range->newest, rec.end_index) << y << ' ' << m;
                EXPECT_EQ(range->oldest, rec.start_index) << y << ' ' << m;
            }
        }
        EXPECT_EQ(months, 3);
    };
    sameLayout();
    storeAt(*dm_, now() + 30, 5.0f);
    storeAt(*dm_, now() + 11 * 60 + 5, 6.0f);
    EXPECT_EQ(dm_->indexOrigin(), (sampleindex::Origin{2026, 12, slotOf(16, 10, 11)}));
    sameLayout();
    EXPECT_EQ(dm_->getSampleByIndex(dm_->getIndexFromDate(now())).temperature_C, 5.0f);
}

}  // namespace
