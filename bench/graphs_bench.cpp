// The web graph pictures' drawing cost over a synthetic year of the station's
// location, one reading every 5 minutes (bench/support/BenchArchive.h), written in a
// scratch home folder: the fifteen pictures the custom web pages ask for (location
// 1, web style, 500 x 180, JPEG) drawn and encoded for Scale 1 (day), 7 (week), 28
// (month) and, as extra rows, 14 and 50. Cold: a data manager just set up over the
// archive (its set-up, which reads the current month, is timed on a row of its own;
// older months are read from disk as the pictures need them); warm: the same
// manager again.
// Prints, per Scale, the best and the median of the runs of the fifteen, then the
// day, week and month figures against the Python weather program's on the same
// synthetic year (measured on this kind of machine) with the ratio and the goal
// (ten times faster), and the machine and its load at the start. A second section
// does the same over a 60-day archive of every minute, for comparison with earlier
// figures.
//
//   graphs_bench [runs] [scale]     (default 10 runs of every Scale; a Scale given
//                                    alone is what a profile looks at, and skips the
//                                    minute archive)
// Pin it to one processor (taskset -c N) so that figures compare.

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "bench/support/BenchReport.h"
#include "gauges/graphs/GraphHost.h"
#include "gauges/graphs/WebGraphView.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"

namespace {

double ms(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

constexpr DataTypeCode kPictures[] = {1, 2, 3, 15, 16, 9, 4, 7, 8, 5, 6, 11, 10, 17, 18};
constexpr int kScales[] = {1, 7, 14, 28, 50};

double fifteen(WebGraphView& web) {
    const auto start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    for (DataTypeCode code : kPictures)
        bytes += static_cast<size_t>(web.webGraphViewDraw(code, 0).size());
    const double took = ms(start);
    if (bytes == 0) std::fprintf(stderr, "no pictures drawn\n");
    return took;
}

struct ColdWarm {
    bench::Figures setUp;  ///< the data manager's set-up before each cold run
    bench::Figures cold;
    bench::Figures warm;
};

/// Runs of the fifteen pictures at one Scale over the archive in the current home.
ColdWarm measure(int scale, int runs, DataManagerHost& host, qnd::Defaults& defaults) {
    std::vector<double> setUp;
    std::vector<double> cold;
    std::vector<double> warm;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        QNDDataManager dm(0, host, defaults);
        dm.init();
        setUp.push_back(ms(start));
        dm.setTimeOfLastGoodSample(0);
        bench::ManagerLocation station(dm);
        bench::BenchHost graphs(station);
        graphs.settings_.scale = scale;
        graphs.settings_.inUse = {true, false, false};
        WebGraphView web(graphs);
        cold.push_back(fifteen(web));
        warm.push_back(fifteen(web));
    }
    return {bench::figuresOf(setUp), bench::figuresOf(cold), bench::figuresOf(warm)};
}

void printHeading(int runs) {
    std::printf("15 web pictures (500 x 180, JPEG quality 90), best and median of %d runs\n", runs);
    std::printf("  %-6s %-5s %12s %12s %12s %12s\n", "Scale", "", "best ms", "median ms",
                "best/pic", "median/pic");
}

void printRows(int scale, const ColdWarm& f) {
    std::printf("  %-6d %-5s %12.2f %12.2f   (data manager set-up before it, not counted)\n", scale,
                "setup", f.setUp.best, f.setUp.median);
    std::printf("  %-6s %-5s %12.2f %12.2f %12.3f %12.3f\n", "", "cold", f.cold.best, f.cold.median,
                f.cold.best / 15.0, f.cold.median / 15.0);
    std::printf("  %-6s %-5s %12.2f %12.2f %12.3f %12.3f\n", "", "warm", f.warm.best, f.warm.median,
                f.warm.best / 15.0, f.warm.median / 15.0);
}

/// The Python weather program's 15 plots of the same synthetic year, in ms.
struct Reference {
    int scale;
    const char* period;
    double warm_ms;
    double cold_ms;
};
constexpr Reference kReference[] = {
    {1, "day", 136.0, 179.0}, {7, "week", 278.0, 310.0}, {28, "month", 521.0, 550.0}};
constexpr double kGoalFactor = 10.0;

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int onlyScale = argc > 2 ? std::atoi(argv[2]) : 0;
    const std::string machine = bench::machineLine();
    std::string home =
        (QDir::tempPath() + QStringLiteral("/qnd-graphs-bench-XXXXXX")).toStdString();
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const QString homeDir = QString::fromStdString(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("TZ", "Europe/Berlin", 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qnd::reloadLocalTimeZone();
    QGuiApplication app(argc, argv);

    qnd::Defaults defaults(homeDir + QStringLiteral("/QND2.conf"));
    const double now = storecal::localMidnight(2024, 3, 15) + 12 * 3600 + 30 * 60;
    qnd::ManualClock clock(now);
    qnd::Clock::setShared(&clock);
    bench::QuietHost host;
    std::printf("%s\n", machine.c_str());

    // The year: one reading every 5 minutes up to the current minute.
    auto made = std::chrono::steady_clock::now();
    {
        QNDDataManager dm(0, host, defaults);
        bench::writeFiveMinuteArchive(dm, now, 1);
    }
    std::printf("a year of 5-minute readings (location 1) in %s: %.0f ms\n", home.c_str(),
                ms(made));
    printHeading(runs);
    ColdWarm year[std::size(kScales)];
    for (size_t s = 0; s < std::size(kScales); ++s) {
        if (onlyScale != 0 && kScales[s] != onlyScale) continue;
        year[s] = measure(kScales[s], runs, host, defaults);
        printRows(kScales[s], year[s]);
    }

    if (onlyScale == 0) {
        std::printf(
            "against the Python weather program's 15 plots of the same year (goal: %.0fx "
            "faster)\n",
            kGoalFactor);
        for (const Reference& r : kReference) {
            const size_t row = static_cast<size_t>(
                std::find(std::begin(kScales), std::end(kScales), r.scale) - std::begin(kScales));
            char work[64];
            std::snprintf(work, sizeof work, "Scale %d (%s), warm", r.scale, r.period);
            bench::printAgainst(work, year[row].warm.best, year[row].warm.median, r.warm_ms,
                                kGoalFactor, r.warm_ms / kGoalFactor);
            std::snprintf(work, sizeof work, "Scale %d (%s), cold", r.scale, r.period);
            bench::printAgainst(work, year[row].cold.best, year[row].cold.median, r.cold_ms,
                                kGoalFactor, r.cold_ms / kGoalFactor);
        }

        // The 60-day archive of every minute, in a home of its own.
        const QString minutesHome = homeDir + QStringLiteral("/minutes");
        QDir().mkpath(minutesHome);
        setenv("HOME", QFile::encodeName(minutesHome).constData(), 1);
        made = std::chrono::steady_clock::now();
        {
            QNDDataManager dm(0, host, defaults);
            bench::writeMinuteArchive(dm, now, 60);
        }
        std::printf("60-day minute archive (location 1): %.0f ms\n", ms(made));
        printHeading(runs);
        for (int scale : kScales) printRows(scale, measure(scale, runs, host, defaults));
    }
    qnd::Clock::setShared(nullptr);
    QDir(homeDir).removeRecursively();
    return 0;
}
