#include "peers/WmrConsoleSimProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace qnd::test {

namespace {

// Safety nets for a broken simulator, never a measure: answers come at once.
constexpr int kStartLimitMs = 10000;
constexpr int kAnswerLimitMs = 10000;

QString onOff(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

}  // namespace

WmrConsoleSimProcess::WmrConsoleSimProcess() = default;

WmrConsoleSimProcess::~WmrConsoleSimProcess() {
    stop();
}

QString WmrConsoleSimProcess::programPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/qnd-wmr-console-sim");
}

bool WmrConsoleSimProcess::start(int interval_ms) {
    stop();
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable()) {
        error_ = QStringLiteral("no simulator at %1").arg(program);
        return false;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(program, {QStringLiteral("--interval"), QString::number(interval_ms)});
    if (!process_->waitForStarted(kStartLimitMs)) {
        error_ = QStringLiteral("simulator did not start: %1").arg(process_->errorString());
        process_.reset();
        return false;
    }
    QByteArray line;
    const bool answered = readAnswerLine(&line);
    if (!answered || !line.startsWith("device ")) {
        if (answered) {
            error_ = QStringLiteral("simulator did not name its terminal: \"%1\"")
                         .arg(QString::fromLocal8Bit(line));
        }
        stop();
        return false;
    }
    device_ = QString::fromLocal8Bit(line.mid(7));
    error_.clear();
    return true;
}

void WmrConsoleSimProcess::stop() {
    if (!process_) return;
    if (process_->state() == QProcess::Running) {
        // The end of its input ends the simulator.
        process_->closeWriteChannel();
        if (!process_->waitForFinished(kStartLimitMs)) {
            process_->kill();
            process_->waitForFinished(kStartLimitMs);
        }
    }
    process_.reset();
    device_.clear();
}

bool WmrConsoleSimProcess::isRunning() const {
    return process_ && process_->state() == QProcess::Running;
}

bool WmrConsoleSimProcess::readAnswerLine(QByteArray* line) {
    line->clear();
    while (!process_->canReadLine()) {
        if (!process_->waitForReadyRead(kAnswerLimitMs) && !process_->canReadLine()) {
            error_ = process_->state() == QProcess::Running
                         ? QStringLiteral("simulator did not answer")
                         : QStringLiteral("simulator has ended");
            return false;
        }
    }
    *line = process_->readLine().trimmed();
    return true;
}

bool WmrConsoleSimProcess::command(const QString& line, QString* value) {
    if (value) value->clear();
    if (!isRunning()) {
        error_ = QStringLiteral("simulator is not running");
        return false;
    }
    process_->write(line.toUtf8() + '\n');
    if (!process_->waitForBytesWritten(kAnswerLimitMs) && process_->bytesToWrite() > 0) {
        error_ = QStringLiteral("simulator took no command");
        return false;
    }
    QByteArray answer;
    if (!readAnswerLine(&answer)) return false;
    if (answer == "ok" || answer.startsWith("ok ")) {
        if (value) *value = QString::fromUtf8(answer.mid(3));
        return true;
    }
    error_ = QString::fromUtf8(answer.startsWith("error ") ? answer.mid(6) : answer);
    return false;
}

bool WmrConsoleSimProcess::setReading(const QString& name, double value) {
    return command(QStringLiteral("set %1 %2").arg(name, QString::number(value, 'f', 4)));
}

bool WmrConsoleSimProcess::setInterval(int ms) {
    return command(QStringLiteral("interval %1").arg(ms));
}

bool WmrConsoleSimProcess::setBadChecksums(bool on) {
    return command(QStringLiteral("bad_checksums ") + onOff(on));
}

bool WmrConsoleSimProcess::setGarbage(bool on) {
    return command(QStringLiteral("garbage ") + onOff(on));
}

bool WmrConsoleSimProcess::setSilent(bool on) {
    return command(QStringLiteral("silence ") + onOff(on));
}

bool WmrConsoleSimProcess::setOutsideSensor(bool present) {
    return command(QStringLiteral("outside ") + onOff(present));
}

long WmrConsoleSimProcess::rounds() {
    QString value;
    return command(QStringLiteral("rounds"), &value) ? value.toLong() : -1;
}

}  // namespace qnd::test
