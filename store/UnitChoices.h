#pragma once
// The user's display-unit choices for one data manager, and the arithmetic
// between stored (metric) values and display values.
//
// Samples are stored in fixed units (°C, millibars, km/h, km, mm, feet); the
// user picks a display unit per class of quantity. A data manager embeds one
// UnitChoices and forwards its unit operations to it. The choices start metric
// (all 0) and change only through set_units(): convert() and reverseConvert()
// never read the settings themselves.
//
// Thread-safety: none of its own. The owner decides who may call set_units()
// while others convert; the fields are plain integers.

#include "store/DataTypeCode.h"

namespace qnd {
class Defaults;
}

struct UnitChoices {
    int t_units_type = 0;   ///< 0 °C, 1 °F
    int d_units_type = 0;   ///< dew point: 0 °C, 1 °F
    int rh_units_type = 0;  ///< always 0, percent
    int p_units_type = 0;   ///< 0 millibars, 1 inches of mercury, 4 hectopascals
    int w_units_type = 0;   ///< 0 km/h, 1 mph, 2 knots, 3 m/s (wind run: km, miles, NM, m)
    int winddirection_units_type = 0;  ///< 0 degrees, 1 32 compass points, 2 four compass words
    int precipitation_units_type = 0;  ///< 0 mm, 1 inches
    int cb_units_type = 0;             ///< cloud base: 0 metres, 1 feet
    bool are_units_set = false;        ///< get_units() has read the settings once

    /// Synchronizes the settings and reads the seven unit settings. A wind or
    /// direction setting outside its range leaves that choice as it was.
    void set_units();
    void set_units(qnd::Defaults& defaults);

    /// The unit choice that governs a code, or -1 when none does. The first call
    /// reads the settings. Codes that have no choice by nature (solar, UV, leaf
    /// wetness, soil moisture) give -1 quietly; any other unknown code also
    /// writes a console trace line.
    int get_units(DataTypeCode code);

    /// A stored value in the chosen display unit. Codes without a rule come back
    /// unchanged.
    double convert(float value, DataTypeCode code) const;
    /// True when convert() gives a code's values back as they are: its display unit
    /// is the stored one. Lets long reads skip the conversion.
    bool keepsStoredUnit(DataTypeCode code) const;
    /// A display value back in the stored unit. Codes without a rule give 0.
    float reverseConvert(float value, DataTypeCode code) const;
};
