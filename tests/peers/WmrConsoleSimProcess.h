#pragma once
// Runs the WMR console simulator (bin/qnd-wmr-console-sim) for a test: starts it,
// learns the pseudo-terminal it streams its frames on, and steers it through its
// control channel: readings, pace, and the fault switches (bad checksums, garbage
// between frames, silence, a missing outside sensor). Every call waits for the
// simulator's answer, so a change is in force from the next round on when the call
// returns. A failed call answers false and leaves the reason in lastError().
//
// Thread-safety: one object per test, used from the thread that made it.

#include <QString>

#include "peers/PtySimulatorProcess.h"

namespace qnd::test {

class WmrConsoleSimProcess {
public:
    /// The simulator beside the running executable.
    static QString programPath();

    /// Starts the simulator, a round of frames every `interval_ms`.
    bool start(int interval_ms = 1000);
    void stop();
    bool isRunning() const;
    /// The terminal a driver opens ("/dev/pts/N"); empty until started.
    QString devicePath() const { return sim_.devicePath(); }
    QString lastError() const { return sim_.lastError(); }

    /// Sends one control line; true on "ok", with the rest of the answer in `value`.
    bool command(const QString& line, QString* value = nullptr);

    /// "wind_gust", "wind_average" (m/s), "wind_direction", "rain_rate" (mm/h),
    /// "rain_total" (mm), "outside_temp", "inside_temp", "extraN_temp" (°C),
    /// "outside_humidity", "inside_humidity", "extraN_humidity" (%), "pressure" (hPa).
    bool setReading(const QString& name, double value);
    bool setInterval(int ms);
    bool setBadChecksums(bool on);
    bool setGarbage(bool on);
    bool setSilent(bool on);
    /// False: no outside-sensor frames.
    bool setOutsideSensor(bool present);
    /// The rounds written so far; -1 on failure.
    long rounds();

private:
    PtySimulatorProcess sim_;  // stops the simulator when the test's object goes
};

}  // namespace qnd::test
