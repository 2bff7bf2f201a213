// The longest gap the station's archive can be asked for again at a start
// (OwedArchiveGaps::kLongestArchiveMinutes, about 213 days), as a damaged record of
// the owed gaps ("0 4102444800") is cut to: what it costs where.
//
//   - The station driver thread: the network-logger driver answers every minute of it
//     from its kept copy of a full archive (2,560 records, one every two hours), as
//     getHistoricalWeather() does after its download, which any catch-up makes anyway.
//   - The main thread: the station's location starts with nine empty months and the
//     damaged record, then stores a reading, which asks the archive for the whole cut
//     gap (answered at once by an archive of the same two-hour records) and merges it.
//
// Prints the times, the minutes asked and the peak memory. Goal: a few seconds each,
// once: the readings that fall due meanwhile are the catch-up's own minutes.
//
//   owedgap_bench

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench/support/BenchArchive.h"
#include "bench/support/BenchHome.h"
#include "drivers/NetLoggerDriver/VantageArchive.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "store/DataPaths.h"
#include "store/LocalCalendar.h"
#include "store/OwedArchiveGaps.h"
#include "store/QNDDataManager.h"
#include "store/StationHistorySource.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kRecords = 2560;
constexpr int kPeriodMinutes = 120;
constexpr int kMinutes = OwedArchiveGaps::kLongestArchiveMinutes;

double secondsSince(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

/// The driver's side: its answers from a kept full archive, question by question.
void driverAnswers(double now) {
    namespace record = vantage::record;
    QList<QVariantMap> sorted;
    const char* const keys[] = {
        record::kTemperature, record::kDewpoint,       record::kWindChill,
        record::kHumidity,    record::kPressure,       record::kWindSpeed,
        record::kWindGust,    record::kWindDirection,  record::kRainRate,
        record::kTotalRain,   record::kPeriodRain,     record::kSolar,
        record::kUV,          record::kInsideHumidity, record::kInsideTemperature,
        record::kET};
    for (int i = kRecords - 1; i >= 0; --i) {
        QVariantMap r;
        const qint64 stamp =
            static_cast<qint64>(now) - static_cast<qint64>(i) * kPeriodMinutes * 60;
        r.insert(QLatin1String(record::kDateTime),
                 QDateTime::fromSecsSinceEpoch(stamp).toLocalTime());
        for (const char* k : keys) r.insert(QLatin1String(k), 10.0);
        sorted.append(r);
    }
    const auto timeOf = [](const QVariantMap& r) {
        return r.value(QLatin1String(record::kDateTime)).toDateTime();
    };
    HistoricalReading h;
    int answered = 0;
    const Steady::time_point start = Steady::now();
    for (int j = 0; j < kMinutes; ++j) {
        const double date = now - 60.0 * (kMinutes - j);
        const QDateTime wanted = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date * 1000.0));
        std::memset(static_cast<void*>(&h), 0, sizeof h);
        const qint64 wall = vantage::wallSecondsOf(wanted);
        if (wall < vantage::wallSecondsOf(timeOf(sorted.first()))) continue;
        if (wall > vantage::wallSecondsOf(timeOf(sorted.last())) + kPeriodMinutes * 60) continue;
        const qsizetype index = vantage::recordIndexAtOrBefore(sorted, wanted);
        if (index < 0) continue;
        vantage::fillHistoricalReading(sorted.at(index), h, true);
        h.total_rain_in_mm = vantage::dayRainAt(sorted.at(index), wanted);
        ++answered;
    }
    const double took = secondsSince(start);
    std::printf("  driver thread: %d minutes asked, %d answered     %8.2f s (%.1f us a minute)\n",
                kMinutes, answered, took, took * 1e6 / kMinutes);
}

/// The station's archive as the store asks it: every minute answered by the record
/// of its two-hour period.
class TwoHourArchive final : public StationHistorySource {
public:
    void stopWeatherUpdateThread(bool) override {}
    void startWeatherUpdateThread() override {}
    int getSampleTimeInMinutes() override { return 1; }
    void reset_AS_lockout() override {}
    void setUpdateMinMaxAfterHistorical() override {}
    void closeHistoricalProgress() override {}
    void downloadHistoricalFromHW(double) override {}
    bool getHistoricalFromHW(double date, HistoricalReading& where) override {
        ++questions;
        const double period = std::floor(date / (kPeriodMinutes * 60.0));
        where.ext_temperature_in_C = static_cast<float>(std::fmod(period, 30.0));
        where.got_ext_temperature = true;
        where.rel_pressure_in_MB = 1010.0f;
        where.got_rel_pressure = true;
        where.total_rain_in_mm = 0.0f;
        return true;
    }

    long questions = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> home = bench::makeScratchHome("owedgap");
    if (!home) return 1;
    QCoreApplication app(argc, argv);
    QTemporaryDir settings;
    if (!settings.isValid()) return 1;
    qnd::Defaults defaults(settings.filePath(QStringLiteral("owedgap.conf")));
    defaults.setString(QStringLiteral("Location1InUse"), QStringLiteral("YES"));
    const double now = storecal::localMidnight(2026, 12, 15) + 12 * 3600.0 + 90.0;
    qnd::ManualClock clock(now);
    qnd::Clock::setShared(&clock);

    std::printf("the longest owed gap: %d minutes, asked once\n", kMinutes);
    driverAnswers(now);

    bench::QuietHost host;
    TwoHourArchive archive;
    {
        // Nine months back: the months between are started empty at the start.
        clock.setNow(storecal::localMidnight(2026, 3, 1) + 60.0);
        QNDDataManager before(0, host, defaults);
        (void)before.check_QND_data_directory();
        if (!before.initialiseMonth(storecal::localMidnight(2026, 3, 1), false) ||
            !before.saveDataSet()) {
            std::fprintf(stderr, "owedgap_bench: cannot write the first month\n");
            return 1;
        }
    }
    QFile owed(DataPaths::dataFolder() + QStringLiteral("/Location1/ArchiveGaps.txt"));
    if (!owed.open(QIODevice::WriteOnly) || owed.write("0 4102444800\n") < 0) return 1;
    owed.close();

    clock.setNow(now);
    QNDDataManager dm(0, host, defaults);
    dm.setHistorySource(&archive);
    Steady::time_point start = Steady::now();
    dm.init();
    const double started = secondsSince(start);
    const std::vector<OwedArchiveGaps::Gap>& gaps = dm.owedArchiveGaps().gaps();
    const long kept =
        gaps.empty() ? 0 : std::lround((gaps.back().last - gaps.front().first) / 60.0) + 1;
    std::printf("  main thread: start, the record cut to %ld minutes   %8.2f s\n", kept, started);

    ReadingToStore r;
    r.temperature = 12.0f;
    r.pressure = 1010.0f;
    start = Steady::now();
    dm.insert_reading(r);
    const double stored = secondsSince(start);
    std::printf("  main thread: the reading, the gap asked and merged %8.2f s (%ld questions)\n",
                stored, archive.questions);
    std::printf("  still owed: %zu gap(s); peak memory %ld kB\n",
                dm.owedArchiveGaps().gaps().size(), bench::peakResidentKB());
    qnd::Clock::setShared(nullptr);
    QDir(QString::fromStdString(*home)).removeRecursively();
    return 0;
}
