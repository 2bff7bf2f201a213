#pragma once
// Where the local clock moves back (the autumn change), the wall-clock minutes of the
// hour it repeats happen twice. Whatever maps instants to wall-clock minutes, a
// station's archive stamped in local time and the store's month slots alike, tells
// the two passes apart here.
//
// Thread-safety: pure functions of their arguments and the local time zone now in
// force (the C library's reentrant conversions); any thread.

#include <ctime>
#include <optional>

namespace qnd {

/// The local wall-clock fields of an instant (seconds since 1970, the fraction dropped
/// toward minus infinity), with the offset from UTC in force then (tm_gmtoff).
std::tm localTm(double secondsSince1970);

/// Where the clock moves back after an instant and its wall-clock minute comes round
/// again, the instant of that later pass (the same second of the minute); none
/// otherwise (the instant is of a minute that happens once, or of the later pass).
std::optional<double> laterPassOf(double secondsSince1970);

/// The other way round: where an instant's wall-clock minute came round before, the
/// clock having moved back since, the instant of that earlier pass; none for a minute
/// that happens once, or for the earlier pass itself.
std::optional<double> earlierPassOf(double secondsSince1970);

}  // namespace qnd
