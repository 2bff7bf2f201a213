#pragma once
// Helpers of the panel tests: a program around the panel that records what the
// panel asks of it, a driver for the web panel that the test ticks by hand, the
// panel's settings on a scratch file, a driven clock, and readings.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "drivers/api/WeatherReading.h"
#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/GaugeDriver.h"
#include "gauges/panel/GaugePanelHost.h"
#include "gauges/panel/currentConditionsView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace paneltest {

/// The program around a panel. Units are metric (cloud base in feet, as registered)
/// and conversions are the identity unless a test says otherwise.
class FakeHost final : public GaugePanelHost {
public:
    int get_units(DataTypeCode code) override;
    double convert(float value, DataTypeCode code) override;
    float getPressure3HoursAgoConverted() override;
    void getWindRunData(WindRunData& data, int oldest, int newest) override;
    QString getUnitsString(DataTypeCode code) override;
    MinMaxStruct getMinMaxTodayConverted() override;
    void force_redraw(int flag) override;
    GaugeDriver* customWebPagesThread() override { return webDriver; }
    void consoleTrace(const QString& line) override;

    QStringList traces() const;
    /// Runs `action` inside the next barometer drawing, on the thread that draws, with
    /// the panel's drawing lock held there; once.
    void duringNextDrawing(std::function<void()> action);

    std::atomic<int> pressureUnits{0};  ///< 1 converts pressures to inches of mercury
    std::atomic<int> heightUnits{1};    ///< cloud base: 0 metres, 1 feet
    float pressure3HoursAgo = 1010.0f;
    WindRunData windRun;
    MinMaxStruct today;
    GaugeDriver* webDriver = nullptr;
    /// When set, the full redraw the panel asks for reaches this panel.
    currentConditionsView* redrawPanel = nullptr;

    /// A wind-run request while set throws, as a store that fails would.
    std::atomic<bool> failWindRun{false};
    std::atomic<int> minMaxRequests{0};
    std::atomic<int> redrawRequests{0};
    std::atomic<int> pressureRequests{0};
    /// Barometer drawings running at the same moment, and the most ever seen: more
    /// than one means two drawings of the panel overlapped.
    std::atomic<int> drawingsInside{0};
    std::atomic<int> mostDrawingsInside{0};
    /// A barometer drawing on this thread waits there (20 ms at most) for a drawing
    /// on another thread to come in, which only a missing lock lets happen.
    std::atomic<std::thread::id> holdDrawingsOn{};

private:
    mutable QMutex mutex_;
    QStringList traces_;                   // guarded by mutex_
    std::function<void()> duringDrawing_;  // guarded by mutex_
};

/// The web panel's driver as the custom web pages thread will be: the test ticks
/// the panel itself.
class FakeWebDriver final : public GaugeDriver {
public:
    void GaugesThreadThreadMethod(currentConditionsView* panel) override {
        bound = panel;
        running = true;
    }
    void startUpdate() override { running = true; }
    void stopUpdate() override { running = false; }

    currentConditionsView* bound = nullptr;
    std::atomic<bool> running{false};
};

/// The panel's settings with their registered defaults, on a scratch file.
std::unique_ptr<qnd::Defaults> panelDefaults(const QString& name);

/// Installs a driven clock for the lifetime of the guard.
class ClockScope {
public:
    explicit ClockScope(double start_s);
    ~ClockScope();
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

    qnd::ManualClock& clock() { return clock_; }
    /// Moves the clock on by `ticks` animation ticks of 1/40 s.
    void tick(int ticks = 1);

private:
    qnd::ManualClock clock_;
    double ticked_s_;
};

/// A panel with its own settings and full scales, bound to a fake host, on screen.
struct PanelRig {
    explicit PanelRig(bool web, const QString& name = QStringLiteral("panel"),
                      bool showSolar = false);
    ~PanelRig();

    std::unique_ptr<qnd::Defaults> defaults;
    DialFullScale windScale{8.0f, 8.0f};
    DialFullScale solarScale{200.0f, 200.0f};
    FakeHost host;
    FakeWebDriver webDriver;
    std::unique_ptr<currentConditionsView> panel;
};

/// A reading with every quantity present: a mild, breezy day.
WeatherReading fullReading();

}  // namespace paneltest
