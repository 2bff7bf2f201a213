// Year-by-month tables: which months have a figure, how cells are printed, the
// year's summary, the annual rain offset and how far back the rows go.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <string>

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

}  // namespace
