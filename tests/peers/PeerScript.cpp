/*
 * Starts and ends the Python child processes behind the peer servers. Starting blocks until the
 * child has printed its port line, has exited or has run out of time.
 */
#include "peers/PeerScript.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace qnd::test {

QString systemPython() {
    return QStringLiteral("/usr/bin/python3");
}

int startPeerScript(QProcess& process, const QStringList& args, const QString& what,
                    QString& error) {
    // Keeps error output apart, so that a Python warning cannot end up in front of the port line.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(systemPython(), args);
    if (!process.waitForStarted(20000)) {
        error = what + QStringLiteral(" did not start: ") + process.errorString();
        return 0;
    }
    QByteArray out;
    QDeadlineTimer deadline(30000);
    // Waits for the newline, since "PORT 21" may be just the first part of "PORT 2121\n". The
    // short waits let a child that has exited end the loop early.
    while (!out.contains('\n') && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        out += process.readAllStandardOutput();
    }
    const int port = out.startsWith("PORT ") ? out.mid(5).trimmed().toInt() : 0;
    if (port <= 0) {
        error = what + QStringLiteral(" did not say its port: ") + QString::fromUtf8(out) +
                QString::fromUtf8(process.readAllStandardError());
        return 0;
    }
    return port;
}

void stopPeerScript(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

}  // namespace qnd::test
