#pragma once
// What the benchmarks share: deterministic archives of the station's location
// (diurnal temperature, drifting pressure, wind with gusts, rain events), of every
// minute for 60 days or of every 5 minutes for years, written into a scratch home, a quiet host for
// its data manager, and the graph host the web pictures are drawn through.
//
// Thread-safety: the benchmark's thread.

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "gauges/graphs/GraphHost.h"
#include "store/DataManagerHost.h"
#include "store/StatsHost.h"

class QNDDataManager;
class StatsManagerThread;

namespace bench {

class QuietHost final : public DataManagerHost {
public:
    void logEntry(const QString&) override {}
    void consoleTrace(const QString&) override {}
    void fatalStop(const QString& title, const QString& message) override;
    void reinitStats(int) override {}
};

/// The statistics' view of the benchmark's data managers and hourly statistics.
class BenchStatsHost final : public StatsHost {
public:
    QNDDataManager* dataManager(int location) override {
        return dms[static_cast<std::size_t>(location)];
    }
    std::shared_ptr<StatsManagerThread> statsManagerThread(int location) override {
        return stats[static_cast<std::size_t>(location)];
    }
    QString getUnitsString(DataTypeCode) override { return QStringLiteral("u"); }
    QString getUnitsStringAbs(DataTypeCode) override { return QStringLiteral("u"); }
    bool isLocationInUse(int location) override {
        return dms[static_cast<std::size_t>(location)] != nullptr;
    }
    bool channelExists(int) override { return true; }
    std::optional<float> stationRain24Hour_mm() override { return 0.0f; }
    void logEntry(const QString&) override {}
    void consoleTrace(const QString&) override {}
    bool sendEmail(const QString&, const QString&, const QString&) override { return false; }

    std::array<QNDDataManager*, 3> dms{};
    std::array<std::shared_ptr<StatsManagerThread>, 3> stats;
};

/// The best and the median of a benchmark's runs.
struct Figures {
    double best = 0.0;
    double median = 0.0;
};
Figures figuresOf(std::vector<double> runs);

/// Writes `days` days of minutes up to `now` into the location's month files.
void writeMinuteArchive(QNDDataManager& dm, double now, int days);

/// Writes one reading every 5 minutes (on the 5-minute grid) for `years` x 365 days
/// up to `now` into the location's month files and their hourly statistics files,
/// through the data manager's own month writer, with the fill copies the program
/// keeps between readings: the files are what the program writes for those
/// readings, and hourly statistics rebuilt from the month files are the same. Besides the minute
/// archive's curves the readings have a season, cloud that dims solar and UV in daytime, and a
/// conditions text. Uses the shared clock (a month's last-sample date), so set it to `now` first.
/// Deterministic: the same `now` and `years` give the same files.
void writeFiveMinuteArchive(QNDDataManager& dm, double now, int years);

/// The station's data manager as the graphs read it.
class ManagerLocation final : public GraphLocationData {
public:
    explicit ManagerLocation(QNDDataManager& m) : m_(m) {}
    float valueAt(GraphQuantity q, int i) override;
    int isEntryValid(int i) override;
    void readMinutes(GraphQuantity q, int first, int count, int step, float* values,
                     int* validations) override;
    int indexModDay(int i) override;
    std::vector<raincounter::RepeatedRun> repeatedRuns(int oldest, int newest) override;
    std::optional<double> dateOfLastSample() override;
    int units(DataTypeCode code) override;
    MinMaxStruct buildGraphExtremes(float hours, int start, bool adjust) override;

private:
    QNDDataManager& m_;
};

/// The web location's record rounded outward to tens (wind direction as it is).
class BenchHost final : public GraphHost {
public:
    explicit BenchHost(GraphLocationData& station) : station_(station) {}
    GraphLocationData* location(int i) override { return i == 0 ? &station_ : nullptr; }
    GraphSettings settings() override { return settings_; }
    unsigned scrollIndex() override { return 0; }
    AxisPair axisRange(DataTypeCode code, AxisScope, bool, int location,
                       const GraphExtremes& e) override;
    GraphSettings settings_;

private:
    GraphLocationData& station_;
};

}  // namespace bench
