#pragma once
// Stand-ins for what the station driver host meets in tests: the controller, the
// mail service and the station location's data manager, each recording what it
// was asked and on which thread; and the test station driver plug-in, loaded
// from a scratch station plug-in folder so that no other driver of the build
// joins in.

#include <gtest/gtest.h>

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "alerts/MailService.h"
#include "core/stationhost/StationHostController.h"
#include "drivers/api/StationPlugInManagerAPI.h"
#include "drivers/api/WeatherReading.h"
#include "support/RecordingMail.h"
#include "tests/drivers/TestDriver/TestDriverControl.h"

class RealTimeUpdates;
class StationPlugInManager;
class StationPlugInProtocol;

namespace stationhost_test {

/// True on the thread of the application object.
bool onMainThread();

class FakeDataManager final : public QNDDataManagerAPI {
public:
    float daily_rain = 0.0f;
    std::int32_t rain_units = 0;        // code 7: 0 mm, 1 inches
    std::int32_t cloud_base_units = 1;  // code 16: 0 metres, 1 feet
    /// Taken around every read of the stored minutes, as the data manager's monitor.
    std::recursive_mutex* monitor = nullptr;
    float getDailyRain() override;
    std::int32_t get_units(std::int32_t code) override;
};

using FakeMail = qnd::test::RecordingMail;

/// The controller's side. Thread-safe: the driver thread and the main thread
/// both call it.
class FakeController final : public StationHostController {
public:
    // What the test sets before the host runs.
    std::optional<QString> scripted_conditions;
    std::optional<QString> plugin_conditions;
    bool have_store = true;
    FakeDataManager store;
    float daily_rain_with_current = 0.0f;
    /// False: the store measured no rain today (no rain gauge); measuredDailyRain()
    /// then has none, else the store's daily rain.
    bool rain_measured = true;
    /// The conversion to the user's units; identity by default.
    std::function<double(float, DataTypeCode)> converter;
    /// The end of the stored history and the rain counter there (nothing stored when
    /// unset), as the station's location tells a driver reading its archive.
    std::function<QDateTime()> last_good_date;
    std::function<float()> last_raw_rain_mm;
    qnd::MessagePort* port = nullptr;
    /// Where updateImmediateWeather() goes: the live update, else the host directly.
    RealTimeUpdates* real_time = nullptr;
    StationPlugInManager* host = nullptr;

    // What it was told.
    QStringList logs() const;
    /// Every main-thread call came on the main thread.
    bool mainThreadCallsOnMainThread() const { return !offMainThread_.load(); }
    QList<QStringList> alerts() const;
    QStringList progress() const;
    int commsFails() const { return fails_.load(); }
    int commsClears() const { return clears_.load(); }
    int immediateUpdates() const { return immediate_.load(); }
    float lastTotalForDailyRain() const;
    WeatherReading lastImmediate() const;

    void do_log_entry(const QString& text) override;
    void performCriticalAlertWithQuit(const QStringList& title_and_message) override;
    void showHistoricalProgress(double total) override;
    void updateHistoricalProgress(double done) override;
    void closeHistoricalProgress() override;
    QDateTime getLastKnownGoodDataDate() override {
        return last_good_date ? last_good_date() : QDateTime();
    }
    float getLastKnownRawRainInMM() override {
        return last_raw_rain_mm ? last_raw_rain_mm() : 0.0f;
    }
    qnd::MessagePort* mainThreadPort() override { return port; }
    QNDDataManagerAPI* stationDataManager() override { return have_store ? &store : nullptr; }
    double convert(float value, DataTypeCode code) override;
    float getDailyRainWithCurrent(float total_rain_mm) override;
    std::optional<float> measuredDailyRain() override;
    void updateImmediateWeather() override;
    void setHWCommsFail() override { fails_.fetch_add(1); }
    void clearHWCommsFail() override { clears_.fetch_add(1); }
    std::optional<QString> getASCurrentConditions() override { return scripted_conditions; }
    std::optional<QString> getPlugInCurrentConditions() override { return plugin_conditions; }

private:
    void noteMainThreadCall();

    mutable QMutex mutex_;
    QStringList logs_;
    QList<QStringList> alerts_;
    QStringList progress_;
    float last_total_ = 0.0f;
    WeatherReading immediate_reading_;
    std::atomic<bool> offMainThread_{false};
    std::atomic<int> fails_{0};
    std::atomic<int> clears_{0};
    std::atomic<int> immediate_{0};
};

/// The scratch install prefix whose station plug-in folder holds only a link to
/// the built test driver; made once per process.
QString testDriverPrefix();
/// The test driver's file in that folder (the path the host loads it by).
QString testDriverPath();
/// A scratch install prefix whose station plug-in folder holds copies of the built
/// test driver under the given file names (each copy is a driver of its own).
/// Made once per set of names.
QString prefixWithDriverCopies(const QStringList& fileNames);
/// A scratch install prefix whose station plug-in folder holds only a link to the
/// built driver of that file name ("NibbleSerialDriver.so"); made once per name.
QString prefixWithBuiltDriver(const QString& fileName);
/// A new scratch install prefix on every call, whose station plug-in folder holds a
/// copy of the built driver of that file name. The host loads the copy as a library
/// of its own, so its driver starts as in a new process: the one driver object the
/// process otherwise keeps carries what earlier tests left in it (a kept archive, a
/// held-off fetch, an open port).
QString prefixWithFreshBuiltDriver(const QString& fileName);
/// The scripting interface of the driver in that file (loaded once, never unloaded).
TestDriverControl* controlAt(const QString& path);

/// Points the install tree at a prefix for a test's length.
class ScopedInstallPrefix {
public:
    explicit ScopedInstallPrefix(const QString& prefix);
    ~ScopedInstallPrefix();
};

}  // namespace stationhost_test

#include <memory>

#include "core/clocklog_fixture.h"
#include "platform/Clock.h"

namespace stationhost_test {

inline const QString kTestStation = QStringLiteral("Test Station");

/// A host over the test driver alone, with a driven clock, a recording controller
/// and mail service, and the administrator address set.
class StationHostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Connects the test driver, builds its channel table and prepares it, as a
    /// start does, without a driver thread.
    void connectAndActivate();
    /// One refresh into a fresh record (or into `into`).
    WeatherReading refresh();
    void refresh(WeatherReading& into);

    qnd::ManualClock clock{1.0e9};
    FakeController controller;
    FakeMail mail;
    std::unique_ptr<StationPlugInManager> host;
    TestDriverControl* control = nullptr;

private:
    std::unique_ptr<ScopedInstallPrefix> prefix_;
    std::unique_ptr<clocklog_test::ScopedSetting> email_;
};

}  // namespace stationhost_test
