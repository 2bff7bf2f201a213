// End to end: the real QND2 serving the console simulator's weather, found over the
// private Avahi daemon by the real QNDClient (offscreen, in a home of its own) and by
// a client controller in this process. The in-process controller runs on a manual
// clock, so that its 2-second ticks (and the minute it takes to give up a server)
// pass as fast as the sockets answer; everything else is real: DNS-SD, TCP on
// loopback, and the two programs. The end signals end QNDClient in order, as they
// end QND2.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <limits>
#include <memory>

#include "app/qnd2_fixture.h"
#include "client/QNDClientController.h"
#include "peers/console_sim/Settings.h"
#include "peers/console_sim/WeatherModel.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/DnsSd.h"
#include "support/RecordingClientPanel.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

using qnd::client::QNDClientController;

const SettingsList kSimulatorSettings = {
    {QStringLiteral("seed"), QStringLiteral("11")},
    {QStringLiteral("loop_interval_ms"), QStringLiteral("2000")},
};

const QString kSearching = QStringLiteral("Searching for server...");
const QString kFound = QStringLiteral("Found an QND server - getting details...");
const QString kDetails = QStringLiteral("Server details: 127.0.0.1 on port 49250");

// The console sends tenths of a degree Fahrenheit; the server passes on what it read.
double tenthsFahrenheit(double c) {
    return (std::lround((c * 9.0 / 5.0 + 32.0) * 10.0) / 10.0 - 32.0) * 5.0 / 9.0;
}
// A reading is at most a few loop packets old when the client gets it; the window
// before "now" on the console's clock is far wider than that.
constexpr qint64 kReadingAge_s = 120;
// A tenth of a degree Fahrenheit in Celsius, halved, and single precision.
constexpr double kResolution_C = 0.03;

/// The in-process client: the real controller over the private Avahi daemon, its
/// panel and window recorded, its ticks driven by hand.
class InProcessClient {
public:
    explicit InProcessClient(const QString& folder)
        : clock_(QDateTime::currentSecsSinceEpoch()),
          session_(dnssd::makeAvahiSession()),
          defaults_(folder + QStringLiteral("/QNDClient.conf")),
          controller_(*session_, panel, window, defaults_, clock_,
                      [this](const QString& line) { console.append(line); }) {}

    void start() { controller_.start(); }
    /// One tick, and its request's answer (or refusal) let in.
    void tick() {
        clock_.advance(qnd::client::kPollInterval_s);
        waitUntil([&] { return !controller_.readInProgress(); }, 20000);
    }
    /// Ticks until `done` holds, at most `ticks` of them.
    bool tickUntil(const std::function<bool()>& done, int ticks) {
        for (int i = 0; i < ticks && !done(); ++i) tick();
        return done();
    }
    const QNDClientController& controller() const { return controller_; }

    RecordingClientPanel panel;
    RecordingClientWindow window;
    QStringList console;

private:
    ManualClock clock_;
    std::unique_ptr<dnssd::Session> session_;
    Defaults defaults_;
    QNDClientController controller_;
};

class QNDClientEndToEnd : public QND2Test {
protected:
    /// QND2 in a fresh home with its data server on.
    void startServer() {
        ASSERT_TRUE(startSimulator(kSimulatorSettings)) << sim_.errorText().toStdString();
        serverHome_ = makeScratchFolder(QStringLiteral("qnd2-server-home"));
        SettingsList settings = quietSettings();
        settings.removeIf(
            [](const auto& entry) { return entry.first == QStringLiteral("QNDServer"); });
        settings.append({QStringLiteral("QNDServer"), QStringLiteral("YES")});
        ASSERT_TRUE(writeSettings(serverHome_, settings));
        ASSERT_TRUE(startQND2(serverHome_)) << qnd_.process().errorString().toStdString();
    }

    /// Ticks the client until its panel shows an outdoor temperature.
    void awaitTemperature(InProcessClient& client) {
        // Discovery needs no tick; the server answers once QND2 has its first reading.
        ASSERT_TRUE(pollUntil([&] { return client.controller().serverKnown(); }, kStartUpLimit_ms))
            << "the in-process client found no server; it printed:\n"
            << client.console.join(QLatin1Char('\n')).toStdString() << "\n"
            << diagnosis();
        ASSERT_TRUE(pollUntil(
            [&] {
                client.tick();
                return client.panel.lastWeather && client.panel.lastWeather->got_ext_temperature;
            },
            kStartUpLimit_ms + kSamplesLimit_ms))
            << "the in-process client's panel got no temperature; it printed:\n"
            << client.console.join(QLatin1Char('\n')).toStdString() << "\n"
            << diagnosis();
    }

    /// The simulator's outdoor temperature over the last kReadingAge_s seconds of its
    /// clock, as the console put it on the wire.
    std::pair<double, double> simulatedTemperatureRange() {
        consolesim::Settings model;
        for (const auto& [key, value] : kSimulatorSettings)
            EXPECT_EQ(consolesim::applySetting(model, key, value), QString());
        const QDateTime consoleNow = sim_.clock();
        EXPECT_TRUE(consoleNow.isValid()) << sim_.errorText().toStdString();
        const qint64 now_s = consolesim::toConsoleSeconds(consoleNow);
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (qint64 t = now_s - kReadingAge_s; t <= now_s + 2; ++t) {
            const double v = tenthsFahrenheit(consolesim::weatherAt(model, t).outside_temp_c);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        return {low, high};
    }

    QString serverHome_;
};

}  // namespace

