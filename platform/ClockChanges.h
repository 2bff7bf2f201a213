#pragma once
// Where the local clock moves back (the autumn change), the wall-clock minutes of the
// hour it repeats happen twice. Whatever maps instants to wall-clock minutes, a
// station's archive stamped in local time and the store's month slots alike, tells
// the two passes apart here.
//
// Thread-safety: a pure function of its argument and the local time zone now in force
// (the C library's reentrant conversions); any thread.

#include <optional>

namespace qnd {

/// Where the clock moves back after an instant and its wall-clock minute comes round
/// again, the instant of that later pass (the same second of the minute); none
/// otherwise (the instant is of a minute that happens once, or of the later pass).
std::optional<double> laterPassOf(double secondsSince1970);

}  // namespace qnd
