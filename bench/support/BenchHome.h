#pragma once
// The scratch home a benchmark writes its data folder and settings into, with the
// time zone pinned, and the peak memory it reports.
//
// Thread-safety: call from main() before any other thread starts.

#include <optional>
#include <string>

namespace bench {

/// Makes a fresh folder under the temporary folder ("qnd-<tag>-XXXXXX"), points HOME
/// and XDG_CONFIG_HOME at it and pins the time zone to Europe/Berlin. None (with a
/// message on standard error) when the folder cannot be made.
std::optional<std::string> makeScratchHome(const char* tag);

/// The process's peak resident memory in kilobytes.
long peakResidentKB();

}  // namespace bench
