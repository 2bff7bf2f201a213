#pragma once
// The simulator's control channel: one text command per line, answered by one line,
// "ok" (sometimes followed by a value) or "error <reason>". Addresses and nibbles are
// hexadecimal, every other number decimal with a point.
//
//   poke ADDR NIBBLES           store nibbles from ADDR on ("poke 6C4 00")
//   peek ADDR COUNT             -> ok NIBBLES
//   set NAME VALUE              a live reading (names in StationLayout.h)
//   set wind SPEED_MS DIR_DEG   a valid wind frame
//   archive PERIOD_MIN NEXT_MIN YYYY-MM-DD HH:MM NEXT_SLOT COUNT
//   record SLOT INSIDE_C OUTSIDE_C PRESSURE_MB INSIDE_RH OUTSIDE_RH RAIN_COUNT WIND_MS DIR_DEG
//   fill_ring NEXT_SLOT         all 175 slots written, the ring wrapped
//   silence on|off              answer nothing at all
//   bad_checksums N             the next N read replies carry a wrong checksum
//   drop_resets N               the next N presence bytes go unanswered
//   delay MS                    every answer leaves MS milliseconds after its command byte
//   transient ADDR READS NIBBLES  the next READS reads at ADDR see NIBBLES instead of memory
//   load PATH / save PATH       memory image (format in StationMemory.h)
//   received                    -> ok HEX HEX ...: bytes from the computer since the last ask
//   help, quit
//
// Thread-safety: none; the simulator runs on one thread.

#include <string>

#include "SimulatorState.h"

namespace qnd::peers {

/// Runs one command line against the simulator; answers the reply line without its newline.
std::string runControlCommand(SimulatorState& state, const std::string& line);

}  // namespace qnd::peers
