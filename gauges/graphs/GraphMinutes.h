#pragma once
// How a graph line takes a stored minute, for the history graphs and the custom
// graphs alike. A line is drawn through readings only:
//   - a station reading (validation 4) or a synthesized minute (1, drawn in the
//     style the user chose for it) is a point of the line;
//   - a fill copy (16), a neighbouring reading copied into a minute the station was
//     quiet, is no point: the line passes over it and joins the readings on either
//     side, as long as they stand close enough for the copies to be the gaps of the
//     sampling period (kJoinMinutes); farther apart the line breaks;
//   - anything else (an empty minute, a placeholder of defaults, the void answer of
//     a minute no month holds, a minute without the quantity drawn) is no reading:
//     the line breaks there.
//
// Thread-safety: constants and pure functions.

namespace graphminutes {

enum class Kind {
    Reading,  ///< a point of the line
    Copy,     ///< passed over
    None,     ///< breaks the line
};

constexpr Kind kindOf(int validation) {
    switch (validation) {
        case 1:
        case 4:
            return Kind::Reading;
        case 16:
            return Kind::Copy;
        default:
            return Kind::None;
    }
}

/// Readings at most this many minutes apart are joined across the copies between
/// them: the longest sampling period the program offers (an hour), and the minute a
/// late reading may slip into.
inline constexpr int kJoinMinutes = 61;

/// Whether two points `minutesApart` minutes apart are joined, on a line that reads
/// every `step`-th minute (a point stands for the `step` minutes from it back).
constexpr bool joins(int minutesApart, int step) {
    return minutesApart <= (step > 1 ? step : 1) + kJoinMinutes - 1;
}

}  // namespace graphminutes
