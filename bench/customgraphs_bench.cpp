// The custom graphs' drawing cost through the controller's own graph host (station
// minutes from a data manager, statistics from a statistics manager), in a scratch
// home folder, time zone Europe/Berlin and a fixed clock:
//
// - type 0 (real time) on the shared 60-day minute archive: one web picture
//   (314 x 232, JPEG) with three series for each of the nine periods, and one
//   on-screen redraw (840 x 600) of 28 days, cold (the data manager's min/max memo
//   dropped, as each new sample does) and warm;
// - types 1 to 10 on a year of the same minutes (2004, with its hourly statistics,
//   clock at the last minute of the year): for each type and period one web
//   picture and one on-screen redraw, cold (a fresh statistics object, its extremes
//   cache empty, and the data manager's min/max memo dropped) and warm (the same
//   drawing again); the year min/max build every calendar drawing starts with; and
//   the worst case the main thread pays after each sample, one graph of each type
//   on its longest period redrawn one after the other (lines 1.5 wide, as
//   everywhere else here, and one-pixel lines);
// - the year web pictures against a widely used Python weather program's 8 ms per
//   year plot on this machine.
// Prints the best and the median of 10 runs of each figure.
//
//   customgraphs_bench [runs]     (default 10)

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "core/controller/ControllerCustomGraphHost.h"
#include "customgraphs/SeriesLists.h"
#include "customgraphs/view/CustomGraphPlotterCalendar.h"
#include "customgraphs/view/CustomGraphPlotters.h"
#include "customgraphs/view/CustomGraphView.h"
#include "drivers/api/ChannelType.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(const Clock::time_point& since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

const QSize kWeb(314, 232);
const QSize kScreen(840, 600);
constexpr int kRealTimePeriods = 9;
constexpr int kRollingLongest = 8;  // 28 days
constexpr int kCalendarYear = 3;
constexpr int kYearDays = 367;  // all of 2004 and the day before

/// What the graph host reads, switched between the two archives.
struct Station {
    QNDDataManager* dm = nullptr;
    StatsManager* stats = nullptr;
    int logged = 0;
};

ControllerCustomGraphHost::Collaborators collaboratorsOf(Station& s, qnd::Clock& clock) {
    ControllerCustomGraphHost::Collaborators with;
    with.station = [&s] { return s.dm; };
    with.units = [&s](DataTypeCode code) { return s.dm ? s.dm->get_units(code) : 0; };
    with.unitsString = [](DataTypeCode) { return QStringLiteral("u"); };
    with.stats = [&s] { return s.stats; };
    // A drawing that logs has failed somewhere: say so, the figure is suspect.
    with.log = [&s](const QString& line) {
        if (s.logged++ < 5) std::fprintf(stderr, "log: %s\n", qPrintable(line));
    };
    with.trace = [](const QString&) {};
    with.clock = &clock;
    return with;
}

/// A station with the three channels the graphs show (the real-time list is built
/// from the station's channels; without them it offers the fixed items only).
class ThreeChannels final : public customgraphs::ChannelList {
public:
    int channelCount() const override { return 3; }
    int firstChannelOfType(std::int32_t type) const override {
        for (int i = 0; i < 3; ++i)
            if (channelCode(kTypes[i]) == type) return i;
        return -1;
    }
    QString channelName(int index) const override {
        return QStringLiteral("Channel %1").arg(index + 1);
    }

private:
    static constexpr ChannelType kTypes[] = {ChannelType::OutsideTemperature, ChannelType::DewPoint,
                                             ChannelType::Pressure};
};

/// A graph of `type` and `period` showing temperature, dew point and pressure.
CustomGraphSettings settingsOf(int type, int period) {
    const ThreeChannels channels;
    const customgraphs::SeriesList list = customgraphs::seriesListForType(type, &channels);
    CustomGraphSettings s;
    s.type = type;
    s.period = period;
    s.seriesCodes.assign(list.codes.begin(), list.codes.end());
    s.seriesNames.assign(list.names.begin(), list.names.end());
    const DataTypeCode wanted[] = {DataType::Temperature, DataType::Dewpoint, DataType::Pressure};
    for (size_t n = 0; n < 3; ++n) {
        const auto at = std::find(list.codes.begin(), list.codes.end(), wanted[n]);
        if (at == list.codes.end()) {
            std::fprintf(stderr, "type %d lists no quantity %d\n", type, wanted[n]);
            continue;
        }
        s.series[n] = static_cast<int>(at - list.codes.begin());
        s.lineWidths[n] = 1.5f;
    }
    s.webWidth = kWeb.width();
    s.webHeight = kWeb.height();
    s.name = QStringLiteral("Bench");
    return s;
}

std::unique_ptr<CustomGraphView> viewOf(CustomGraphHost& host, int type, int period) {
    auto view = std::make_unique<CustomGraphView>(&host, kWeb);
    view->setSettings(settingsOf(type, period));
    view->setType(type);
    if (!view->getGraphPlotter()) std::fprintf(stderr, "no plotter for type %d\n", type);
    return view;
}

