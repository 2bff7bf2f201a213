#pragma once
// Runs the modem simulator (bin/qnd-modem-sim) for a test: starts it, learns the
// pseudo-terminal it serves, and steers it through its control channel: the answers
// of each stage of the exchange, silence, bytes sent unasked, and the bytes it took.
// Every call waits for the simulator's answer; the simulator first takes (and
// answers) every byte already written to the terminal, so after a call the
// computer's writes have been seen and their answers are on the way back.
//
// Thread-safety: one object per test, used from the thread that made it.

#include <QByteArray>
#include <QString>

#include "peers/PtySimulatorProcess.h"

namespace qnd::test {

class ModemSimProcess {
public:
    /// Where the simulator answers, and what it can be told to answer.
    enum class Stage { Reset, Setup, Dial, SignOn, LogOn, Block };

    static QString programPath();

    bool start();
    void stop();
    /// The terminal the modem port opens ("/dev/pts/N"); empty until started.
    QString devicePath() const { return sim_.devicePath(); }
    QString lastError() const { return sim_.lastError(); }

    /// The next command of `stage` is answered with `bytes` (instead of the usual answer).
    bool reply(Stage stage, const QByteArray& bytes);
    /// The next command of `stage` is not answered.
    bool noReply(Stage stage);
    /// Writes bytes to the terminal now.
    bool send(const QByteArray& bytes);
    bool setSilent(bool silent);
    /// The bytes the computer wrote since the last call (or the start).
    QByteArray takeReceived();
    /// "connected=0|1 dialled=NUMBER accepted=N refused=N".
    QString status();

private:
    bool command(const QString& line, QString* value = nullptr);

    PtySimulatorProcess sim_;
};

}  // namespace qnd::test
