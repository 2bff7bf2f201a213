#pragma once
// The user settings the serial nibble-memory driver and its preferences window read
// and write. The main program registers their defaults (they are keys of the
// settings catalogue); the driver reads them each time it needs one, so a change in
// the window counts at once.
//
// Thread-safety: constants.

#include "platform/SettingsCatalogue.h"

namespace ws2300::settings {

using qnd::setting::Key;

/// Clear the station's log after its history was read.
inline constexpr Key<bool> kDeleteLog = qnd::setting::DeleteLog;
/// The factor the station's rain counts are multiplied by; 0 counts as 1.
inline constexpr Key<double> kRainMultiplier = qnd::setting::WS2300RainMultiplier;
/// The period the user chose, stored before the change is tried.
inline constexpr Key<int> kStationArchiveInterval = qnd::setting::StationArchiveInterval;
/// The period the station took.
inline constexpr Key<int> kArchivePeriod = qnd::setting::ArchivePeriod;

}  // namespace ws2300::settings
