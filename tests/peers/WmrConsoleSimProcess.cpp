/*
 * Drives the simulator program through one child process object. The setters turn their arguments
 * into a line of text and pass it to command(), which hands it to sim_, so they all report failure
 * in the same way.
 */
#include "peers/WmrConsoleSimProcess.h"

#include <QCoreApplication>
#include <QStringList>

namespace qnd::test {

namespace {

QString onOff(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

}  // namespace

QString WmrConsoleSimProcess::programPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/qnd-wmr-console-sim");
}

bool WmrConsoleSimProcess::start(int interval_ms) {
    return sim_.start(programPath(), {QStringLiteral("--interval"), QString::number(interval_ms)});
}

void WmrConsoleSimProcess::stop() {
    sim_.stop();
}

bool WmrConsoleSimProcess::isRunning() const {
    return sim_.isRunning();
}

bool WmrConsoleSimProcess::command(const QString& line, QString* value) {
    return sim_.command(line, value);
}

bool WmrConsoleSimProcess::setReading(const QString& name, double value) {
    // Fixed notation with four decimals keeps exponents out of the line: 1013.25 is sent as
    // "1013.2500". Both places are filled in one pass, so a percent sign in the name is not taken
    // for a place.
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
    // -1 means that the command failed; an answer that is not a number reads as 0.
    return command(QStringLiteral("rounds"), &value) ? value.toLong() : -1;
}

}  // namespace qnd::test
