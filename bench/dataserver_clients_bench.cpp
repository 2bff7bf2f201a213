// The data server under the clients it is meant for, on loopback: the real server on
// this program's main thread (wind run refilled from a day and a half of stored
// minutes, as in the program), and a crowd of clients on another thread, each
// connecting every 2 seconds and reading one packet to the end of the stream, as the
// client program polls. One client in ten sends a line first, as a hand-made script
// might. Optionally the main thread is kept busy for a while every second, as it is
// while it draws.
//
// Prints the requests made, those that failed (refused, reset, cut short, or no end
// within 5 seconds), and the median, 99th-percentile and worst reply times (connect
// to end of stream).
//
//   dataserver_clients_bench [clients] [seconds] [busy_ms]   (defaults 100, 20, 0)

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "bench/support/BenchArchive.h"
#include "bench/support/BenchHome.h"
#include "bench/support/BenchServerHost.h"
#include "bench/support/ClientCrowd.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/dataserver/BonjourSharingController.h"
#include "publish/dataserver/DataServerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"

namespace {

using Steady = std::chrono::steady_clock;

using ServerHost = bench::BenchServerHost;

}  // namespace

int main(int argc, char** argv) {
    const int clients = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const std::chrono::seconds length{argc > 2 ? std::max(1, std::atoi(argv[2])) : 20};
    const int busy_ms = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;

    const std::optional<std::string> scratch = bench::makeScratchHome("dataserver-clients");
    if (!scratch) return 1;
    const std::string& home = *scratch;
    QCoreApplication app(argc, argv);

    qnd::Defaults defaults(QString::fromStdString(home) + QStringLiteral("/QND2.conf"));
    defaults.set(qnd::setting::QNDServer, true);
    const double now = storecal::localMidnight(2024, 3, 15) + 12 * 3600 + 30 * 60;
    qnd::ManualClock clock(now);
    qnd::Clock::setShared(&clock);
    bench::QuietHost quiet;
    {
        QNDDataManager dm(0, quiet, defaults);
        bench::writeMinuteArchive(dm, now, 2);
    }
    QNDDataManager dm(0, quiet, defaults);
    dm.init();
    dm.setTimeOfLastGoodSample(0);

    ServerHost host(dm);
    const quint16 first = bench::freePort();
    qnd::publish::dataserver::BonjourSharingController server(host, defaults, nullptr, first);
    WeatherReading reading;
    reading.ext_temperature_in_C = 21.5f;
    reading.got_ext_temperature = true;
    reading.rel_pressure_in_MB = 1013.25f;
    reading.got_rel_pressure = true;
    server.updateCurrentWeather(reading);
    if (!server.Init().ok() || server.port() == 0) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }

    QTimer busy;
    if (busy_ms > 0) {
        QObject::connect(&busy, &QTimer::timeout, [busy_ms] {
            const Steady::time_point until = Steady::now() + std::chrono::milliseconds(busy_ms);
            while (Steady::now() < until) {
            }
        });
        busy.start(1000);
    }

    bench::CrowdOutcome outcome;
    std::thread crowd([&] {
        const Steady::time_point end = Steady::now() + length;
        outcome =
            bench::runClientCrowd(server.port(), clients, [end] { return Steady::now() < end; });
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    crowd.join();

    std::printf(
        "data server, %d clients polling every 2 s on loopback for %lld s (main thread busy "
        "%d ms a second)\n",
        clients, static_cast<long long>(length.count()), busy_ms);
    std::printf("  requests %ld   failed %ld (refused %ld, reset %ld, cut short %ld, no end %ld)\n",
                outcome.requests, outcome.failed(), outcome.refused, outcome.reset, outcome.cut,
                outcome.timedOut);
    std::printf("  reply  median %7.2f ms   99th %7.2f ms   worst %7.2f ms\n",
                bench::percentile(outcome.replies_ms, 0.5),
                bench::percentile(outcome.replies_ms, 0.99),
                bench::percentile(outcome.replies_ms, 1.0));
    qnd::Clock::setShared(nullptr);
    QDir(QString::fromStdString(home)).removeRecursively();
    return outcome.failed() == 0 ? 0 : 2;
}
