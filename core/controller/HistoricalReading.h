#pragma once
// A stored minute of the station's location as a station reading, for the
// weather-service catch-up: the record a live reading would have been, with the
// flags of what the minute holds.
//
// Thread-safety: a pure function.

#include "drivers/api/WeatherReading.h"
#include "store/DMSample.h"

/// The channels the station has, which decide whether solar radiation and UV are
/// taken from the minute.
struct HistoricalChannels {
    bool solar = false;
    bool uv = false;
};

/// Fills `place` from `minute` and answers true, unless the minute holds no station
/// sample (its validation neither good nor a fill copy): then `place` is left alone
/// and the answer is false. Fields the minute cannot give (a quantity it does not
/// hold, solar radiation or UV without their channel) keep what `place` held.
/// The rebuilt record measures no rain for the day (its flag is cleared), gusts and
/// their directions are the minute's gust and direction, and an extra sensor counts
/// only when its stored value is above zero.
bool historicalReading(const SampleRecord& minute, HistoricalChannels channels,
                       WeatherReading& place);
