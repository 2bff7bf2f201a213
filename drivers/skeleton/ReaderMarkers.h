#pragma once
// What a station reader answers, and how a cycle sorts the answer.
//
// A reader answers the value in base units, or one of two markers: the station
// answered but the value is impossible (a sensor error), or the station did not
// answer at all (a comms error).
//
// Thread-safety: plain functions.

/// The station answered; the value is impossible.
inline constexpr float kSensorErrorMarker = -1000.0f;
/// The station did not answer.
inline constexpr float kNoAnswerMarker = -2000.0f;

enum class ReadingOutcome {
    Accepted,     ///< stored, flag set, a good read
    Refused,      ///< flag cleared, counted nowhere (quantities that count less)
    Implausible,  ///< flag cleared, a sensor error of the quantity
    NoAnswer,     ///< flag cleared, a comms error
};

/// The usual sorting of a reader's answer: anything below the sensor-error
/// marker is a missing answer; the marker itself, or a value that fails its
/// quantity's checks (`passes` false), is a sensor error.
constexpr ReadingOutcome judgeReading(double raw, bool passes) {
    if (raw < kSensorErrorMarker) return ReadingOutcome::NoAnswer;
    if (raw == kSensorErrorMarker || !passes) return ReadingOutcome::Implausible;
    return ReadingOutcome::Accepted;
}
