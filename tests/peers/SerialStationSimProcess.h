#pragma once
// Runs the serial weather-station simulator (bin/qnd-serial-station-sim) for a test:
// starts it, learns the pseudo-terminal it serves, and steers it through its control
// channel: station memory, live readings, the archive, and the fault switches
// (silence, wrong checksums, ignored presence bytes, slow answers, transient contents).
// Every call waits for the simulator's answer, so a change is in force on the wire
// when the call returns. A failed call answers false (or an empty value) and leaves
// the simulator's reason in lastError().
//
// Memory addresses are nibble addresses; nibble texts are hexadecimal digits, one per
// address, in address order ("0059" at 0x346 is hundredths 0, tenths 0, units 5, tens 9).
//
// Thread-safety: one object per test, used from the thread that made it.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "peers/PtySimulatorProcess.h"

namespace qnd::test {

class SerialStationSimProcess {
public:
    /// The archive information block (logger settings and the ring's position).
    struct ArchiveInfo {
        int period_min = 5;
        int next_min = 5;   ///< minutes to the next record
        QDateTime latest;   ///< time of the latest record (to the minute, years 2000 to 2099)
        int next_slot = 0;  ///< the ring slot the next record goes to, 0 to 174
        int count = 0;      ///< records held
    };
    /// One archive record as the station keeps it.
    struct ArchiveRecord {
        double inside_C = 20.0;
        double outside_C = 10.0;
        double pressure_mb = 1000.0;
        int inside_rh = 50;
        int outside_rh = 50;
        int rain_count = 0;
        double wind_ms = 0.0;
        double direction_deg = 0.0;
    };

    /// The simulator beside the running executable.
    static QString programPath();

    /// Starts the simulator with a plausible station in memory, or the memory image at
    /// `imagePath`; with `linkPath` it also makes a symbolic link to its terminal.
    bool start(const QString& imagePath = {}, const QString& linkPath = {});
    void stop();
    bool isRunning() const;
    /// The terminal a driver opens ("/dev/pts/N"); empty until started.
    QString devicePath() const { return sim_.devicePath(); }
    QString lastError() const { return sim_.lastError(); }

    /// Sends one control line; true on "ok", with the rest of the answer in `value`.
    bool command(const QString& line, QString* value = nullptr);

    bool poke(int address, const QString& nibbles);
    /// `count` nibbles from `address` on; empty on failure.
    QString peek(int address, int count);
    /// "inside_temp", "outside_temp", "windchill", "dewpoint" (°C), "inside_humidity",
    /// "outside_humidity" (%), "rain_1h", "rain_24h", "rain_total" (mm), "pressure",
    /// "pressure_correction" (mb).
    bool setReading(const QString& name, double value);
    /// A valid wind frame; the direction is rounded to the nearest 22.5 degrees.
    bool setWind(double speed_ms, double direction_deg);
    bool setArchiveInfo(const ArchiveInfo& info);
    bool setArchiveRecord(int slot, const ArchiveRecord& record);
    /// Every slot written so the ring has wrapped: 175 records, the oldest at `next_slot`.
    /// Record k from the oldest (k = 0..174) holds: inside 20.0 + (k mod 10) / 10 °C,
    /// outside 5.0 + (k mod 40) / 10 °C, pressure 1000.0 + (k mod 50) / 10 mb, inside
    /// humidity 40 + k mod 20, outside humidity 50 + k mod 40, rain count 100 + k,
    /// wind (k mod 30) / 10 m/s, direction (k mod 16) × 22.5 degrees.
    bool fillRing(int next_slot);

    /// Silence: the station answers nothing at all until switched back.
    bool setSilent(bool silent);
    /// The next `replies` read answers carry a wrong checksum byte.
    bool setBadChecksums(int replies);
    /// The next `count` presence bytes go unanswered.
    bool dropResets(int count);
    /// Every answer leaves `ms` milliseconds after the byte it answers.
    bool setReplyDelay(int ms);
    /// The next `reads` reads starting at `address` see `nibbles` instead of memory.
    bool setTransient(int address, int reads, const QString& nibbles);

    bool loadImage(const QString& path);
    bool saveImage(const QString& path);

    /// The bytes the station received on the wire since the last call (or the start).
    QByteArray takeReceived();

private:
    PtySimulatorProcess sim_;  // stops the simulator when the test's object goes
};

}  // namespace qnd::test
