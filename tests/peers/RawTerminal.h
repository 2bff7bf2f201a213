#pragma once
// The pseudo-terminal the serial simulators serve, and the writes they make to it and
// to their control channel. Plain POSIX, no Qt: the simulators are programs of their
// own.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace qnd::peers {

/// Writes the whole text, retrying after interruptions; false when the other end is gone.
inline bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

/// A raw pseudo-terminal at `speed`, its master end non-blocking. The slave end stays
/// open here too, so that the master keeps working while no driver has the terminal
/// open (between a driver's close and its reopen). `who` starts the error lines.
inline bool openTerminal(speed_t speed, const char* who, int* master, int* slave,
                         std::string* name) {
    char path[PATH_MAX] = {};
    if (::openpty(master, slave, path, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "%s: cannot open a pseudo-terminal: %s\n", who, std::strerror(errno));
        return false;
    }
    termios tio{};
    ::tcgetattr(*slave, &tio);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(*slave, TCSANOW, &tio) != 0) {
        std::fprintf(stderr, "%s: cannot make the terminal raw: %s\n", who, std::strerror(errno));
        return false;
    }
    ::fcntl(*master, F_SETFL, ::fcntl(*master, F_GETFL) | O_NONBLOCK);
    ::fcntl(*master, F_SETFD, FD_CLOEXEC);
    ::fcntl(*slave, F_SETFD, FD_CLOEXEC);
    *name = path;
    return true;
}

}  // namespace qnd::peers
