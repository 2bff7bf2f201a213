/*
 * Derives the raw attributes from a copy of the line's own and applies them in one tcsetattr call,
 * so an earlier failure leaves the line unchanged.
 */
#include "platform/RawSerialLine.h"

#include <cerrno>

namespace qnd {

RawLineResult setRawLine(int fd, const RawLineSettings& settings) {
    RawLineResult result;
    if (!settings.fromScratch && ::tcgetattr(fd, &result.original) == -1) {
        result.readFailed = true;
        result.error = errno;
        return result;
    }
    termios tio = result.original;
    ::cfmakeraw(&tio);
    // Must follow cfmakeraw, which clears IGNBRK among others.
    tio.c_iflag |= settings.inputFlags;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    if (!settings.keepHardwareFlow) tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    // With minBytes 0 and timeoutTenths 5, a read returns after at most half a second, possibly
    // empty.
    tio.c_cc[VMIN] = settings.minBytes;
    tio.c_cc[VTIME] = settings.timeoutTenths;
    if (::cfsetispeed(&tio, settings.speed) == -1 || ::cfsetospeed(&tio, settings.speed) == -1 ||
        ::tcsetattr(fd, TCSANOW, &tio) == -1) {
        result.error = errno;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace qnd
