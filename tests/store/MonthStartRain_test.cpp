// The station's rain read at a month's first minute, in the hourly statistics the
// store writes: a reading's rain is the counter's rise since the reading before it, in
// the hour of its own minute, and the reading before the month's first lies in the
// month before, in another file. Readings stored across a month's and a year's end,
// a catch-up from the station's archive across one, and the months written out of
// order (an edit of the month before's end, a month imported or converted before the
// month after it was read) all count that rise once, in the new month.

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/HourlyStatsFile.h"
#include "store/OldMonth_fixture.h"
#include "store/StatsData_fixture.h"

namespace {

using statstest::rec;

class MonthStartRainTest : public statstest::StatsDataTest {
protected:
    /// The hour records of a month's statistics file; none when it is missing or bad.
    static std::unique_ptr<HourStatsMonth> hoursOf(int year, int month) {
        const QByteArray text =
            qnd::test::readFile(DataPaths::hourlyStatsPath(monthFile(0, year, month)));
        return hourlystats::parse(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
    /// The rain of a month's hours.
    static double rainOf(const HourStatsMonth& m) {
        double sum = 0.0;
        for (const auto& day : m.hours) {
            for (const HourRecord& hour : day) sum += hour[kHourRain].max;
        }
        return sum;
    }
    /// The rain of its first hour.
    static double firstHourRain(const HourStatsMonth& m) { return m.hours[0][0][kHourRain].max; }

    /// The statistics file of a month as a rebuild from the month files gives it: from
    /// its file, counting on from the counter the month before's file leaves.
    static std::string rebuilt(int year, int month) {
        const std::unique_ptr<MonthData> data = readMonth(0, year, month);
        const int beforeYear = month == 1 ? year - 1 : year;
        const int beforeMonth = month == 1 ? 12 : month - 1;
        const std::unique_ptr<MonthData> before = readMonth(0, beforeYear, beforeMonth);
        if (!data) return {};
        const QString path =
            qnd::test::makeScratchFolder(QStringLiteral("rebuilt")) + QStringLiteral("/x.hrs");
        EXPECT_TRUE(
            hourlystats::calcStats(path, *data, 0,
                                   before ? hourlystats::lastRainCounter(*before) : std::nullopt)
                .ok());
        return qnd::test::readFile(path).toStdString();
    }
    static std::string written(int year, int month) {
        return qnd::test::readFile(DataPaths::hourlyStatsPath(monthFile(0, year, month)))
            .toStdString();
    }
};

// The station stores a reading every ten minutes from 22:00 to 02:00 across the
// midnight a month (a year) begins at, its counter 0.1 mm higher at each; or it was off
// from 23:30 to 00:20 and the first reading after catches up from its archive, which
// holds a minute of 0.1 mm each. The reading at 00:00 (the archive's minute 00:00) rose
// from the last one of the month before: its rain is the new month's first hour's.
TEST_F(MonthStartRainTest, ReadingsAcrossAMonthsEndGiveTheNewMonthTheRiseOfItsFirst) {
    struct Case {
        const char* name;
        int year;
        int month;  // the month that begins
        bool catchUp;
        double rainBefore;  // the month before's rain, as written beside it
        double rainAfter;   // the new month's
        double firstHour;   // of it the first hour's
    };
    const std::vector<Case> cases = {
        {"a month's end", 2024, 6, false, 1.1, 1.3, 0.6},
        {"a year's end", 2025, 1, false, 1.1, 1.3, 0.6},
        // The outage's minutes hold the archive's counter as each of them ends (00:00
        // the one of 00:01), the reading after it 25 mm.
        {"a catch-up from the station's archive across a month's end", 2024, 6, true, 3.0, 2.0,
         2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_ = dmtest::Host();
        history_ = dmtest::FakeHistory();
        const double midnight = at(c.year, c.month, 1, 0, 0);
        const storecal::LocalFields before = storecal::localFields(midnight - 60.0);
        writeMonth(0, before.year, before.month, {});
        std::unique_ptr<QNDDataManager> dm;
        if (c.catchUp) {
            const double old = midnight - 30 * 60.0;
            for (double t = old + 60.0; t < midnight + 20 * 60.0; t += 60.0) {
                HistoricalReading r = dmtest::FakeHistory::cleared();
                r.total_rain_in_mm =
                    20.0f + 0.1f * static_cast<float>(std::lround((t - old) / 60.0));
                history_.add(t, r);
            }
            dm = startAt(0, old);
            ReadingToStore r = reading(10.0f);
            r.total_rain_in_mm = 20.0f;
            storeAt(*dm, old + 30.0, r);
            r.total_rain_in_mm = 25.0f;
            storeAt(*dm, midnight + 20 * 60.0 + 30.0, r);
            ASSERT_EQ(history_.downloads.size(), 1u);
        } else {
            const double first = midnight - 2 * 3600.0 + 20.0;
            dm = startAt(0, first);
            for (int k = 0; k <= 24; ++k) {
                ReadingToStore r = reading(10.0f);
                r.total_rain_in_mm = 20.0f + 0.1f * static_cast<float>(k);
                storeAt(*dm, first + k * 600.0, r);
            }
        }
        dm.reset();

        const auto beforeHours = hoursOf(before.year, before.month);
        const auto afterHours = hoursOf(c.year, c.month);
        ASSERT_TRUE(beforeHours && afterHours);
        EXPECT_NEAR(rainOf(*beforeHours), c.rainBefore, 0.001);
        EXPECT_NEAR(rainOf(*afterHours), c.rainAfter, 0.001);
        EXPECT_NEAR(firstHourRain(*afterHours), c.firstHour, 0.001);
        // Written as the readings came, the same as made again from the month files.
        EXPECT_EQ(written(c.year, c.month), rebuilt(c.year, c.month));
        EXPECT_EQ(written(before.year, before.month), rebuilt(before.year, before.month));
    }
}

// April 2024 ends with readings every ten minutes from 22:00, its counter 0.1 mm higher
// at each, the last at 23:50 with 21.1 mm; May begins with one at 00:00 with 21.3 mm.
// Each way the end of April changes after May's statistics were made, May's first hour
// follows: it holds May's rain since April's last reading as April now is.
TEST_F(MonthStartRainTest, TheMonthAfterFollowsAChangeAtTheEndOfTheMonthBefore) {
    enum class Change { Edit, Import, StatisticsRemoved, Conversion };
    struct Case {
        const char* name;
        Change change;
        double firstHour;  // May's first hour's rain afterwards
    };
    const std::vector<Case> cases = {
        // The data viewer's correction of April's last reading: 21.2 mm.
        {"the month before's last reading edited", Change::Edit, 0.1 + 0.5},
        // April's file written again while the program was away, its last reading at
        // 23:50 now 20.9 mm, its statistics removed (as an import leaves a month).
        {"the month before imported again", Change::Import, 0.4 + 0.5},
        // Nothing changed but the statistics file: May's stays as it was.
        {"the month before's statistics removed", Change::StatisticsRemoved, 0.2 + 0.5},
        // April kept in the older format until the start converts it, after May's
        // statistics were made without it; its last reading, at 23:45, has 20.5 mm.
        {"the month before converted from the older format", Change::Conversion, 0.8 + 0.5},
    };
    const auto april = [](float last) {
        std::vector<statstest::At> minutes;
        for (int k = 0; k < 12; ++k) {
            const float counter = k == 11 ? last : 20.0f + 0.1f * static_cast<float>(k);
            minutes.push_back({30, 22 + k / 6, k % 6 * 10, rec(10.0f, counter)});
        }
        return minutes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_ = dmtest::Host();
        writeMinutes(0, 2024, 4, april(21.1f));
        // May: 0.1 mm more every ten minutes from 00:00 (21.3 mm) to 00:50.
        writeMinutes(0, 2024, 5, every(10, 1, 0, 0, 6, [](int k) {
                         return rec(10.0f, 21.3f + 0.1f * static_cast<float>(k));
                     }));
        const double now = at(2024, 5, 1, 1, 0);
        auto dm = startAt(0, now);
        ASSERT_NEAR(firstHourRain(*hoursOf(2024, 5)), 0.2 + 0.5, 0.001);

        switch (c.change) {
            case Change::Edit: {
                const int index = dm->getIndexFromDate(at(2024, 4, 30, 23, 50));
                SampleRecord edited = dm->getSampleRecordByIndex(index);
                ASSERT_EQ(edited.core.validation, kGoodSample);
                edited.set(SampleField::RainTotal, 21.2f);
                ASSERT_TRUE(dm->editSampleByIndex(index, edited));
                break;
            }
            case Change::Import:
                dm.reset();
                writeMinutes(0, 2024, 4, april(20.9f));
                dm = startAt(0, now);
                break;
            case Change::StatisticsRemoved:
                dm.reset();
                ASSERT_TRUE(QFile::remove(DataPaths::hourlyStatsPath(monthFile(0, 2024, 4))));
                dm = startAt(0, now);
                break;
            case Change::Conversion: {
                dm.reset();
                ASSERT_TRUE(QFile::remove(monthFile(0, 2024, 4)));
                ASSERT_TRUE(QFile::remove(DataPaths::hourlyStatsPath(monthFile(0, 2024, 4))));
                oldmonthtest::OldMonthShape shape;
                shape.numberOfSamples = 30 * 96;
                shape.arrayLength = shape.numberOfSamples;
                // Quarter hours, the last of the month at 23:45 on the 30th.
                shape.samples = {{shape.numberOfSamples - 1,
                                  {{"time_of_sample", at(2024, 4, 30, 23, 45) - 978307200.0},
                                   {"validation", 4},
                                   {"temperature_C", 10},
                                   {"total_rain_in_mm", 20.5}},
                                  {}}};
                ASSERT_TRUE(oldmonthtest::writeOldMonth(
                    DataPaths::dataFolder() + QStringLiteral("/Location1/2024/4_QND_Data.qnd"),
                    true, shape));
                dm = startAt(0, now);
                ASSERT_EQ(host_.updateTitles.size(), 1);
                break;
            }
        }
        const auto may = hoursOf(2024, 5);
        ASSERT_TRUE(may);
        EXPECT_NEAR(firstHourRain(*may), c.firstHour, 0.001);
        EXPECT_EQ(written(2024, 5), rebuilt(2024, 5));
    }
}

}  // namespace
