// The hourly statistics written beside the month file as readings are stored are
// those a rebuild from the month file gives, byte for byte, on the days the clock
// moves: the store's own path, driven by a manual clock, every ten minutes through
// the change, on the grid and off it.

#include <gtest/gtest.h>

#include <QFile>
#include <sstream>
#include <string>
#include <vector>

#include "store/DataManager_fixture.h"
#include "store/HourlyStatsFile.h"
#include "support/TestSupport.h"

namespace {

using dmtest::DataManagerTest;

struct ChangeDayCase {
    const char* name;
    const char* zone;
    int year;
    int month;
    int day;
    /// The minute of each ten the readings come at.
    int minuteOfTen;
    /// For a spring day: the first hour after the one the clock skips; -1 otherwise.
    int hourAfterSkip;
};

class HourlyStatsLiveTest : public DataManagerTest {};

/// The first line on which two texts differ, for the failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    for (int n = 0;; ++n) {
        const bool moreA = static_cast<bool>(std::getline(ia, la));
        const bool moreB = static_cast<bool>(std::getline(ib, lb));
        if (!moreA && !moreB) return "none";
        if (la != lb || moreA != moreB)
            return "line " + std::to_string(n) + ":\n live:    " + la + "\n rebuilt: " + lb;
    }
}

TEST_F(HourlyStatsLiveTest, TheDaysTheClockMovesRebuildAsWrittenLive) {
    const std::vector<ChangeDayCase> cases = {
        {"London spring, on the grid", "Europe/London", 2027, 3, 28, 0, 2},
        {"London spring, off the grid", "Europe/London", 2027, 3, 28, 3, 2},
        {"New York spring", "America/New_York", 2027, 3, 14, 7, 3},
        {"Havana spring at midnight", "America/Havana", 2027, 3, 14, 4, 1},
        {"London autumn", "Europe/London", 2027, 10, 31, 3, -1},
        {"New York autumn", "America/New_York", 2027, 11, 7, 0, -1},
    };
    for (const ChangeDayCase& c : cases) {
        SCOPED_TRACE(c.name);
        zone_.reset();
        zone_ = std::make_unique<storetest::ScopedTimeZone>(c.zone);
        QDir(DataPaths::dataFolder()).removeRecursively();
        writeMonth(0, c.year, c.month, {});

        // From 22:00 the evening before to 05:00, every ten real minutes.
        const double first = storecal::localMidnight(c.year, c.month, c.day) - 2 * 3600.0 +
                             c.minuteOfTen * 60.0 + 20.0;
        auto dm = startAt(0, first);
        float afterSkip_kmh = 0.0f;
        for (int k = 0; first + k * 600.0 <= first + 7 * 3600.0; ++k) {
            const double t = first + k * 600.0;
            ReadingToStore r = reading(5.0f + static_cast<float>(k % 4));
            r.windspeed = 3.0f + static_cast<float>(k % 7);
            r.total_rain_in_mm = 20.0f + 0.2f * static_cast<float>(k / 5);
            storeAt(*dm, t, r);
            const storecal::LocalFields f = storecal::localFields(t);
            if (f.day == c.day && f.hour == c.hourAfterSkip) afterSkip_kmh += r.windspeed;
        }
        dm.reset();

        const QString path = monthFile(0, c.year, c.month);
        const std::string live =
            qnd::test::readFile(DataPaths::hourlyStatsPath(path)).toStdString();
        const std::unique_ptr<MonthData> month = readMonth(0, c.year, c.month);
        ASSERT_NE(month, nullptr);
        const QString rebuiltPath =
            qnd::test::makeScratchFolder(QStringLiteral("rebuilt")) + QStringLiteral("/x.hrs");
        ASSERT_TRUE(hourlystats::calcStats(rebuiltPath, *month, 0).ok());
        const std::string rebuilt = qnd::test::readFile(rebuiltPath).toStdString();
        ASSERT_FALSE(live.empty());
        EXPECT_TRUE(live == rebuilt) << firstDifference(live, rebuilt);

        if (c.hourAfterSkip >= 0) {
            // Each reading stands for the ten minutes that passed since the one before,
            // the first one after the skipped hour too.
            const auto parsed = hourlystats::parse(live);
            ASSERT_NE(parsed, nullptr);
            EXPECT_NEAR(parsed->hours[c.day - 1][c.hourAfterSkip][kHourWindRun].max,
                        afterSkip_kmh * 10.0f / 60.0f, 0.001f);
        }
    }
}

}  // namespace
