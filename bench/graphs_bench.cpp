// The web graph pictures' drawing cost: a deterministic 60-day minute archive of
// the station's location (diurnal temperature, drifting pressure, wind with gusts,
// rain events) is written in a scratch home folder, then the fifteen pictures the
// custom web pages ask for (location 1, web style, 500 × 180) are drawn and encoded
// for Scale 1, 7, 14, 28 and 50. Cold: a data manager just set up over the archive
// (months read from disk, nothing remembered); warm: the same manager again.
// Prints, per Scale, the best and the median of 10 runs of the fifteen, and the
// comparison with a widely used Python weather program measured on this machine.
//
//   graphs_bench [runs] [scale]     (default 10 runs of every Scale; a Scale
//                                    given alone is what a profile looks at)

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

double fifteen(WebGraphView& web) {
    const auto start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    for (DataTypeCode code : kPictures)
        bytes += static_cast<size_t>(web.webGraphViewDraw(code, 0).size());
    const double took = ms(start);
    if (bytes == 0) std::fprintf(stderr, "no pictures drawn\n");
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int onlyScale = argc > 2 ? std::atoi(argv[2]) : 0;
    std::string home =
        (QDir::tempPath() + QStringLiteral("/qnd-graphs-bench-XXXXXX")).toStdString();
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("TZ", "Europe/Berlin", 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qnd::reloadLocalTimeZone();
    QGuiApplication app(argc, argv);

    qnd::Defaults defaults(QString::fromStdString(home) + QStringLiteral("/QND2.conf"));
    const double now = storecal::localMidnight(2024, 3, 15) + 12 * 3600 + 30 * 60;
    qnd::ManualClock clock(now);
    qnd::Clock::setShared(&clock);
    bench::QuietHost host;

    // The archive: 60 days up to the current minute, station readings only.
    const auto made = std::chrono::steady_clock::now();
    {
        QNDDataManager dm(0, host, defaults);
        bench::writeMinuteArchive(dm, now, 60);
    }
    std::printf("60-day minute archive (location 1) in %s: %.0f ms\n", home.c_str(), ms(made));
    std::printf("15 web pictures (500 x 180, JPEG quality 90), best and median of %d runs\n", runs);
    std::printf("  %-6s %-5s %12s %12s %12s %12s\n", "Scale", "", "best ms", "median ms",
                "best/pic", "median/pic");

    double bestTotals[5][2] = {};
    const int scales[] = {1, 7, 14, 28, 50};
    for (size_t s = 0; s < std::size(scales); ++s) {
        if (onlyScale != 0 && scales[s] != onlyScale) continue;
        std::vector<double> cold;
        std::vector<double> warm;
        for (int r = 0; r < runs; ++r) {
            QNDDataManager dm(0, host, defaults);
            dm.init();
            dm.setTimeOfLastGoodSample(0);
            bench::ManagerLocation station(dm);
            bench::BenchHost graphs(station);
            graphs.settings_.scale = scales[s];
            graphs.settings_.inUse = {true, false, false};
            WebGraphView web(graphs);
            cold.push_back(fifteen(web));
            warm.push_back(fifteen(web));
        }
        const bench::Figures c = bench::figuresOf(cold);
        const bench::Figures w = bench::figuresOf(warm);
        bestTotals[s][0] = c.best;
        bestTotals[s][1] = w.best;
        std::printf("  %-6d %-5s %12.2f %12.2f %12.3f %12.3f\n", scales[s], "cold", c.best,
                    c.median, c.best / 15.0, c.median / 15.0);
        std::printf("  %-6s %-5s %12.2f %12.2f %12.3f %12.3f\n", "", "warm", w.best, w.median,
                    w.best / 15.0, w.median / 15.0);
    }

    // A widely used Python weather program, measured on this machine: 15 plots each.
    struct Reference {
        const char* period;
        size_t scaleRow;
        double seconds;
    };
    const Reference reference[] = {
        {"day", 0, 0.10}, {"week", 1, 0.22}, {"month", 3, 0.27}, {"year", 4, 0.12}};
    if (onlyScale != 0) {
        QDir(QString::fromStdString(home)).removeRecursively();
        return 0;
    }
    std::printf("against the Python program's 15 plots (warm best; goal: 10x faster)\n");
    double ours = 0.0;
    for (const Reference& r : reference) {
        const double mine = bestTotals[r.scaleRow][1];
        ours += mine;
        std::printf("  Scale %-3d vs %-5s %8.2f ms vs %6.0f ms: %6.1fx  (goal %.0f ms)\n",
                    scales[r.scaleRow], r.period, mine, r.seconds * 1000.0,
                    r.seconds * 1000.0 / mine, r.seconds * 100.0);
    }
    std::printf("  the four sets       %8.2f ms vs %6.0f ms: %6.1fx  (goal 72 ms)\n", ours, 720.0,
                720.0 / ours);
    std::printf(
        "caveat: the 50-day web graph plots every minute (72,000 points, reduced to what\n"
        "the picture's columns can show), the Python year plot uses daily values.\n");
    QDir(QString::fromStdString(home)).removeRecursively();
    return 0;
}
