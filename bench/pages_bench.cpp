// One full cycle of the custom web pages on a test archive: the fifteen graph
// pictures drawn from a deterministic 60-day minute archive (as graphs_bench makes
// it), the eighteen gauge pictures of a web gauge panel, and a template set whose
// pages use every macro, the custom-graph and counted-journal tags and 36 STAT$
// tags, expanded, entity-passed and written atomically into a scratch output
// folder. The cycle is driven on a ManualClock, so its pauses (0.2 s after each
// graph) cost nothing here; what is timed is the work.
//
// The statistics query tags are answered by the program's own pass over the
// archive's hourly statistics, and the entity pass is the program's. Macro values
// come from the archive's data manager (key texts, tendency, wind direction) and
// fixed stand-in texts for the rest.
//
// Prints the machine and its load at the start, the best and median of the runs for
// the whole cycle, the pictures and the pages, and the time per page and per
// picture; then one page and the whole cycle against the Python weather program's
// figures on this kind of machine (one page 62 ms, a page cycle 1.44 s; goal: keep
// about 30 times faster), and per page and per picture against its figures of an
// earlier measurement (a template file in about 40 ms, a plot image in about 12 ms).
//
//   pages_bench [runs]     (default 10)
// Pin it to one processor (taskset -c N) so that figures compare.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "bench/support/BenchReport.h"
#include "gauges/graphs/GraphHost.h"
#include "gauges/graphs/WebGraphView.h"
#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/GaugePanelHost.h"
#include "gauges/panel/GaugePictureFiles.h"
#include "gauges/panel/currentConditionsView.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/pages/CustomWebPagesWorker.h"
#include "publish/pages/PageMacros.h"
#include "publish/pages/PagesHost.h"
#include "publish/templates/HtmlEntities.h"
#include "publish/templates/QueryTags.h"
#include "publish/templates/StoreQueryTagSource.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"

