/*
 * Turns one line of text into one change to the simulated station, or one query of it, and returns
 * a reply that starts with "ok" or "error". The line is split into words and small converters
 * check the arguments; only when these have parsed does a command touch the shared SimulatorState:
 * its memory, its protocol faults, the reply delay, the received bytes or the quit flag.
 */
#include "ControlCommands.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "StationLayout.h"

namespace qnd::peers {

namespace {

// The words are views into the caller's line, so they are valid only as long as that text is. A
// carriage return separates words like a space, so one left at the end of the line does not stick
// to the last argument.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

/// The text after the command word, for paths that may hold spaces.
std::string restOfLine(std::string_view line, std::string_view command) {
    // Skips to the end of the command word, then trims both ends but keeps the spaces inside:
    // `save  my image` gives `my image`.
    std::string_view rest = line.substr(line.find(command) + command.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) {
        rest.remove_suffix(1);
    }
    return std::string(rest);
}

// Accepts the word only if the number uses all of it: `12x` fails, as do a leading '+' and a value
// too large for int. The target may already be written when `12x` is refused, so use it only after
// true.
bool toInt(std::string_view s, int* value) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
    return ec == std::errc() && end == s.data() + s.size();
}

bool toDouble(std::string_view s, double* value) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
    return ec == std::errc() && end == s.data() + s.size();
}

bool toAddress(std::string_view s, int* value) {
    std::uint32_t v = 0;
    if (!parseHex(s, &v) || v >= static_cast<std::uint32_t>(StationMemory::kSize)) return false;
    *value = static_cast<int>(v);
    return true;
}

// One hex digit per nibble, so `0A3` gives 0, 10 and 3 in that order.
bool toNibbles(std::string_view s, std::vector<std::uint8_t>* nibbles) {
    nibbles->clear();
    for (char c : s) {
        std::uint32_t v = 0;
        if (!parseHex(std::string_view(&c, 1), &v)) return false;
        nibbles->push_back(static_cast<std::uint8_t>(v));
    }
    return !nibbles->empty();
}

// Checks the shape and the digits, not the calendar: month 13 passes here.
bool toDate(std::string_view s, ArchiveInfo* info) {
    // YYYY-MM-DD
    return s.size() == 10 && s[4] == '-' && s[7] == '-' && toInt(s.substr(0, 4), &info->year) &&
           toInt(s.substr(5, 2), &info->month) && toInt(s.substr(8, 2), &info->day);
}

bool toTime(std::string_view s, ArchiveInfo* info) {
    // HH:MM
    return s.size() == 5 && s[2] == ':' && toInt(s.substr(0, 2), &info->hour) &&
           toInt(s.substr(3, 2), &info->minute);
}

// The reference matters: callers pass a setter that fills `error` and `error` itself in the same
// call, and the two arguments may be evaluated in either order. By value, the text could be copied
// before the setter has filled it.
std::string result(bool ok, const std::string& error) {
    return ok ? "ok" : "error " + error;
}

std::string usage(const char* form) {
    return std::string("error usage: ") + form;
}

bool onOff(std::string_view word, bool* value) {
    if (word != "on" && word != "off") return false;
    *value = word == "on";
    return true;
}

}  // namespace

