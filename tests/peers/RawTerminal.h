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

/// The simulators' control channel on standard input: one command a line, each
/// answered with one line on standard output.
class ControlChannel {
public:
    /// False once the test has closed its end.
    bool open() const { return open_; }

    /// Reads what is waiting and answers each whole, non-blank line with `run(line)`,
    /// until `stopped()` says the simulator is ending.
    template <typename Run, typename Stopped>
    void take(Run&& run, Stopped&& stopped) {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            open_ = n < 0 && errno == EINTR;
            return;
        }
        input_.append(buf, static_cast<std::size_t>(n));
        std::size_t eol;
        while (!stopped() && (eol = input_.find('\n')) != std::string::npos) {
            const std::string line = input_.substr(0, eol);
            input_.erase(0, eol + 1);
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            writeAll(STDOUT_FILENO, run(line) + "\n");
        }
    }

private:
    std::string input_;
    bool open_ = true;
};

}  // namespace qnd::peers
