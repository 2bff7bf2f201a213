// An export that carried temperature and pressure alone, imported by the shipped
// script and read back by QND2's store: no other quantity is made up anywhere the
// stored minutes are read. Not in the month file's lines, not in the store's own
// readers, the hourly statistics, the extremes of the gauges' markers and of the data
// server, the statistics of periods and records, the statistics queries of the pages,
// the totals, the changes over the hour or the key texts.

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "importscript/importscript_fixture.h"
#include "store/HourlyStatsFile.h"
#include "store/StatsManager_fixture.h"
#include "support/TestSupport.h"

namespace importscripttest {
namespace {

class AbsentQuantities : public statstest::StatsManagerTest {
protected:
    static double now() { return at(2024, 3, 5, 12, 50); }

    // From 00:00 on 4 March to 12:50 on 5 March, every ten minutes: the items a user
    // ticked, time, temperature and pressure.
    static QByteArray exportOfTwoQuantities() {
        QByteArray text =
            "QND Data Export created at 13:00:09 05-Mar-24\n\n"
            "Oldest sample is first. Order of data (left to right) is:\n"
            "Time, Temperature, Pressure. \n";
        for (int k = 0; k < 6 * (24 + 13); ++k) {
            const int day = 4 + k / 144;
            const int minutes = (k % 144) * 10;
            text += QString::asprintf("%02d-Mar-2024 at %02d:%02d\t%.3f\t%.3f\t\n", day,
                                      minutes / 60, minutes % 60, 5.0 + 0.05 * k, 990.0 + 0.1 * k)
                        .toUtf8();
        }
        return text + QByteArray(120, '-');
    }

    void importAndLoad() {
        const QString file = qnd::test::makeScratchFolder(QStringLiteral("absent")) +
                             QStringLiteral("/QND Export.txt");
        ASSERT_TRUE(qnd::test::writeFile(file, exportOfTwoQuantities()));
        const ScriptRun run = runImportScript(file);
        ASSERT_EQ(run.state.numberOfErrors(), 0) << run.output.constData();
        load(0, now());
    }

