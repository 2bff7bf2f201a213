// Writes the benchmarks' synthetic archive of the station's location into a home
// folder, for the shell benchmarks that run the real program over it: one reading
// every 5 minutes for N years up to now (or up to a given time), as month files and
// their hourly statistics files in <home>/Library/QNDData/Location1. Months that
// already hold files are written again whole. The local time zone is the
// environment's (TZ), so run the program over the archive in the same zone.
//
//   bench_archive <home> <years> [<end: seconds since 1970>]
//
// Prints the folder written, the span and the time taken.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench/support/BenchArchive.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "store/DataPaths.h"
#include "store/QNDDataManager.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: bench_archive <home> <years> [<end: seconds since 1970>]\n");
        return 2;
    }
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int years = std::atoi(argv[2]);
    const double end = argc > 3 ? std::atof(argv[3]) : static_cast<double>(std::time(nullptr));
    if (years < 1 || years > 40 || end < 1e9) {
        std::fprintf(stderr, "bench_archive: years must be 1-40 and the end a time after 2001\n");
        return 2;
    }
    if (!QDir().mkpath(home)) {
        std::fprintf(stderr, "bench_archive: cannot make %s\n", qPrintable(home));
        return 1;
    }
    setenv("HOME", QFile::encodeName(home).constData(), 1);
    QCoreApplication app(argc, argv);
    // The location settings the writer needs go to a settings file of its own, so
    // the home's own settings stay as the caller wrote them.
    QTemporaryDir settings;
    if (!settings.isValid()) {
        std::fprintf(stderr, "bench_archive: no temporary folder for settings\n");
        return 1;
    }
    qnd::Defaults defaults(settings.filePath(QStringLiteral("archive.conf")));
    const double now = std::floor(end / 300.0) * 300.0;
    qnd::ManualClock clock(now);
    qnd::Clock::setShared(&clock);
    bench::QuietHost host;
    const auto start = std::chrono::steady_clock::now();
    {
        QNDDataManager dm(0, host, defaults);
        (void)dm.check_QND_data_directory();
        bench::writeFiveMinuteArchive(dm, now, years);
    }
    qnd::Clock::setShared(nullptr);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d year(s) of 5-minute readings up to %.0f in %s/Location1: %.2f s\n", years, now,
                qPrintable(DataPaths::dataFolder()), took);
    return 0;
}
