#pragma once
// Test helpers for the statistics manager: a host that hands out the data managers
// and hourly statistics of the test's locations and records logs, console lines
// and mails; and a fixture that sets locations up from month files.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "store/StatsData_fixture.h"
#include "store/StatsHost.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"

namespace statstest {

class FakeStatsHost final : public StatsHost {
public:
    struct Mail {
        QString subject, content, address;
    };

    QNDDataManager* dataManager(int location) override {
        return location >= 0 && location < 3 ? dms[static_cast<std::size_t>(location)] : nullptr;
    }
    std::shared_ptr<StatsManagerThread> statsManagerThread(int location) override {
        return location >= 0 && location < 3 ? stats[static_cast<std::size_t>(location)] : nullptr;
    }
    QString getUnitsString(DataTypeCode code) override {
        const auto it = units.find(code);
        return it == units.end() ? QString() : it->second;
    }
    QString getUnitsStringAbs(DataTypeCode code) override {
        return code == DataType::RainRate ? QStringLiteral("mm") : getUnitsString(code);
    }
    bool isLocationInUse(int location) override {
        return location >= 0 && location < 3 && inUse[static_cast<std::size_t>(location)];
    }
    bool channelExists(int channelType) override {
        return channelType == StatsManager::kSolarChannelType && solar;
    }
    std::optional<float> stationRain24Hour_mm() override { return rain24_mm; }
    void logEntry(const QString& text) override { logs << text; }
    void consoleTrace(const QString& text) override { console << text; }
    bool sendEmail(const QString& subject, const QString& content,
                   const QString& address) override {
        mails.push_back({subject, content, address});
        return !address.isEmpty();
    }

    std::array<QNDDataManager*, 3> dms{};
    std::array<std::shared_ptr<StatsManagerThread>, 3> stats;
    std::map<DataTypeCode, QString> units = {{DataType::Temperature, QStringLiteral("°C")},
                                             {DataType::Dewpoint, QStringLiteral("°C")},
                                             {DataType::WindSpeed, QStringLiteral("km/h")},
                                             {DataType::Pressure, QStringLiteral("mb")},
                                             {DataType::RainRate, QStringLiteral("mm")},
                                             {DataType::WindRun, QStringLiteral("km")},
                                             {DataType::SolarRadiation, QStringLiteral("W/m^2")},
                                             {DataType::UVIndex, QStringLiteral("")}};
    std::array<bool, 3> inUse{true, true, true};
    bool solar = false;
    std::optional<float> rain24_mm = 0.0f;  ///< none: the station has no rain gauge
    QStringList logs, console;
    std::vector<Mail> mails;
};

class StatsManagerTest : public StatsDataTest {
protected:
    void SetUp() override {
        StatsDataTest::SetUp();
        defaults_->setString(QStringLiteral("sendRecordEmail"), QStringLiteral("YES"));
        defaults_->setString(QStringLiteral("Location1"), QStringLiteral("Home"));
        defaults_->setString(QStringLiteral("Location2"), QStringLiteral("Town"));
        defaults_->setString(QStringLiteral("Location3"), QStringLiteral("Coast"));
        defaults_->setString(QStringLiteral("Email1"), QStringLiteral("one@example.org"));
        defaults_->setString(QStringLiteral("Email2"), QStringLiteral("two@example.org"));
        defaults_->setString(QStringLiteral("UserText"), QStringLiteral("Sent by the station."));
    }

    /// Sets a location up at `now` from the month files written before.
    void load(int location, double now) {
        const auto i = static_cast<std::size_t>(location);
        dms_[i] = startAt(location, now);
        stats.dms[i] = dms_[i].get();
        stats.stats[i] =
            std::make_shared<StatsManagerThread>(location, dms_[i].get(), host_, *defaults_);
    }
    /// The station from 00:00 on 1 May 2024 to 12:30 on 3 May (the clock's now), a
    /// reading every ten minutes from a file that held temperature and pressure
    /// alone (an import, or a station without the other sensors): 10 degrees and
    /// 1000 mb, but 2 degrees and 990 mb at 03:00 on 1 May, 20 degrees at 14:00 on
    /// 2 May, and on 3 May 12 degrees, 4 degrees at 06:00 and 1020 mb at 09:00. The
    /// station's reading has no 24-hour rain.
    void temperatureAndPressureAlone() { stationWithout(false); }
    /// The same station without its thermometer: the pressure alone.
    void pressureAlone() { stationWithout(true); }

    /// The minutes of temperatureAndPressureAlone(), the temperature left out when
    /// `noTemperature`.
    void stationWithout(bool noTemperature) {
        writeMinutes(0, 2024, 5, every(10, 1, 0, 0, 2 * 144 + 76, [noTemperature](int k) {
                         const int day = k / 144 + 1;
                         const int minute = k % 144 * 10;
                         const auto is = [&](int d, int h) { return day == d && minute == h * 60; };
                         float t = day == 3 ? 12.0f : 10.0f;
                         float p = 1000.0f;
                         if (is(1, 3)) {
                             t = 2.0f;
                             p = 990.0f;
                         }
                         if (is(2, 14)) t = 20.0f;
                         if (is(3, 6)) t = 4.0f;
                         if (is(3, 9)) p = 1020.0f;
                         SampleRecord r;
                         r.core.validation = kGoodSample;
                         if (!noTemperature) r.set(SampleField::Temperature, t);
                         r.set(SampleField::Pressure, p);
                         return r;
                     }));
        load(0, at(2024, 5, 3, 12, 30));
        stats.rain24_mm = std::nullopt;
    }

    /// A statistics manager made at `created` (its record checks count from then).
    std::unique_ptr<StatsManager> managerMadeAt(double created) {
        const double keep = clock_.now();
        clock_.setNow(created);
        auto m = std::make_unique<StatsManager>(stats, *defaults_);
        clock_.setNow(keep);
        return m;
    }

    FakeStatsHost stats;
    std::array<std::unique_ptr<QNDDataManager>, 3> dms_;
};

}  // namespace statstest
