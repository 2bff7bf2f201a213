// Statistics queries: which operation answers each, the index a reply carries, and
// the sentences of the query dialog.

#include <gtest/gtest.h>

#include "store/StatsManager_fixture.h"

namespace {

using statstest::At;
using statstest::rec;
using statstest::with;

class StatsQueriesTest : public statstest::StatsManagerTest {
protected:
    static double now() { return at(2024, 5, 3, 12, 30); }

    /// Location 1 on 3 May: every ten minutes from midnight to now at 5 km/h and
    /// 10 degrees; a gust of 30 at 08:20, the calmest minute (1 km/h) at 07:00 and
    /// the strongest wind (12 km/h) at 09:10.
    void morning() {
        writeMinutes(1, 2024, 5, every(10, 3, 0, 0, 76, [](int k) {
                         SampleRecord r = with(rec(10.0f + static_cast<float>(k % 3)),
                                               SampleField::WindSpeed, 5.0f);
                         if (k == 50) r.set(SampleField::Gust, 30.0f);
                         if (k == 42) r.set(SampleField::WindSpeed, 1.0f);
                         if (k == 55) r.set(SampleField::WindSpeed, 12.0f);
                         return r;
                     }));
        load(1, now());
    }
    static StatsQuery query(int type, int data, int from, int to, int location = 1) {
        StatsQuery q;
        q.query_type = type;
        q.data_type = data;
        q.from_index = from;
        q.to_index = to;
        q.location = location;
        q.marker = static_cast<std::int32_t>(StatsQuery::kDialogMarker);
        return q;
    }
};

TEST_F(StatsQueriesTest, RepliesAndTheirSentences) {
    morning();
    StatsManager m(stats, *defaults_);
    m.getStatsString();  // caches the unit texts
    struct Case {
        const char* name;
        StatsQuery q;
        float value;
        int index;
        const char* sentence;
    };
    // An extreme carries the index of its minute as the data manager counts it; an
    // average or total over a range that ends now carries index 1.
    const int gustIndex = dms_[1]->getIndexFromDate(at(2024, 5, 3, 8, 20));
    const int calmIndex = dms_[1]->getIndexFromDate(at(2024, 5, 3, 7, 0));
    const std::vector<Case> cases = {
        {"the highest wind speed is the highest gust", query(1, 5, 1440, 0), 30.0f, gustIndex,
         "The highest wind speed recorded for Town over the above date range is 30.0 km/h on "
         "03-May-2024 at 08:20 AM."},
        {"the lowest wind speed is the wind speed's", query(2, 5, 1440, 0), 1.0f, calmIndex,
         "The lowest wind speed recorded for Town over the above date range is 1.0 km/h on "
         "03-May-2024 at 07:00 AM."},
        // Twelve whole hours of 11.40625 and the hour so far of 10.625.
        {"average", query(3, 1, 780, 0), 11.346f, 1,
         "The average temperature for Town over the above date range is 11.3 °C."},
        {"total", query(4, 7, 780, 0), 0.0f, 1,
         "The total precipitation recorded for Town over the above date range is 0.00 mm."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatsQueryReply r = m.handleQuery(c.q);
        EXPECT_EQ(r.query.data_type, c.q.data_type);
        EXPECT_EQ(r.query.marker, c.q.marker);
        EXPECT_EQ(r.valid, 1);
        EXPECT_NEAR(r.value, c.value, 0.05);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(m.convertReplyToString(r), QString::fromUtf8(c.sentence));
    }
    defaults_->setInteger(QStringLiteral("timeUnitsMenu"), 1);
    EXPECT_TRUE(m.convertReplyToString(m.handleQuery(query(1, 5, 1440, 0)))
                    .endsWith(QStringLiteral("30.0 km/h on 03-May-2024 at 08:20.")));
}

TEST_F(StatsQueriesTest, RangesWithoutData) {
    morning();
    StatsManager m(stats, *defaults_);
    struct Case {
        const char* name;
        StatsQuery q;
        float value;
    };
    const std::vector<Case> cases = {
        {"a range with no data", query(1, 1, 10000, 2000), -1000000.0f},
        {"a beginning later than the end", query(1, 1, 0, 1440), -1000000.0f},
        {"a lowest with no data", query(2, 1, 10000, 2000), -1000000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.handleQuery(c.q).value, c.value);
    }
}

TEST_F(StatsQueriesTest, AnAverageTakesEveryHourItsRangeTouches) {
    morning();
    StatsManager m(stats, *defaults_);
    // From 12:00 to 12:30: the hour of 12:00 alone.
    const float noon = m.handleQuery(query(3, 1, 30, 0)).value;
    EXPECT_EQ(noon, stats.stats[1]->getAverageOverPeriodInHours(0, 0, false).avg_temp);
    // From 11:31 to 12:30, less than an hour: it holds minutes of 11:00 too. Counted in
    // whole hours from 12:30 it stopped at 11:30 and left that hour out.
    const float fromEleven = m.handleQuery(query(3, 1, 59, 0)).value;
    EXPECT_EQ(fromEleven, stats.stats[1]->getAverageOverPeriodInHours(1, 0, false).avg_temp);
    EXPECT_NE(fromEleven, noon);
}

TEST_F(StatsQueriesTest, WhatCannotBeAnswered) {
    morning();
    StatsManager m(stats, *defaults_);
    struct Case {
        const char* name;
        StatsQuery q;
        const char* console;
    };
    const std::vector<Case> cases = {
        {"query type", query(7, 1, 1440, 0), "Error in StatsManager:handleQuery - hit default"},
        {"average of a total", query(3, 50, 1440, 0),
         "Error in StatsManager:findAverage - hit default"},
        {"total of a temperature", query(4, 1, 1440, 0),
         "Error in StatsManager:findTotalInDateRange - hit default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stats.console.clear();
        const StatsQueryReply r = m.handleQuery(c.q);
        EXPECT_TRUE(stats.console.contains(QString::fromLatin1(c.console)));
        EXPECT_EQ(r.valid, c.q.query_type <= 4 ? 1 : 0);
        EXPECT_EQ(r.value, 0.0f);
    }
    stats.console.clear();
    EXPECT_TRUE(m.convertReplyToString(m.handleQuery(query(7, 1, 1440, 0))).isEmpty());
    EXPECT_TRUE(stats.console.contains(
        QStringLiteral("Error in StatsManager:convertReplyToString query_type - hit default")));
    EXPECT_EQ(m.convertReplyToString(m.handleQuery(query(3, 9, 1440, 0))),
              QStringLiteral("The average  for Town over the above date range is 70.0 ."));
    EXPECT_TRUE(stats.console.contains(
        QStringLiteral("Error in StatsManager:convertReplyToString data_sel - hit default")));
}

TEST_F(StatsQueriesTest, ASentenceBeforeAnyStatisticsTextHasNoUnits) {
    morning();
    StatsManager m(stats, *defaults_);
    EXPECT_EQ(
        m.convertReplyToString(m.handleQuery(query(3, 1, 780, 0))),
        QStringLiteral("The average temperature for Town over the above date range is 11.3 ."));
}

}  // namespace
