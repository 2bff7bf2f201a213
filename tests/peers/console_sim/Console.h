#pragma once
// The one simulated console shared by every connection: its settings, clock,
// configuration memory, archive log, the fault switches tests flip and the counters
// they read back.
// Thread-safety: none; everything runs on the simulator's one thread.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include "ArchiveLog.h"
#include "Settings.h"

namespace consolesim {

/// Misbehaviour on demand. Counts run down as they are used.
struct Faults {
    bool silent = false;     ///< take connections and bytes, answer nothing
    bool refuse = false;     ///< stop listening: connections are refused
    bool cr_only = false;    ///< a line feed does not wake the console, a carriage return does
    int ignore_wakeups = 0;  ///< the next N wake-ups get no answer
    int bad_crc_loops = 0;   ///< the next N LOOP packets carry a wrong CRC
    int short_replies = 0;   ///< the next N replies lose their second half
    int split_pieces = 1;    ///< every reply goes out in this many pieces ...
    int split_delay_ms = 0;  ///< ... this far apart
    qint64 drop_after_bytes = -1;  ///< close the connection once this many more bytes went out
    bool drop_at_command = false;  ///< close the connection when the next command arrives
    int bad_page_times = 0;        ///< archive page `bad_page_number` goes out corrupted this often
    int bad_page_number = 1;       ///< 1-based, within a dump
};

struct Counters {
    qint64 connections = 0;
    qint64 bytes_in = 0;
    qint64 bytes_out = 0;
    qint64 writes = 0;    ///< separate socket writes (pieces of split replies count one each)
    qint64 wakeups = 0;   ///< wake-ups answered
    qint64 commands = 0;  ///< command lines received
    qint64 loop_packets = 0;
    qint64 dumps = 0;  ///< dump requests whose date block was accepted
    qint64 pages = 0;  ///< archive pages sent, repeats included
    qint64 page_naks = 0;
    qint64 settime = 0;  ///< clock sets accepted
    qint64 clrlog = 0;
    qint64 setper = 0;
    qint64 naks_sent = 0;
};

class Console {
public:
    explicit Console(const Settings& settings);

    Settings& settings() { return settings_; }
    Faults& faults() { return faults_; }
    Counters& counters() { return counters_; }

    /// The console clock, seconds of its naive calendar; keeps the log up to date.
    qint64 now();
    void setClock(qint64 t);
    void advanceClock(qint64 seconds);
    void setClockRate(double rate);
    /// A setting was changed at run time: bring clock, memory and log in line.
    void settingChanged(const QString& key);

    QByteArray nextLoopPacket();  ///< with the bad-CRC fault applied
    /// Bytes of the configuration memory; empty when the range lies outside it.
    QByteArray readMemory(int address, int count) const;
    bool setArchivePeriod(int minutes);
    void clearLog();
    /// The records of a dump: every record after `after` (negative: all), in pages.
    QList<QList<QByteArray>> dumpPages(qint64 after);
    int logSize();

private:
    Settings settings_;
    Faults faults_;
    Counters counters_;
    ArchiveLog log_;
    double clock_base_ = 0;  ///< console seconds when the anchor was last restarted
    QElapsedTimer clock_anchor_;
};

}  // namespace consolesim
