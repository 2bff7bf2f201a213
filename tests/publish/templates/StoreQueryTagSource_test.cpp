// The query tags over the program's own objects: the station's data manager and
// the statistics manager set up from month files, the settings from a settings
// file, and now from a manual clock.

#include "publish/templates/StoreQueryTagSource.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/CFormat.h"
#include "publish/templates/QueryTags.h"
#include "store/StatsManager_fixture.h"

namespace {

using statstest::rec;
using statstest::with;

class StoreQueryTagSourceTest : public statstest::StatsManagerTest {
protected:
    static double now() { return at(2024, 5, 3, 12, 30); }

    /// The station on 3 May: every ten minutes from midnight to now at 5 km/h, 10, 11
    /// and 12 degrees in turn, and a gust of 30 km/h at 08:20.
    void SetUp() override {
        StatsManagerTest::SetUp();
        writeMinutes(0, 2024, 5, statstest::StatsDataTest::every(10, 3, 0, 0, 76, [](int k) {
                         SampleRecord r = with(rec(10.0f + static_cast<float>(k % 3)),
                                               SampleField::WindSpeed, 5.0f);
                         if (k == 50) r.set(SampleField::Gust, 30.0f);
                         return r;
                     }));
        load(0, now());
        manager = std::make_unique<StatsManager>(stats, *defaults_);
        source = std::make_unique<StoreQueryTagSource>(
            *manager,
            [this](DataTypeCode code) -> std::optional<float> {
                const auto it = reading.find(code);
                if (it == reading.end()) return std::nullopt;
                return it->second;
            },
            [this](const QString& line) { logged << line; }, *defaults_);
    }

    QString processed(QString page) {
        QueryTags(*source).processQueryTags(page);
        return page;
    }

