#pragma once
// The real QND2, run offscreen in a scratch home against the console simulator on
// loopback: starting it, reading what it prints (its console trace, with the log
// copied into it), waiting on what it does, and the station location's month
// files it writes.
//
// Waits poll with generous limits and stop as soon as their condition holds; the
// limits are safety nets for a broken program, never measures of anything.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "peers/console_sim/ConsoleSimProcess.h"

namespace qnd::test {

inline constexpr int kStartUpLimit_ms = 60000;
inline constexpr int kSamplesLimit_ms = 120000;
inline constexpr int kQuitLimit_ms = 30000;
/// How much faster than real time the tests that wait for minutes of sampling run
/// the program's clock and the station's (see QND2Test::runClockFaster).
inline constexpr double kFasterClockRate = 10.0;

using SettingsList = QList<QPair<QString, QString>>;

struct MonthFileFound {
    QString path;
    int year = 0;
    int month = 0;
};

/// The month files of the station location (Location1/<year>/<month>_QND_Data.qn2).
std::vector<MonthFileFound> monthFiles(const QString& home);
/// The lines stored in them.
int storedLines(const QString& home);
/// Writes the station location's month files of `home` as a station that has run
/// before would have left them: a good reading every minute from `first` to `last`
/// (both taken to the minute), each at `temperature_C` with a dew point and a
/// pressure beside it, and nothing else; a span across a month's start writes both
/// months. Replaces the files it writes. Returns the readings written, -1 when a
/// file cannot be written.
int writeStoredReadings(const QString& home, const QDateTime& first, const QDateTime& last,
                        float temperature_C);

/// A process now running, as /proc shows it.
struct RunningProcess {
    qint64 pid = 0;
    QStringList arguments;  ///< the program first
};

/// The processes running (not ended) with `home` as their HOME: a QND2 started on
/// it and whatever that started (its relauncher, and what the relauncher started).
QList<RunningProcess> processesOnHome(const QString& home);

/// One QND2 process (or another of the build's programs), offscreen, its standard
/// output and error merged.
class QND2Run {
public:
    explicit QND2Run(QString program = QStringLiteral("QND2")) : program_(std::move(program)) {}
    ~QND2Run();
    QND2Run(const QND2Run&) = delete;
    QND2Run& operator=(const QND2Run&) = delete;

    bool start(const QString& home);
    /// An environment variable for the next start.
    void setEnvironment(const QString& name, const QString& value) { env_.insert(name, value); }
    /// Everything it printed so far.
    QString output();
    bool running() const { return process_.state() != QProcess::NotRunning; }
    QProcess& process() { return process_; }
    /// "QND2 still running" or how it ended (named after its program).
    QString state() const;
    void kill();

private:
    QString program_;
    QProcess process_;
    QString output_;
    QProcessEnvironment env_;
};

class QND2Test : public ::testing::Test {
protected:
    void TearDown() override;

    /// The console simulator with `settings` (given as --set key=value).
    bool startSimulator(const SettingsList& settings);
    /// Settings written into the home's settings file (added to what is there).
    bool writeSettings(const QString& home, const SettingsList& values);
    /// A start that asks nothing: the station is the simulator, no first-run
    /// question or new-version backup, no other location fetched over the
    /// internet, no data server, no relauncher, and the log copied to the console
    /// trace so that its lines can be read from outside.
    SettingsList quietSettings() const;
    /// What scripts/demo writes into a fresh home: the station is the simulator,
    /// sampled every minute, with the gauges and the statistics open. To keep the
    /// test on loopback, the other locations (fetched over the internet) and the
    /// data server are off, and the log is copied to the console trace to be read.
    SettingsList demoSettings() const;

    /// Runs the simulator and QND2 on one clock that goes `rate` times as fast as real
    /// time from now on, so that minutes of sampling, uploading and alerting pass in
    /// seconds. Called before either starts.
    void runClockFaster(double rate);
    /// The time on that clock (the real time when it runs at the real rate).
    QDateTime clockNow() const;

    bool startQND2(const QString& home) { return qnd_.start(home); }
    QString output() { return qnd_.output(); }
    /// What QND2 printed, the simulator's counters and clock, for a failure message.
    std::string diagnosis() { return diagnosis(qnd_); }
    std::string diagnosis(QND2Run& run);
    /// Polls until `done` holds, the run ends, or the limit passes.
    bool pollUntil(const std::function<bool()>& done, int limit_ms) {
        return pollUntil(qnd_, done, limit_ms);
    }
    bool pollUntil(QND2Run& run, const std::function<bool()>& done, int limit_ms);
    /// Waits until the run has ended.
    bool waitForEnd(QND2Run& run, int limit_ms);

    ConsoleSimProcess sim_;
    QND2Run qnd_;

private:
    double clockRate_ = 1.0;
    double clockAnchor_s_ = 0.0;
};

}  // namespace qnd::test
