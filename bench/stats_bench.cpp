// Statistics speed over the test archive (2001-2004, three locations, generated in a
// scratch home folder): loading the hourly statistics, building the statistics
// text, a year of highest and lowest queries (cold and answered from the extremes
// cache), and for comparison a year of minima and maxima walked minute by minute.
// Prints the time each takes.
//
//   stats_bench [repetitions]     (repetitions of the statistics text, best kept)

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/StatsHost.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"

namespace {

class QuietHost final : public DataManagerHost {
public:
    void logEntry(const QString&) override {}
    void consoleTrace(const QString&) override {}
    void fatalStop(const QString& title, const QString& message) override {
        std::fprintf(stderr, "fatal stop: %s %s\n", qPrintable(title), qPrintable(message));
        ++fatal;
    }
    void reinitStats(int) override {}
    int fatal = 0;
};

double seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// Highest and lowest temperature of every day of 2004 at location 0.
double dailyExtremes(QNDDataManager& dm, StatsManagerThread& stats, int* found) {
    const auto start = std::chrono::steady_clock::now();
    *found = 0;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= storecal::daysInMonth(2004, month); ++day) {
            const double midnight = storecal::localMidnight(2004, month, day);
            const int newer = dm.getIndexFromDate(midnight + 86340.0);
            const int older = dm.getIndexFromDate(midnight + 60.0);
            for (const bool highest : {true, false}) {
                const ExtremeResult r = stats.findHighestOrLowestOverRange(
                    newer, older, DataType::Temperature, highest);
                *found += r.date.has_value();
            }
        }
    }
    return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string home = (QDir::tempPath() + QStringLiteral("/qnd-stats-bench-XXXXXX")).toStdString();
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("TZ", "Europe/Berlin", 1);
    qnd::reloadLocalTimeZone();
    QCoreApplication app(argc, argv);

    qnd::Defaults defaults(QString::fromStdString(home) + QStringLiteral("/QND2.conf"));
    qnd::ManualClock clock(storecal::localMidnight(2005, 1, 3) + 12 * 3600 + 5 * 60);
    qnd::Clock::setShared(&clock);
    QuietHost host;

    std::printf("test archive 2001-2004, three locations, in %s\n", home.c_str());
    auto start = std::chrono::steady_clock::now();
    for (int location = 0; location < 3; ++location) {
        QNDDataManager dm(location, host, defaults);
        dm.setLocationForTest();
        dm.generateDebugArchive();
    }
    std::printf("  generate the archive (144 months)              %8.2f s\n", seconds(start));

    std::vector<std::unique_ptr<QNDDataManager>> managers;
    bench::BenchStatsHost statsHost;
    for (int location = 0; location < 3; ++location) {
        managers.push_back(std::make_unique<QNDDataManager>(location, host, defaults));
        managers.back()->init();
        statsHost.dms[static_cast<std::size_t>(location)] = managers.back().get();
    }

    start = std::chrono::steady_clock::now();
    for (int location = 0; location < 3; ++location) {
        statsHost.stats[static_cast<std::size_t>(location)] = std::make_shared<StatsManagerThread>(
            location, managers[static_cast<std::size_t>(location)].get(), host, defaults);
    }
    std::printf("  load the hourly statistics (3 x 49 months)     %8.3f s\n", seconds(start));

    StatsManager statsManager(statsHost, defaults);
    start = std::chrono::steady_clock::now();
    const QString firstText = statsManager.getStatsString();
    std::printf("  statistics text, first build                   %8.3f s  (%lld characters)\n",
                seconds(start), static_cast<long long>(firstText.size()));
    double best = 1e30;
    for (int i = 0; i < repetitions; ++i) {
        start = std::chrono::steady_clock::now();
        (void)statsManager.getStatsString();
        best = std::min(best, seconds(start));
    }
    std::printf("  statistics text, extremes cached (best of %d)   %8.3f s\n", repetitions, best);

    QNDDataManager& dm0 = *managers[0];
    StatsManagerThread& stats0 = *statsHost.stats[0];
    int found = 0;
    const double cold = dailyExtremes(dm0, stats0, &found);
    std::printf("  a year of daily highest/lowest (732), cold     %8.3f s  (%d found)\n", cold,
                found);
    const double warm = dailyExtremes(dm0, stats0, &found);
    std::printf("  the same again, from the extremes cache        %8.3f s\n", warm);

    start = std::chrono::steady_clock::now();
    const int newYear = dm0.getIndexFromDate(storecal::localMidnight(2004, 1, 1) + 60.0);
    const int lastOfYear = dm0.getIndexFromDate(storecal::localMidnight(2004, 12, 31) + 86340.0);
    const ExtremeResult year =
        stats0.findHighestOrLowestOverRange(lastOfYear, newYear, DataType::Temperature, true);
    std::printf("  highest temperature of 2004 (8784 hours)       %8.4f s  (%s)\n", seconds(start),
                year.date ? "found" : "none");

    start = std::chrono::steady_clock::now();
    const MinMaxStruct minutes =
        dm0.initMinMaxOverPeriodInHours(366.0f * 24.0f, lastOfYear, false, true, false);
    std::printf("  minima and maxima of 2004 minute by minute     %8.3f s  (valid %d)\n",
                seconds(start), minutes.valid ? 1 : 0);

    const int fatal = host.fatal;
    statsHost.stats = {};
    managers.clear();
    qnd::Clock::setShared(nullptr);
    QDir(QString::fromStdString(home)).removeRecursively();
    return fatal == 0 ? 0 : 1;
}