    QNDDataManager& dm() { return *dms_[0]; }
};

// Every core quantity but the two the file held, as stored fields and as quantity codes.
constexpr SampleField kNotCarried[] = {
    SampleField::DewPoint,       SampleField::WindSpeed, SampleField::WindDirection,
    SampleField::WindChill,      SampleField::Humidity,  SampleField::RainRate,
    SampleField::RainTotal,      SampleField::Gust,      SampleField::IndoorTemperature,
    SampleField::IndoorHumidity, SampleField::Solar,     SampleField::UV};
constexpr DataTypeCode kNotCarriedCodes[] = {
    DataType::Dewpoint,          DataType::WindChill, DataType::WindSpeed, DataType::WindDirection,
    DataType::RainRate,          DataType::RainTotal, DataType::Humidity,  DataType::IndoorHumidity,
    DataType::IndoorTemperature, DataType::Gust,      DataType::HeatIndex, DataType::CloudBase,
    DataType::SolarRadiation,    DataType::UVIndex};

TEST_F(AbsentQuantities, StoredMinutesHoldTheTwoQuantitiesAlone) {
    importAndLoad();
    // The month file's lines carry no other field.
    const QByteArray text = qnd::test::readFile(monthFile(0, 2024, 3));
    const qsizetype first = text.indexOf("VERS:3\n\n") + 8;
    for (const QByteArray& line : text.mid(first).split('\n')) {
        if (line.isEmpty()) continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "N/A" is how the store writes a minute without a conditions text.
        ASSERT_EQ(fields.size(), 6) << line.constData();
        EXPECT_TRUE(fields[2].startsWith("T:") && fields[3].startsWith("Pr:") &&
                    fields[4] == "C:\"N/A\"" && fields[5] == "V:4")
            << line.constData();
    }

    // The store's own reader, and each minute (fill copies included) through the data
    // manager.
    const std::unique_ptr<MonthData> month = readMonth(0, 2024, 3);
    ASSERT_NE(month, nullptr);
    int stored = 0;
    for (int slot = 0; slot < month->samples.slotCount(); ++slot) {
        const DMSample s = month->samples.at(slot);
        if (s.validation != kGoodSample) continue;
        ++stored;
        EXPECT_TRUE(s.has(SampleField::Temperature) && s.has(SampleField::Pressure)) << slot;
        for (const SampleField f : kNotCarried)
            EXPECT_FALSE(s.has(f)) << slot << " " << static_cast<int>(f);
    }
    EXPECT_EQ(stored, 6 * (24 + 13));
    for (const int index : {10, 65, 600, 2000}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(dm().valueAtIndex(DataType::Temperature, index).has_value());
        ASSERT_TRUE(dm().valueAtIndex(DataType::Pressure, index).has_value());
        for (const DataTypeCode code : kNotCarriedCodes)
            EXPECT_FALSE(dm().valueAtIndex(code, index).has_value()) << code;
    }
}

TEST_F(AbsentQuantities, NoFigureIsMadeOfAQuantityTheFileDidNotHold) {
    importAndLoad();

    // Hourly statistics: the other channels have no value, the sums nothing.
    const std::unique_ptr<HourStatsMonth> hours = hourlystats::parse(
        qnd::test::readFile(monthFile(0, 2024, 3) + QStringLiteral(".hrs")).toStdString());
    ASSERT_NE(hours, nullptr);
    int hoursWithData = 0;
    for (const auto& day : hours->hours) {
        for (const HourRecord& r : day) {
            if (!HourStatsMonth::hasData(r)) continue;
            ++hoursWithData;
            for (int c = 0; c < kHourRain; ++c) {
                const bool carried = c == kHourTemperature || c == kHourPressure;
                EXPECT_EQ(r[static_cast<std::size_t>(c)].max_minute >= 0, carried) << c;
            }
            for (int c = kHourRain; c < kHourChannelCount; ++c)
                EXPECT_EQ(r[static_cast<std::size_t>(c)].max, 0.0f) << c;
        }
    }
    EXPECT_EQ(hoursWithData, 24 + 13);

    // The extremes behind the gauges' markers and the data server: untouched.
    const MinMaxStruct m = dm().initMinMaxOverPeriodInHours(24.0f, 0, false, false, false);
    EXPECT_LT(m.min_temp, m.max_temp);
    EXPECT_LT(m.min_pressure, m.max_pressure);
    for (const DataTypeCode code : kNotCarriedCodes) {
        const std::optional<MinMaxEntry> e = m.entry(code);
        if (!e) continue;
        EXPECT_EQ(e->max, -10000.0f) << code;
        EXPECT_GE(e->min, 10000.0f) << code;
    }
    EXPECT_EQ(m.max_cum_precipitation, -10000.0f);
    EXPECT_EQ(m.min_cum_precipitation, 10000.0f);
    EXPECT_EQ(dm().get_min_item_converted(DataType::WindChill), 10000.0f);
    EXPECT_EQ(dm().get_max_item_converted(DataType::Gust), -10000.0f);

    // Statistics of periods and records, and the queries of the pages' tags.
    const std::shared_ptr<StatsManagerThread> thread = stats.stats[0];
    const int oldest = dm().getOldestIndex();
    EXPECT_TRUE(thread->findHighestOrLowestOverRange(0, oldest, DataType::Temperature, true)
                    .value.has_value());
    for (const DataTypeCode code : kNotCarriedCodes) {
        for (const bool highest : {true, false}) {
            const ExtremeResult r = thread->findHighestOrLowestOverRange(0, oldest, code, highest);
            EXPECT_FALSE(r.value.has_value()) << code << " " << highest;
            EXPECT_FALSE(r.date.has_value()) << code;
        }
    }
    const MinMaxStruct week = thread->initMinMaxOverPeriodInHours(168.0f, 0, false, false, false);
    EXPECT_EQ(week.max_windchill, -10000.0f);
    EXPECT_EQ(week.min_windgust, 10000.0f);
    EXPECT_EQ(week.max_heatindex, -10000.0f);
    auto manager = managerMadeAt(now());
    std::optional<float> value;
    std::optional<double> date;
    manager->findHighestOrLowest(&value, &date, 0, DataType::Gust, true);
    EXPECT_FALSE(value.has_value());
    EXPECT_FALSE(date.has_value());
    manager->findHighestOrLowest(&value, &date, 0, DataType::Temperature, false);
    EXPECT_FLOAT_EQ(value.value_or(-1), 5.0f);
    StatsQuery query;
    query.query_type = 2;
    query.data_type = DataType::WindChill;
    query.from_index = oldest;
    query.location = 0;
    EXPECT_EQ(manager->handleQuery(query).value, StatsManager::kNoData);

    // Totals, changes over the hour and the key texts.
    EXPECT_EQ(dm().getTotalPrecipitationOverPeriod(24.0f, 0, false), 0.0f);
    EXPECT_EQ(dm().getWindRunOverPeriodConverted(24.0f, 0, false), 0.0f);
    EXPECT_NE(dm().getHourDelta(DataType::Temperature), 10000000.0f);
    for (const DataTypeCode code : {DataType::Dewpoint, DataType::WindChill, DataType::Humidity,
                                    DataType::Gust, DataType::HeatIndex, DataType::CloudBase})
        EXPECT_EQ(dm().getHourDelta(code), 10000000.0f) << code;
    dm().generateWebKeyData();
    EXPECT_NE(dm().getDataAsString(0), QStringLiteral("N/A"));
    for (const int key : {1, 2, 3, 5, 8, 10})
        EXPECT_EQ(dm().getDataAsString(key), QStringLiteral("N/A")) << key;
}

}  // namespace
}  // namespace importscripttest
