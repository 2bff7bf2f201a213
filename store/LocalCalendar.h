#pragma once
// Calendar arithmetic in the local time zone now in force (TZ, or the system's
// zone; qnd::reloadLocalTimeZone() picks up a change). The data store places
// minutes by local wall-clock time: a month starts at local midnight of the 1st,
// and a minute's slot in its month is (day - 1) x 1440 + hour x 60 + minute.
//
// Thread-safety: every function may be called from any thread (the C library's
// reentrant conversions; the months' clock moves are kept under a lock of their own).

#include <array>
#include <optional>
#include <vector>

namespace storecal {

struct LocalFields {
    int year = 0;
    int month = 0;  ///< 1-12
    int day = 0;    ///< 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// The local wall-clock fields of an instant (seconds since 1970, fraction dropped
/// toward minus infinity).
LocalFields localFields(double secondsSince1970);

/// The instant of local midnight of a day. Where midnight does not exist on that
/// day (a zone that moves its clock at 00:00) the first minute of the day is used.
double localMidnight(int year, int month, int day);

/// The local time zone's offset from UTC at an instant, in seconds.
int utcOffsetAt(double secondsSince1970);

/// Days from 1970-01-01 to a proleptic Gregorian date; any month value is carried
/// into the year (month 13 is January of the next year, month 0 December of the one
/// before).
long long daysFromCivil(long long year, long long month, long long day);

bool isLeapYear(int year);
int daysInYear(int year);
int daysInMonth(int year, int month);

/// The month slot of an instant in its own local month.
int slotOfInstant(double secondsSince1970);

/// A run of month slots, [first, end).
struct SlotRun {
    int first = 0;
    int end = 0;
};

/// The slots of a month that name no instant: the wall-clock minutes the clock
/// skips when it moves forward (01:00-01:59 on a spring day in Europe/London), in
/// order. Empty for a month in which the clock never moves forward.
std::vector<SlotRun> skippedSlots(int year, int month);

/// The slots of a month that name two instants: the wall-clock minutes the clock
/// repeats when it moves back (01:00-01:59 on an autumn day in Europe/London), in
/// order. Empty for a month in which the clock never moves back. Like skippedSlots(),
/// worked out once per month and zone (TZ) and kept.
std::vector<SlotRun> repeatedSlots(int year, int month);

/// Whether a minute held in `slot` of its month and taken at `secondsSince1970` is the
/// later pass of a wall-clock minute the clock repeats. A time that does not name the
/// slot's own minute (or none at all) is taken for the first pass, as a month file's
/// line that says nothing of its pass reads.
bool holdsLaterPass(double secondsSince1970, int slot);

/// Turns a wall-clock day, hour and minute of one month into instants. Ordinary
/// days cost an addition; a day on which the clock moves is resolved minute by
/// minute: a repeated minute (the clock moved back) gives its first occurrence, a
/// minute the clock skipped (moved forward) gives the instant it would have had
/// without the move.
class MonthClock {
public:
    MonthClock(int year, int month);

    /// Local midnight of the 1st.
    double monthStart() const { return monthStart_; }
    /// The instant of a wall-clock minute; day 1-31 (a day past the month's end
    /// continues into the next month), hour 0-23, minute 0-59.
    double instantOf(int day, int hour, int minute) const;
    /// The instant of a wall-clock minute on which the clock was `offsetSeconds` ahead
    /// of UTC: either pass of a minute the clock repeats. None where that offset never
    /// held at that minute.
    std::optional<double> instantAtOffset(int day, int hour, int minute, int offsetSeconds) const;

private:
    struct Day {
        double
            wallStart;  ///< local wall-clock seconds of the day's 00:00 (a count, not an instant)
        int offsetAtStart;
        int offsetAtEnd;
    };
    double monthStart_ = 0.0;
    std::array<Day, 32> days_{};
};

}  // namespace storecal
