// The web graph pictures' drawing cost: a deterministic 60-day minute archive of
// the station's location (diurnal temperature, drifting pressure, wind with gusts,
// rain events) is written in a scratch home folder, then the fifteen pictures the
// custom web pages ask for (location 1, web style, 500 × 180) are drawn and encoded
// for Scale 1, 7, 14, 28 and 50. Cold: a data manager just set up over the archive
// (months read from disk, nothing remembered); warm: the same manager again.
// Prints, per Scale, the best and the median of 10 runs of the fifteen, and the
// comparison with a widely used Python weather program measured on this machine.
//
//   graphs_bench [runs]     (default 10)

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

#include "gauges/graphs/GraphHost.h"
#include "gauges/graphs/WebGraphView.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"

namespace {

class QuietHost final : public DataManagerHost {
public:
    void logEntry(const QString&) override {}
    void consoleTrace(const QString&) override {}
    void fatalStop(const QString& title, const QString& message) override {
        std::fprintf(stderr, "fatal stop: %s %s\n", qPrintable(title), qPrintable(message));
    }
    void reinitStats(int) override {}
};

/// The station's data manager as the graphs read it.
class ManagerLocation final : public GraphLocationData {
public:
    explicit ManagerLocation(QNDDataManager& m) : m_(m) {}
    float valueAt(GraphQuantity q, int i) override {
        switch (q) {
            case GraphQuantity::Temperature:
                return m_.getTemperatureAtIndexConverted(i);
            case GraphQuantity::Dewpoint:
                return m_.getDewpointAtIndexConverted(i);
            case GraphQuantity::Windchill:
                return m_.getWindchillAtIndexConverted(i);
            case GraphQuantity::Pressure:
                return m_.getPressureAtIndexConverted(i);
            case GraphQuantity::Windspeed:
                return m_.getWindspeedAtIndexConverted(i);
            case GraphQuantity::Gust:
                return m_.getGustAtIndexConverted(i);
            case GraphQuantity::RainRate:
                return m_.getPrecipitationAtIndexConverted(i);
            case GraphQuantity::WindDirection:
                return m_.getWinddirectionAtIndex(i);
            case GraphQuantity::Humidity:
                return m_.getRHAtIndexConverted(i);
            case GraphQuantity::IndoorHumidity:
                return m_.getIntRHAtIndexConverted(i);
            case GraphQuantity::IndoorTemperature:
                return m_.getIntTemperatureAtIndexConverted(i);
            case GraphQuantity::HeatIndex:
                return m_.getHeatIndexAtIndexConverted(i);
            case GraphQuantity::CloudBase:
                return m_.getCloudBaseAtIndexConverted(i);
            case GraphQuantity::SolarRadiation:
                return m_.getSolarRadiationAtIndexConverted(i);
            case GraphQuantity::UVIndex:
                return m_.getUVAtIndexConverted(i);
            case GraphQuantity::TotalRain:
                return m_.getTotalRainInMMAtIndexConverted(i);
        }
        return 0.0f;
    }
    int isEntryValid(int i) override { return m_.isEntryValid(i); }
    void readMinutes(GraphQuantity q, int first, int count, int step, float* values,
                     int* validations) override {
        m_.readIndexRange(codeOf(q), first, count, step, values, validations);
    }
    int indexModDay(int i) override { return m_.getIndexModDay(i); }
    std::optional<double> dateOfLastSample() override {
        const double t = m_.get_date_of_last_sample();
        return t > 0.0 ? std::optional<double>(t) : std::nullopt;
    }
    int units(DataTypeCode code) override { return m_.get_units(code); }
    MinMaxStruct buildGraphExtremes(float hours, int start, bool adjust) override {
        return m_.initMinMaxOverPeriodInHours(hours, start, false, adjust);
    }

private:
    QNDDataManager& m_;
};

float entry(const MinMaxStruct& m, DataTypeCode code, bool max) {
    switch (code) {
        case 1:
            return max ? m.max_temp : m.min_temp;
        case 2:
            return max ? m.max_dew : m.min_dew;
        case 3:
            return max ? m.max_windchill : m.min_windchill;
        case 4:
            return max ? m.max_pressure : m.min_pressure;
        case 5:
            return max ? m.max_windspeed : m.min_windspeed;
        case 6:
            return max ? 0.0f : 360.0f;
        case 7:
            return max ? m.max_precipitation : m.min_precipitation;
        case 8:
            return max ? m.max_cum_precipitation : m.min_cum_precipitation;
        case 9:
            return max ? m.max_rh : m.min_rh;
        case 10:
            return max ? m.max_int_hum : m.min_int_hum;
        case 11:
            return max ? m.max_int_temp : m.min_int_temp;
        case 12:
            return max ? m.max_windgust : m.min_windgust;
        case 15:
            return max ? m.max_heatindex : m.min_heatindex;
        case 16:
            return max ? m.max_cloudbase : m.min_cloudbase;
        case 17:
            return max ? m.max_solar_radiation : m.min_solar_radiation;
        case 18:
            return max ? m.max_uv : m.min_uv;
        default:
            return max ? -10000.0f : 100000.0f;
    }
}

/// The web location's record rounded outward to tens (wind direction as it is).
class BenchHost final : public GraphHost {
public:
    explicit BenchHost(GraphLocationData& station) : station_(station) {}
    GraphLocationData* location(int i) override { return i == 0 ? &station_ : nullptr; }
    GraphSettings settings() override { return settings_; }
    unsigned scrollIndex() override { return 0; }
    AxisPair axisRange(DataTypeCode code, AxisScope, bool, int location,
                       const GraphExtremes& e) override {
        const auto& record = e.records[static_cast<size_t>(std::clamp(location, 0, 2))];
        if (!record) return {100000.0f, -10000.0f};
        float lo = entry(*record, code, false);
        float hi = entry(*record, code, true);
        if (code == 6) return {lo, hi};
        if (lo == hi) hi = lo + 1.0f;
        return {std::floor(lo / 10.0f) * 10.0f, std::ceil(hi / 10.0f) * 10.0f};
    }
    GraphSettings settings_;

private:
    GraphLocationData& station_;
};

/// One deterministic minute of the archive.
SampleRecord minuteAt(double t, long minute, float& counter) {
    const double day = 86400.0;
    const double phase = std::fmod(t, day) / day * 2.0 * M_PI;
    SampleRecord r;
    r.core.time_of_sample = t;
    r.core.validation = kGoodSample;
    const float temperature =
        static_cast<float>(8.0 + 7.0 * std::sin(phase - 2.0) + 3.0 * std::sin(minute / 9000.0));
    r.set(SampleField::Temperature, temperature);
    r.set(SampleField::DewPoint, temperature - 4.0f - 2.0f * static_cast<float>(std::cos(phase)));
    r.set(SampleField::WindChill, temperature - 1.5f);
    r.set(SampleField::Pressure, static_cast<float>(1013.0 + 12.0 * std::sin(minute / 5000.0) +
                                                    0.4 * std::sin(minute / 97.0)));
    const float wind =
        static_cast<float>(12.0 + 8.0 * std::sin(minute / 700.0) + 3.0 * std::sin(minute * 0.37));
    r.set(SampleField::WindSpeed, std::max(0.0f, wind));
    r.set(
        SampleField::Gust,
        std::max(0.0f, wind * 1.4f + 4.0f * static_cast<float>(std::abs(std::sin(minute * 1.3)))));
    r.set(SampleField::WindDirection,
          static_cast<float>(std::fmod(200.0 + 90.0 * std::sin(minute / 3000.0) + 360.0, 360.0)));
    r.set(SampleField::Humidity, static_cast<float>(70.0 - 20.0 * std::sin(phase - 2.0)));
    // A shower of two hours every third day in the afternoon.
    const long dayIndex = minute / 1440;
    const long minuteOfDay = minute % 1440;
    const float rate = dayIndex % 3 == 0 && minuteOfDay > 900 && minuteOfDay < 1020
                           ? static_cast<float>(3.0 + 2.0 * std::sin(minute / 7.0))
                           : 0.0f;
    counter += rate / 60.0f;
    r.set(SampleField::RainRate, rate);
    r.set(SampleField::RainTotal, counter);
    r.set(SampleField::IndoorTemperature, 20.0f + 0.5f * static_cast<float>(std::sin(phase)));
    r.set(SampleField::IndoorHumidity, 45.0f);
    r.set(SampleField::Solar,
          static_cast<float>(std::max(0.0, 700.0 * std::sin(phase - M_PI / 2.0))));
    r.set(SampleField::UV, static_cast<float>(std::max(0.0, 5.0 * std::sin(phase - M_PI / 2.0))));
    return r;
}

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

struct Figures {
    double best = 0.0;
    double median = 0.0;
};

Figures figuresOf(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    return {runs.front(), n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2.0};
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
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
    QuietHost host;

    // The archive: 60 days up to the current minute, station readings only.
    const auto made = std::chrono::steady_clock::now();
    {
        QNDDataManager dm(0, host, defaults);
        dm.setLocationForTest();
        const double first = std::floor((now - 60.0 * 86400.0) / 60.0) * 60.0;
        float counter = 250.0f;
        int heldMonth = -1;
        long minute = 0;
        for (double t = first; t <= now; t += 60.0, ++minute) {
            const storecal::LocalFields f = storecal::localFields(t);
            if (f.month != heldMonth) {
                if (heldMonth >= 0) (void)dm.saveDataSet();
                (void)dm.initialiseMonth(storecal::localMidnight(f.year, f.month, 1), false);
                heldMonth = f.month;
            }
            (void)dm.setSampleByDate(t, minuteAt(t, minute, counter));
        }
        (void)dm.saveDataSet();
    }
    std::printf("60-day minute archive (location 1) in %s: %.0f ms\n", home.c_str(), ms(made));
    std::printf("15 web pictures (500 x 180, JPEG quality 90), best and median of %d runs\n", runs);
    std::printf("  %-6s %-5s %12s %12s %12s %12s\n", "Scale", "", "best ms", "median ms",
                "best/pic", "median/pic");

    double bestTotals[5][2] = {};
    const int scales[] = {1, 7, 14, 28, 50};
    for (size_t s = 0; s < std::size(scales); ++s) {
        std::vector<double> cold;
        std::vector<double> warm;
        for (int r = 0; r < runs; ++r) {
            QNDDataManager dm(0, host, defaults);
            dm.init();
            dm.setTimeOfLastGoodSample(0);
            ManagerLocation station(dm);
            BenchHost graphs(station);
            graphs.settings_.scale = scales[s];
            graphs.settings_.inUse = {true, false, false};
            WebGraphView web(graphs);
            cold.push_back(fifteen(web));
            warm.push_back(fifteen(web));
        }
        const Figures c = figuresOf(cold);
        const Figures w = figuresOf(warm);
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
