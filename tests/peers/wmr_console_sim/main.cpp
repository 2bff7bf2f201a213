// The WMR 928/968 console simulator: streams the console's frames unasked on a
// pseudo-terminal, one round of every frame type at a steady pace, and takes
// control commands on standard input, one reply line each ("ok ..." or
// "error ..."):
//
//   set NAME VALUE        a reading: wind_gust, wind_average (m/s), wind_direction,
//                         rain_rate (mm/h), rain_total (mm), outside_temp,
//                         inside_temp, extraN_temp (°C), outside_humidity,
//                         inside_humidity, extraN_humidity (%), pressure (hPa)
//   interval MS           the pause between two rounds
//   bad_checksums on|off  every frame's checksum made wrong
//   garbage on|off        bytes that are no frame between the frames
//   silence on|off        nothing sent at all
//   outside on|off        off: the outside sensor is missing (no type-3 frames)
//   rounds                "ok N": the rounds written so far
//   quit
//
//   qnd-wmr-console-sim [--interval MS]
//
// The first line on standard output is "device /dev/pts/N". The simulator ends at
// "quit", at the end of standard input (so it never outlives the test that started
// it), or on SIGINT or SIGTERM. A round the terminal cannot take in full is cut
// short, as a console's line would overrun a reader that does not keep up.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../RawTerminal.h"
#include "ConsoleFrames.h"

namespace {

using qnd::peers::openTerminal;
using qnd::peers::writeAll;

using Clock = std::chrono::steady_clock;
using qnd::peers::ConsoleReadings;
using qnd::peers::Frame;

volatile sig_atomic_t g_stop = 0;

void onStopSignal(int) {
    g_stop = 1;
}

struct State {
    ConsoleReadings readings;
    int interval_ms = 1000;
    bool bad_checksums = false;
    bool garbage = false;
    bool silent = false;
    bool outside = true;
    long rounds = 0;
    bool quit = false;
};

bool onOff(const std::string& word, bool* value) {
    if (word == "on") {
        *value = true;
        return true;
    }
    if (word == "off") {
        *value = false;
        return true;
    }
    return false;
}

std::string runCommand(State& s, const std::string& line) {
    std::istringstream in(line);
    std::string verb, a, b;
    in >> verb >> a >> b;
    if (verb == "set") {
        char* end = nullptr;
        const double v = std::strtod(b.c_str(), &end);
        if (b.empty() || *end != '\0') return "error not a number: " + b;
        return qnd::peers::setReading(s.readings, a, v) ? "ok" : "error no such reading: " + a;
    }
    if (verb == "interval") {
        const int ms = std::atoi(a.c_str());
        if (ms <= 0) return "error interval must be positive";
        s.interval_ms = ms;
        return "ok";
    }
    bool* flag = verb == "bad_checksums" ? &s.bad_checksums
                 : verb == "garbage"     ? &s.garbage
                 : verb == "silence"     ? &s.silent
                 : verb == "outside"     ? &s.outside
                                         : nullptr;
    if (flag) return onOff(a, flag) ? "ok" : "error say on or off";
    if (verb == "rounds") return "ok " + std::to_string(s.rounds);
    if (verb == "quit") {
        s.quit = true;
        return "ok";
    }
    return "error unknown command: " + verb;
}

std::vector<std::uint8_t> roundBytes(const State& s) {
    // Garbage holds single sync bytes, never a pair, so only a real frame starts one.
    static const std::vector<std::uint8_t> kGarbage = {0x42, 0xFF, 0x13, 0x00, 0xFF, 0x99};
    std::vector<std::uint8_t> bytes;
    for (Frame f : qnd::peers::consoleRound(s.readings, s.outside)) {
        if (s.bad_checksums) qnd::peers::spoilChecksum(f);
        if (s.garbage) bytes.insert(bytes.end(), kGarbage.begin(), kGarbage.end());
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    return bytes;
}

void sendRound(int master, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal is full: the rest of the round is lost
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    State state;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--interval" && i + 1 < argc) {
            state.interval_ms = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--interval MS]\n", argv[0]);
            return 2;
        }
    }

    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    int master = -1, slave = -1;
    std::string device;
    if (!openTerminal(B9600, "console", &master, &slave, &device)) return 2;
    if (!writeAll(STDOUT_FILENO, "device " + device + "\n")) return 2;

    qnd::peers::ControlChannel control;
    Clock::time_point next_round = Clock::now();
    while (!g_stop && !state.quit && control.open()) {
        const auto now = Clock::now();
        if (now >= next_round) {
            if (!state.silent) {
                sendRound(master, roundBytes(state));
                ++state.rounds;
            }
            next_round = now + std::chrono::milliseconds(state.interval_ms);
        }
        // What a driver writes to the console is read and dropped.
        char sink[256];
        while (::read(master, sink, sizeof sink) > 0) {
        }

        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_round - Clock::now());
        pollfd fds[1] = {{STDIN_FILENO, POLLIN, 0}};
        const int ready = ::poll(fds, 1, std::max<int>(0, static_cast<int>(wait.count())));
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "console: poll failed: %s\n", std::strerror(errno));
            break;
        }
        if (ready == 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        control.take([&](const std::string& line) { return runCommand(state, line); },
                     [&] { return state.quit; });
    }

    ::close(slave);
    ::close(master);
    return 0;
}
