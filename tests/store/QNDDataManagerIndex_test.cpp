// Sample indexes, month slots and dates: the arithmetic across month and year ends
// and both clock changes, and the small queries built on it.

#include <gtest/gtest.h>

#include <functional>

#include "store/DataManager_fixture.h"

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
        {"10 minutes ago", may3, may3 - 600, [](long long) { return 9LL; }},
        {"the previous month", may3, at(2024, 4, 20, 8, 0), [](long long m) { return m - 1; }},
        {"two months back", may3, at(2024, 3, 20, 8, 0), [](long long m) { return m; }},
        {"four months back", may3, at(2024, 1, 20, 8, 0), [](long long m) { return m + 2; }},
        {"the same month a year earlier", may3, at(2023, 5, 3, 12, 5, 30),
         [](long long m) { return m - 2 + 12; }},
        {"December seen from January", at(2025, 1, 1, 0, 10), at(2024, 12, 31, 23, 0),
         [](long long m) { return m - 1; }},
        {"November seen from January", at(2025, 1, 1, 0, 10), at(2024, 11, 30, 23, 0),
         [](long long m) { return m; }},
        // Indexes from dates count real minutes, whatever the clock did.
        {"across the spring change", at(2024, 3, 31, 3, 0), at(2024, 3, 31, 1, 50),
         [](long long) { return 9LL; }},
        {"across the autumn change", at(2024, 10, 27, 2, 10) + 3600, at(2024, 10, 27, 2, 50),
         [](long long) { return 19LL; }},
    };
    auto dm = make(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.setNow(c.now);
        const long long minutes = static_cast<long long>(c.now - c.date) / 60;
        EXPECT_EQ(dm->getIndexFromDate(c.date), c.expected(minutes));
    }
}

TEST_F(DataManagerIndexTest, DatesFromIndexesCountBackFromTheLastGoodSample) {
    auto dm = make(1);
    const double stored = at(2024, 6, 10, 10, 20, 30.25);
    clock_.setNow(stored);
    dm->setTimeOfLastGoodSample(12345.0);  // any argument: the time kept is now
    EXPECT_EQ(dm->getTIofLastSample(), stored);
    EXPECT_DOUBLE_EQ(dm->getDateFromIndex(0), at(2024, 6, 10, 10, 20, 0.25));
    EXPECT_DOUBLE_EQ(dm->getDateFromIndex(5), at(2024, 6, 10, 10, 15, 0.25));
    EXPECT_DOUBLE_EQ(dm->getDateFromIndex(10 * 60 + 21), at(2024, 6, 9, 23, 59, 0.25));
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

TEST_F(DataManagerIndexTest, StartOfDayIndexIsTheIndexOfOneMinutePastMidnight) {
    auto dm = make(1);
    clock_.setNow(at(2024, 6, 10, 10, 20, 30));
    // 10:19:30 minutes after 00:01:00, less one for the layout of the current month.
    EXPECT_EQ(dm->getStartOfDayIndexFromdate(at(2024, 6, 10, 15, 0)), 10 * 60 + 19 - 1);
}

}  // namespace
