#pragma once
// The user settings the network-logger driver and its preferences window read
// and write. The main program registers their defaults; the driver only reads
// them, each time it needs one, so a change in the window counts at once.
//
// Thread-safety: constants.

namespace nlgr::settings {

/// The logger's address, "host[:port]" (written by the station set-up window).
inline constexpr char kAddress[] = "stationIPAddress1";
/// Drop and reopen the connection at the top of every minute, so other programs
/// get a turn at the logger.
inline constexpr char kShareLogger[] = "com.quillmoor.qnd.nlgr.ShareWL";
inline constexpr char kSetHardwareClock[] = "SetHardwareClock";
inline constexpr char kSendPowerEmail[] = "SendPowerEmail";
inline constexpr char kSendAdminEmail[] = "sendAdminEmail";
inline constexpr char kDontSendWind[] = "CWOPDontSendWind";
inline constexpr char kRainCollectorOverride[] = "VantageRainCollectorOverrideToInches";
inline constexpr char kDeleteLog[] = "DeleteLog";
/// The period the user chose, stored before the change is tried.
inline constexpr char kStationArchiveInterval[] = "StationArchiveInterval";
/// The period the console took.
inline constexpr char kArchivePeriod[] = "ArchivePeriod";

}  // namespace nlgr::settings
