#pragma once
// The user settings the network-logger driver and its preferences window read
// and write. The main program registers their defaults; the driver only reads
// them, each time it needs one, so a change in the window counts at once.
//
// Keys the main program registers are the settings catalogue's; the one the driver
// keeps to itself is declared here.
//
// Thread-safety: constants.

#include "platform/SettingsCatalogue.h"

namespace nlgr::settings {

using qnd::setting::Key;

/// The logger's address, "host[:port]" (written by the station set-up window).
inline constexpr Key<QString> kAddress = qnd::setting::stationIPAddress1;
/// Drop and reopen the connection at the top of every minute, so other programs
/// get a turn at the logger.
inline constexpr Key<bool> kShareLogger = qnd::setting::nlgrShareWL;
inline constexpr Key<bool> kSetHardwareClock = qnd::setting::SetHardwareClock;
inline constexpr Key<bool> kSendPowerEmail = qnd::setting::SendPowerEmail;
inline constexpr Key<bool> kSendAdminEmail = qnd::setting::sendAdminEmail;
inline constexpr Key<bool> kDontSendWind = qnd::setting::CWOPDontSendWind;
inline constexpr Key<bool> kDeleteLog = qnd::setting::DeleteLog;
/// The period the user chose, stored before the change is tried.
inline constexpr Key<int> kStationArchiveInterval = qnd::setting::StationArchiveInterval;
/// The period the console took.
inline constexpr Key<int> kArchivePeriod = qnd::setting::ArchivePeriod;
/// Take the rain collector as 0.01 inch whatever the console reports; read without
/// registration.
inline constexpr Key<bool> kRainCollectorOverride{"VantageRainCollectorOverrideToInches"};

}  // namespace nlgr::settings
