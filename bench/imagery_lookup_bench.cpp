// The imagery viewer's lookup at the far end of a long record: a location with five
// years of pictures every 15 minutes (175,200 files, indexed from their names) asked
// for the picture 5 years back, as one animation tick at the oldest position of the
// longest span does. The tick's cost is the index lookup plus reading the one file.
//
// Prints the time to build the index once, and the best and median µs per lookup
// with and without the file read.
//
//   imagery_lookup_bench [lookups]     (default 2000)

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchStats.h"
#include "imaging/imagery/ImageryDataManager.h"
#include "platform/Clock.h"

namespace {

constexpr int kEntries = 175200;  // 5 × 365 days × 96 pictures a day
constexpr int kStep_s = 15 * 60;
constexpr int kFiveYears_min = 2628000;

class QuietHost final : public ImageryStoreHost {
public:
    void logEntry(const QString&) override {}
    void stopImagerySpinner() override {}
};

using Clock = std::chrono::steady_clock;

double micros(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int lookups = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    const QString folder = scratch.path() + QStringLiteral("/Imagery/");
    QDir().mkpath(folder);

    // Now is a quarter hour after the newest picture; the oldest is five years back.
    const double newest = 1.8e9 - std::fmod(1.8e9, kStep_s);
    qnd::ManualClock clock(newest + kStep_s);
    for (int i = 0; i < kEntries; ++i) {
        const QString name = ImageryDataManager::nameForDate(newest - double(i) * kStep_s);
        const int fd = ::open(QFile::encodeName(folder + name).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return 1;
        static_cast<void>(::write(fd, "jpeg", 4));
        ::close(fd);
    }

    QuietHost host;
    ImageryDataManager store(0, folder, host, clock);
    const auto built0 = Clock::now();
    store.initLocation();
    const auto built1 = Clock::now();

    std::vector<double> withRead;
    std::vector<double> indexOnly;
    const double oldest = clock.now() - 60.0 * kFiveYears_min;
    for (int i = 0; i < lookups; ++i) {
        const auto t0 = Clock::now();
        const std::optional<QByteArray> bytes = store.getPictureDataByIndex(kFiveYears_min);
        const auto t1 = Clock::now();
        const ImageryDataManager::Entry* entry = store.entryForDate(oldest);
        const auto t2 = Clock::now();
        if (!bytes || !entry) {
            std::printf("no answer at the oldest position\n");
            return 1;
        }
        withRead.push_back(micros(t0, t1));
        indexOnly.push_back(micros(t1, t2));
    }
    std::printf("index of %zu entries built in %.1f ms\n", store.index().size(),
                micros(built0, built1) / 1000.0);
    std::printf("lookup 5 years back, with the file read: best %.2f us, median %.2f us\n",
                *std::min_element(withRead.begin(), withRead.end()), bench::median(withRead));
    std::printf("lookup 5 years back, index only:         best %.3f us, median %.3f us\n",
                *std::min_element(indexOnly.begin(), indexOnly.end()), bench::median(indexOnly));
    return 0;
}
