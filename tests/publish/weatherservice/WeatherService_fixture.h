#pragma once
// A weather-service upload on a driven clock, in a scratch home of its own (so its
// last-upload file is its own), with its own settings file, the station password
// given by the test, and a program played by a fake host whose live reading is
// always fresh unless the test says otherwise. The worker lives on the test's
// thread: its cycles run inside clock.advance(), and the replies of the loopback
// server arrive while the test waits for them.

#include <QDir>
#include <memory>

#include "peers/LoopbackHttpServer.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/weatherservice/LastUpload.h"
#include "publish/weatherservice/WeatherServiceUpload.h"
#include "publish/worker/WorkerStatus.h"
#include "support/FakeFTPPasswords.h"
#include "support/FakeWeatherServiceHost.h"
#include "support/LoadedMachine.h"
#include "support/TestSupport.h"

namespace wstest {

using qnd::publish::weatherservice::WeatherServiceUploadThread;
using qnd::test::kLoadedMachineLimit_ms;
using qnd::test::LoopbackHttpServer;
namespace status = qnd::publish::status;

/// 2023-11-14 00:00:00 UTC.
inline constexpr double kMidnight_s = 1699920000.0;
/// The first real cycle of a worker enabled at start (after the count-down).
inline constexpr double kFirstUpload_s = 90.0;
inline const QString kPassword = QStringLiteral("pa&ss");

inline WeatherReading liveReading() {
    WeatherReading w;
    w.ext_temperature_in_C = 21.5f;
    w.got_ext_temperature = true;
    w.got_comms = true;
    return w;
}

inline WeatherReading storedReading(float temperature_C) {
    WeatherReading w;
    w.ext_temperature_in_C = temperature_C;
    w.got_ext_temperature = true;
    return w;
}

class WeatherServiceFixture {
public:
    explicit WeatherServiceFixture(double start_s = 1700000000.25)
        : clock(start_s),
          home_(qnd::test::makeScratchFolder(QStringLiteral("ws-home"))),
          scopedHome_(home_) {
        settings_ = std::make_unique<qnd::Defaults>(home_ + QStringLiteral("/QND2.conf"));
        using namespace qnd::setting;
        settings_->set(wundergroundEnabled, true);
        settings_->set(wundergroundStationID, QStringLiteral("KTEST1"));
        settings_->set(wundergroundRapdFire, false);
        settings_->set(wundergroundUpdateRate, 5);
        settings_->set(wundergroundUpdateRFRate, 2.5);
        settings_->set(wundergroundEnableHistoricalUploads, true);
        settings_->set(wundergroundEnableHistoricalLogging, true);
        settings_->set(wundergroundCameraEnabledCB, false);
        settings_->set(wundergroundCameraUpdateRate, 5);
        settings_->set(WebCamLog, true);
        settings_->set(webPath, home_);
        // Nothing listens there until a test points the hosts at its servers.
        const QString closed = QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpServer::closedPort());
        settings_->set(wundergroundUploadHost, closed);
        settings_->set(wundergroundRapidFireHost, closed);
        passwords.set(3, kPassword);
        host.setReading(liveReading());
        host.followClock(&clock, 0.5);
    }

    qnd::Defaults& settings() { return *settings_; }
    QString home() const { return home_; }
    QString webFolder() const { return home_ + QStringLiteral("/QNDWeb"); }

    static QString address(const LoopbackHttpServer& server) {
        return QStringLiteral("127.0.0.1:%1").arg(server.port());
    }
    void pointAt(const LoopbackHttpServer& normal, const LoopbackHttpServer& rapid) {
        settings_->set(qnd::setting::wundergroundUploadHost, address(normal));
        settings_->set(qnd::setting::wundergroundRapidFireHost, address(rapid));
    }
    void pointAt(const LoopbackHttpServer& server) { pointAt(server, server); }

    std::unique_ptr<WeatherServiceUploadThread> makeWorker(
        WeatherServiceUploadThread::Options options = {}) {
        return std::make_unique<WeatherServiceUploadThread>(host, *settings_, passwords, clock,
                                                            options);
    }
    /// A worker with its thread method run (without a main-thread port).
    std::unique_ptr<WeatherServiceUploadThread> startWorker(
        WeatherServiceUploadThread::Options options = {}) {
        auto worker = makeWorker(options);
        worker->WundergroundThreadMethod(nullptr);
        return worker;
    }

    /// Waits (in real time, generously) until the upload in flight has its outcome.
    static bool waitForOutcome(const WeatherServiceUploadThread& worker) {
        return qnd::test::waitUntil([&] { return !worker.uploadInFlight(); },
                                    kLoadedMachineLimit_ms);
    }
    /// Advances the clock by `seconds`, then waits for the outcome of an upload it began.
    static void advanceAndSettle(qnd::ManualClock& c, const WeatherServiceUploadThread& worker,
                                 double seconds) {
        c.advance(seconds);
        EXPECT_TRUE(waitForOutcome(worker));
    }

    void writeLastUpload(double time_s) {
        ASSERT_TRUE(QDir().mkpath(qnd::publish::weatherservice::lastUploadFolder()));
        ASSERT_TRUE(qnd::publish::weatherservice::writeLastUploadTime(
                        qnd::publish::weatherservice::lastUploadFile(), time_s)
                        .ok());
    }
    /// The stored last-upload time, or -1 when there is none.
    static double lastUpload() {
        const auto read = qnd::publish::weatherservice::readLastUploadTime(
            qnd::publish::weatherservice::lastUploadFile());
        return read.ok() ? read.value : -1.0;
    }

    QList<int> reportedStates() const {
        QList<int> states;
        for (const auto& r : host.recorded.reports()) states << r.state;
        return states;
    }

    qnd::ManualClock clock;
    qnd::test::FakeWeatherServiceHost host;
    qnd::test::FakeFTPPasswords passwords;

private:
    const QString home_;
    qnd::test::ScopedHome scopedHome_;
    std::unique_ptr<qnd::Defaults> settings_;
};

}  // namespace wstest
