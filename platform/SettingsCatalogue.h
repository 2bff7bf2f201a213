#pragma once
// The settings catalogue: every key of the shared settings file that QND2 reads or
// writes, as a typed constant (qnd::setting::SampleTime is a Key<int>), with the
// default the program registers for it at start-up. The registration table
// (core/controller/SettingsRegistration.cpp) is built from it, and no code names a
// setting by a text of its own: a key used anywhere is a key of this catalogue, or of
// a station driver's key header for the few a driver keeps to itself.
//
// It lives in the platform layer because the store, the gauges, the core and the
// station drivers all read the one settings file.
//
// The entries are in SettingsCatalogue.def, one line each.
//
// Thread-safety: constants, usable from any thread.

#include <span>

#include "platform/SettingKey.h"

namespace qnd::setting {

// Member texts shared by the entries below.

/// The decoder tool that ships with the program, so that a new install's locations are
/// fetched by a tool that is there. It reads an airport's METAR report by the airport's
/// ICAO code.
inline constexpr const char* kShippedDecoder = "METAR decoder";
/// The starting places: the station's own, then two observed at their airports.
inline constexpr Registered kStartingPlaceNames =
    members("Local", "Cupertino, California", "Sydney, New South Wales");
inline constexpr Registered kStartingPlaceSearches = members("Local", "KSJC", "YSSY");
inline constexpr Registered kStartingPlaceAddresses = members("", "KSJC", "YSSY");
/// APRS-IS servers for CWOP: the weather-program rotation first, then the core rotation
/// and the public tier-2 rotations (worldwide, North America, Europe).
inline constexpr Registered kAprsHosts = members(
    "cwop.aprs.net", "rotate.aprs.net", "rotate.aprs2.net", "noam.aprs2.net", "euro.aprs2.net");
/// The satellite pictures of the three starting locations, on the service's host.
inline constexpr Registered kImageryAddresses =
    members("https://www.wunderground.com/images/sat/europesat_440x297.jpg",
            "https://www.wunderground.com/GIFS/WCIR.JPG",
            "https://www.wunderground.com/weather/twc_images/aussiesat_440x297.jpg");

#define QND_SETTING(T, Name, registered) inline constexpr Key<T> Name{#Name};
#define QND_SETTING_NAMED(T, Name, key, registered) inline constexpr Key<T> Name{key};
#define QND_SETTING_FAMILY(T, Name, pattern, registered) inline constexpr Family<T> Name{pattern};
#include "platform/SettingsCatalogue.def"
#undef QND_SETTING
#undef QND_SETTING_NAMED
#undef QND_SETTING_FAMILY

/// Every entry, in the catalogue's order.
inline constexpr Entry kEntries[] = {
#define QND_SETTING(T, Name, registered) {#Name, false, typeOf<T>(), registration(registered)},
#define QND_SETTING_NAMED(T, Name, key, registered) \
    {key, false, typeOf<T>(), registration(registered)},
#define QND_SETTING_FAMILY(T, Name, pattern, registered) \
    {pattern, true, typeOf<T>(), registration(registered)},
#include "platform/SettingsCatalogue.def"
#undef QND_SETTING
#undef QND_SETTING_NAMED
#undef QND_SETTING_FAMILY
};

inline constexpr std::span<const Entry> catalogue() {
    return kEntries;
}

}  // namespace qnd::setting