TEST_F(QNDClientEndToEnd, TheClientProgramAndAnInProcessClientFindTheServerAndReadItsWeather) {
    startServer();
    if (HasFatalFailure()) return;

    QND2Run clientProgram(QStringLiteral("QNDClient"));
    ASSERT_TRUE(clientProgram.start(makeScratchFolder(QStringLiteral("qndclient-home"))))
        << clientProgram.process().errorString().toStdString();
    InProcessClient client(makeScratchFolder(QStringLiteral("in-process-client")));
    client.start();

    // The program's console: its search, the service found, then its address.
    ASSERT_TRUE(pollUntil(
        clientProgram, [&] { return clientProgram.output().contains(kDetails); }, kStartUpLimit_ms))
        << "QNDClient printed no server details\n"
        << diagnosis(clientProgram) << "\n--- QND2 ---\n"
        << diagnosis();
    const QString printed = clientProgram.output();
    const qsizetype searching = printed.indexOf(kSearching);
    const qsizetype found = printed.indexOf(kFound);
    EXPECT_GE(searching, 0) << printed.toStdString();
    EXPECT_GT(found, searching) << printed.toStdString();
    EXPECT_GT(printed.indexOf(kDetails), found) << printed.toStdString();

    awaitTemperature(client);
    if (HasFatalFailure()) return;
    EXPECT_EQ(client.console.mid(0, 3), (QStringList{kSearching, kFound, kDetails}));
    const auto [low, high] = simulatedTemperatureRange();
    const double shown = client.panel.lastWeather->ext_temperature_in_C;
    EXPECT_GE(shown, low - kResolution_C) << "the console sent " << low << " to " << high;
    EXPECT_LE(shown, high + kResolution_C) << "the console sent " << low << " to " << high;
    EXPECT_GT(client.controller().packetsRxd(), 0);
    EXPECT_EQ(client.panel.lostShown, 0);
    // The program still runs: nothing it read made it quit. Its console, drawn
    // on for a while by now, holds no complaint of its painting.
    EXPECT_TRUE(clientProgram.running()) << diagnosis(clientProgram);
    EXPECT_FALSE(clientProgram.output().contains(QLatin1String("QPainter")))
        << clientProgram.output().left(2000).toStdString();
}

TEST_F(QNDClientEndToEnd, AServerThatStopsShowsTheLostDisplayAndIsFoundAgainWhenItReturns) {
    startServer();
    if (HasFatalFailure()) return;
    InProcessClient client(makeScratchFolder(QStringLiteral("in-process-client")));
    client.start();
    awaitTemperature(client);
    if (HasFatalFailure()) return;
    const int updatesBefore = client.panel.updates;

    qnd_.kill();
    // Every refused request counts the countdown down; a few ticks more than it
    // holds leave room for the one in flight when the server went.
    const int ticks = qnd::client::kConnectionTimeoutTicks + 5;
    ASSERT_TRUE(client.tickUntil([&] { return client.panel.lostConnection; }, ticks))
        << "no lost-connection display after " << ticks << " ticks without a server; "
        << "the client printed:\n"
        << client.console.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(client.panel.lostShown, 1);
    EXPECT_TRUE(client.console.contains(QStringLiteral("Network Timeout - Resetting...")));
    EXPECT_FALSE(client.controller().serverKnown());
    const qsizetype detailsBefore = client.console.count(kDetails);

    // While no server is there, the client keeps searching without counting down
    // to another reset.
    for (int i = 0; i < 3; ++i) client.tick();
    EXPECT_EQ(client.panel.lostShown, 1);

    ASSERT_TRUE(startQND2(serverHome_)) << qnd_.process().errorString().toStdString();
    ASSERT_TRUE(
        pollUntil([&] { return client.console.count(kDetails) > detailsBefore; }, kStartUpLimit_ms))
        << "the returning server was not found; the client printed:\n"
        << client.console.join(QLatin1Char('\n')).toStdString() << "\n"
        << diagnosis();
    ASSERT_TRUE(pollUntil(
        [&] {
            client.tick();
            return !client.panel.lostConnection && client.panel.updates > updatesBefore;
        },
        kStartUpLimit_ms + kSamplesLimit_ms))
        << "the lost-connection display stayed; the client printed:\n"
        << client.console.join(QLatin1Char('\n')).toStdString() << "\n"
        << diagnosis();
    EXPECT_GE(client.panel.lostCleared, 1);
    EXPECT_EQ(client.panel.lostShown, 1);
}

}  // namespace qnd::test

namespace qnd::test {
namespace {

class QNDClientSignalTest : public QND2Test, public ::testing::WithParamInterface<int> {};

TEST_P(QNDClientSignalTest, EndsInOrderWithStatusZero) {
    QND2Run client(QStringLiteral("QNDClient"));
    ASSERT_TRUE(client.start(makeScratchFolder(QStringLiteral("qndclient-signal-home"))))
        << client.process().errorString().toStdString();
    // Running its event loop: the search for a server has begun.
    ASSERT_TRUE(pollUntil(
        client, [&] { return client.output().contains(kSearching); }, kStartUpLimit_ms))
        << diagnosis(client);

    ASSERT_EQ(::kill(static_cast<pid_t>(client.process().processId()), GetParam()), 0);
    ASSERT_TRUE(waitForEnd(client, kQuitLimit_ms)) << diagnosis(client);
    EXPECT_EQ(client.process().exitStatus(), QProcess::NormalExit) << diagnosis(client);
    EXPECT_EQ(client.process().exitCode(), 0) << diagnosis(client);
}

INSTANTIATE_TEST_SUITE_P(Signals, QNDClientSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGINT    ? "SIGINT"
                                                : p.param == SIGTERM ? "SIGTERM"
                                                                     : "SIGHUP");
                         });

}  // namespace
}  // namespace qnd::test
