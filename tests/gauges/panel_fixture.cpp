/*
 * Surrounds a currentConditionsView with a host that answers its questions, scratch settings and a
 * clock that moves when told to. The panel reaches FakeHost while it draws, and
 * getPressure3HoursAgoConverted doubles as the hook inside a drawing, where a test can run an
 * action or catch two drawings overlapping. Since drawings may run on several threads, the
 * counters are atomic and the traces and the pending action are kept under mutex_. PanelRig joins
 * the parts in order: settings, web driver, panel, registration, then on screen.
 */
#include "gauges/panel_fixture.h"

#include <QVariantMap>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/TestSupport.h"

namespace paneltest {

int FakeHost::get_units(DataTypeCode code) {
    if (code == DataType::Pressure) return pressureUnits.load();
    if (code == DataType::CloudBase) return heightUnits.load();
    return 0;
}

double FakeHost::convert(float value, DataTypeCode code) {
    // For example, 1013.2 becomes about 29.92.
    if (code == DataType::Pressure && pressureUnits.load() == 1) return value * 0.02953;
    return value;
}

float FakeHost::getPressure3HoursAgoConverted() {
    ++pressureRequests;
    std::function<void()> action;
    {
        QMutexLocker lock(&mutex_);
        // The action is taken out under the lock, which leaves none for the next drawing, and runs
        // after the lock is released. Run under it, an action that calls consoleTrace or
        // duringNextDrawing would deadlock, as the mutex is not recursive.
        action = std::exchange(duringDrawing_, {});
    }
    if (action) action();
    const int inside = ++drawingsInside;
    int most = mostDrawingsInside.load();
    // Raises the maximum without losing another thread's larger value: a failed exchange reloads
    // `most`, and the loop ends once the stored value is at least `inside`.
    while (inside > most && !mostDrawingsInside.compare_exchange_weak(most, inside)) {
    }
    // The default id matches no running thread, so nothing waits until a test names one.
    if (holdDrawingsOn.load() == std::this_thread::get_id()) {
        // Measured on the real steady clock, as a ManualClock would stand still here and the wait
        // would never time out.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        while (drawingsInside.load() < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
    }
    // Counted out after the wait, so that a drawing arriving meanwhile finds this one still
    // inside.
    --drawingsInside;
    return pressure3HoursAgo;
}

void FakeHost::getWindRunData(WindRunData& data, int, int) {
    // Thrown before the assignment, so the caller's data is left as it was.
    if (failWindRun.load()) throw std::runtime_error("the wind-run store is unavailable");
    data = windRun;
}

QString FakeHost::getUnitsString(DataTypeCode code) {
    return code == DataType::WindRun ? QStringLiteral("km") : QString();
}

MinMaxStruct FakeHost::getMinMaxTodayConverted() {
    ++minMaxRequests;
    return today;
}

void FakeHost::force_redraw(int flag) {
    ++redrawRequests;
    // The request is counted even when no panel is set to receive it.
    if (redrawPanel) redrawPanel->force_redraw(flag);
}

void FakeHost::consoleTrace(const QString& line) {
    QMutexLocker lock(&mutex_);
    traces_ << line;
}

void FakeHost::duringNextDrawing(std::function<void()> action) {
    QMutexLocker lock(&mutex_);
    duringDrawing_ = std::move(action);
}

QStringList FakeHost::traces() const {
    QMutexLocker lock(&mutex_);
    return traces_;
}

std::unique_ptr<qnd::Defaults> panelDefaults(const QString& name) {
    auto defaults = std::make_unique<qnd::Defaults>(qnd::test::makeScratchFolder(name) +
                                                    QStringLiteral("/QND2.conf"));
    // Numbers and switches alike are registered as strings, the form in which PanelRig sets
    // ShowSolar too.
    defaults->registerDefaults(QVariantMap{
        {QStringLiteral("ShowSolar"), QStringLiteral("0")},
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
    return defaults;
}

ClockScope::ClockScope(double start_s) : clock_(start_s), ticked_s_(start_s) {
    qnd::Clock::setShared(&clock_);
}

ClockScope::~ClockScope() {
    // The shared pointer refers to a member, so it is withdrawn before that member is destroyed.
    // It goes back to none, not to the clock of an enclosing scope.
    qnd::Clock::setShared(nullptr);
}

void ClockScope::tick(int ticks) {
    // Counted from the start, so that rounding never gains or loses a tick; the
    // target lies a little past the tick, never near the next one.
    ticked_s_ += ticks / 40.0;
    // The 5 ms are added to the target and not to ticked_s_, so they do not pile up: from 100 s,
    // two single ticks reach 100.030 and then 100.055.
    clock_.advanceTo(ticked_s_ + 0.005);
}

PanelRig::PanelRig(bool web, const QString& name, bool showSolar) : defaults(panelDefaults(name)) {
    if (showSolar) defaults->setString(QStringLiteral("ShowSolar"), QStringLiteral("1"));
    // Set before register_controller, so that the host already has a driver to give if the panel
    // asks during registration.
    host.webDriver = &webDriver;
    currentConditionsView::Setup setup;
    setup.defaults = defaults.get();
    setup.windSpeedScale = &windScale;
    setup.solarScale = &solarScale;
    panel = std::make_unique<currentConditionsView>(setup);
    panel->register_controller(&host, web);
    // The tests look at the frames the panel draws, as a shown window would.
    panel->setOnScreen(true);
}

PanelRig::~PanelRig() {
    // The panel goes first, while the host, driver, scales and settings it was given pointers to
    // still exist.
    panel.reset();
}

WeatherReading fullReading() {
    WeatherReading r;
    r.ext_temperature_in_C = 12.5f;
    r.got_ext_temperature = true;
    r.ext_humidity = 71;
    r.got_ext_hum = true;
    r.int_temperature_in_C = 21.0f;
    r.got_int_temperature = true;
    r.int_humidity = 45;
    r.got_int_hum = true;
    r.dewpoint_in_C = 7.4f;
    r.got_dewpoint = true;
    r.rel_pressure_in_MB = 1013.2f;
    r.got_rel_pressure = true;
    r.precipitation_in_mm_per_hour = 0.4f;
    r.got_precipitation_per_hour = true;
    r.precipitation_in_mm_24hour = 0.6f;
    r.got_precipitation_per_24hour = true;
    r.windspeed_in_KMH = 5.0f;
    r.got_windspeed = true;
    r.winddirection_in_degrees = 225.0f;
    r.got_winddirection = true;
    r.windchill_in_C = 11.0f;
    r.got_windchill = true;
    r.average_windspeed_in_KMH = 4.0f;
    r.got_average_windspeed = true;
    r.average_winddirection = 240.0f;
    // The gust and the average direction above are set without a flag of their own here; the three
    // communication counts below share got_comms.
    r.windgust_in_KMH_10_mins = 7.5f;
    r.solar_radiation_WM2 = 150.0f;
    r.got_solar_radiation = true;
    r.uv_index = 2.0f;
    r.got_uv_index = true;
    r.good_comms = 1000;
    r.bad_comms = 5;
    r.implausible_data = 5;
    r.got_comms = true;
    return r;
}

}  // namespace paneltest
