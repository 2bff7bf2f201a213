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
    float stationRain24Hour_mm() override { return rain24_mm; }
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
    float rain24_mm = 0.0f;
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
