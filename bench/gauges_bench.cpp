// The screen gauge panel's drawing cost, headless: a simulated stretch of a station
// sending a reading every 2 s (the wind turning and gusting a little, the
// temperature drifting), the panel on screen and ticked 40 times a second on a
// driven clock. Prints the frames that painted something and the process's CPU
// time for the ticks (helper threads included) per minute of station time, as a
// share of a core.
//
//   gauges_bench [minutes] [easing]     (default 3 web)
//
// The ticks run on the bench's own thread, as the panel's driver runs them on its
// own. easing: "web", the web panel's (values settle within a few ticks), or
// "screen", the screen panel's (values move for seconds after each reading).

#include <QDir>
#include <QGuiApplication>
#include <QVariantMap>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "drivers/api/WeatherReading.h"
#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/GaugePanelHost.h"
#include "gauges/panel/currentConditionsView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace {

class BenchHost final : public GaugePanelHost {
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

double processCpu_s() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const char* easing = argc > 2 ? argv[2] : "web";
    if (std::strcmp(easing, "web") != 0 && std::strcmp(easing, "screen") != 0) {
        std::fprintf(stderr, "gauges_bench: easing is web or screen, not %s\n", easing);
        return 2;
    }

    const QString settings = QDir::tempPath() + QStringLiteral("/gauges_bench.conf");
    QFile::remove(settings);
    qnd::Defaults defaults(settings);
    defaults.registerDefaults(QVariantMap{
        {QStringLiteral("ShowSolar"), QStringLiteral("1")},
        {QStringLiteral("temperatureUnitsMenu"), QStringLiteral("0")},
        {QStringLiteral("dewpointUnitsMenu"), QStringLiteral("0")},
        {QStringLiteral("tempGaugeMaxF"), QStringLiteral("100")},
        {QStringLiteral("tempGaugeMaxC"), QStringLiteral("20")},
        {QStringLiteral("gaugeBackgroundColourRed"), QStringLiteral("1.0")},
        {QStringLiteral("gaugeBackgroundColourGreen"), QStringLiteral("1.0")},
        {QStringLiteral("gaugeBackgroundColourBlue"), QStringLiteral("1.0")},
        {QStringLiteral("GaugeShadowsCB"), QStringLiteral("1")},
        {QStringLiteral("blueThermometersCB"), QStringLiteral("1")},
        {QStringLiteral("LiveWindVectorCB"), QStringLiteral("0")},
    });

    qnd::ManualClock clock(1.7e9);
    qnd::Clock::setShared(&clock);
    BenchHost host;
    DialFullScale windScale(8.0f, 8.0f);
    DialFullScale solarScale(200.0f, 200.0f);
    double cpu_s = 0.0;
    double wall_s = 0.0;
    int frames = 0;
    {
        currentConditionsView::Setup setup;
        setup.defaults = &defaults;
        setup.windSpeedScale = &windScale;
        setup.solarScale = &solarScale;
        currentConditionsView panel(setup);
        // The bench ticks the panel itself: the screen panel's own driver waits for a
        // clock that never moves.
        panel.register_controller(&host, std::strcmp(easing, "web") == 0);
        panel.setOnScreen(true);

        WeatherReading r;
        r.got_ext_temperature = r.got_ext_hum = r.got_int_temperature = r.got_int_hum = true;
        r.got_dewpoint = r.got_rel_pressure = r.got_windspeed = r.got_winddirection = true;
        r.got_windchill = r.got_precipitation_per_hour = r.got_precipitation_per_24hour = true;
        r.int_temperature_in_C = 21.0f;
        r.int_humidity = 45;
        r.good_comms = 1;
        const int readings = minutes * 30;
        const int framesBefore = panel.framesPainted();
        const auto wallBefore = std::chrono::steady_clock::now();
        for (int i = 0; i < readings; ++i) {
            const double t = i * 2.0;
            r.ext_temperature_in_C = static_cast<float>(12.0 + 0.002 * t);
            r.ext_humidity = 70 + (i / 60) % 3;
            r.dewpoint_in_C = r.ext_temperature_in_C - 4.5f;
            r.windchill_in_C = r.ext_temperature_in_C - 1.0f;
            r.rel_pressure_in_MB = static_cast<float>(1013.0 + 0.0005 * t);
            r.windspeed_in_KMH = static_cast<float>(12.0 + 3.0 * std::sin(t * 0.7));
            r.average_windspeed_in_KMH = static_cast<float>(12.0 + 0.5 * std::sin(t * 0.01));
            r.windgust_in_KMH_10_mins = 18.0f;
            r.winddirection_in_degrees = static_cast<float>(225.0 + 12.0 * std::sin(t * 0.9));
            r.average_winddirection = static_cast<float>(225.0 + 2.0 * std::sin(t * 0.01));
            r.solar_radiation_WM2 = static_cast<float>(300.0 + 20.0 * std::sin(t * 0.05));
            r.good_comms += 1;
            const double before = processCpu_s();
            panel.updateData(r);
            for (int tick = 0; tick < 80; ++tick) panel.integrationTick();
            cpu_s += processCpu_s() - before;
        }
        frames = panel.framesPainted() - framesBefore;
        wall_s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    }
    qnd::Clock::setShared(nullptr);
    QFile::remove(settings);

    std::printf("gauges_bench: %d min of readings every 2 s, 40 ticks/s, %s easing\n", minutes,
                easing);
    std::printf("frames painted: %.1f per second\n", frames / (minutes * 60.0));
    std::printf("tick CPU: %.3f s per minute = %.2f %% of a core\n", cpu_s / minutes,
                100.0 * cpu_s / (minutes * 60.0));
    std::printf("tick wall time: %.3f s per minute\n", wall_s / minutes);
    return 0;
}
