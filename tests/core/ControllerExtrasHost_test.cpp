// The floating picture's and the tray readings' view of a location's newest reading,
// over a real data manager: a quantity the newest reading did not carry, and every
// quantity of a location never read, has no value, no conditions text and no time;
// the tray shows "N/A" in place of such a value.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/controller/ControllerDisplayHosts.h"
#include "gauges/extras/Aux_UI.h"
#include "store/DataManager_fixture.h"

namespace {

class ExtrasHostReadings : public dmtest::DataManagerTest {
protected:
    static constexpr int kLocation = 1;

    /// The host over `dm` as the second location; the conditions text is the one
    /// start-up sets before any reading.
    static DisplayCollaborators over(QNDDataManager* dm) {
        DisplayCollaborators with;
        with.dataManager = [dm](int location) { return location == kLocation ? dm : nullptr; };
        with.isLocationInUse = [](int) { return true; };
        with.conditions = [](int) { return std::optional<QString>(QStringLiteral("N/A")); };
        with.unitsText = [](DataTypeCode) { return QString(); };
        with.shuttingDown = [] { return false; };
        with.booted = [] { return true; };
        with.log = [](const QString&) {};
        return with;
    }

    /// A month file whose one minute at 09:00 on the 15th is a measured reading
    /// without a barometer: temperature, dew point, wind and humidity.
    void writeMinuteWithoutPressure() {
        MonthData data(30 * 1440);
        data.month_start_date = storecal::localMidnight(2024, 6, 1);
        SampleRecord r;
        r.core.validation = kGoodSample;
        r.set(SampleField::Temperature, 18.5f);
        r.set(SampleField::DewPoint, 11.0f);
        r.set(SampleField::WindChill, 18.5f);
        r.set(SampleField::WindSpeed, 7.0f);
        r.set(SampleField::WindDirection, 200.0f);
        r.set(SampleField::RainRate, 0.5f);
        r.set(SampleField::Humidity, 64.0f);
        data.samples.set(slotOf(15, 9, 0), r);
        const QString path = monthFile(kLocation, 2024, 6);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(monthfile::writeWholeMonth(path, data).ok());
    }
};

TEST_F(ExtrasHostReadings, OnlyWhatTheNewestReadingCarriedHasAValue) {
    const double start = at(2024, 6, 15, 12, 0, 30);
    const double stored = at(2024, 6, 15, 12, 5, 20);
    struct Case {
        const char* name;
        std::function<void()> files;                   // before the start
        std::function<void(QNDDataManager&)> arrange;  // after it
        std::set<int> carried;                         // quantity codes 1 to 7
        double taken;                                  // 0: never read
    };
    const std::vector<Case> cases = {
        {"never read: a failed fetch stores a placeholder",
         [] { writeMonth(kLocation, 2024, 6, {}); },
         [&](QNDDataManager& dm) {
             clock_.setNow(stored);
             dm.insert_synth_data(true);
         },
         {},
         0.0},
        {"a reading without pressure",
         [&] { writeMinuteWithoutPressure(); },
         [](QNDDataManager&) {},
         {1, 2, 3, 5, 6, 7},
         at(2024, 6, 15, 9, 0)},
        {"a reading with everything",
         [] { writeMonth(kLocation, 2024, 6, {}); },
         [&](QNDDataManager& dm) { storeAt(dm, stored, reading(12.5f)); },
         {1, 2, 3, 4, 5, 6, 7},
         stored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        c.files();
        auto dm = startAt(kLocation, start);
        c.arrange(*dm);
        ControllerExtrasHost host(over(dm.get()));
        Aux_UI aux(&host, *defaults_);

        for (int code = DataType::Temperature; code <= DataType::RainRate; ++code) {
            SCOPED_TRACE(code);
            const std::optional<float> value = host.currentValueConverted(kLocation, code);
            if (c.carried.count(code) != 0) {
                ASSERT_TRUE(value.has_value());
                EXPECT_FLOAT_EQ(*value, dm->getCurrentValueConverted(code));
                EXPECT_NE(aux.valueText(code, kLocation), QStringLiteral("N/A"));
            } else {
                EXPECT_FALSE(value.has_value()) << value.value_or(0.0f);
                EXPECT_EQ(aux.valueText(code, kLocation), QStringLiteral("N/A"));
            }
        }
        const bool read = c.taken > 0.0;
        EXPECT_EQ(host.currentConditions(kLocation).has_value(), read);
        EXPECT_EQ(host.currentRainRate_mm_h(kLocation),
                  read ? dm->currentValues().precipitation : 0.0f);
        const QDateTime taken = host.dateOfLastSample(kLocation);
        EXPECT_EQ(taken.isValid(), read);
        if (read) {
            EXPECT_EQ(taken.toMSecsSinceEpoch(), static_cast<qint64>(c.taken * 1000.0));
        }

        // A location without a data manager has nothing at all.
        EXPECT_FALSE(host.currentValueConverted(0, DataType::Temperature).has_value());
        EXPECT_FALSE(host.currentConditions(0).has_value());
        EXPECT_FALSE(host.dateOfLastSample(0).isValid());
    }
}

}  // namespace
