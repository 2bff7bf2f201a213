/*
 * Joins the settings, clock, log, faults and counters of the simulated console. The clock is a
 * base plus the real time since an anchor, scaled by the clock rate. Reading it through now() also
 * brings the log up to date, so methods that use the log call now() first. Packets and records are
 * then built from the settings and that time.
 */
#include "Console.h"

#include <cmath>

#include "ConsoleFrames.h"

namespace consolesim {

namespace {
constexpr int kMemorySize = 4096;
constexpr int kSetupBitsAddress = 0x2B;
constexpr int kArchivePeriodAddress = 0x2D;
}  // namespace

Console::Console(const Settings& settings) : settings_(settings) {
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime start = settings_.start_time.isValid() ? settings_.start_time
                                                           : QDateTime(local.date(), local.time());
    clock_base_ = static_cast<double>(toConsoleSeconds(start));
    clock_anchor_.start();
    // now() runs first and lets the still empty log catch up; fill() then throws those records
    // away and starts the count afresh.
    log_.fill(now(), settings_.archive_period * 60, settings_.archive_records);
}

qint64 Console::now() {
    // At a rate of 2, 1500 ms of real time move the clock by 3 seconds.
    const double seconds =
        clock_base_ + static_cast<double>(clock_anchor_.elapsed()) * settings_.clock_rate / 1000.0;
    const auto t = static_cast<qint64>(std::floor(seconds));
    log_.catchUp(t, settings_.archive_period * 60);
    return t;
}

void Console::setClock(qint64 t) {
    clock_base_ = static_cast<double>(t);
    clock_anchor_.restart();
    // Told at once, before a call to now() could take the jump for time that has passed and fill
    // it with records.
    log_.clockSet(t, settings_.archive_period * 60);
}

void Console::advanceClock(qint64 seconds) {
    clock_base_ += static_cast<double>(seconds);
    // Unlike setClock(), this counts as time passing: the log gets the records of the skipped
    // stretch.
    now();
}

void Console::setClockRate(double rate) {
    // restart() returns the time since the anchor, which is added at the old rate before the new
    // one is stored. In the other order, past time would be rescaled and the clock would jump.
    clock_base_ += static_cast<double>(clock_anchor_.restart()) * settings_.clock_rate / 1000.0;
    settings_.clock_rate = rate;
}

void Console::settingChanged(const QString& key) {
    // Other keys need no step here, since the code reads them from the settings at each use.
    if (key == QLatin1String("start_time"))
        setClock(toConsoleSeconds(settings_.start_time));
    else if (key == QLatin1String("archive_records"))
        log_.fill(now(), settings_.archive_period * 60, settings_.archive_records);
}

QByteArray Console::nextLoopPacket() {
    const qint64 t = now();
    QByteArray packet = loopPacket(settings_, t, log_.nextIndex());
    if (faults_.bad_crc_loops > 0) {
        --faults_.bad_crc_loops;
        // Flipping some bits of the last byte always changes it, so the check is sure to fail.
        packet[kLoopPacketSize - 1] = static_cast<char>(packet.at(kLoopPacketSize - 1) ^ 0x5A);
    }
    ++counters_.loop_packets;
    return packet;
}

QByteArray Console::readMemory(int address, int count) const {
    if (address < 0 || count < 1 || address + count > kMemorySize) return {};
    QByteArray bytes;
    for (int a = address; a < address + count; ++a) {
        int value = 0;
        if (a == kSetupBitsAddress)
            value = (settings_.setup_bits & ~0x30) | ((settings_.rain_collector & 0x03) << 4);
        else if (a == kArchivePeriodAddress)
            value = settings_.archive_period;
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

bool Console::setArchivePeriod(int minutes) {
    if (!applySetting(settings_, QStringLiteral("archive_period"), QString::number(minutes))
             .isEmpty())
        return false;
    // Catches up with the new period at once; records already held keep their close times.
    now();
    return true;
}

void Console::clearLog() {
    log_.clear(now(), settings_.archive_period * 60);
}

int Console::logSize() {
    now();
    return log_.size();
}

QList<QList<QByteArray>> Console::dumpPages(qint64 after) {
    now();
    // A record covers the period before its close time; periods changed while the log
    // filled are not remembered, so each record is made with the period in force now.
    const int period_s = settings_.archive_period * 60;
    QList<QList<QByteArray>> pages;
    for (const qint64 t : log_.timesAfter(after)) {
        // A page is opened only when a record needs it, so a dump without records has no pages,
        // and the last page may be short.
        if (pages.isEmpty() || pages.last().size() == kRecordsPerPage)
            pages.append(QList<QByteArray>());
        pages.last().append(archiveRecord(settings_, t, period_s));
    }
    return pages;
}

}  // namespace consolesim