double webPicture(const CustomGraphView& view) {
    const auto start = Clock::now();
    const QByteArray jpeg = view.getAsJpeg();
    const double took = ms(start);
    if (jpeg.isEmpty()) std::fprintf(stderr, "no web picture drawn\n");
    return took;
}

double screenRedraw(const CustomGraphView& view) {
    const auto start = Clock::now();
    const QImage image = view.render(kScreen);
    const double took = ms(start);
    if (image.isNull()) std::fprintf(stderr, "no screen picture drawn\n");
    return took;
}

void row(const char* label, const std::vector<double>& runs) {
    const bench::Figures f = bench::figuresOf(runs);
    std::printf("  %-52s %10.2f %10.2f\n", label, f.best, f.median);
}

/// The year's statistics: the archive's own manager and a statistics object that a
/// cold run replaces (the controller does the same when a new month begins).
struct YearStats {
    YearStats(QNDDataManager& dm, DataManagerHost& host, qnd::Defaults& defaults)
        : dm_(dm), host_(host), defaults_(defaults), manager(statsHost, defaults) {
        statsHost.dms[0] = &dm;
        forget(true, true);
    }
    ~YearStats() { statsHost.stats = {}; }
    /// Drops the statistics object's extremes cache and/or the data manager's min/max
    /// memo. The memo is keyed on the newest stored minute, so every new sample drops
    /// it too; reading the same units again drops it without touching the data.
    void forget(bool extremes, bool memo) {
        if (extremes)
            statsHost.stats[0] = std::make_shared<StatsManagerThread>(0, &dm_, host_, defaults_);
        if (memo) dm_.set_units();
    }

    QNDDataManager& dm_;
    DataManagerHost& host_;
    qnd::Defaults& defaults_;
    bench::BenchStatsHost statsHost;
    StatsManager manager;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::string home =
        (QDir::tempPath() + QStringLiteral("/qnd-customgraphs-bench-XXXXXX")).toStdString();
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
    const double recent = storecal::localMidnight(2024, 3, 15) + 12 * 3600 + 30 * 60;
    qnd::ManualClock clock(recent);
    qnd::Clock::setShared(&clock);
    bench::QuietHost quiet;
    Station station;
    ControllerCustomGraphHost host(collaboratorsOf(station, clock));

    std::printf("custom graphs in %s, best and median of %d runs (ms)\n", home.c_str(), runs);
    std::printf("  %-52s %10s %10s\n", "", "best", "median");

    // ---- type 0 on the 60-day minute archive ----
    {
        const auto made = Clock::now();
        {
            QNDDataManager dm(0, quiet, defaults);
            bench::writeMinuteArchive(dm, recent, 60);
        }
        std::printf("60-day minute archive (location 1): %.0f ms\n", ms(made));
        QNDDataManager dm(0, quiet, defaults);
        dm.init();
        station.dm = &dm;
        std::printf("type 0, real time, three series (cold: the min/max memo dropped)\n");
        const QStringList titles = makeCustomGraphPlotter(0)->periodTitles(host);
        for (int period = 0; period < kRealTimePeriods; ++period) {
            const auto view = viewOf(host, 0, period);
            std::vector<double> cold, warm;
            for (int r = 0; r < runs; ++r) {
                dm.set_units();
                cold.push_back(webPicture(*view));
                warm.push_back(webPicture(*view));
            }
            const std::string title = titles.value(period).toStdString();
            row(("web cold    " + title).c_str(), cold);
            row(("web warm    " + title).c_str(), warm);
        }
        const auto view = viewOf(host, 0, kRealTimePeriods - 1);
        std::vector<double> cold, warm;
        for (int r = 0; r < runs; ++r) {
            dm.set_units();
            cold.push_back(screenRedraw(*view));
            warm.push_back(screenRedraw(*view));
        }
        const std::string title = titles.value(kRealTimePeriods - 1).toStdString();
        row(("screen cold " + title).c_str(), cold);
        row(("screen warm " + title).c_str(), warm);
        station.dm = nullptr;
    }

    // ---- types 1 to 10 on a generated year with its hourly statistics ----
    const double yearEnd = storecal::localMidnight(2004, 12, 31) + 23 * 3600 + 59 * 60 + 30;
    clock.setNow(yearEnd);
    {
        const auto made = Clock::now();
        QNDDataManager dm(0, quiet, defaults);
        bench::writeMinuteArchive(dm, yearEnd, kYearDays);
        std::printf("%d-day minute archive with hourly statistics to 31 Dec 2004: %.0f ms\n",
                    kYearDays, ms(made));
    }
    QNDDataManager dm(0, quiet, defaults);
    dm.init();
    station.dm = &dm;
    YearStats year(dm, quiet, defaults);
    station.stats = &year.manager;

