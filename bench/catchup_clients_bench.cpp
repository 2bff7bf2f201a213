// The catch-up after an outage, with the data server's clients and a script polling
// throughout: the station's location last stored a minute `records` minutes ago, the
// console simulator's logger holds a record for every minute since (a 1-minute
// archive), and the real network-logger driver downloads it on its driver thread
// through the real station driver host when the next reading is stored, as at a
// start after a power cut. The merge of the minutes runs on this program's main
// thread, which also serves the data server (wind run read from the store at every
// request) and the scripting keys on a private session bus.
//
// A crowd of clients polls the server every 2 s as in dataserver_clients_bench, and a
// script reads a key (a change over the last hour, read from the store) five times a
// second, from just before the store to a few seconds after the catch-up ended.
// Prints how long the store took to return, how long the catch-up took, the main
// thread's longest turn meanwhile, the clients' requests, failures and reply times,
// and the script's reads and their times. Goal: no failed request, the worst reply
// and the worst read under 100 ms.
//
//   catchup_clients_bench [records] [clients]   (defaults 2560, 100)

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "bench/support/BenchHome.h"
#include "bench/support/BenchServerHost.h"
#include "bench/support/ClientCrowd.h"
#include "core/controller/ControllerStationHistory.h"
#include "core/sampling/AdaptiveSampling.h"
#include "core/scripting/ScriptingKeys.h"
#include "core/scripting/ScriptingService.h"
#include "core/stationhost/StationDataManagerView.h"
#include "core/stationhost/StationHostController.h"
#include "core/stationhost/StationPlugInManager.h"
#include "peers/console_sim/ConsoleSimProcess.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/dataserver/BonjourSharingController.h"
#include "publish/dataserver/DataServerHost.h"
#include "store/QNDDataManager.h"
#include "store/ReadingToStore.h"

namespace {

using Steady = std::chrono::steady_clock;
using qnd::publish::dataserver::BonjourSharingController;

const QString kDriver = QStringLiteral("Davis WeatherLink I.P.");
constexpr std::chrono::milliseconds kScriptPeriod{200};
constexpr auto kBefore = std::chrono::seconds(2);
constexpr auto kAfter = std::chrono::seconds(4);

double msSince(Steady::time_point t) {
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

using ServerHost = bench::BenchServerHost;

/// What the station driver host needs of the controller, as the program answers it:
/// the store of the station's location, and the live reading handed to the server.
class BenchController final : public StationHostController {
public:
    explicit BenchController(QNDDataManager& dm)
        : dm_(dm),
          view_([this] { return &dm_; },
                [this](DataTypeCode code) { return dm_.get_units(code); }) {}

    std::atomic<StationPlugInManager*> host{nullptr};
    std::atomic<BonjourSharingController*> server{nullptr};
    double progressSteps = 0.0;  // main thread

    void do_log_entry(const QString&) override {}
    void performCriticalAlertWithQuit(const QStringList& texts) override {
        std::fprintf(stderr, "critical alert: %s\n", qPrintable(texts.join(QStringLiteral(" / "))));
    }
    void showHistoricalProgress(double total) override { progressSteps = total; }
    void updateHistoricalProgress(double) override {}
    void closeHistoricalProgress() override {}
    QDateTime getLastKnownGoodDataDate() override {
        const double t = dm_.getDateFromIndex(dm_.getLastKnownHistoricalSampleIndex());
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t * 1000.0));
    }
    float getLastKnownRawRainInMM() override { return dm_.getLastKnownRawRainInMM(); }
    qnd::MessagePort* mainThreadPort() override { return nullptr; }
    QNDDataManagerAPI* stationDataManager() override { return &view_; }
    double convert(float value, DataTypeCode code) override { return dm_.convert(value, code); }
    float getDailyRainWithCurrent(float total_rain_mm) override {
        return dm_.getDailyRainWithCurrent(total_rain_mm);
    }
    std::optional<float> measuredDailyRain() override { return dm_.measuredDailyRain(); }
    void updateImmediateWeather() override {
        StationPlugInManager* h = host.load();
        if (!h) return;
        WeatherReading w;
        h->getImmediateWeather(w);
        if (BonjourSharingController* s = server.load()) s->updateCurrentWeather(w);
    }
    void setHWCommsFail() override {}
    void clearHWCommsFail() override {}
    std::optional<QString> getASCurrentConditions() override { return std::nullopt; }
    std::optional<QString> getPlugInCurrentConditions() override { return std::nullopt; }

private:
    QNDDataManager& dm_;
    StationDataManagerView view_;
};

