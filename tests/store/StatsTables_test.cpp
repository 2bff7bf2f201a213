// Year-by-month tables: which months have a figure, how cells are printed, the
// year's summary, the annual rain offset and how far back the rows go.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ClockChanges.h"
#include "store/StatsManager_fixture.h"

namespace {

using statstest::rec;
using statstest::with;

const QString kNA = QStringLiteral("N/A    ");

QString naTimes(int n) {
    return kNA.repeated(n);
}

class StatsTablesTest : public statstest::StatsManagerTest {
protected:
    static double now() { return at(2024, 3, 10, 12, 30); }

    /// Location 1: February 2024 every ten minutes at 22.6 km/h and 2 mm/h, March
    /// hourly up to now at 23.4 km/h and no rain.
    void februaryAndMarch() {
        writeMinutes(1, 2024, 2, every(10, 1, 0, 0, 29 * 144, [](int) {
                         return with(with(rec(5.0f), SampleField::WindSpeed, 22.6f),
                                     SampleField::RainRate, 2.0f);
                     }));
        writeMinutes(1, 2024, 3, every(60, 1, 0, 0, 9 * 24 + 13, [](int) {
                         return with(rec(8.0f), SampleField::WindSpeed, 23.4f);
                     }));
    }
};

TEST_F(StatsTablesTest, MonthsWithAndWithoutFigures) {
    februaryAndMarch();
    load(1, now());
    StatsManager m(stats, *defaults_);
    StatsManager::BuildState state;
    const QString header = QStringLiteral(
        "Year  Jan    Feb    Mar    Apr    May    Jun    Jul    Aug    Sep    Oct    Nov    Dec   "
        " ");
    // January lies before the history; April on has not begun; March runs up to now.
    // Wind speed maxima are rounded to whole units but printed with two decimals; the
    // year's mean is of the figures as found.
    EXPECT_EQ(m.getRecordsString(1, DataType::WindSpeed, 1, state),
              header + QStringLiteral("Mean\n2024  ") + kNA + QStringLiteral("23.00  23.00  ") +
                  naTimes(9) + QStringLiteral("23.0000"));
    EXPECT_EQ(m.getRecordsString(1, DataType::Temperature, 2, state),
              header + QStringLiteral("Mean\n2024  ") + kNA + QStringLiteral("5.00   8.00   ") +
                  naTimes(9) + QStringLiteral("6.5000 "));
    // Nothing to find in any month: every cell N/A, and the year's mean of no figure
    // is none either.
    EXPECT_EQ(m.getRecordsString(1, DataType::CloudBase, 1, state),
              header + QStringLiteral("Mean\n2024  ") + naTimes(13));
}

TEST_F(StatsTablesTest, RainTotalsAndTheAnnualOffset) {
    februaryAndMarch();
    load(1, now());
    defaults_->setDouble(QStringLiteral("rainAnnualOffset"), 100.0);
    StatsManager m(stats, *defaults_);
    const QString row = QStringLiteral("2024  ") + kNA;
    // 2 mm an hour from the first reading of February to the last: each reading
    // counts for the ten minutes since the one before, the first for its own minute.
    // The offset goes into one table of a build.
    StatsManager::BuildState station;
    station.done_first_year_offset = false;
    EXPECT_EQ(m.getRecordsString(1, DataType::RainRate, 4, station).section(u'\n', 1),
              row + QStringLiteral("1391.700.00   ") + naTimes(9) + QStringLiteral("1491.70"));
    EXPECT_TRUE(station.done_first_year_offset);
    EXPECT_TRUE(
        m.getRecordsString(1, DataType::RainRate, 4, station).endsWith(QStringLiteral("1391.70")));
    StatsManager::BuildState other;
    EXPECT_TRUE(m.getRecordsString(1, DataType::RainRate, 4, other)
                    .startsWith(QStringLiteral("Year  Jan")));
    EXPECT_TRUE(m.getRecordsString(1, DataType::RainRate, 4, other)
                    .contains(QStringLiteral("Total\n2024  ")));
}

TEST_F(StatsTablesTest, PressureCellsFollowThePressureUnit) {
    februaryAndMarch();
    load(1, now());
    StatsManager m(stats, *defaults_);
    StatsManager::BuildState state;
    EXPECT_TRUE(m.getRecordsString(1, DataType::Pressure, 1, state)
                    .contains(QStringLiteral("1010.0 1010.0 ")));
    setUnits(*dms_[1], {{"pressureUnitsMenu", 1}});
    EXPECT_TRUE(m.getRecordsString(1, DataType::Pressure, 1, state)
                    .contains(QStringLiteral("29.83  29.83  ")));
}

TEST_F(StatsTablesTest, APreviousYearGetsARowWhenTheHistoryReachesItsEnd) {
    februaryAndMarch();
    writeMinutes(1, 2023, 12, every(60, 31, 0, 0, 24, [](int) {
                     return with(rec(-3.0f), SampleField::WindSpeed, 10.2f);
                 }));
    writeMinutes(1, 2024, 1, {});
    load(1, now());
    StatsManager m(stats, *defaults_);
    StatsManager::BuildState state;
    const QString table = m.getRecordsString(1, DataType::WindSpeed, 1, state);
    // January 2024 is in the history, without data.
    EXPECT_TRUE(table.contains(QStringLiteral("\n2024  N/A    23.00  23.00  ")));
    EXPECT_TRUE(
        table.endsWith(QStringLiteral("\n2023  ") + naTimes(11) + QStringLiteral("10.00  10.2000")))
        << table.toStdString();
}

// Rain falls on a day the clock moves (and, after a spring day, again from 00:01 to
// 00:30 the next day), each minute that passes adding 0.01 mm to the station's counter;
// the statistics are taken at 00:30 the day after. Whatever the clock does, and
// whichever pass of the minutes it repeats each slot holds, the month's and the year's
// rain in the table are the counter's rise over them, and the 24-hour total is its rise
// over the store's last 24 hours of minutes. Counting the month's end as 23:55 after its
// last midnight left London's 25-hour 31 October without its last hour (14.39 mm of
// 14.99) and gave March 2024 the first hour of April.
TEST_F(StatsTablesTest, RainOfAMonthAndAYearIsTheCountersRiseWhateverTheClockDoes) {
    const std::vector<statstest::RepeatedHourMix> mixes = statstest::repeatedHourMixes();
    for (const statstest::ClockChangeDay& d : statstest::clockChangeDays()) {
        // A spring day repeats nothing: one mix is as good as another.
        for (std::size_t k = 0; k < (d.autumn ? mixes.size() : 1); ++k) {
            const statstest::RepeatedHourMix& mix = mixes[k];
            SCOPED_TRACE(std::string(d.name) + ", " + mix.name);
            // Each day's months alone.
            stats.stats[0].reset();
            stats.dms[0] = nullptr;
            dms_[0].reset();
            QDir(DataPaths::dataFolder()).removeRecursively();
            writeClockChangeMonth(d, mix);
            const double taken = clockChangeStatsTaken(d);
            load(0, taken);
            StatsManager m(stats, *defaults_);
            StatsManager::BuildState state;
            const QString table = m.getRecordsString(0, DataType::RainRate, 4, state);
            const QString row = table.section(u'\n', 1, 1);
            ASSERT_TRUE(row.startsWith(QStringLiteral("%1  ").arg(d.year))) << table.toStdString();
            const auto cell = [&](int c) {  // months 0-11, then the year; NaN for N/A
                bool ok = false;
                const double v = row.mid(6 + 7 * c, 7).trimmed().toDouble(&ok);
                return ok ? v : std::nan("");
            };
            const auto counter = [&](double t) { return clockChangeCounter(d, t); };
            const storecal::LocalFields next = storecal::localFields(taken);
            const double monthEnd = at(next.year, next.month, 1, 0, 0) - 60.0;
            const double dayStart = at(d.year, d.month, d.day, 0, 0);
            const double monthRain = next.month == d.month ? counter(taken) - counter(dayStart)
                                                           : counter(monthEnd) - counter(dayStart);
            EXPECT_NEAR(cell(d.month - 1), monthRain, 0.006) << table.toStdString();
            if (next.month != d.month) {
                EXPECT_NEAR(cell(next.month - 1), counter(taken) - counter(monthEnd + 60.0), 0.006)
                    << table.toStdString();
            }
            EXPECT_NEAR(cell(12), counter(taken) - counter(dayStart), 0.006) << table.toStdString();

            // 1,440 minutes of the store back from now, and the one before them.
            const std::optional<QString> text = m.getStatsForLocation(0);
            ASSERT_TRUE(text);
            const QRegularExpressionMatch totals =
                QRegularExpression(QStringLiteral("Totals: .* 24hrs: (\\S+) ")).match(*text);
            ASSERT_TRUE(totals.hasMatch()) << text->toStdString();
            EXPECT_NEAR(totals.captured(1).toDouble(),
                        counter(taken) - counter(at(d.year, d.month, d.day, 0, 29)), 0.006);
        }
    }
}

// Rain falls steadily across the midnight a month begins at, 0.01 mm a minute on the
// station's counter from 22:00 to 02:00; the statistics are taken at 12:30 on the 3rd. A
// reading's rain is the counter's rise since the reading before it, in the hour of the
// reading's own minute, so the rise read at 00:00 on the 1st is the new month's (and
// the new day's, and at a year's end the new year's), as the rise read at midnight
// within a month is the new day's. The month files end between the two readings: the
// new month's first reading once rose from nothing, and its rain was in no month, no
// day and no year (0.01 mm a month at one reading a minute, 0.10 mm at one every ten).
TEST_F(StatsTablesTest, TheRainReadAtAMonthsFirstMinuteIsThatMonths) {
    struct Case {
        const char* name;
        int year;
        int month;         // the month that begins
        bool monthBefore;  // the month before has a file
        int step;          // minutes between readings from 22:00 to 02:00
        int gapFirst;      // no readings from this minute after midnight (negative: before)
        int gapEnd;        // up to this one
        bool reset;        // the counter starts again from 0 at midnight
        std::optional<double> rainBefore;  // the month before, all of it on its last day
        double rainAfter;                  // the new month, all of it on the 1st
    };
    const std::vector<Case> cases = {
        {"a month's end", 2024, 5, true, 1, 0, 0, false, 1.19, 1.21},
        {"a month's end, a reading every ten minutes", 2024, 5, true, 10, 0, 0, false, 1.10, 1.30},
        {"a year's end", 2024, 1, true, 1, 0, 0, false, 1.19, 1.21},
        // Nothing to rise from: the month's first reading starts the count.
        {"no month before", 2024, 5, false, 1, 0, 0, false, std::nullopt, 1.20},
        // The rain of the hours without readings is found by the first reading after
        // them, as within a month.
        {"no readings from 23:00 to 01:00", 2024, 5, true, 1, -59, 60, false, 0.60, 1.80},
        {"the month before's last hour without readings", 2024, 5, true, 1, -59, 0, false, 0.60,
         1.80},
        {"the counter reset at midnight", 2024, 5, true, 1, 0, 0, true, 1.19, 1.20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stats.stats[0].reset();
        stats.dms[0] = nullptr;
        dms_[0].reset();
        QDir(DataPaths::dataFolder()).removeRecursively();

        const double midnight = at(c.year, c.month, 1, 0, 0);
        const storecal::LocalFields before = storecal::localFields(midnight - 60.0);
        const auto counter = [&c](int minute) {  // minutes after midnight
            if (c.reset && minute >= 0) return 0.01f * static_cast<float>(std::min(minute, 120));
            return 10.0f + 0.01f * static_cast<float>(std::clamp(minute + 120, 0, 240));
        };
        std::map<std::pair<int, int>, std::vector<std::pair<double, SampleRecord>>> months;
        const auto take = [&](int minute) {
            if (minute >= c.gapFirst && minute < c.gapEnd) return;
            const double t = midnight + 60.0 * minute;
            const sampleindex::MonthSlot place = sampleindex::placeOfInstant(t);
            if (!c.monthBefore && minute < 0) return;
            months[{place.year, place.month}].emplace_back(t, rec(10.0f, counter(minute)));
        };
        const int monthBeforeStart = -before.day * 1440;
        for (int minute = monthBeforeStart; minute < -120; minute += 10) take(minute);
        for (int minute = -120; minute <= 120; minute += c.step) take(minute);
        for (int minute = 130; minute <= 2 * 1440 + 750; minute += 10) take(minute);
        for (const auto& [month, minutes] : months)
            writeTakenAt(0, month.first, month.second, minutes);

        load(0, at(c.year, c.month, 3, 12, 30));
        StatsManager m(stats, *defaults_);
        StatsManager::BuildState state;
        const QString table = m.getRecordsString(0, DataType::RainRate, 4, state);
        const auto cell = [&](int row, int column) {  // months 0-11, then the year
            const QString text = table.section(u'\n', row, row);
            bool ok = false;
            const double v = text.mid(6 + 7 * column, 7).trimmed().toDouble(&ok);
            return ok ? std::optional<double>(v) : std::nullopt;
        };
        const bool sameYear = before.year == c.year;
        const double rainOfYear = c.rainAfter + (sameYear ? c.rainBefore.value_or(0.0) : 0.0);
        EXPECT_NEAR(cell(1, c.month - 1).value_or(-1.0), c.rainAfter, 0.006) << table.toStdString();
        EXPECT_NEAR(cell(1, 12).value_or(-1.0), rainOfYear, 0.006) << table.toStdString();
        const int beforeRow = sameYear ? 1 : 2;
        if (c.rainBefore) {
            EXPECT_NEAR(cell(beforeRow, before.month - 1).value_or(-1.0), *c.rainBefore, 0.006)
                << table.toStdString();
            if (!sameYear) {
                EXPECT_NEAR(cell(2, 12).value_or(-1.0), *c.rainBefore, 0.006)
                    << table.toStdString();
            }
        } else {
            EXPECT_FALSE(cell(beforeRow, before.month - 1)) << table.toStdString();
        }

        // The days the statistics see: the last of the month before and the 1st.
        QNDDataManager& dm = *dms_[0];
        const auto rainOfDay = [&](double dayStart) {
            std::optional<float> v;
            m.findTotalInDateRange(&v, 0, DataType::RainRate,
                                   dm.getIndexFromDate(dayStart + 23 * 3600.0 + 55 * 60.0),
                                   dm.getIndexFromDate(dayStart + 5 * 60.0));
            return v;
        };
        EXPECT_NEAR(rainOfDay(midnight).value_or(-1.0f), c.rainAfter, 0.006);
        if (c.rainBefore) {
            EXPECT_NEAR(rainOfDay(midnight - 86400.0).value_or(-1.0f), *c.rainBefore, 0.006);
        }
        float lastRain = -1.0f;
        EXPECT_EQ(stats.stats[0]->findLastRainDate(&lastRain), midnight + 60.0);
        EXPECT_NEAR(lastRain, c.rainAfter, 0.006);
    }
}

// The clock repeats an hour at the edge of a month: in Cairo 23:00-23:59 on 31 October
// 2024, October's last hour; in Havana 00:00-00:59 on 1 November 2026, November's
// first. Rain falls 0.01 mm a minute from two hours before the edge to two hours after
// it, every minute that passes read, each repeated slot holding the pass `mix` says.
// The month before's rain ends with the last of its minutes that passed, whatever
// pass its last slot holds, and the new month's rises from it.
TEST_F(StatsTablesTest, AnHourRepeatedAtAMonthsEdgeCountsItsRainInTheMonthOnce) {
    struct Edge {
        const char* name;
        const char* zone;
        int year;
        int month;  // the month that begins
    };
    const Edge edges[] = {
        {"Cairo, the month before's last hour repeated", "Africa/Cairo", 2024, 11},
        {"Havana, the new month's first hour repeated", "America/Havana", 2026, 11},
    };
    for (const Edge& e : edges) {
        for (const statstest::RepeatedHourMix& mix : statstest::repeatedHourMixes()) {
            SCOPED_TRACE(std::string(e.name) + ", " + mix.name);
            stats.stats[0].reset();
            stats.dms[0] = nullptr;
            dms_[0].reset();
            zone_.reset();
            zone_ = std::make_unique<storetest::ScopedTimeZone>(e.zone);
            QDir(DataPaths::dataFolder()).removeRecursively();

            const double edge = storecal::localMidnight(e.year, e.month, 1);
            const double rainFrom = edge - 2 * 3600.0, rainTo = edge + 2 * 3600.0;
            const auto counter = [&](double t) {  // 0.01 mm more each minute that passed
                const double minutes = (std::clamp(t, rainFrom, rainTo) - rainFrom) / 60.0;
                return 10.0f + 0.01f * static_cast<float>(std::lround(minutes));
            };
            // The newest instant each month holds, for what the months should come to.
            std::map<std::pair<int, int>, std::vector<std::pair<double, SampleRecord>>> months;
            std::map<std::pair<int, int>, double> newest;
            const auto take = [&](double t) {
                const sampleindex::MonthSlot place = sampleindex::placeOfInstant(t);
                for (const storecal::SlotRun& run :
                     storecal::repeatedSlots(place.year, place.month)) {
                    if (place.slot < run.first || place.slot >= run.end) continue;
                    const bool second = qnd::earlierPassOf(t).has_value();
                    if (second != mix.secondPass(place.slot - run.first, run.end - run.first))
                        return;
                }
                months[{place.year, place.month}].emplace_back(t, rec(10.0f, counter(t)));
                double& n = newest[{place.year, place.month}];
                n = std::max(n, t);
            };
            const storecal::LocalFields before = storecal::localFields(edge - 60.0);
            const double taken = at(e.year, e.month, 3, 12, 30);
            for (double t = storecal::localMidnight(before.year, before.month, 1); t < rainFrom;
                 t += 600.0)
                take(t);
            for (double t = rainFrom; t <= rainTo; t += 60.0) take(t);
            for (double t = rainTo + 600.0; t <= taken; t += 600.0) take(t);
            for (const auto& [month, minutes] : months)
                writeTakenAt(0, month.first, month.second, minutes);

            load(0, taken);
            StatsManager m(stats, *defaults_);
            StatsManager::BuildState state;
            const QString table = m.getRecordsString(0, DataType::RainRate, 4, state);
            const QString row = table.section(u'\n', 1, 1);
            const auto cell = [&](int c) {
                bool ok = false;
                const double v = row.mid(6 + 7 * c, 7).trimmed().toDouble(&ok);
                return ok ? v : std::nan("");
            };
            const double beforeEnd = newest[{before.year, before.month}];
            EXPECT_NEAR(cell(before.month - 1), counter(beforeEnd) - 10.0f, 0.006)
                << table.toStdString();
            EXPECT_NEAR(cell(e.month - 1), counter(taken) - counter(beforeEnd), 0.006)
                << table.toStdString();
            EXPECT_NEAR(cell(12), counter(taken) - 10.0f, 0.006) << table.toStdString();
        }
    }
}

// The same rain across the midnight May begins at, 0.01 mm a minute on the station's
// counter from 22:00 to 02:00, with the warmest reading of April in its last hour and
// the coldest of May at its first minute; readings every minute or every ten up to the
// newest on 3 May, and the statistics taken at a minute of that hour. Only those two
// hours saw UV. The statistics
// count back from the newest reading, as the data manager does, whatever minute of the
// hour it was read at and however long ago: counted from the start of the clock's hour
// instead, the month and day ranges slid by up to an hour, and at :56-:59 April lost
// its last hour to no month and 1 May's day took it (0.59 mm, 1.81 mm), while at
// :00-:04 the range that ends now stopped short of May's first hour (0.61 mm).
TEST_F(StatsTablesTest, MonthsAndDaysAreTheCountersRiseAtAnyMinuteOfTheHour) {
    struct Case {
        int step;    // minutes between readings from 22:00 on 30 April
        int minute;  // of 12:00 on 3 May when the statistics are taken
    };
    std::vector<Case> cases;
    for (const int step : {1, 10})
        for (const int minute : {0, 2, 4, 30, 56, 59}) cases.push_back({step, minute});
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("a reading every %1 minutes, taken at 12:%2")
                         .arg(c.step)
                         .arg(c.minute, 2, 10, QLatin1Char('0'))
                         .toStdString());
        stats.stats[0].reset();
        stats.dms[0] = nullptr;
        dms_[0].reset();
        QDir(DataPaths::dataFolder()).removeRecursively();

        const double midnight = at(2024, 5, 1, 0, 0);
        const int newest = 2 * 1440 + 12 * 60 + c.minute / c.step * c.step;  // after midnight
        const int warmest = -60 + (59 / c.step) * c.step;
        const auto counter = [](int minute) {
            return 10.0f + 0.01f * static_cast<float>(std::clamp(minute + 120, 0, 240));
        };
        std::map<std::pair<int, int>, std::vector<std::pair<double, SampleRecord>>> months;
        const auto take = [&](int minute) {
            const double t = midnight + 60.0 * minute;
            const sampleindex::MonthSlot place = sampleindex::placeOfInstant(t);
            const float temperature = minute == warmest ? 30.0f : minute == 0 ? -5.0f : 10.0f;
            SampleRecord r = rec(temperature, counter(minute));
            // The sun's UV in April's last hour and May's first alone.
            r.clear(SampleField::UV);
            if (minute >= -60 && minute < 60) r.set(SampleField::UV, minute < 0 ? 2.0f : 4.0f);
            months[{place.year, place.month}].emplace_back(t, r);
        };
        for (int minute = -30 * 1440; minute < -120; minute += 10) take(minute);
        for (int minute = -120; minute <= newest; minute += c.step) take(minute);
        for (const auto& [month, minutes] : months)
            writeTakenAt(0, month.first, month.second, minutes);

        load(0, midnight + 60.0 * newest);
        clock_.setNow(at(2024, 5, 3, 12, c.minute, 20.0));
        StatsManager m(stats, *defaults_);
        QNDDataManager& dm = *dms_[0];
        const auto cellsOf = [&](int item, int type) {  // April, May and the year
            StatsManager::BuildState state;
            const QString row = m.getRecordsString(0, item, type, state).section(u'\n', 1, 1);
            std::vector<double> v;
            for (const int column : {3, 4, 12}) {
                bool ok = false;
                const double x = row.mid(6 + 7 * column, 7).trimmed().toDouble(&ok);
                v.push_back(ok ? x : std::nan(""));
            }
            return v;
        };
        const double april = c.step == 1 ? 1.19 : 1.10;
        const double may = 2.40 - april;
        const std::vector<double> rain = cellsOf(DataType::RainRate, 4);
        EXPECT_NEAR(rain[0], april, 0.006);
        EXPECT_NEAR(rain[1], may, 0.006);
        EXPECT_NEAR(rain[2], 2.40, 0.006);
        EXPECT_EQ(cellsOf(DataType::Temperature, 1), (std::vector<double>{30.0, 10.0, 20.0}));
        EXPECT_EQ(cellsOf(DataType::Temperature, 2), (std::vector<double>{10.0, -5.0, 2.5}));
        EXPECT_EQ(cellsOf(DataType::UVIndex, 3), (std::vector<double>{2.0, 4.0, 3.0}));

        // The days as the statistics see them, from 00:05 to 23:55.
        const auto rangeOf = [&](double dayStart, double dayEnd) {
            return std::pair{dm.getIndexFromDate(dayEnd + 23 * 3600.0 + 55 * 60.0),
                             dm.getIndexFromDate(dayStart + 5 * 60.0)};
        };
        const auto rainOf = [&](std::pair<int, int> range) {
            std::optional<float> v;
            m.findTotalInDateRange(&v, 0, DataType::RainRate, range.first, range.second);
            return v.value_or(-1.0f);
        };
        EXPECT_NEAR(rainOf(rangeOf(midnight - 86400.0, midnight - 86400.0)), april, 0.006);
        EXPECT_NEAR(rainOf(rangeOf(midnight, midnight)), may, 0.006);
        EXPECT_NEAR(rainOf(rangeOf(midnight, midnight + 2 * 86400.0)), may, 0.006);

        // The extremes of a month carry the minute of their own reading.
        const std::pair<int, int> aprilRange = rangeOf(at(2024, 4, 1, 0, 0), midnight - 86400.0);
        const std::pair<int, int> mayRange{0, rangeOf(midnight, midnight).second};
        const ExtremeResult warm = stats.stats[0]->findHighestOrLowestOverRange(
            aprilRange.first, aprilRange.second, DataType::Temperature, true);
        EXPECT_EQ(warm.value, 30.0f);
        EXPECT_EQ(warm.date, midnight + 60.0 * warmest);
        const ExtremeResult cold = stats.stats[0]->findHighestOrLowestOverRange(
            mayRange.first, mayRange.second, DataType::Temperature, false);
        EXPECT_EQ(cold.value, -5.0f);
        EXPECT_EQ(cold.date, midnight);
    }
}

}  // namespace
