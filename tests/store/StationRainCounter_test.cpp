// The station's rain counter as readings are stored, and the rain figures worked out
// from it: a station without a rain gauge has none (N/A), one whose gauge is read
// only later counts no rain at its first counter, and a gauge that reads 0 gives 0.00.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <optional>

#include "store/StatsManager_fixture.h"

namespace {

class StationRainCounterTest : public statstest::StatsManagerTest {
protected:
    static constexpr int kReadings = 76;  // 00:00 to 12:30, every ten minutes
    static double readingTime(int k) { return at(2024, 5, 3, 0, 0, 30) + 600.0 * k; }

    /// The Totals line of the station's statistics.
    static QString totalsLine(const QString& text) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\nPrecipitation \\(mm\\)\\n[^\\n]*"
                                              "\\n(\\tTotals:[^\\n]*)\\n"))
                .match(text);
        return m.hasMatch() ? m.captured(1) : QString();
    }
    /// The year's figure in the precipitation table of the statistics.
    static QString yearRain(const QString& text) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Precipitation\\(mm\\) \\(Total\\)\\n[^\\n]*\\n"
                                              "2024 +((?:\\S+ +){4}\\S+)"))
                .match(text);
        return m.hasMatch() ? m.captured(1).split(QRegularExpression(QStringLiteral(" +"))).last()
                            : QString();
    }
};

TEST_F(StationRainCounterTest, RainFiguresFollowTheCountersTheStationGave) {
    struct Case {
        const char* name;
        /// The counter of reading k (mm); negative: the reading gives none.
        std::function<float(int)> counter;
        /// Whether the minute of reading k holds a counter, and which.
        std::function<std::optional<float>(int)> stored;
        std::optional<float> rain;  ///< of the 24 hours, of today and as at 11:30
        const char* totals;
        const char* year;
    };
    const auto none = [](int) { return std::optional<float>(); };
    // Read from 06:00 on; 0.2 mm at 08:00 and 0.2 mm at 08:10.
    const auto late = [](int k) {
        if (k < 36) return -1.0f;
        return 12.4f + (k >= 48 ? 0.2f : 0.0f) + (k >= 49 ? 0.2f : 0.0f);
    };
    // Not read from 09:00 to 09:50; 0.6 mm by 10:00.
    const auto gap = [](int k) { return k < 54 ? 5.0f : k < 60 ? -1.0f : 5.6f; };
    const std::vector<Case> cases = {
        {"no rain gauge", [](int) { return -1.0f; }, none, std::nullopt,
         "\tTotals:  28 days: N/A      7 days: N/A      24hrs: N/A      today: N/A", "N/A"},
        {"a gauge read from 06:00 on", late,
         [&](int k) { return k < 36 ? std::nullopt : std::optional<float>(late(k)); }, 0.4f,
         "\tTotals:  28 days: 0.40     7 days: 0.40     24hrs: 0.40     today: 0.40", "0.40"},
        {"a gauge that reads 0", [](int) { return 0.0f; },
         [](int) { return std::optional<float>(0.0f); }, 0.0f,
         "\tTotals:  28 days: 0.00     7 days: 0.00     24hrs: 0.00     today: 0.00", "0.00"},
        // The last known counter carries over: exports and graphs keep the counter.
        {"a gauge not read for an hour", gap,
         [&](int k) { return std::optional<float>(k < 60 ? 5.0f : 5.6f); }, 0.6f,
         "\tTotals:  28 days: 0.60     7 days: 0.60     24hrs: 0.60     today: 0.60", "0.60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        writeMinutes(0, 2024, 5, {});
        setInUse(1, false);
        setInUse(2, false);
        stats.inUse = {true, false, false};
        stats.rain24_mm = std::nullopt;  // the stored minutes tell today's rain
        load(0, readingTime(0));
        QNDDataManager& dm = *dms_[0];
        for (int k = 0; k < kReadings; ++k) {
            ReadingToStore r = reading(12.0f);
            r.total_rain_in_mm = c.counter(k);
            // Today's rain with the station's live counter, just before the minute
            // is stored: its first counter is no rise over the minutes without one.
            if (r.total_rain_in_mm >= 0.0f && k > 0 && !c.stored(k - 1)) {
                EXPECT_NEAR(dm.getDailyRainWithCurrent(r.total_rain_in_mm), dm.getDailyRain(), 1e-5)
                    << "reading " << k;
            }
            storeAt(dm, readingTime(k), r);
        }

        const auto month = readMonth(0, 2024, 5);
        ASSERT_TRUE(month);
        for (int k = 0; k < kReadings; ++k) {
            const DMSample s = month->samples.at(slotOf(3, 0, 0) + 10 * k);
            ASSERT_EQ(s.validation, kGoodSample) << "reading " << k;
            const std::optional<float> expected = c.stored(k);
            EXPECT_EQ(s.has(SampleField::RainTotal), expected.has_value()) << "reading " << k;
            if (expected) {
                EXPECT_FLOAT_EQ(s.total_rain_in_mm, *expected) << "reading " << k;
            }
        }
        EXPECT_EQ(dm.currentHoldsValue(DataType::RainTotal), c.stored(kReadings - 1).has_value());

        const std::optional<float> day = dm.measuredRainOverPeriod(24.0f, 0, false);
        EXPECT_EQ(day.has_value(), c.rain.has_value());
        const std::optional<float> today = dm.measuredDailyRain();
        EXPECT_EQ(today.has_value(), c.rain.has_value());
        const float rain = c.rain.value_or(0.0f);
        if (day) {
            EXPECT_NEAR(*day, rain, 1e-4);
        }
        if (today) {
            EXPECT_NEAR(*today, rain, 1e-4);
        }
        EXPECT_NEAR(dm.get24HrRain(), rain, 1e-4);
        EXPECT_NEAR(dm.getDailyRain(), rain, 1e-4);
        EXPECT_NEAR(dm.getDailyRain1HourAgoConverted(), rain, 1e-4);

        stats.stats[0]->update();  // as the sampling cycle does after a store
        StatsManager m(stats, *defaults_);
        const QString text = m.getStatsString();
        EXPECT_EQ(totalsLine(text), QString::fromUtf8(c.totals)) << text.toStdString();
        EXPECT_EQ(yearRain(text), QString::fromUtf8(c.year)) << text.toStdString();
    }
}

}  // namespace
