#pragma once
// Runs the console simulator (qnd-console-sim) as a child process for a test: starts
// it on a free loopback port, reads the port back, sends control lines (fault
// switches, clock moves, counters) and stops it. The simulator ends by itself when
// the test process goes away (its standard input closes).
// Thread-safety: one instance per test, used on the test's thread.

#include <QDateTime>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qnd::test {

class ConsoleSimProcess {
public:
    ConsoleSimProcess() = default;
    ~ConsoleSimProcess();
    ConsoleSimProcess(const ConsoleSimProcess&) = delete;
    ConsoleSimProcess& operator=(const ConsoleSimProcess&) = delete;

    /// The simulator's path in the build (or install) tree.
    static QString program();

    /// Starts it with extra arguments (settings, faults, "--trace"); false when it did
    /// not come up, with the reason in `errorText()`.
    bool start(const QStringList& arguments = {});
    /// Ends it ("quit", then a kill if it lingers).
    void stop();

    quint16 port() const { return port_; }
    /// The control port, when started with "--control-port".
    quint16 controlPort() const { return control_port_; }
    /// "127.0.0.1:<port>", the form of the logger address setting.
    QString address() const;

    /// Sends one control line; returns the simulator's answer line ("ok ..." or
    /// "error ..."), or an empty string when it gave none.
    QString control(const QString& line);
    /// `control` that must answer "ok".
    bool command(const QString& line);
    /// The counters of "stats", by name.
    QMap<QString, qint64> stats();
    qint64 stat(const QString& name);
    /// The console clock: its wall-clock fields, carried as UTC.
    QDateTime clock();

    QString errorText() const { return error_; }

private:
    QString readLine(int limit_ms);

    QProcess process_;
    quint16 port_ = 0;
    quint16 control_port_ = 0;
    QString error_;
};

}  // namespace qnd::test
