// Statistics speed over the test archive (2001-2004, three locations, generated in a
// scratch home folder): loading the hourly statistics, building the statistics
// text, a year of highest and lowest queries (cold and answered from the extremes
// cache), and for comparison a year of minima and maxima walked minute by minute.
// Prints the time each takes.
//
// Then over a synthetic year of the station, one reading every 5 minutes
// (bench/support/BenchArchive.h), in a home of its own: the statistics from nothing
// in memory (a data manager just set up, its hourly statistics loaded, the text's
// first build) and a rebuild of every hourly statistics file of the year from its
// month file, each set against the Python weather program's statistics rebuild of
// the same year (14.4 s on this kind of machine; goal 100 times faster and at most
// 0.12 s), with the machine and its load at the start. The rebuilt files are
// compared with the ones written beside the readings.
//
//   stats_bench [repetitions]     (repetitions of the statistics text and of the
//                                  year's measurements; default 3)
// Pin it to one processor (taskset -c N) so that figures compare.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "bench/support/BenchReport.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "store/DataManagerHost.h"
#include "store/DataPaths.h"
#include "store/HourlyStatsFile.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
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

/// A month file of the location, and its month and year (from its path).
struct MonthFileOf {
    QString path;
    int year = 0;
    int month = 0;
};

std::vector<MonthFileOf> monthFiles(const QString& locationFolder) {
    std::vector<MonthFileOf> files;
    QDirIterator it(locationFolder, {QStringLiteral("*_QND_Data.qn2")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files.push_back({info.filePath(), info.dir().dirName().toInt(),
                         info.fileName().section(QLatin1Char('_'), 0, 0).toInt()});
    }
    std::sort(files.begin(), files.end(), [](const MonthFileOf& a, const MonthFileOf& b) {
        return a.year != b.year ? a.year < b.year : a.month < b.month;
    });
    return files;
}

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// The statistics of a year of 5-minute readings written up to `now` in `home`.
void yearOfFiveMinutes(const QString& home, double now, int repetitions, QuietHost& host,
                       qnd::Defaults& defaults) {
    QDir().mkpath(home);
    setenv("HOME", QFile::encodeName(home).constData(), 1);
    auto start = std::chrono::steady_clock::now();
    {
        QNDDataManager dm(0, host, defaults);
        bench::writeFiveMinuteArchive(dm, now, 1);
    }
    const std::vector<MonthFileOf> files = monthFiles(DataPaths::dataFolder() + "/Location1");
    std::printf("a year of 5-minute readings of the station (%zu month files) in %s: %.2f s\n",
                files.size(), qPrintable(home), seconds(start));

    // From nothing in memory: a data manager just set up, then the statistics.
    std::vector<double> loads, texts, totals;
    long long characters = 0;
    for (int r = 0; r < repetitions; ++r) {
        QNDDataManager dm(0, host, defaults);
        dm.init();
        bench::BenchStatsHost statsHost;
        statsHost.dms[0] = &dm;
        start = std::chrono::steady_clock::now();
        statsHost.stats[0] = std::make_shared<StatsManagerThread>(0, &dm, host, defaults);
        const double load = seconds(start);
        StatsManager statsManager(statsHost, defaults);
        const auto textStart = std::chrono::steady_clock::now();
        characters = statsManager.getStatsString().size();
        texts.push_back(seconds(textStart) * 1e3);
        loads.push_back(load * 1e3);
        totals.push_back(load * 1e3 + texts.back());
        statsHost.stats = {};
    }
    const bench::Figures load = bench::figuresOf(loads), text = bench::figuresOf(texts),
                         total = bench::figuresOf(totals);
    std::printf("  best and median of %d, ms                      %9s %9s\n", repetitions, "best",
                "median");
    std::printf("  load the hourly statistics (%2zu months)         %9.2f %9.2f\n", files.size(),
                load.best, load.median);
    std::printf("  statistics text, first build                   %9.2f %9.2f  (%lld characters)\n",
                text.best, text.median, characters);

    // Every hourly statistics file of the year rebuilt from its month file.
    std::vector<QByteArray> written;
    for (const MonthFileOf& f : files)
        written.push_back(contentsOf(DataPaths::hourlyStatsPath(f.path)));
    std::vector<double> rebuilds, reads;
    int failed = 0;
    for (int r = 0; r < repetitions; ++r) {
        double read = 0.0;
        // Each month's rain counts on from the counter the month before left, as the
        // store writes it.
        std::optional<float> counterBefore;
        int monthBefore = -1;
        start = std::chrono::steady_clock::now();
        for (const MonthFileOf& f : files) {
            const auto readStart = std::chrono::steady_clock::now();
            monthfile::ReadResult month = monthfile::readMonthFile(f.path, f.month, f.year, &host);
            read += seconds(readStart);
            const int thisMonth = f.year * 12 + f.month - 1;
            const std::optional<float> before =
                thisMonth == monthBefore + 1 ? counterBefore : std::nullopt;
            counterBefore = std::nullopt;
            monthBefore = thisMonth;
            if (month.status != monthfile::ReadStatus::Ok ||
                !hourlystats::calcStats(DataPaths::hourlyStatsPath(f.path), *month.month, 0, before)
                     .status.ok()) {
                ++failed;
                continue;
            }
            counterBefore = hourlystats::lastRainCounter(*month.month);
        }
        rebuilds.push_back(seconds(start) * 1e3);
        reads.push_back(read * 1e3);
    }
    int same = 0;
    QString differing;
    for (size_t i = 0; i < files.size(); ++i) {
        if (contentsOf(DataPaths::hourlyStatsPath(files[i].path)) == written[i]) {
            ++same;
        } else {
            differing += QStringLiteral(" %1/%2").arg(files[i].year).arg(files[i].month);
        }
    }
    const bench::Figures rebuild = bench::figuresOf(rebuilds), reading = bench::figuresOf(reads);
    std::printf("  rebuild the hourly statistics files            %9.2f %9.2f  (%d failed)\n",
                rebuild.best, rebuild.median, failed);
    std::printf("    of it reading the month files                %9.2f %9.2f\n", reading.best,
                reading.median);
    std::printf("  rebuilt files the same as the ones written: %d of %zu%s%s\n", same, files.size(),
                differing.isEmpty() ? "" : "; not the same:", qPrintable(differing));

    std::printf("against the Python weather program's statistics rebuild of the same year\n");
    constexpr double kPython_ms = 14400.0;
    bench::printAgainst("hourly statistics and text", total.best, total.median, kPython_ms, 100.0,
                        120.0);
    bench::printAgainst("hourly statistics files", rebuild.best, rebuild.median, kPython_ms, 100.0,
                        120.0);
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

    std::printf("%s\n", bench::machineLine().c_str());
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

    statsHost.stats = {};
    managers.clear();

    const double yearNow = storecal::localMidnight(2024, 3, 15) + 12 * 3600 + 30 * 60;
    clock.setNow(yearNow);
    yearOfFiveMinutes(QString::fromStdString(home) + QStringLiteral("/year"), yearNow, repetitions,
                      host, defaults);

    const int fatal = host.fatal;
    qnd::Clock::setShared(nullptr);
    QDir(QString::fromStdString(home)).removeRecursively();
    return fatal == 0 ? 0 : 1;
}
