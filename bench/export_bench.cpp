// Data export speed: one month of minute data of one location (a 60-day archive is
// written, the month of February 2024 exported with every item ticked) is built
// into the export text and written to a file; prints lines per second for each and
// the process's peak resident memory.
//
//   export_bench [repetitions]

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bench/support/BenchArchive.h"
#include "bench/support/BenchExport.h"
#include "bench/support/BenchHome.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/export/DataExport.h"

namespace {

// Elapsed seconds as a fraction, the unit main needs to divide a line count into lines per second.
double seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    // atoi turns text that is not a number into 0, and max lifts that to 1. At least one run
    // therefore happens and the best times below get real values.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::optional<std::string> scratch = bench::makeScratchHome("export-bench");
    if (!scratch) return 1;
    const std::string& home = *scratch;
    QCoreApplication app(argc, argv);

    qnd::Defaults defaults(QString::fromStdString(home) + QStringLiteral("/QND2.conf"));
    // Settings number the locations from 1, while the exporter's callback below counts from 0:
    // LocationInUse(1) belongs to location 0.
    defaults.set(qnd::setting::LocationInUse(1), true);
    defaults.set(qnd::setting::LocationInUse(2), false);
    defaults.set(qnd::setting::LocationInUse(3), false);
    const double now = storecal::localMidnight(2024, 3, 15) + 12 * 3600 + 30 * 60;
    qnd::ManualClock clock(now);
    qnd::Clock::setShared(&clock);
    bench::QuietHost host;
    {
        QNDDataManager writer(0, host, defaults);
        // Sixty days back from 15 March 2024 is 15 January, so all 29 days of February lie inside
        // the archive.
        bench::writeMinuteArchive(writer, now, 60);
    }
    QNDDataManager dm(0, host, defaults);
    dm.init();

    // The callback holds a reference to dm, so dm must outlive the exporter. Any location but 0
    // gets a null manager.
    dataexport::DataExporter exporter(defaults, host,
                                      [&](int location) { return location == 0 ? &dm : nullptr; });
    const dataexport::Request request = bench::februaryExport(now);
    const QString path = QString::fromStdString(home) + QStringLiteral("/export.txt");

    // Starts far above any real duration, so the first run replaces it.
    double bestBuild = 1e30;
    double bestWrite = 1e30;
    qsizetype lines = 0;
    qsizetype bytes = 0;
    for (int r = 0; r < runs; ++r) {
        const auto built = std::chrono::steady_clock::now();
        const QString text = exporter.build(request);
        bestBuild = std::min(bestBuild, seconds(built));
        // Counting the newlines falls between the two timed stretches and burdens neither. Text
        // after the last newline would not count as a line.
        lines = text.count(QLatin1Char('\n'));
        const auto written = std::chrono::steady_clock::now();
        if (!exporter.write(path, text).ok()) {
            std::fprintf(stderr, "the export could not be written to %s\n", qPrintable(path));
            return 1;
        }
        bestWrite = std::min(bestWrite, seconds(written));
        // The size comes from converting the text again after the write timer has been read, not
        // from the file on disk.
        bytes = text.toUtf8().size();
    }
    std::printf("Export of February 2024 (location 1, all eight items), best of %d runs\n", runs);
    std::printf("  lines                                      %10lld\n",
                static_cast<long long>(lines));
    std::printf("  file size                                  %10.1f MB\n",
                static_cast<double>(bytes) / 1e6);
    std::printf("  build the text                             %10.0f ms  %10.0f lines/s\n",
                bestBuild * 1000.0, static_cast<double>(lines) / bestBuild);
    std::printf("  write the file                             %10.0f ms  %10.0f lines/s\n",
                bestWrite * 1000.0, static_cast<double>(lines) / bestWrite);
    // Adds the two best times, which may stem from different runs. With 40,000 lines, 0.2 s to
    // build and 0.05 s to write, it prints 160,000 lines/s.
    std::printf("  build and write                                         %10.0f lines/s\n",
                static_cast<double>(lines) / (bestBuild + bestWrite));
    // The peak belongs to the whole process, so writing the 60-day archive counts towards it as
    // well as the export.
    std::printf("  peak resident memory                       %10.1f MB\n",
                static_cast<double>(bench::peakResidentKB()) / 1024.0);
    QDir(QString::fromStdString(home)).removeRecursively();
    qnd::Clock::setShared(nullptr);
    return 0;
}