/// A private session bus: dbus-daemon, ended with the object.
class PrivateBus {
public:
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    std::optional<QString> start() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(10000)) return std::nullopt;
        for (int i = 0; i < 100 && !daemon_.canReadLine(); ++i) daemon_.waitForReadyRead(100);
        const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (address.isEmpty()) return std::nullopt;
        return address;
    }

private:
    QProcess daemon_;
};

/// A script's reads of one key: each one's time, and those that failed.
struct ScriptReads {
    std::vector<double> times_ms;
    long failed = 0;
};

ScriptReads readKeyWhile(const QString& address, const std::atomic<bool>& going) {
    ScriptReads out;
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("bench-script"));
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString(ScriptingService::kServiceName), QString(ScriptingService::kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString(ScriptingService::kInterfaceName) << QStringLiteral("PressureDelta1");
    while (going.load()) {
        const Steady::time_point start = Steady::now();
        const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            out.times_ms.push_back(msSince(start));
        } else {
            ++out.failed;
        }
        std::this_thread::sleep_until(start + kScriptPeriod);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("bench-script"));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::clamp(std::atoi(argv[1]), 20, 2560) : 2560;
    const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;

    const std::optional<std::string> scratch = bench::makeScratchHome("catchup-clients");
    if (!scratch) return 1;
    const QString home = QString::fromStdString(*scratch);
    QCoreApplication app(argc, argv);

    qnd::test::ConsoleSimProcess sim;
    if (!sim.start({QStringLiteral("--archive-records"), QString::number(records),
                    QStringLiteral("--archive-period"), QStringLiteral("1"),
                    QStringLiteral("--seed"), QStringLiteral("7")})) {
        std::fprintf(stderr, "the console simulator did not start: %s\n",
                     qPrintable(sim.errorText()));
        return 1;
    }

    // The program's settings; the driver reads its own from the same file.
    qnd::Defaults& defaults = qnd::Defaults::standard();
    defaults.set(qnd::setting::QNDServer, true);
    defaults.set(qnd::setting::SampleTime, 60);

    // The stored history ends where the console's log begins.
    const double now = qnd::Clock::shared().now();
    const double outage = std::floor(now / 60.0) * 60.0 - 60.0 * records + 30.0;
    bench::QuietHost quiet;
    {
        QNDDataManager writer(0, quiet, defaults);
        bench::writeMinuteArchive(writer, outage, 2);
    }

    QNDDataManager dm(0, quiet, defaults);
    BenchController controller(dm);
    StationPlugInManager host(&controller, nullptr);
    controller.host.store(&host);
    AdaptiveSampling adaptive(nullptr, &defaults);
    ControllerStationHistory history(
        ControllerStationHistory::Collaborators{adaptive, [&host] { return &host; }, {}, {}});
    dm.setHistorySource(&history);
    dm.init();

    host.loadAllBundles();
    if (!host.connectToStation(kDriver, QString(), sim.address()) ||
        !host.startThread(kDriver, QString())) {
        std::fprintf(stderr, "the station driver did not connect to the simulator\n");
        return 1;
    }

    ServerHost serverHost(dm);
    BonjourSharingController server(serverHost, defaults, nullptr, bench::freePort());
    if (!server.Init().ok() || server.port() == 0) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    controller.server.store(&server);

    PrivateBus bus;
    const std::optional<QString> busAddress = bus.start();
    if (!busAddress) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    ScriptingKeys::Sources sources;
    sources.station = [&host] { return &host; };
    sources.history = [&dm] { return &dm; };
    ScriptingKeys keys(std::move(sources));
    ScriptingService service(keys,
                             QDBusConnection::connectToBus(*busAddress, QStringLiteral("program")));
    if (const qnd::Status started = service.start(); !started.ok()) {
        std::fprintf(stderr, "the scripting service did not start: %s\n",
                     qPrintable(started.message()));
        return 1;
    }

    // The main thread's turns: the longest gap between two ticks of a 5 ms timer.
    double longestTurn_ms = 0.0;
    Steady::time_point lastTick = Steady::now();
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestTurn_ms = std::max(longestTurn_ms, msSince(lastTick));
        lastTick = Steady::now();
    });

    std::atomic<bool> going{true};
    bench::CrowdOutcome crowd;
    ScriptReads script;
    std::thread crowdThread;
    std::thread scriptThread;
    double storeReturned_ms = 0.0;
    double catchUp_ms = 0.0;
    Steady::time_point stored;

    // The requests under way when the polling stops are answered by this thread: it
    // waits for them with its loop running.
    std::atomic<int> finished{0};
    QTimer ending;
    QObject::connect(&ending, &QTimer::timeout, [&] {
        if (finished.load() < 2) return;
        ending.stop();
        crowdThread.join();
        scriptThread.join();
        app.quit();
    });
    const auto stop = [&] {
        going.store(false);
        ending.start(10);
    };
    const auto store = [&] {
        ReadingToStore r;
        r.temperature = 12.0f;
        r.dewpoint = 7.0f;
        r.windchill = 12.0f;
        r.rh = 70.0f;
        r.pressure = 1012.0f;
        r.windspeed = 8.0f;
        r.winddirection = 200.0f;
        r.precipitation = 0.0f;
        r.total_rain_in_mm = -1.0f;
        r.windgust = 12.0f;
        r.int_temperature = 20.0f;
        r.int_humidity = 45.0f;
        r.validation = kGoodSample;
        r.save_data = true;
        longestTurn_ms = 0.0;
        lastTick = Steady::now();
        stored = Steady::now();
        dm.insert_reading(r);
        storeReturned_ms = msSince(stored);
        dm.whenCaughtUp([&] {
            catchUp_ms = msSince(stored);
            QTimer::singleShot(kAfter, &app, stop);
        });
    };

    // Let the driver thread settle on the console, then the crowd and the script, then
    // the store that finds the gap.
    QTimer::singleShot(std::chrono::seconds(3), &app, [&] {
        ticks.start(5);
        lastTick = Steady::now();
        crowdThread = std::thread([&] {
            crowd = bench::runClientCrowd(server.port(), clients, [&] { return going.load(); });
            finished.fetch_add(1);
        });
        scriptThread = std::thread([&] {
            script = readKeyWhile(*busAddress, going);
            finished.fetch_add(1);
        });
        QTimer::singleShot(kBefore, &app, store);
    });
    app.exec();

    std::printf(
        "catch-up of %d minutes from a 1-minute console archive (%.0f pages downloaded), %d "
        "clients polling every 2 s and a script reading a key 5 times a second\n",
        records - 1, controller.progressSteps, clients);
    std::printf(
        "  store returned after %.1f ms; catch-up done after %.1f s; longest main-thread "
        "turn %.1f ms\n",
        storeReturned_ms, catchUp_ms / 1000.0, longestTurn_ms);
    std::printf(
        "  clients: requests %ld   failed %ld (refused %ld, reset %ld, cut short %ld, no "
        "end %ld)\n",
        crowd.requests, crowd.failed(), crowd.refused, crowd.reset, crowd.cut, crowd.timedOut);
    std::printf("  reply  median %7.2f ms   99th %7.2f ms   worst %7.2f ms\n",
                bench::percentile(crowd.replies_ms, 0.5), bench::percentile(crowd.replies_ms, 0.99),
                bench::percentile(crowd.replies_ms, 1.0));
    std::printf("  script: reads %zu   failed %ld   median %7.2f ms   worst %7.2f ms\n",
                script.times_ms.size(), script.failed, bench::percentile(script.times_ms, 0.5),
                bench::percentile(script.times_ms, 1.0));

    controller.server.store(nullptr);
    sim.stop();
    QDir(home).removeRecursively();
    const bool met = crowd.failed() == 0 && script.failed == 0 &&
                     bench::percentile(crowd.replies_ms, 1.0) < 100.0 &&
                     bench::percentile(script.times_ms, 1.0) < 100.0;
    return met ? 0 : 2;
}
