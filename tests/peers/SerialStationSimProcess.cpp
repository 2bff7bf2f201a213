/*
 * Turns typed calls into the text lines of the simulator's control channel and its answers back
 * into values. The setters format one line each and pass it through command() to sim_, which owns
 * the process and the last error. Ranges are left to the simulator to judge, so a value that does
 * not fit comes back as a refusal.
 */
#include "peers/SerialStationSimProcess.h"

#include <QCoreApplication>
#include <QStringList>

namespace qnd::test {

namespace {

// Fixed notation keeps exponents out of the control lines: 21.5 becomes "21.5000", and anything
// finer than four decimals is rounded.
QString number(double v) {
    return QString::number(v, 'f', 4);
}

// Addresses travel as bare hexadecimal without a prefix, so 0x346 is sent as "346"; counts and
// slots stay decimal.
QString hex(int address) {
    return QString::number(address, 16).toUpper();
}

}  // namespace

QString SerialStationSimProcess::programPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/qnd-serial-station-sim");
}

bool SerialStationSimProcess::start(const QString& imagePath, const QString& linkPath) {
    QStringList args;
    if (!imagePath.isEmpty()) args << QStringLiteral("--image") << imagePath;
    if (!linkPath.isEmpty()) args << QStringLiteral("--link") << linkPath;
    return sim_.start(programPath(), args);
}

void SerialStationSimProcess::stop() {
    sim_.stop();
}

bool SerialStationSimProcess::isRunning() const {
    return sim_.isRunning();
}

bool SerialStationSimProcess::command(const QString& line, QString* value) {
    return sim_.command(line, value);
}

bool SerialStationSimProcess::poke(int address, const QString& nibbles) {
    return command(QStringLiteral("poke %1 %2").arg(hex(address), nibbles));
}

QString SerialStationSimProcess::peek(int address, int count) {
    QString value;
    return command(QStringLiteral("peek %1 %2").arg(hex(address)).arg(count), &value) ? value
                                                                                      : QString();
}

bool SerialStationSimProcess::setReading(const QString& name, double value) {
    return command(QStringLiteral("set %1 %2").arg(name, number(value)));
}

bool SerialStationSimProcess::setWind(double speed_ms, double direction_deg) {
    return command(QStringLiteral("set wind %1 %2").arg(number(speed_ms), number(direction_deg)));
}

bool SerialStationSimProcess::setArchiveInfo(const ArchiveInfo& info) {
    // An invalid time formats as an empty string, which would leave the line short of its date and
    // time, so the request is refused before sending.
    if (!info.latest.isValid()) {
        sim_.setError(QStringLiteral("archive information needs the time of the latest record"));
        return false;
    }
    // The time contains a space and so makes two words: "archive 5 3 2024-03-10 14:25 3 175".
    return command(QStringLiteral("archive %1 %2 %3 %4 %5")
                       .arg(info.period_min)
                       .arg(info.next_min)
                       .arg(info.latest.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                       .arg(info.next_slot)
                       .arg(info.count));
}

bool SerialStationSimProcess::setArchiveRecord(int slot, const ArchiveRecord& r) {
    // Each arg() call fills the lowest markers still left, so the calls must follow the order of
    // the line. A default record in slot 0 gives "record 0 20.0000 10.0000 1000.0000 50 50 0
    // 0.0000 0.0000".
    return command(QStringLiteral("record %1 %2 %3 %4 %5 %6 %7 %8 %9")
                       .arg(slot)
                       .arg(number(r.inside_C), number(r.outside_C), number(r.pressure_mb))
                       .arg(r.inside_rh)
                       .arg(r.outside_rh)
                       .arg(r.rain_count)
                       .arg(number(r.wind_ms), number(r.direction_deg)));
}

bool SerialStationSimProcess::fillRing(int next_slot) {
    return command(QStringLiteral("fill_ring %1").arg(next_slot));
}

bool SerialStationSimProcess::setSilent(bool silent) {
    return command(silent ? QStringLiteral("silence on") : QStringLiteral("silence off"));
}

bool SerialStationSimProcess::setBadChecksums(int replies) {
    return command(QStringLiteral("bad_checksums %1").arg(replies));
}

bool SerialStationSimProcess::dropResets(int count) {
    return command(QStringLiteral("drop_resets %1").arg(count));
}

bool SerialStationSimProcess::setReplyDelay(int ms) {
    return command(QStringLiteral("delay %1").arg(ms));
}

bool SerialStationSimProcess::setTransient(int address, int reads, const QString& nibbles) {
    // For example, address 0x527 with two reads of "00FF00" is sent as "transient 527 2 00FF00".
    return command(QStringLiteral("transient %1 %2 %3").arg(hex(address)).arg(reads).arg(nibbles));
}

bool SerialStationSimProcess::loadImage(const QString& path) {
    return command(QStringLiteral("load ") + path);
}

bool SerialStationSimProcess::saveImage(const QString& path) {
    return command(QStringLiteral("save ") + path);
}

QByteArray SerialStationSimProcess::takeReceived() {
    QString value;
    if (!command(QStringLiteral("received"), &value)) return {};
    QByteArray bytes;
    // The answer lists bytes as hexadecimal words, so "06 82" becomes 0x06 and 0x82. Skipping
    // empty parts matters when nothing was received: an empty answer would otherwise split into
    // one empty word, convert to 0 and add a byte that never arrived.
    for (const QString& word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bytes.append(static_cast<char>(word.toInt(nullptr, 16)));
    }
    return bytes;
}

}  // namespace qnd::test
