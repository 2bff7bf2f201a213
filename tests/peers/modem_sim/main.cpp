// The modem simulator: a Hayes modem in numeric mode with a TAP message centre behind
// it (ModemProtocol.h), serving a pseudo-terminal, steered on standard input.
//
//   qnd-modem-sim
//
// The first line on standard output is "device /dev/pts/N", the terminal to point the
// modem port at; each control line then gets one reply line, "ok" (perhaps with a
// value) or "error <reason>":
//
//   reply STAGE HEX...          the next command of STAGE is answered with these bytes
//   reply STAGE -               the next command of STAGE is not answered
//   send HEX...                 writes these bytes to the terminal now
//   silence on|off              answers nothing at all while on
//   received                    -> ok HEX HEX ...: bytes from the computer since the last ask
//   status                      -> ok connected=0|1 dialled=NUMBER accepted=N refused=N
//   hangup                      back to command mode
//   help, quit
//
// Stages: reset setup dial signon logon block. Before it answers a control line the
// simulator takes every byte already written to the terminal (and answers those), so
// "received" reports all that the computer wrote before asking, with its answers
// already on their way back.
//
// It ends at "quit", at the end of standard input (so it never outlives its test), or
// on SIGINT or SIGTERM.

#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../RawTerminal.h"
#include "ModemProtocol.h"

namespace {

using qnd::peers::ModemProtocol;
using qnd::peers::writeAll;

volatile sig_atomic_t g_stop = 0;

void onStopSignal(int) {
    g_stop = 1;
}

struct Simulator {
    int master = -1;
    ModemProtocol protocol;
    bool silent = false;
    bool quit = false;
    std::vector<std::uint8_t> received;

    // Reads what the terminal holds. A read that finds nothing first lets the kernel
    // finish handing over what the computer already wrote, so nothing is left behind.
    void takeWire() {
        std::uint8_t buf[256];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            std::string out;
            for (ssize_t i = 0; i < n; ++i) {
                received.push_back(buf[i]);
                protocol.receive(buf[i], out);
            }
            if (!silent && !out.empty() && !writeAll(master, out))
                std::fprintf(stderr, "modem: answer lost: %s\n", std::strerror(errno));
        }
    }
};

bool parseHex(std::istringstream& in, std::string* bytes) {
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const long value = std::strtol(word.c_str(), &end, 16);
        if (word.empty() || *end != '\0' || value < 0 || value > 0xFF) return false;
        bytes->push_back(char(value));
    }
    return true;
}

std::string hexList(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (const std::uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        out += hex;
    }
    return out;
}

std::string runControl(Simulator& sim, const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "reply") {
        std::string name;
        in >> name;
        const auto stage = ModemProtocol::stageNamed(name);
        if (!stage) return "error unknown stage " + name;
        std::string rest;
        std::getline(in, rest);
        if (rest.find_first_not_of(' ') != std::string::npos &&
            rest.substr(rest.find_first_not_of(' ')) == "-") {
            sim.protocol.script(*stage, std::nullopt);
            return "ok";
        }
        std::istringstream hex(rest);
        std::string bytes;
        if (!parseHex(hex, &bytes) || bytes.empty()) return "error bad bytes";
        sim.protocol.script(*stage, bytes);
        return "ok";
    }
    if (cmd == "send") {
        std::string bytes;
        if (!parseHex(in, &bytes) || bytes.empty()) return "error bad bytes";
        return writeAll(sim.master, bytes) ? "ok" : "error terminal refused the bytes";
    }
    if (cmd == "silence") {
        std::string value;
        in >> value;
        if (value != "on" && value != "off") return "error silence on|off";
        sim.silent = value == "on";
        return "ok";
    }
    if (cmd == "received") {
        const std::string out = "ok" + hexList(sim.received);
        sim.received.clear();
        return out;
    }
    if (cmd == "status") {
        return "ok connected=" + std::to_string(sim.protocol.connected() ? 1 : 0) +
               " dialled=" + sim.protocol.dialled() +
               " accepted=" + std::to_string(sim.protocol.accepted()) +
               " refused=" + std::to_string(sim.protocol.refused());
    }
    if (cmd == "hangup") {
        sim.protocol.hangUp();
        return "ok";
    }
    if (cmd == "quit") {
        sim.quit = true;
        return "ok";
    }
    if (cmd == "help") return "ok reply send silence received status hangup quit";
    return "error unknown command " + cmd;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s\n", argv[0]);
        return 2;
    }
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;  // no SA_RESTART: poll returns and the loop ends
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Simulator sim;
    int slave = -1;
    std::string device;
    if (!qnd::peers::openTerminal(B1200, "modem", &sim.master, &slave, &device)) return 2;
    if (!writeAll(STDOUT_FILENO, "device " + device + "\n")) return 2;

    qnd::peers::ControlChannel control;
    while (!g_stop && !sim.quit && control.open()) {
        pollfd fds[2] = {{sim.master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "modem: poll failed: %s\n", std::strerror(errno));
            break;
        }
        if (fds[0].revents & POLLIN) sim.takeWire();
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            control.take(
                [&](const std::string& line) {
                    sim.takeWire();
                    return runControl(sim, line);
                },
                [&] { return sim.quit; });
        }
    }
    ::close(slave);
    ::close(sim.master);
    return 0;
}
