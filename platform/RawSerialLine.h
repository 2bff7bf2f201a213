#pragma once
// Puts an open serial line into the raw mode the stations and the modem talk in:
// 8 data bits, no parity, one stop bit, the receiver on, the modem status lines
// ignored, no echo, no line editing and no character translation, at one speed,
// with the read time-out the caller gives. What each caller does around it (the
// open flags, blocking, exclusive use, the modem lines) stays the caller's.
//
// Thread-safety: plain system calls on the caller's descriptor.

#include <termios.h>

namespace qnd {

struct RawLineSettings {
    speed_t speed = B9600;
    /// VMIN and VTIME: the bytes a read waits for, and its time-out in tenths.
    cc_t minBytes = 0;
    cc_t timeoutTenths = 0;
    /// Input flags set on top of the raw mode (IGNBRK, IGNPAR).
    tcflag_t inputFlags = 0;
    /// RTS/CTS flow control as the line had it; otherwise off.
    bool keepHardwareFlow = false;
    /// Every other flag cleared instead of kept from the line's attributes (which
    /// are then not read).
    bool fromScratch = false;
};

struct RawLineResult {
    bool ok = false;
    /// On failure: true when reading the attributes failed, false when setting them.
    bool readFailed = false;
    /// On failure: the failing call's errno.
    int error = 0;
    /// The attributes the line had, to put back at close (zeroed from scratch).
    termios original{};
};

[[nodiscard]] RawLineResult setRawLine(int fd, const RawLineSettings& settings);

}  // namespace qnd
