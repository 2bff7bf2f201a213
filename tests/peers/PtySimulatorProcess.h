#pragma once
// A simulator program that serves a pseudo-terminal and takes control lines on its
// standard input, run for a test: started with its arguments, it names its terminal
// on its first line ("device /dev/pts/N"), answers each control line with "ok",
// "ok <value>" or "error <reason>", and ends when its input closes. The simulators'
// own process classes are built on it.
//
// Thread-safety: one object per test, used from the thread that made it.

#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace qnd::test {

class PtySimulatorProcess {
public:
    PtySimulatorProcess();
    ~PtySimulatorProcess();  ///< stops the simulator
    PtySimulatorProcess(const PtySimulatorProcess&) = delete;
    PtySimulatorProcess& operator=(const PtySimulatorProcess&) = delete;

    /// Stops any earlier run, starts `program` and waits for it to name its terminal.
    bool start(const QString& program, const QStringList& arguments);
    void stop();
    bool isRunning() const;
    /// The terminal a driver opens; empty until started.
    QString devicePath() const { return device_; }
    QString lastError() const { return error_; }
    /// A reason of the caller's own, for a request refused before it was sent.
    void setError(const QString& error) { error_ = error; }

    /// Sends one control line; true on "ok", with the rest of the answer in `value`.
    bool command(const QString& line, QString* value = nullptr);

private:
    bool readAnswerLine(QByteArray* line);

    std::unique_ptr<QProcess> process_;
    QString device_;
    QString error_;
};

}  // namespace qnd::test
