#pragma once
// What the speech service reads of the rest of the program: whether a location is
// in use, its current-conditions text, its stored readings, the spoken unit words
// and the program clock. The controller answers it (core/controller); tests give
// a fake.
//
// Thread-safety: called on the main thread only.

#include <QDateTime>
#include <QString>
#include <optional>

#include "store/DataTypeCode.h"

/// The four quantities the sentences speak, in the user's display units; none for a
/// quantity the reading did not carry (a station without an anemometer, a minute
/// without a reading).
struct SpeechReadings {
    std::optional<double> temperature;
    std::optional<double> dewpoint;
    std::optional<double> windspeed;
    std::optional<double> pressure;
};

class SpeechHost {
public:
    virtual ~SpeechHost() = default;
    /// Location index 0-2.
    virtual bool isLocationInUse(int location) = 0;
    virtual QString get_current_str(int location) = 0;
    /// The spoken unit words of a quantity in the user's units (1, 2, 4, 5).
    virtual QString getUnitsStringSpeech(DataTypeCode code) = 0;
    /// The program clock's time now.
    virtual QDateTime getCurrentTimeAsDate() = 0;
    /// The location's newest stored readings; none before start-up made its data.
    virtual std::optional<SpeechReadings> currentReadings(int location) = 0;
    /// The readings `index` minutes back from the newest.
    virtual std::optional<SpeechReadings> readingsAtIndex(int location, int index) = 0;
    /// The readings of the sample 60 minutes back, each none when that sample holds no
    /// value of it.
    virtual std::optional<SpeechReadings> readingsHourAgo(int location) = 0;
};
