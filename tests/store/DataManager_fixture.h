#pragma once
// Test helpers for the data manager: a host that records everything the data
// manager tells its owner, a scripted station history (the shared fake), and a
// fixture that gives each test an empty data folder, its own settings file, a manual
// clock and a pinned time zone.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "store/DataManagerHost.h"
#include "store/DataPaths.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
#include "store/QNDDataManager.h"
#include "store/StationHistorySource.h"
#include "store/StoreHost_fixture.h"
#include "support/FakeStationHistory.h"
#include "support/RecordingStoreHost.h"
#include "support/TestSupport.h"

// Reaches the years of the test archive that the tests can afford to write.
class QNDDataManagerTestAccess {
public:
    static void generateDebugArchiveYears(QNDDataManager& dm, int first, int last) {
        dm.generateDebugArchiveYears(first, last);
    }
};

namespace dmtest {

using Host = qnd::test::RecordingStoreHost;

/// The station's archive: records by minute (seconds since 1970 / 60), read as the
/// test chooses (tests/support/FakeStationHistory.h).
using FakeHistory = qnd::test::FakeStationHistory;

class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        zone_ = std::make_unique<storetest::ScopedTimeZone>("Europe/Berlin");
        QDir(DataPaths::dataFolder()).removeRecursively();
        const QString folder = qnd::test::makeScratchFolder(QStringLiteral("dmsettings"));
        QFile::remove(folder + QStringLiteral("/QND2.conf"));
        defaults_ = std::make_unique<qnd::Defaults>(folder + QStringLiteral("/QND2.conf"));
        for (int n = 1; n <= 3; ++n) setInUse(n - 1, true);
        qnd::Clock::setShared(&clock_);
    }
    void TearDown() override { qnd::Clock::setShared(nullptr); }

    void setInUse(int location, bool inUse) {
        defaults_->setString(QStringLiteral("Location%1InUse").arg(location + 1),
                             inUse ? QStringLiteral("YES") : QStringLiteral("NO"));
    }

    /// A local wall-clock time (the first occurrence of a repeated minute).
    static double at(int y, int mo, int d, int h, int mi, double s = 0.0) {
        return storecal::MonthClock(y, mo).instantOf(d, h, mi) + s;
    }
    static int slotOf(int d, int h, int mi) { return (d - 1) * 1440 + h * 60 + mi; }

    std::unique_ptr<QNDDataManager> make(int location) {
        auto dm = std::make_unique<QNDDataManager>(location, host_, *defaults_);
        if (location == 0) dm->setHistorySource(&history_);
        return dm;
    }
    /// A data manager set up at `t`.
    std::unique_ptr<QNDDataManager> startAt(int location, double t) {
        clock_.setNow(t);
        auto dm = make(location);
        dm->init();
        return dm;
    }

    static ReadingToStore reading(float temperature) {
        ReadingToStore r;
        r.temperature = temperature;
        r.dewpoint = temperature - 5.0f;
        r.windchill = temperature;
        r.rh = 70.0f;
        r.pressure = 1010.0f;
        r.windspeed = 5.0f;
        r.winddirection = 90.0f;
        r.precipitation = 0.0f;
        r.total_rain_in_mm = 20.0f;
        r.windgust = 8.0f;
        r.int_temperature = 21.0f;
        r.int_humidity = 45.0f;
        r.solar_radiation = 100.0f;
        r.uv = 1.0f;
        r.conditions = std::string("Cloudy");
        return r;
    }
    void storeAt(QNDDataManager& dm, double t, const ReadingToStore& r) {
        clock_.setNow(t);
        dm.insert_reading(r);
    }
    void storeAt(QNDDataManager& dm, double t, float temperature) {
        storeAt(dm, t, reading(temperature));
    }

    static QString monthFile(int location, int year, int month) {
        return DataPaths::dataFolder() + QStringLiteral("/Location%1/%2/%3_QND_Data.qn2")
                                             .arg(location + 1)
                                             .arg(year)
                                             .arg(month);
    }
    /// Writes a month file whose listed slots hold good samples with the given
    /// temperature (and rain counter 20).
    static void writeMonth(int location, int year, int month,
                           const std::vector<std::pair<int, float>>& slots) {
        std::vector<std::tuple<int, float, std::int32_t>> coded;
        for (const auto& [slot, temperature] : slots)
            coded.emplace_back(slot, temperature, kGoodSample);
        writeMonthCoded(location, year, month, coded);
    }
    /// The same with a validation code per slot.
    static void writeMonthCoded(int location, int year, int month,
                                const std::vector<std::tuple<int, float, std::int32_t>>& slots) {
        const QString path = monthFile(location, year, month);
        QDir().mkpath(QFileInfo(path).path());
        MonthData data(storecal::daysInMonth(year, month) * 1440);
        data.month_start_date = storecal::localMidnight(year, month, 1);
        for (const auto& [slot, temperature, validation] : slots) {
            SampleRecord r;
            r.core.validation = validation;
            r.set(SampleField::Temperature, temperature);
            r.set(SampleField::DewPoint, temperature - 5.0f);
            r.set(SampleField::Pressure, 1010.0f);
            r.set(SampleField::RainTotal, 20.0f);
            data.samples.set(slot, r);
        }
        ASSERT_TRUE(monthfile::writeWholeMonth(path, data).ok());
    }
    static std::unique_ptr<MonthData> readMonth(int location, int year, int month) {
        return monthfile::readMonthFile(monthFile(location, year, month), month, year, nullptr)
            .month;
    }
    static ino_t inodeOf(const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
        return st.st_ino;
    }

    std::unique_ptr<storetest::ScopedTimeZone> zone_;
    std::unique_ptr<qnd::Defaults> defaults_;
    qnd::ManualClock clock_{0.0};
    Host host_;
    FakeHistory history_;
};

}  // namespace dmtest
