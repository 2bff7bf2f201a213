// Year-by-month tables: which months have a figure, how cells are printed, the
// year's summary, the annual rain offset and how far back the rows go.

#include <gtest/gtest.h>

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

}  // namespace
