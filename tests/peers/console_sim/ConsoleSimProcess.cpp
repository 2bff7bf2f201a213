/*
 * Runs the simulator as a child process and talks to it in single lines over its standard input
 * and output. start launches it and reads the reported ports; after that control writes one line
 * and reads one back, and command, stats and clock interpret the answer. Answers are matched to
 * requests by order alone. Waiting for a line ends when it arrives, the process stops or a time
 * limit passes.
 */
#include "ConsoleSimProcess.h"

#include <QDeadlineTimer>
#include <QTimeZone>
#include <algorithm>

#include "platform/Paths.h"

namespace qnd::test {

namespace {
// Safety nets for a broken simulator, never measures of anything.
constexpr int kStartLimitMs = 15000;
constexpr int kReplyLimitMs = 10000;
}  // namespace

ConsoleSimProcess::~ConsoleSimProcess() {
    stop();
}

QString ConsoleSimProcess::program() {
    return qnd::paths::binDir() + QStringLiteral("/qnd-console-sim");
}

bool ConsoleSimProcess::start(const QStringList& arguments) {
    stop();
    error_.clear();
    // Error output goes straight to the test's own, so it cannot mix with the answers read from
    // standard output.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program(),
                   QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--print-port"), QStringLiteral("--quit-on-eof")}
                       << arguments);
    if (!process_.waitForStarted(kStartLimitMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(program(), process_.errorString());
        return false;
    }
    const QString line = readLine(kStartLimitMs);
    bool ok = false;
    if (line.startsWith(QLatin1String("port ")))
        port_ = static_cast<quint16>(line.mid(5).toUInt(&ok));
    // ok stays false when the prefix is missing, so the empty line returned after a timeout fails
    // here too.
    if (!ok || port_ == 0) {
        error_ = QStringLiteral("the simulator did not report its port (said \"%1\")").arg(line);
        stop();
        return false;
    }
    if (arguments.contains(QStringLiteral("--control-port"))) {
        const QString controlLine = readLine(kStartLimitMs);
        if (controlLine.startsWith(QLatin1String("control-port ")))
            control_port_ = static_cast<quint16>(controlLine.mid(13).toUInt(&ok));
        if (!ok || control_port_ == 0) {
            error_ = QStringLiteral("the simulator did not report its control port (said \"%1\")")
                         .arg(controlLine);
            stop();
            return false;
        }
    }
    return true;
}

void ConsoleSimProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    // Closing the input is a second request to end, since start passed --quit-on-eof. Only a
    // process that heeds neither within the limit is killed.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kReplyLimitMs)) {
        process_.kill();
        process_.waitForFinished();
    }
    port_ = 0;
    control_port_ = 0;
}

QString ConsoleSimProcess::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString ConsoleSimProcess::readLine(int limit_ms) {
    QDeadlineTimer deadline(limit_ms);
    while (!process_.canReadLine()) {
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return {};
        // A wake-up may bring only part of a line, hence the loop; each wait gets what remains of
        // the one deadline.
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
}

QString ConsoleSimProcess::control(const QString& line) {
    if (process_.state() != QProcess::Running) return {};
    process_.write(line.toUtf8() + '\n');
    return readLine(kReplyLimitMs);
}

bool ConsoleSimProcess::command(const QString& line) {
    const QString answer = control(line);
    // The blank after "ok" matters: "ok 5" succeeds, "okay" does not. An empty answer, as after a
    // timeout, is an error.
    if (answer == QLatin1String("ok") || answer.startsWith(QLatin1String("ok "))) return true;
    error_ = QStringLiteral("\"%1\" answered \"%2\"").arg(line, answer);
    return false;
}

QMap<QString, qint64> ConsoleSimProcess::stats() {
    QMap<QString, qint64> values;
    const QString answer = control(QStringLiteral("stats"));
    if (!answer.startsWith(QLatin1String("ok "))) return values;
    for (const QString& pair : answer.mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // "ok a=3 b=4" yields a as 3 and b as 4; a part with no name or no equals sign is skipped.
        if (eq > 0) values.insert(pair.left(eq), pair.mid(eq + 1).toLongLong());
    }
    return values;
}

qint64 ConsoleSimProcess::stat(const QString& name) {
    // Each call asks the simulator afresh; -1 stands for an unknown name or a failed request.
    return stats().value(name, -1);
}

QDateTime ConsoleSimProcess::clock() {
    const QString answer = control(QStringLiteral("clock"));
    if (!answer.startsWith(QLatin1String("ok "))) return {};
    const QDateTime when =
        QDateTime::fromString(answer.mid(3), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The text is parsed as local time, so its date and time are relabelled as UTC without
    // shifting the hour.
    return when.isValid() ? QDateTime(when.date(), when.time(), QTimeZone::utc()) : QDateTime();
}

}  // namespace qnd::test