    /// What the station's live reading carries, in display units: like a table-page
    /// station's, no indoor sensors, no UV and no daily rain of its own.
    std::map<DataTypeCode, float> reading{{DataType::Temperature, 21.5f},
                                          {DataType::Humidity, 64.0f}};
    std::unique_ptr<StatsManager> manager;
    std::unique_ptr<StoreQueryTagSource> source;
    QStringList logged;
};

TEST_F(StoreQueryTagSourceTest, AnswersFromTheStationsStatisticsAndReading) {
    defaults_->setInteger(QStringLiteral("timeUnitsMenu"), 1);
    struct Case {
        const char* name;  // the tag
        const char* text;
    };
    const std::vector<Case> cases = {
        {"STAT$TEMPERATURE:MAX:TODAY$", "12.00"},   {"STAT$TEMPERATURE:MIN:24HRS$", "10.00"},
        {"STAT$WINDGUST:MAX:TODAY$", "30.00"},      {"STAT$WINDSPEED:MIN:TODAY$", "5"},
        {"STAT$WINDGUST:MAX:TODAY:TIME$", "08:20"}, {"STAT$RAIN:TOTAL:THISMONTH$", "0.00"},
        {"STAT$TEMPERATURE:MAX:LASTYEAR$", "N/A"},  {"STAT$TEMPERATURE:CURRENT$", "21.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processed(QString::fromLatin1(c.name)), QString::fromLatin1(c.text));
    }
}

TEST_F(StoreQueryTagSourceTest, AQuantityNoReadingHeldAnswersNotAvailable) {
    temperatureAndPressureAlone();
    defaults_->setInteger(QStringLiteral("timeUnitsMenu"), 1);
    defaults_->setDouble(QStringLiteral("rainSeasonOffset"), 2.5);
    struct Case {
        const char* name;  // the tag
        const char* text;
    };
    const std::vector<Case> cases = {
        {"STAT$TEMPERATURE:MAX:24HRS:TIME$", "14:00"},
        {"STAT$PRESSURE:MIN:THISMONTH$", "990.00"},
        {"STAT$WINDGUST:MAX:TODAY$", "N/A"},
        {"STAT$WINDGUST:MAX:TODAY:TIME$", "N/A"},
        {"STAT$WINDCHILL:MIN:THISWEEK$", "N/A"},
        {"STAT$WINDCHILL:AVERAGE:THISMONTH$", "N/A"},
        {"STAT$EXTHUMIDITY:AVERAGE:ALLTIME$", "N/A"},
        {"STAT$DEWPOINT:AVERAGE:TODAY$", "N/A"},
        {"STAT$WINDDIRECTION:AVERAGE:TODAY$", "N/A"},
        // No rain gauge: no rain total, and no season's offset on top of none.
        {"STAT$RAIN:TOTAL:THISMONTH$", "N/A"},
        {"STAT$RAIN:TOTAL:THISSEASON$", "N/A"},
        {"STAT$WINDRUN:TOTAL:YESTERDAY$", "N/A"},
        {"STAT$SUNSHINEHOURS:TOTAL:THISMONTH$", "N/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processed(QString::fromLatin1(c.name)), QString::fromLatin1(c.text));
    }
}

TEST_F(StoreQueryTagSourceTest, CurrentOfWhatTheReadingDoesNotCarryIsNotAvailable) {
    struct Case {
        const char* name;  // the tag
        const char* text;
    };
    const std::vector<Case> cases = {
        {"STAT$TEMPERATURE:CURRENT$", "21.50"},
        {"STAT$EXTHUMIDITY:CURRENT$", "64"},
        {"STAT$INTTEMPERATURE:CURRENT$", "N/A"},
        {"STAT$INTHUMIDITY:CURRENT$", "N/A"},
        {"STAT$UV:CURRENT$", "N/A"},
        {"STAT$WINDGUST:CURRENT$", "N/A"},
        // Counted over periods: the reading never has them.
        {"STAT$WINDRUN:CURRENT$", "N/A"},
        {"STAT$SUNSHINEHOURS:CURRENT$", "N/A"},
        // Without the station's own daily total, the stored rain since midnight: the
        // gauge stayed dry today.
        {"STAT$RAIN:TOTAL:TODAY$", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processed(QString::fromLatin1(c.name)), QString::fromLatin1(c.text));
    }
    // A station without a rain gauge has no rain today, not a dry 0.
    temperatureAndPressureAlone();
    EXPECT_EQ(processed(QStringLiteral("STAT$RAIN:TOTAL:TODAY$")), QStringLiteral("N/A"));
}

TEST_F(StoreQueryTagSourceTest, ReadsTheSettingsUnitsAndHourChangeOfTheStation) {
    defaults_->setDouble(QStringLiteral("rainSeasonOffset"), 2.5);
    defaults_->setDouble(QStringLiteral("rainAnnualOffset"), 40.0);
    defaults_->setInteger(QStringLiteral("rainSeasonStartMonth"), 6);
    defaults_->setInteger(QStringLiteral("timeUnitsMenu"), 1);
    const QueryTagSource::Settings s = source->settings();
    EXPECT_EQ(s.timeUnitsMenu, 1);
    EXPECT_EQ(s.rainSeasonStartMonth, 6);
    EXPECT_EQ(s.rainSeasonOffset, 2.5f);
    EXPECT_EQ(s.rainAnnualOffset, 40.0f);

    EXPECT_EQ(processed(QStringLiteral("STAT$RAIN:TOTAL:THISSEASON$ STAT$RAIN:TOTAL:THISYEAR$")),
              QStringLiteral("2.50 40.00"));

    setUnits(*dms_[0], {{"temperatureUnitsMenu", 1}});
    EXPECT_EQ(processed(QStringLiteral("STAT$TEMPERATURE:MAX:TODAY$")), QStringLiteral("53.6"));
    EXPECT_EQ(processed(QStringLiteral("STAT$TEMPERATURE:DELTA1$")),
              qnd::cformat("%.1f", static_cast<double>(dms_[0]->getHourDelta(1))));

    EXPECT_EQ(source->oldestIndex(), dms_[0]->getOldestIndex());
    EXPECT_EQ(source->now(), now());
}

TEST_F(StoreQueryTagSourceTest, ParseErrorsGoToThePagesLog) {
    EXPECT_EQ(processed(QStringLiteral("STAT$RAIN:SOON$")), QStringLiteral("Syntax Error"));
    EXPECT_EQ(logged,
              QStringList{QStringLiteral("Error in custom web page when parsing RAIN:SOON")});
}

TEST_F(StoreQueryTagSourceTest, WithoutTheStationsDataManagerNothingIsKnown) {
    stats.dms[0] = nullptr;
    stats.stats[0] = nullptr;
    EXPECT_EQ(processed(QStringLiteral("STAT$TEMPERATURE:DELTA1$ STAT$TEMPERATURE:MAX:ALLTIME$")),
              QStringLiteral("N/A N/A"));
}

}  // namespace
