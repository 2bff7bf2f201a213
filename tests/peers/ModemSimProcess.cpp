/*
 * Turns typed test calls into one-line text commands for the modem simulator. They all go through
 * command() to sim_, which also starts and stops the program. Bytes travel as hex in both
 * directions, so any value, a newline included, fits on one line.
 */
#include "peers/ModemSimProcess.h"

#include <QCoreApplication>
#include <QStringList>

namespace qnd::test {

namespace {

// The enum value is the index, so the names must keep the order of Stage: Dial is 2 and gives
// "dial". A new stage needs its name at the same position.
QString stageName(ModemSimProcess::Stage stage) {
    static const char* const names[] = {"reset", "setup", "dial", "signon", "logon", "block"};
    return QLatin1String(names[int(stage)]);
}

QString hexWords(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

}  // namespace

QString ModemSimProcess::programPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/qnd-modem-sim");
}

bool ModemSimProcess::start() {
    return sim_.start(programPath(), {});
}

void ModemSimProcess::stop() {
    sim_.stop();
}

bool ModemSimProcess::command(const QString& line, QString* value) {
    return sim_.command(line, value);
}

bool ModemSimProcess::reply(Stage stage, const QByteArray& bytes) {
    return command(QStringLiteral("reply %1 %2").arg(stageName(stage), hexWords(bytes)));
}

bool ModemSimProcess::noReply(Stage stage) {
    // A dash in place of the hex bytes asks for no answer.
    return command(QStringLiteral("reply %1 -").arg(stageName(stage)));
}

bool ModemSimProcess::send(const QByteArray& bytes) {
    return command(QStringLiteral("send %1").arg(hexWords(bytes)));
}

bool ModemSimProcess::setSilent(bool silent) {
    return command(silent ? QStringLiteral("silence on") : QStringLiteral("silence off"));
}

QByteArray ModemSimProcess::takeReceived() {
    QString value;
    if (!command(QStringLiteral("received"), &value)) return {};
    // fromHex() skips characters that are not hex digits, so spaces between the bytes do no harm.
    return QByteArray::fromHex(value.toLatin1());
}

QString ModemSimProcess::status() {
    QString value;
    return command(QStringLiteral("status"), &value) ? value : QString();
}

}  // namespace qnd::test
