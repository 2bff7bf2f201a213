#pragma once
// The values the sampling cycle completes, checks and stores for one reading, in
// stored units, with the cycle's copy of the reading's quantity flags; and the
// plausibility clamps applied before a reading is stored.
//
// Thread-safety: plain values and a pure function.

#include <QString>
#include <functional>

struct SamplingWorkingValues {
    float temperature = 0.0f;  ///< deg C
    float dewpoint = 0.0f;     ///< deg C
    float windchill = 0.0f;    ///< deg C
    float rh = 0.0f;           ///< percent
    float pressure = 0.0f;     ///< mB
    float windspeed = 0.0f;    ///< km/h
    float winddirection = 0.0f;
    float precipitation = 0.0f;     ///< rain rate, mm/h; negative: not known
    float total_rain_in_mm = 0.0f;  ///< the station's rain counter; negative: not known
    float gust_15mins = 0.0f;       ///< km/h
    float internal_temperature = 0.0f;
    float internal_humidity = 0.0f;
    float solar_radiation = 0.0f;
    float uv_index = 0.0f;
};

/// Which quantities of the reading in hand are valid.
struct SamplingFlags {
    bool temperature = false;
    bool dewpoint = false;
    bool pressure = false;
    bool rain_rate = false;
    bool total_rain = false;
    bool windspeed = false;
    bool rh = false;
    bool internal_temperature = false;
    bool internal_humidity = false;
    bool winddirection = false;
    bool gust = false;
    bool solar_radiation = false;
    bool uv_index = false;
};

/// fixUpData: replaces implausible values by fixed defaults, one log line each. A
/// value that is not a number fails its range test and is replaced too; the bounds
/// themselves pass.
void fixUpData(SamplingWorkingValues& v, const std::function<void(const QString&)>& log);
