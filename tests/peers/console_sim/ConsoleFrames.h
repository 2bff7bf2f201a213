#pragma once
// The binary blocks the console sends: the 99-byte LOOP packet, the 52-byte archive
// record in either layout, and the 267-byte archive page. Multi-byte fields are
// little-endian; every block ends in its CRC, most significant byte first.
// Thread-safety: pure functions.

#include <QByteArray>
#include <QList>

#include "Settings.h"

namespace consolesim {

constexpr int kLoopPacketSize = 99;
constexpr int kRecordSize = 52;
constexpr int kRecordsPerPage = 5;
constexpr int kPageSize = 267;

/// The LOOP packet for console time `t`; `next_record` is the log's write position.
QByteArray loopPacket(const Settings& settings, qint64 t, int next_record);

/// The archive record closing the period that ends at `t` (`period_s` long).
QByteArray archiveRecord(const Settings& settings, qint64 t, int period_s);
/// A never-written record slot: all 0xFF.
QByteArray emptyRecord();

/// One page: sequence byte, up to five records (padded with empty ones), CRC.
QByteArray archivePage(int sequence, const QList<QByteArray>& records);

/// Date stamp as the archive and the dump request use it: day | month << 5 | (year-2000) << 9.
quint16 dateStamp(qint64 t);
/// Time stamp: hour * 100 + minute.
quint16 timeStamp(qint64 t);
/// The console time of a date and time stamp; -1 when they name no valid time.
qint64 fromStamps(quint16 date, quint16 time);

}  // namespace consolesim
