// The serial weather-station simulator: serves the station's side of the wire on a
// pseudo-terminal and takes control commands on standard input (ControlCommands.h).
//
//   qnd-serial-station-sim [--image PATH] [--link PATH]
//
// The first line on standard output is "device /dev/pts/N", the terminal to point a
// driver at; each control command then gets one reply line. --image starts from a
// memory image instead of the built-in plausible station; --link also makes a
// symbolic link to the terminal (removed again at the end). The simulator ends at
// "quit", at the end of standard input (so it never outlives the test that started
// it), or on SIGINT or SIGTERM.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "../RawTerminal.h"
#include "ControlCommands.h"
#include "SimulatorState.h"
#include "StationLayout.h"

namespace {

using qnd::peers::openTerminal;
using qnd::peers::writeAll;

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_stop = 0;

void onStopSignal(int) {
    g_stop = 1;
}

struct Options {
    std::string image;
    std::string link;
};

bool parseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--image" || arg == "--link") && i + 1 < argc) {
            (arg == "--image" ? options->image : options->link) = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// Answers wait here until their time has come (at once unless a reply delay is set).
class Outgoing {
public:
    void add(Clock::time_point due, const std::vector<std::uint8_t>& bytes) {
        // Answers never overtake each other, whatever the delay was when they were made.
        if (!queue_.empty() && queue_.back().due > due) due = queue_.back().due;
        queue_.push_back({due, bytes, 0});
    }
    bool dueNow() const { return !queue_.empty() && queue_.front().due <= Clock::now(); }
    int msUntilDue() const {
        if (queue_.empty()) return -1;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(queue_.front().due - Clock::now());
        return left.count() < 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), INT_MAX));
    }
    /// Writes what is due; stops when the terminal takes no more for now.
    void flush(int fd) {
        while (dueNow()) {
            Item& front = queue_.front();
            const ssize_t n =
                ::write(fd, front.bytes.data() + front.sent, front.bytes.size() - front.sent);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN) {
                    std::fprintf(stderr, "station: answer lost: %s\n", std::strerror(errno));
                    queue_.pop_front();
                }
                return;
            }
            front.sent += static_cast<std::size_t>(n);
            if (front.sent == front.bytes.size()) queue_.pop_front();
        }
    }

private:
    struct Item {
        Clock::time_point due;
        std::vector<std::uint8_t> bytes;
        std::size_t sent;
    };
    std::deque<Item> queue_;
};

bool makeLink(const std::string& link, const std::string& target) {
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "station: %s exists and is not a link; not replaced\n",
                         link.c_str());
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "station: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void removeLink(const std::string& link, const std::string& target) {
    char buf[PATH_MAX] = {};
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n > 0 && target == std::string(buf, static_cast<std::size_t>(n))) ::unlink(link.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: %s [--image PATH] [--link PATH]\n", argv[0]);
        return 2;
    }

    struct sigaction stop {};
    stop.sa_handler = onStopSignal;  // no SA_RESTART: poll returns and the loop ends
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    qnd::peers::SimulatorState state;
    qnd::peers::loadDefaults(state.memory);
    std::string error;
    if (!options.image.empty() && !state.memory.loadImage(options.image, &error)) {
        std::fprintf(stderr, "station: %s\n", error.c_str());
        return 2;
    }

    int master = -1, slave = -1;
    std::string device;
    if (!openTerminal(B2400, "station", &master, &slave, &device)) return 2;
    if (!options.link.empty() && !makeLink(options.link, device)) return 2;
    if (!writeAll(STDOUT_FILENO, "device " + device + "\n")) return 2;

    Outgoing outgoing;
    qnd::peers::ControlChannel control;
    std::vector<std::uint8_t> reply;
    while (!g_stop && !state.quit && control.open()) {
        pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (outgoing.dueNow()) fds[0].events |= POLLOUT;
        if (::poll(fds, 2, outgoing.dueNow() ? 0 : outgoing.msUntilDue()) < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "station: poll failed: %s\n", std::strerror(errno));
            break;
        }

        // Wire bytes are taken before control lines, so a "received" that follows bytes
        // already in the terminal sees them and their answers are already written.
        if (fds[0].revents & POLLIN) {
            std::uint8_t buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                state.noteReceived(buf[i]);
                reply.clear();
                state.protocol.receive(buf[i], reply);
                if (!reply.empty()) {
                    outgoing.add(Clock::now() + std::chrono::milliseconds(state.reply_delay_ms),
                                 reply);
                }
            }
        }
        outgoing.flush(master);

        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            control.take(
                [&](const std::string& line) { return qnd::peers::runControlCommand(state, line); },
                [&] { return state.quit; });
        }
    }

    if (!options.link.empty()) removeLink(options.link, device);
    ::close(slave);
    ::close(master);
    return 0;
}
