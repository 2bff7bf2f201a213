#pragma once
// The one mapping between sample indexes, stored minutes and instants.
//
// A stored minute is a month slot of a local month (LocalCalendar.h: slots count
// local wall-clock minutes, so a month has days x 1440 of them whatever the clock
// does). A sample index counts back from the index origin, the minute index 0
// designates, along the month cache's layout (DMSampleCache.h), which is continued
// here arithmetically to any month back, whether the cache reaches it or not:
//   - in the origin's month, index i is slot origin.slot - i (a negative index names
//     one of its later slots);
//   - the k-th month back answers the indexes oldest_k - slots_k .. oldest_k, with
//     oldest_k = origin.slot + k + the slots of that month and of the months after it
//     up to the origin's; index i is slot oldest_k - 1 - i, and oldest_k itself also
//     gives slot 0.
// A slot names the instant its wall-clock minute has: the first of the two where the
// clock repeats an hour, none where the clock skipped it. An instant names the slot
// of its wall-clock minute.
//
// So placeOfIndex(indexOfPlace(p)) == p for every slot of a month up to the origin's,
// indexOfPlace(placeOfIndex(i)) == i for every index but each older month's oldest,
// and placeOfInstant(instantOfPlace(p)) == p for every slot that names an instant.
//
// Thread-safety: pure functions of their arguments and the local time zone.

#include <compare>
#include <optional>
#include <string>

namespace sampleindex {

/// A minute of the store: a local month and a slot of it.
struct MonthSlot {
    int year = 0;
    int month = 0;  ///< 1-12
    int slot = 0;   ///< (day - 1) x 1440 + hour x 60 + minute

    auto operator<=>(const MonthSlot&) const = default;
    bool operator==(const MonthSlot&) const = default;
};

/// The minute index 0 designates.
using Origin = MonthSlot;

/// The indexes a month answers, newest to oldest (its end and start index in the
/// cache's terms). The origin's month answers 0 .. origin.slot.
struct IndexRange {
    int newest = 0;
    int oldest = 0;
};

/// The range of a month up to the origin's; none for a later month or one so far back
/// that its indexes would not fit.
std::optional<IndexRange> rangeOfMonth(const Origin& origin, int year, int month);

/// The minute an index designates; none for an index past the end of the origin's
/// month or too far back.
std::optional<MonthSlot> placeOfIndex(const Origin& origin, int index);

/// The index of a minute; none for a month after the origin's, a slot past its
/// month's end, or a month too far back.
std::optional<int> indexOfPlace(const Origin& origin, const MonthSlot& place);

/// The instant a minute names (seconds since 1970, on the minute); none for a slot
/// the clock skipped or past its month's end.
std::optional<double> instantOfPlace(const MonthSlot& place);

/// The same, where the clock skipped the minute the instant the clock moved (the
/// first minute after the gap): times stay in the order of the slots.
double instantOrNextOf(const MonthSlot& place);

/// The minute an instant falls in.
MonthSlot placeOfInstant(double secondsSince1970);

/// "%d-%b-%Y at %H:%M" and the like of a minute's own wall-clock fields, with the
/// C library's month names.
std::string minuteText(const char* strftimePattern, const MonthSlot& place);

}  // namespace sampleindex