    {
        const calendarplot::CalendarWindow window =
            calendarplot::calendarWindow(kCalendarYear, calendarplot::localNow(clock.now()));
        std::vector<double> cold, warm;
        bool valid = false;
        for (int r = 0; r < runs; ++r) {
            year.forget(false, true);
            for (std::vector<double>* into : {&cold, &warm}) {
                const auto start = Clock::now();
                const MinMaxStruct record = host.stationData()->initMinMaxRecords(
                    static_cast<float>(window.startIndex) / 60.0f, 0, false, false);
                into->push_back(ms(start));
                valid = record.valid;
            }
        }
        std::printf("year min/max build (initMinMaxRecords, %d minutes)%s\n", window.startIndex,
                    valid ? "" : "  (no valid record!)");
        row("build, memo dropped", cold);
        row("build, answered by the memo", warm);
    }

    // Cold: both caches dropped; warm: the same drawing again.
    std::printf("types 1-10 (cold: extremes cache and min/max memo dropped)\n");
    struct YearPlot {
        int type;
        double cold;
        double warm;
    };
    std::vector<YearPlot> yearPlots;
    for (int type = 1; type <= 10; ++type) {
        const QStringList titles = makeCustomGraphPlotter(type)->periodTitles(host);
        std::printf("type %d\n", type);
        for (int period = 0; period < titles.size(); ++period) {
            const auto view = viewOf(host, type, period);
            std::vector<double> coldWeb, warmWeb, coldScreen, warmScreen;
            for (int r = 0; r < runs; ++r) {
                year.forget(true, true);
                coldWeb.push_back(webPicture(*view));
                warmWeb.push_back(webPicture(*view));
                year.forget(true, true);
                coldScreen.push_back(screenRedraw(*view));
                warmScreen.push_back(screenRedraw(*view));
            }
            const std::string title = titles.value(period).toStdString();
            row(("web cold    " + title).c_str(), coldWeb);
            row(("web warm    " + title).c_str(), warmWeb);
            row(("screen cold " + title).c_str(), coldScreen);
            row(("screen warm " + title).c_str(), warmScreen);
            if (type >= 4 && period == kCalendarYear)
                yearPlots.push_back(
                    {type, bench::figuresOf(coldWeb).best, bench::figuresOf(warmWeb).best});
        }
    }

    // The main thread redraws every open graph after each sample.
    {
        std::vector<std::unique_ptr<CustomGraphView>> views;
        for (int type = 1; type <= 10; ++type)
            views.push_back(viewOf(host, type, type <= 3 ? kRollingLongest : kCalendarYear));
        const auto redrawAll = [&views](std::vector<double>& into) {
            const auto start = Clock::now();
            for (const auto& view : views) (void)view->render(kScreen);
            into.push_back(ms(start));
        };
        std::printf("worst case: types 1-3 on 28 days and 4-10 on the year, 840 x 600 each\n");
        // The editor's width 0 draws one-pixel lines; a wider pen is stroked as an outline.
        for (const float width : {1.5f, 0.0f}) {
            for (const auto& view : views)
                for (int n = 1; n <= 3; ++n) view->setSeriesLineWidth(n, width);
            std::vector<double> cold, sample, warm;
            for (int r = 0; r < runs; ++r) {
                year.forget(true, true);
                redrawAll(cold);
                year.forget(false, true);
                redrawAll(sample);
                redrawAll(warm);
            }
            const std::string lines = width > 0.0f ? ", lines 1.5 wide" : ", lines width 0";
            row(("ten redraws, both caches dropped" + lines).c_str(), cold);
            row(("ten redraws after a sample" + lines).c_str(), sample);
            row(("ten redraws, both warm" + lines).c_str(), warm);
        }
    }

    // A widely used Python weather program's year plots on this machine: 15 in 0.12 s.
    std::printf("year web pictures (best) against 8 ms per plot\n");
    std::printf("  %-7s %10s %8s %10s %8s\n", "", "cold ms", "ratio", "warm ms", "ratio");
    double coldTotal = 0.0;
    double warmTotal = 0.0;
    for (const YearPlot& p : yearPlots) {
        coldTotal += p.cold;
        warmTotal += p.warm;
        std::printf("  type %-2d %10.2f %8.2f %10.2f %8.2f\n", p.type, p.cold, p.cold / 8.0, p.warm,
                    p.warm / 8.0);
    }
    if (!yearPlots.empty()) {
        const double n = static_cast<double>(yearPlots.size());
        std::printf("  mean    %10.2f %8.2f %10.2f %8.2f\n", coldTotal / n, coldTotal / n / 8.0,
                    warmTotal / n, warmTotal / n / 8.0);
    }

    if (station.logged > 0) std::printf("log lines during drawing: %d\n", station.logged);
    station = {};
    qnd::Clock::setShared(nullptr);
    QDir(QString::fromStdString(home)).removeRecursively();
    return 0;
}
