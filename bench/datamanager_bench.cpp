// Cache set-up speed: the test archive (2001-2004, three locations) is generated in
// a scratch home folder, then the month caches of all three locations are laid out
// with every hourly statistics file present, and again with all of them missing
// (each is rebuilt from its month). Prints the times, the memory the data managers
// hold and the process's peak resident memory.
//
//   datamanager_bench [repetitions]     (repetitions of the set-up with .hrs present)

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "store/DataManagerHost.h"
#include "store/DataPaths.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"

namespace {

class QuietHost final : public DataManagerHost {
public:
    void logEntry(const QString&) override { ++logs; }
    void consoleTrace(const QString&) override {}
    void fatalStop(const QString& title, const QString& message) override {
        std::fprintf(stderr, "fatal stop: %s %s\n", qPrintable(title), qPrintable(message));
        ++fatal;
    }
    void reinitStats(int) override {}
    int logs = 0;
    int fatal = 0;
};

double seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long peakResidentKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Sets up all three locations; returns the seconds it took and keeps the managers.
double setUpAll(QuietHost& host, qnd::Defaults& defaults,
                std::vector<std::unique_ptr<QNDDataManager>>& managers) {
    managers.clear();
    const auto start = std::chrono::steady_clock::now();
    for (int location = 0; location < 3; ++location) {
        managers.push_back(std::make_unique<QNDDataManager>(location, host, defaults));
        managers.back()->init();
    }
    return seconds(start);
}

int removeHourlyStats() {
    int removed = 0;
    QDirIterator it(DataPaths::dataFolder(), {QStringLiteral("*.hrs")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) removed += QFile::remove(it.next());
    return removed;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string home = (QDir::tempPath() + QStringLiteral("/qnd-dm-bench-XXXXXX")).toStdString();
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
    // A few days into the January after the archive: every month of it is reachable.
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
    std::printf("  generate the archive (144 months)          %8.2f s\n", seconds(start));

    std::vector<std::unique_ptr<QNDDataManager>> managers;
    // The first set-up also starts the current month's files.
    std::printf("  first set-up (starts January 2005)          %8.3f s\n",
                setUpAll(host, defaults, managers));

    double best = 1e30;
    for (int i = 0; i < repetitions; ++i) best = std::min(best, setUpAll(host, defaults, managers));
    std::size_t held = 0;
    for (const auto& dm : managers) held += dm->memoryBytes();
    std::printf("  cache set-up, .hrs present (best of %d)      %8.3f s\n", repetitions, best);
    int laidOut = 0;
    for (const CacheYearRecord& y : managers[0]->cacheForInspection().years) {
        for (const CacheMonthRecord& m : y.months) laidOut += m.laidOut();
    }
    std::printf("    months laid out per location              %8d\n", laidOut);
    std::printf("    memory held by the three data managers    %8.1f MB\n",
                static_cast<double>(held) / 1e6);

    const int removed = removeHourlyStats();
    const double rebuilt = setUpAll(host, defaults, managers);
    std::printf("  cache set-up, %d .hrs missing (rebuilt)    %8.3f s\n", removed, rebuilt);
    std::printf("  peak resident memory so far                 %8.1f MB\n",
                static_cast<double>(peakResidentKB()) / 1024.0);

    // Every month of one location read into its cache, as a year-long statistics
    // query would.
    start = std::chrono::steady_clock::now();
    for (int index = 0; index < managers[0]->getOldestIndex(); index += 1440)
        (void)managers[0]->getSampleByIndex(index);
    std::printf("  load all 49 months of one location          %8.3f s\n", seconds(start));
    std::printf("    memory held by that data manager          %8.1f MB\n",
                static_cast<double>(managers[0]->memoryBytes()) / 1e6);

    std::printf("  peak resident memory at the end             %8.1f MB\n",
                static_cast<double>(peakResidentKB()) / 1024.0);
    if (host.fatal) std::printf("  %d fatal stops\n", host.fatal);

    managers.clear();
    qnd::Clock::setShared(nullptr);
    QDir(QString::fromStdString(home)).removeRecursively();
    return host.fatal == 0 ? 0 : 1;
}
