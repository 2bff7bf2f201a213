// The data server's work for one client connection: the wind run of the last 1441
// minutes refilled from the station's data manager (indexes 1440 back to 0, over a
// day and a half of stored minute samples), then the packet built from it. A client
// connects every 2 seconds, so this is what each client costs the main program.
// Prints the best and the median time per connection, and the refill's share.
//
//   dataserver_connection_bench [runs]     (each run times 200 connections; default 30)

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "publish/dataserver/DataPacket.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"

namespace {

// Fractional microseconds from `since` to now on the steady clock, so setting the wall clock
// cannot distort a result. main calls it with two starting points, one for a whole run and one for
// each refill inside it.
double microseconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    constexpr int kConnectionsPerRun = 200;
    // mkdtemp writes the final name over the X's in place, so this has to be a modifiable string.
    // After the call it holds the real path.
    std::string home =
        (QDir::tempPath() + QStringLiteral("/qnd-dataserver-bench-XXXXXX")).toStdString();
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // The environment is switched before the application object, the settings and the data
    // managers exist, so whatever looks up HOME later gets the scratch folder. The zone is
    // reloaded after TZ is set because localMidnight below works in local time.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("TZ", "Europe/Berlin", 1);
    qnd::reloadLocalTimeZone();
    QCoreApplication app(argc, argv);

    qnd::Defaults defaults(QString::fromStdString(home) + QStringLiteral("/QND2.conf"));
    const double now = storecal::localMidnight(2024, 3, 15) + 12 * 3600 + 30 * 60;
    qnd::ManualClock clock(now);
    qnd::Clock::setShared(&clock);
    bench::QuietHost host;
    {
        // The writing manager is gone before the measured one is created, so the latter has to
        // load the stored minutes through init().
        QNDDataManager dm(0, host, defaults);
        bench::writeMinuteArchive(dm, now, 2);
    }
    QNDDataManager dm(0, host, defaults);
    dm.init();
    dm.setTimeOfLastGoodSample(0);

    WeatherReading reading;
    reading.ext_temperature_in_C = 21.5f;
    reading.got_ext_temperature = true;
    reading.rel_pressure_in_MB = 1013.25f;
    reading.got_rel_pressure = true;
    MinMaxStruct today;
    today.min_temp = -3.4f;
    today.max_temp = 24.9f;

    WindRunData check;
    // One untimed refill proves there is wind to add up. Over an empty archive the timings would
    // say nothing, so a total of zero ends the program. Indexes 1440 to 0 inclusive make 1441
    // minutes.
    dm.getWindRunData(check, 1440, 0);
    float total = 0.0f;
    int filled = 0;
    for (float b : check.windrun_buckets) {
        total += b;
        filled += b > 0.0f;
    }
    if (total <= 0.0f) {
        std::fprintf(stderr, "no wind run in the archive\n");
        return 1;
    }

    std::vector<double> perConnection;
    std::vector<double> perRefill;
    qsizetype bytes = 0;
    for (int r = 0; r < runs; ++r) {
        double refill = 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kConnectionsPerRun; ++i) {
            // The refill is timed inside the run's own timing, so the connection figure contains
            // refill, packet build and these clock reads. A run of 50,000 us gives 50,000 / 200 =
            // 250 us per connection.
            const auto refillStart = std::chrono::steady_clock::now();
            WindRunData windRun;
            dm.getWindRunData(windRun, 1440, 0);
            refill += microseconds(refillStart);
            const auto packet = qnd::publish::dataserver::buildDataPacket(reading, windRun, today);
            if (!packet.ok()) {
                std::fprintf(stderr, "packet refused: %s\n", qPrintable(packet.status.message()));
                return 1;
            }
            bytes = packet.value.size();
        }
        perConnection.push_back(microseconds(start) / kConnectionsPerRun);
        perRefill.push_back(refill / kConnectionsPerRun);
    }
    // Connections and refills are ranked separately, so the best refill may come from a different
    // run than the best connection.
    const bench::Figures c = bench::figuresOf(perConnection);
    const bench::Figures w = bench::figuresOf(perRefill);
    std::printf(
        "data server, one connection: wind-run refill over 1441 minutes (%d buckets "
        "filled, %.1f km) and a %lld-byte packet; %d runs of %d\n",
        filled, static_cast<double>(total), static_cast<long long>(bytes), runs,
        kConnectionsPerRun);
    std::printf("  connection  best %8.2f us   median %8.2f us\n", c.best, c.median);
    std::printf("  refill      best %8.2f us   median %8.2f us\n", w.best, w.median);
    qnd::Clock::setShared(nullptr);
    QDir(QString::fromStdString(home)).removeRecursively();
    return 0;
}