namespace {

using Clock = std::chrono::steady_clock;

/// This thread's processor time, in milliseconds: the work without the waits for
/// the disk or for other programs on a shared machine.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double msSince(const Clock::time_point& since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

class PanelHost final : public GaugePanelHost {
public:
    int get_units(DataTypeCode) override { return 0; }
    double convert(float value, DataTypeCode) override { return value; }
    float getPressure3HoursAgoConverted() override { return 1012.0f; }
    void getWindRunData(WindRunData& data, int, int) override {
        for (int i = 0; i < 360; ++i) data.windrun_buckets[i] = i > 180 && i < 300 ? 0.5f : 0.0f;
        data.windrun_max = 0.5f;
    }
    QString getUnitsString(DataTypeCode) override { return QStringLiteral("km"); }
    MinMaxStruct getMinMaxTodayConverted() override { return {}; }
    void force_redraw(int) override {}
    GaugeDriver* customWebPagesThread() override { return nullptr; }
    void consoleTrace(const QString&) override {}
};

/// The pages' host: the real graph and gauge pictures, timed.
class TimedPagesHost final : public PagesHost {
public:
    TimedPagesHost(WebGraphView& graphs, currentConditionsView& panel)
        : graphs_(graphs), panel_(panel) {}
    void do_log_entry(const QString& text) override {
        if (text.contains(QLatin1String("rror")) || text.contains(QLatin1String("unavailable")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool get_have_hw_wx() override { return true; }
    bool IsQNDReady() override { return true; }
    QByteArray webGraphViewDraw(DataTypeCode code, int location) override {
        const auto start = Clock::now();
        const double cpu = cpuMs();
        QByteArray jpeg = graphs_.webGraphViewDraw(code, location);
        graphs_ms += msSince(start);
        pictures_cpu_ms += cpuMs() - cpu;
        if (!jpeg.isEmpty()) ++pictures;
        return jpeg;
    }
    qnd::Status dumpGauges(const QString& folder) override {
        const auto start = Clock::now();
        const double cpu = cpuMs();
        qnd::Status s = GaugePictureFiles::dumpGauges(
            panel_, folder, [](const QString& t) { std::fprintf(stderr, "%s\n", qPrintable(t)); },
            std::chrono::milliseconds(0));
        gauges_ms += msSince(start);
        pictures_cpu_ms += cpuMs() - cpu;
        if (s.ok()) pictures += 18;
        return s;
    }
    void webGaugeTick(currentConditionsView*) override {}
    void closeWebcamWindow() override {}
    void updatePrefsPaneWithCustomWebStatus(int) override {}

    double graphs_ms = 0.0;
    double gauges_ms = 0.0;
    double pictures_cpu_ms = 0.0;
    int pictures = 0;

private:
    WebGraphView& graphs_;
    currentConditionsView& panel_;
};

class ArchiveMacroSource final : public MacroSource {
public:
    explicit ArchiveMacroSource(QNDDataManager& dm, double now) : dm_(dm), now_(now) {}
    int getWebCamStatus() override { return 0; }
    QString journalHTML(int) override { return QStringLiteral("<p>No journal entries.</p>"); }
    std::optional<QString> journalHTML(int, int count) override {
        QString html;
        for (int i = 0; i < count; ++i)
            html += QStringLiteral("<p>Entry %1: frost at dawn</p>").arg(i);
        return html;
    }
    SunTexts sunTexts() override {
        return {"06:21", "18:12", "05:21", "17:12", "11:51",
                "06:19", "18:14", "05:19", "17:14", "11:55"};
    }
    std::optional<QString> statsString() override {
        return QStringLiteral("<pre>statistics</pre>");
    }
    std::optional<QString> statsForLocation(int) override {
        return QStringLiteral("<pre>statistics of one location</pre>");
    }
    QString barometricTrendString() override { return dm_.getBarometericTrendString(); }
    QString windDirection16ShortString() override { return dm_.getWindDirection16ShortString(); }
    void generateWebKeyData() override { dm_.generateWebKeyData(); }
    std::optional<QString> keyText(int k) override { return dm_.getDataAsString(k); }
    std::optional<QString> currentForecast() override { return QStringLiteral("Fair"); }
    std::optional<QString> uptimeString() override { return QStringLiteral("3 days 2 hours"); }
    double rainStormValue() override { return 4.2; }
    std::optional<double> rainStormStartDate() override { return now_ - 86400.0; }
    std::optional<QString> lastRainDateString() override { return QStringLiteral("Yesterday"); }
    QString unitsString(DataTypeCode code) override {
        return code == 1 ? QString::fromUtf8(
                               "\xc2\xb0"
                               "C")
                         : QStringLiteral("mm");
    }
    bool showSolarGauge() override { return true; }
    double programNow() override { return now_; }

private:
    QNDDataManager& dm_;
    double now_;
};

/// A page that uses every macro of the table, the counted-journal and custom-graph
/// tags and 36 STAT$ tags, in a table of rows as a user's page would.
QByteArray templateText() {
    QByteArray text = "<html><head><title>Weather at L$</title></head><body><table>\n";
    for (const QString& name : PageMacros::macroNames()) {
        const QString used = name == QLatin1String("COUNTEDJOURNT$n$")
                                 ? QStringLiteral("COUNTEDJOURNT$3$ CUSTOMGRAPH$1$")
                                 : name;
        text += "<tr><td>" + used.toUtf8() + "</td></tr>\n";
    }
    const char* variables[] = {"TEMPERATURE", "DEWPOINT", "PRESSURE",
                               "WINDSPEED",   "RAIN",     "EXTHUMIDITY"};
    const char* functions[] = {"MAX", "MIN", "AVERAGE"};
    const char* ranges[] = {"TODAY", "YESTERDAY"};
    for (const char* v : variables)
        for (const char* fn : functions)
            for (const char* r : ranges)
                text += QByteArray("<tr><td>STAT$") + v + ":" + fn + ":" + r + "$</td></tr>\n";
    return text + "</table></body></html>\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string machine = bench::machineLine();
    std::string home = (QDir::tempPath() + QStringLiteral("/qnd-pages-bench-XXXXXX")).toStdString();
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const QString homeDir = QString::fromStdString(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("TZ", "Europe/Berlin", 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qnd::reloadLocalTimeZone();
    QGuiApplication app(argc, argv);

    qnd::Defaults defaults(homeDir + QStringLiteral("/QND2.conf"));
    defaults.registerDefaults(QVariantMap{
        {QStringLiteral("ShowSolar"), QStringLiteral("1")},
        {QStringLiteral("tempGaugeMaxC"), QStringLiteral("20")},
        {QStringLiteral("gaugeBackgroundColourRed"), QStringLiteral("1.0")},
        {QStringLiteral("gaugeBackgroundColourGreen"), QStringLiteral("1.0")},
        {QStringLiteral("gaugeBackgroundColourBlue"), QStringLiteral("1.0")},
        {QStringLiteral("GaugeShadowsCB"), QStringLiteral("1")},
    });
    const double now = storecal::localMidnight(2024, 3, 15) + 12 * 3600 + 30 * 60;
    qnd::ManualClock clock(now);
    qnd::Clock::setShared(&clock);
    bench::QuietHost quiet;

    {
        QNDDataManager dm(0, quiet, defaults);

        bench::writeMinuteArchive(dm, now, 60);
    }

    // The template set: two pages with every macro and 36 STAT$ tags (one in
    // picture mode), a style sheet and a picture copied as it is.
    const QString templates = homeDir + QStringLiteral("/templates");
    const QString output = homeDir + QStringLiteral("/out");
    QDir().mkpath(templates);
    const QByteArray page = templateText();
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(templates + QLatin1Char('/') + QLatin1String(name));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    };
    write("index.htm", page);
    write("status.php", page);
    write("style.css", "body { font: 12px sans-serif; } /* L$ */\n");
    write("logo.gif", QByteArray(4096, '\x47'));
    constexpr int kPages = 3;
    defaults.set(qnd::setting::CustomWebPageHTMLPath, templates);
    defaults.set(qnd::setting::CustomWebPageSavePath1, output);
    defaults.set(qnd::setting::CustomWebPagesEnabled, true);
    defaults.set(qnd::setting::CustomWebPagesSync, false);
    defaults.set(qnd::setting::customWebUploadRateMenu, 900);
    defaults.set(qnd::setting::Location(1), QStringLiteral("Bench Hill"));

    QNDDataManager dm(0, quiet, defaults);
    dm.init();
    dm.setTimeOfLastGoodSample(0);
    bench::ManagerLocation station(dm);
    bench::BenchHost graphHost(station);
    graphHost.settings_.inUse = {true, false, false};
    WebGraphView graphs(graphHost);
    DialFullScale windScale(8.0f, 8.0f);
    DialFullScale solarScale(200.0f, 200.0f);
    currentConditionsView::Setup setup;
    setup.defaults = &defaults;
    setup.windSpeedScale = &windScale;
    setup.solarScale = &solarScale;
    currentConditionsView panel(setup);
    PanelHost panelHost;
    panel.register_controller(&panelHost, true);

    TimedPagesHost host(graphs, panel);
    ArchiveMacroSource source(dm, now);
    // The statistics as the program has them: the archive's hourly statistics and
    // the statistics manager over them.
    bench::BenchStatsHost statsHost;
    statsHost.dms[0] = &dm;
    statsHost.stats[0] = std::make_shared<StatsManagerThread>(0, &dm, quiet, defaults);
    StatsManager statsManager(statsHost, defaults);
    StoreQueryTagSource tagSource(
        statsManager, [&dm](DataTypeCode code) { return dm.getCurrentValueConverted(code); },
        [](const QString&) {}, defaults);
    PagesCollaborators passes;
    passes.queryTags = [&tagSource](QString& text) { QueryTags(tagSource).processQueryTags(text); };
    passes.entities = [](QString& text) { htmlentities::processInternationalCharacters(text); };
    CustomWebPagesWorker worker(host, source, nullptr, defaults, clock, passes);
    worker.customWebPagesThreadMethod(nullptr);

    std::vector<double> cycle, pictures, gauges, pages, picturesCpu, pagesCpu;
    double runAt = now + passes.firstCycle_s;
    for (int r = 0; r < runs; ++r) {
        host.graphs_ms = host.gauges_ms = host.pictures_cpu_ms = 0.0;
        host.pictures = 0;
        clock.advanceTo(runAt - 1.0);
        const auto start = Clock::now();
        const double cpu = cpuMs();
        clock.advanceTo(runAt + 5.0);  // the run and its pauses
        const double total = msSince(start);
        const double totalCpu = cpuMs() - cpu;
        picturesCpu.push_back(host.pictures_cpu_ms);
        pagesCpu.push_back(totalCpu - host.pictures_cpu_ms);
        cycle.push_back(total);
        pictures.push_back(host.graphs_ms + host.gauges_ms);
        gauges.push_back(host.gauges_ms);
        pages.push_back(total - host.graphs_ms - host.gauges_ms);
        if (host.pictures != 33)
            std::fprintf(stderr, "run %d drew %d pictures\n", r, host.pictures);
        runAt += 890.0;
    }
    qnd::Clock::setShared(nullptr);

    const bench::Figures c = bench::figuresOf(cycle), p = bench::figuresOf(pictures),
                         g = bench::figuresOf(pages), gp = bench::figuresOf(gauges);
    std::printf("%s\n", machine.c_str());
    std::printf(
        "one custom web pages cycle: %d templates expanded (every macro, 36 STAT$ tags each;"
        " answered from the archive's statistics), 1 copied, 33 pictures; best and median of %d "
        "runs\n",
        kPages, runs);
    std::printf("  %-22s %10s %10s\n", "", "best ms", "median ms");
    std::printf("  %-22s %10.2f %10.2f\n", "whole cycle", c.best, c.median);
    std::printf("  %-22s %10.2f %10.2f\n", "33 pictures", p.best, p.median);
    std::printf("  %-22s %10.2f %10.2f\n", "of them 18 gauges", gp.best, gp.median);
    std::printf("  %-22s %10.2f %10.2f\n", "pages (3 templates)", g.best, g.median);
    std::printf("  %-22s %10.3f %10.3f\n", "per picture", p.best / 33.0, p.median / 33.0);
    std::printf("  %-22s %10.3f %10.3f\n", "per page", g.best / kPages, g.median / kPages);
    std::printf("against the Python weather program (goal: keep about 30x faster)\n");
    bench::printAgainst("one page", g.best / kPages, g.median / kPages, 62.0, 30.0, 62.0 / 30.0);
    bench::printAgainst("a page cycle", c.best, c.median, 1440.0, 30.0, 1440.0 / 30.0);
    const double pythonPage_ms = 40.0, pythonPicture_ms = 12.0;
    std::printf(
        "against the Python program's earlier figures (goal: 10x faster): per page %.1fx (median "
        "%.1fx), per "
        "picture %.1fx (median %.1fx)\n",
        pythonPage_ms / (g.best / kPages), pythonPage_ms / (g.median / kPages),
        pythonPicture_ms / (p.best / 33.0), pythonPicture_ms / (p.median / 33.0));
    const bench::Figures pc = bench::figuresOf(picturesCpu), gc = bench::figuresOf(pagesCpu);
    std::printf("  %-22s %10.3f %10.3f\n", "per picture, CPU", pc.best / 33.0, pc.median / 33.0);
    std::printf("  %-22s %10.3f %10.3f\n", "per page, CPU", gc.best / kPages, gc.median / kPages);
    std::printf(
        "against the Python program's earlier figures, CPU: per page %.1fx (median %.1fx), per "
        "picture "
        "%.1fx (median %.1fx)\n",
        pythonPage_ms / (gc.best / kPages), pythonPage_ms / (gc.median / kPages),
        pythonPicture_ms / (pc.best / 33.0), pythonPicture_ms / (pc.median / 33.0));
    QDir(homeDir).removeRecursively();
    return 0;
}
