#pragma once
// The units the weather networks' queries carry, from the station's metric ones:
// the factors their servers expect, so that every uploader converts alike.
//
// Thread-safety: pure functions.

namespace qnd::publish::imperial {

inline double fahrenheit(float celsius) {
    return static_cast<double>(celsius) * 9.0 / 5.0 + 32.0;
}
inline double mph(float kmh) {
    return static_cast<double>(kmh) * 0.6214;
}
inline double inches(float mm) {
    return static_cast<double>(mm) / 25.4;
}
inline double inchesOfMercury(float mb) {
    return static_cast<double>(mb) / 33.8639;
}

}  // namespace qnd::publish::imperial
