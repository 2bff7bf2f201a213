#pragma once
// The bytes the data server sends each client: one ASCII text of comma-terminated
// fields, the station's latest reading, then (after a line feed, "W" and a colon)
// the wind run of the last 24 hours by whole degree of direction, then today's
// minima and maxima and the solar and UV values. Clients read the fields by their
// position, so the order and the printf formats never change; numbers are written
// in the C locale whatever the process's locale, so a desktop that writes decimal
// commas still sends "21.500000".
//
// A quantity the station does not measure goes in the packet's own no-value forms,
// which clients read: a current value with its valid flag clear, and today's extremes
// of a quantity no reading of the day held at the builder's starting marks (the
// minimum above the maximum; the solar and UV maxima below zero).
//
// A packet never exceeds kDataPacketLimit bytes: a field that would take it past
// the limit is not written and the packet is refused, so the server sends nothing
// to that client and goes on with the next.
//
// Thread-safety: a pure function of its arguments (the caller passes copies).

#include <QByteArray>

#include "drivers/api/WeatherReading.h"
#include "platform/Status.h"
#include "store/MinMaxStruct.h"
#include "store/WindRunData.h"

namespace qnd::publish::dataserver {

/// The packet's layout version, its first field.
inline constexpr int kDataPacketVersion = 3;
/// The longest packet a client is sent, in bytes.
inline constexpr qsizetype kDataPacketLimit = 8000;
/// Once the wind-run buckets have taken the packet past this length, the remaining
/// buckets are dropped (the extremes after them can then no longer fit).
inline constexpr qsizetype kWindRunCutOff = 7980;

/// The packet for one client: `reading` the station's latest reading, `windRun` the
/// wind run from 1440 minutes back to now, `today` today's extremes in metric units.
/// Fails with a message for the log, and an empty value, when the packet would be
/// longer than kDataPacketLimit bytes.
Result<QByteArray> buildDataPacket(const WeatherReading& reading, const WindRunData& windRun,
                                   const MinMaxStruct& today);

}  // namespace qnd::publish::dataserver