std::string runControlCommand(SimulatorState& state, const std::string& line) {
    const std::vector<std::string_view> w = splitWords(line);
    if (w.empty()) return "error empty command";
    const std::string_view cmd = w[0];
    std::string error;

    if (cmd == "poke") {
        int address = 0;
        std::vector<std::uint8_t> nibbles;
        // All words are parsed before the first nibble is written, so a bad digit leaves the
        // memory as it was. `poke 10 A3` stores A at hex 10 and 3 at hex 11.
        if (w.size() != 3 || !toAddress(w[1], &address) || !toNibbles(w[2], &nibbles)) {
            return usage("poke ADDR NIBBLES");
        }
        for (std::size_t i = 0; i < nibbles.size(); ++i) {
            state.memory.setNibble(address + static_cast<int>(i), nibbles[i]);
        }
        return "ok";
    }
    if (cmd == "peek") {
        int address = 0, count = 0;
        // The address is hexadecimal but the count is decimal: `peek 10 12` asks for twelve
        // nibbles from hex 10.
        if (w.size() != 3 || !toAddress(w[1], &address) || !toInt(w[2], &count) || count < 1 ||
            count > StationMemory::kSize) {
            return usage("peek ADDR COUNT");
        }
        std::string out = "ok ";
        for (int i = 0; i < count; ++i) out += "0123456789ABCDEF"[state.memory.nibble(address + i)];
        return out;
    }
    if (cmd == "set") {
        // Wind takes two values, so it is picked out by name and word count before the general
        // form, which expects exactly three words.
        if (w.size() == 4 && w[1] == "wind") {
            double speed = 0, direction = 0;
            if (!toDouble(w[2], &speed) || !toDouble(w[3], &direction)) {
                return usage("set wind SPEED_MS DIR_DEG");
            }
            return result(setWind(state.memory, speed, direction, &error), error);
        }
        double value = 0;
        if (w.size() != 3 || !toDouble(w[2], &value)) return usage("set NAME VALUE");
        return result(setReading(state.memory, std::string(w[1]), value, &error), error);
    }
    if (cmd == "archive") {
        ArchiveInfo info;
        // The && chain stops at the first bad word, and info is a local, so a half-filled one
        // never reaches the memory.
        if (w.size() != 7 || !toInt(w[1], &info.period_min) || !toInt(w[2], &info.next_min) ||
            !toDate(w[3], &info) || !toTime(w[4], &info) || !toInt(w[5], &info.next_slot) ||
            !toInt(w[6], &info.count)) {
            return usage("archive PERIOD_MIN NEXT_MIN YYYY-MM-DD HH:MM NEXT_SLOT COUNT");
        }
        return result(setArchiveInfo(state.memory, info, &error), error);
    }
    if (cmd == "record") {
        int slot = 0;
        ArchiveRecord r;
        if (w.size() != 10 || !toInt(w[1], &slot) || !toDouble(w[2], &r.inside_C) ||
            !toDouble(w[3], &r.outside_C) || !toDouble(w[4], &r.pressure_mb) ||
            !toInt(w[5], &r.inside_rh) || !toInt(w[6], &r.outside_rh) ||
            !toInt(w[7], &r.rain_count) || !toDouble(w[8], &r.wind_ms) ||
            !toDouble(w[9], &r.direction_deg)) {
            return usage(
                "record SLOT INSIDE_C OUTSIDE_C PRESSURE_MB INSIDE_RH OUTSIDE_RH RAIN_COUNT "
                "WIND_MS DIR_DEG");
        }
        return result(setArchiveRecord(state.memory, slot, r, &error), error);
    }
    if (cmd == "fill_ring") {
        int slot = 0;
        if (w.size() != 2 || !toInt(w[1], &slot)) return usage("fill_ring NEXT_SLOT");
        return result(fillRing(state.memory, slot, &error), error);
    }
    if (cmd == "silence") {
        bool on = false;
        if (w.size() != 2 || !onOff(w[1], &on)) return usage("silence on|off");
        state.protocol.setSilent(on);
        return "ok";
    }
    // The three share one argument check, a whole number from 0 up; the first two counts then go
    // to the protocol, while the delay is kept in the state itself.
    if (cmd == "bad_checksums" || cmd == "drop_resets" || cmd == "delay") {
        int n = 0;
        if (w.size() != 2 || !toInt(w[1], &n) || n < 0) {
            return usage(cmd == "delay" ? "delay MS" : "bad_checksums|drop_resets N");
        }
        if (cmd == "bad_checksums")
            state.protocol.setBadChecksums(n);
        else if (cmd == "drop_resets")
            state.protocol.setDroppedResets(n);
        else
            state.reply_delay_ms = n;
        return "ok";
    }
    if (cmd == "transient") {
        int address = 0, reads = 0;
        std::vector<std::uint8_t> nibbles;
        if (w.size() != 4 || !toAddress(w[1], &address) || !toInt(w[2], &reads) || reads < 1 ||
            !toNibbles(w[3], &nibbles)) {
            return usage("transient ADDR READS NIBBLES");
        }
        state.protocol.addTransient(address, reads, std::move(nibbles));
        return "ok";
    }
    if (cmd == "load" || cmd == "save") {
        // Taken from the raw line, not from the split words, which would cut a path at its first
        // space.
        const std::string path = restOfLine(line, cmd);
        if (path.empty()) return usage("load|save PATH");
        const bool ok = cmd == "load" ? state.memory.loadImage(path, &error)
                                      : state.memory.saveImage(path, &error);
        return result(ok, error);
    }
    if (cmd == "received") {
        std::string out = "ok";
        for (std::uint8_t b : state.received) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", b);
            out += hex;
        }
        // Cleared after reporting, so each byte is listed once; with nothing new the reply is a
        // bare `ok`.
        state.received.clear();
        return out;
    }
    if (cmd == "help") {
        return "ok poke peek set archive record fill_ring silence bad_checksums drop_resets "
               "delay transient load save received quit";
    }
    if (cmd == "quit") {
        // Only raises the flag; the reply is still returned, so the caller can send it before
        // ending.
        state.quit = true;
        return "ok";
    }
    return "error unknown command \"" + std::string(cmd) + "\" (try help)";
}

}  // namespace qnd::peers
