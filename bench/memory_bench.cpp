// Memory of the station's month cache over a synthetic archive of 5-minute readings
// (bench/support/BenchArchive.h): for 1 year and for 5 years, each in a scratch home
// of its own, the archive is written by one process and measured by a fresh one, so
// that no figure holds another's memory. The measuring process sets the station's
// data manager up over the archive and brings every month into its month cache,
// then prints its resident memory (VmRSS) and peak (VmHWM) at the start, after the
// set-up and with every month cached, the bytes the data manager's month arrays
// hold, the stored readings (the month files' data lines), and the bytes per stored
// reading (month arrays / readings, and resident growth / readings). Ends with the
// goal for the program itself (bench/qnd2_memory.sh measures it).
//
//   memory_bench            (both archives)
//   memory_bench <years>    (one archive of that many years)

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "bench/support/BenchHome.h"
#include "bench/support/BenchReport.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "store/DataPaths.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
#include "store/QNDDataManager.h"

extern char** environ;

namespace {

/// VmRSS, VmHWM and RssAnon of this process, in kilobytes.
struct Resident {
    long rss = 0;
    long peak = 0;
    long anon = 0;
};

Resident resident() {
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kb) r.rss = kb;
        if (key == "VmHWM:" && status >> kb) r.peak = kb;
        if (key == "RssAnon:" && status >> kb) r.anon = kb;
    }
    return r;
}

void printResident(const char* when, const Resident& r) {
    std::printf("  %-34s VmRSS %8.1f MB  VmHWM %8.1f MB  RssAnon %8.1f MB\n", when, r.rss / 1024.0,
                r.peak / 1024.0, r.anon / 1024.0);
}

double archiveEnd() {
    return storecal::localMidnight(2024, 3, 15) + 12 * 3600 + 30 * 60;
}

/// Runs this program again with the arguments; true when it ended well.
bool runSelf(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"/proc/self/exe"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int writeArchive(int argc, char** argv, int years) {
    QCoreApplication app(argc, argv);
    qnd::Defaults defaults(QDir::homePath() + QStringLiteral("/QND2.conf"));
    qnd::ManualClock clock(archiveEnd());
    qnd::Clock::setShared(&clock);
    bench::QuietHost host;
    const auto start = std::chrono::steady_clock::now();
    {
        QNDDataManager dm(0, host, defaults);
        bench::writeFiveMinuteArchive(dm, archiveEnd(), years);
    }
    qnd::Clock::setShared(nullptr);
    std::printf("%d year(s) of 5-minute readings written in %s: %.2f s\n", years,
                qPrintable(QDir::homePath()),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

int measure(int argc, char** argv) {
    const Resident atStart = resident();
    QCoreApplication app(argc, argv);
    qnd::Defaults defaults(QDir::homePath() + QStringLiteral("/QND2.conf"));
    qnd::ManualClock clock(archiveEnd());
    qnd::Clock::setShared(&clock);
    bench::QuietHost host;
    QNDDataManager dm(0, host, defaults);
    const Resident beforeInit = resident();
    dm.init();
    const Resident afterInit = resident();

    // Every month into the cache: one minute of every day reads its month in.
    const auto start = std::chrono::steady_clock::now();
    const int oldest = dm.getOldestIndex();
    for (int index = 0; index < oldest; index += 1440) (void)dm.getSampleByIndex(index);
    (void)dm.getSampleByIndex(oldest - 1);
    const double loading =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Resident cached = resident();
    const std::size_t bytes = dm.memoryBytes();
    const int months = dm.cacheForInspection().loadedMonths();

    // The stored readings: the data lines of the month files.
    long readings = 0;
    int files = 0;
    QDirIterator it(DataPaths::dataFolder() + QStringLiteral("/Location1"),
                    {QStringLiteral("*_QND_Data.qn2")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        readings += std::max(0, monthfile::get_number_of_entries_from_qn2_file(it.next()));
        ++files;
    }
    qnd::Clock::setShared(nullptr);

    printResident("at the start", atStart);
    printResident("Qt and the data manager made", beforeInit);
    printResident("data manager set up (init)", afterInit);
    printResident("every month cached", cached);
    std::printf("  months cached %d of %d month files (read in %.2f s); minutes covered %d\n",
                months, files, loading, oldest);
    std::printf("  stored readings (data lines of the month files) %ld\n", readings);
    std::printf("  month arrays of the data manager %10.1f MB = %6.1f bytes per stored reading\n",
                bytes / 1048576.0, readings ? static_cast<double>(bytes) / readings : 0.0);
    const long growth = cached.rss - atStart.rss;
    const long growthSinceInit = cached.rss - afterInit.rss;
    std::printf("  resident growth from the start   %10.1f MB = %6.1f bytes per stored reading\n",
                growth / 1024.0, readings ? growth * 1024.0 / readings : 0.0);
    std::printf("  resident growth from the set-up  %10.1f MB = %6.1f bytes per stored reading\n",
                growthSinceInit / 1024.0, readings ? growthSinceInit * 1024.0 / readings : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0)
        return writeArchive(argc, argv, std::atoi(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "--measure") == 0) return measure(argc, argv);

    std::vector<int> spans = {1, 5};
    if (argc == 2) spans = {std::max(1, std::atoi(argv[1]))};
    std::printf("%s\n", bench::machineLine().c_str());
    bool ok = true;
    for (int years : spans) {
        const std::optional<std::string> home = bench::makeScratchHome("memory-bench");
        if (!home) return 1;
        std::printf("the station's month cache over %d year(s) of 5-minute readings\n", years);
        ok = runSelf({"--write", std::to_string(years)}) && runSelf({"--measure"}) && ok;
        QDir(QString::fromStdString(*home)).removeRecursively();
    }
    std::printf(
        "goal: the program (QND2) at most 100 MB resident with a year of data and the gauges\n"
        "shown (bench/qnd2_memory.sh measures it; before: 145 MB hidden, 173 MB shown); the\n"
        "Python weather program, which has no desktop window, 29-50 MB\n");
    return ok ? 0 : 1;
}
