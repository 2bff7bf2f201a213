/*
 * Turns one line of text into one reply. A line is split into words, then checked by command name,
 * word count and argument ranges in a chain of tests where the first full match acts and returns.
 * Matches change the console's fault switches, settings or clock, or the server's listening state;
 * a line that passes no test reaches the error at the end. The usage table feeds the help texts
 * only and takes no part in the matching.
 */
#include "ControlCommands.h"

#include <QStringList>

#include "Console.h"
#include "ConsoleServer.h"

namespace consolesim {

namespace {

// Matches lower-case words exactly; for anything else `value` stays untouched and the caller tries
// other readings of the line.
bool onOff(const QString& word, bool* value) {
    if (word == QLatin1String("on"))
        *value = true;
    else if (word == QLatin1String("off"))
        *value = false;
    else
        return false;
    return true;
}

// Writes `value` even when it returns false, for example -5 for "-5", so callers may use the
// number only after a true result.
bool count(const QString& word, qint64* value) {
    bool ok = false;
    *value = word.toLongLong(&ok);
    return ok && *value >= 0;
}

ControlReply ok(const QString& text = {}) {
    return {text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + text};
}

ControlReply error(const QString& text) {
    return {QStringLiteral("error ") + text};
}

// The cast goes to the field's own type without a range check, so callers bound the number first.
template <typename Field, typename Value>
ControlReply assign(Field& field, Value value) {
    field = static_cast<Field>(value);
    return ok();
}

}  // namespace

namespace {
struct Usage {
    const char* syntax;
    const char* meaning;
};
// A new command needs a row here for its help and a test in `execute` for its effect; neither
// follows from the other.
constexpr Usage kUsage[] = {
    {"silent on|off", "accept connections and bytes, answer nothing"},
    {"refuse on|off", "stop listening (connections refused) / listen again"},
    {"cr-only on|off", "a line feed no longer wakes the console, a carriage return does"},
    {"ignore-wakeups N", "the next N wake-ups get no answer"},
    {"bad-crc-loop N", "the next N LOOP packets carry a wrong CRC"},
    {"short-replies N", "the next N replies (not wake-ups) lose their second half"},
    {"split N MS | split off", "every reply goes out in N pieces, MS milliseconds apart"},
    {"drop-after N", "close the connection once N more bytes went out"},
    {"drop-at-command", "close the connection when the next command line arrives"},
    {"bad-page K [P]", "archive page P (default 1) of a dump goes out corrupted K times"},
    {"clear-faults", "every switch back to normal"},
    {"set KEY VALUE", "change a setting (the names of --set)"},
    {"advance SECONDS", "move the console clock on"},
    {"clock", "the console clock, yyyy-MM-ddTHH:mm:ss"},
    {"stats", "the counters, as key=value pairs"},
    {"help", "the command list, on one line"},
    {"quit", "end the simulator"},
};
}  // namespace

QString ControlCommands::help() {
    QString text = QStringLiteral(
        "Control lines (standard input, or the control port); each is answered by one line,\n"
        "\"ok ...\" or \"error ...\":\n");
    // The negative width pads the syntax on the right to 24 columns: "silent on|off" has 13
    // characters and gets 11 spaces. A longer syntax would not be cut but would push its meaning
    // out of line.
    for (const Usage& u : kUsage)
        text += QStringLiteral("  %1%2\n")
                    .arg(QLatin1String(u.syntax), -24)
                    .arg(QLatin1String(u.meaning));
    return text;
}

ControlReply ControlCommands::execute(const QString& line) {
    // Runs of blanks collapse, so "  set  seed   5 " gives three words. No argument can therefore
    // contain a space, and a start time must be given in a form with "T".
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return error(QStringLiteral("empty command"));
    const QString& command = words.first();
    // A reference, so the assignments below change the console's own switches directly.
    Faults& faults = console_.faults();
    bool flag = false;
    qint64 n = 0;
    qint64 m = 0;

    if (command == QLatin1String("help")) {
        // Joined with "; " and without the meanings, because a reply has to stay on one line.
        QStringList syntaxes;
        for (const Usage& u : kUsage) syntaxes << QLatin1String(u.syntax);
        return ok(syntaxes.join(QStringLiteral("; ")));
    }
    // Nothing is stopped here; the true flag in the reply tells the caller to end after answering.
    if (command == QLatin1String("quit")) return {QStringLiteral("ok"), true};
    if (command == QLatin1String("clock"))
        return ok(
            fromConsoleSeconds(console_.now()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    if (command == QLatin1String("stats")) {
        const Counters& c = console_.counters();
        // Each `arg` call fills the lowest-numbered placeholder left, so the order of the calls
        // must match the order of the keys.
        return ok(QStringLiteral("connections=%1 bytes_in=%2 bytes_out=%3 writes=%4 wakeups=%5 "
                                 "commands=%6 loop_packets=%7 dumps=%8 pages=%9 page_naks=%10 "
                                 "settime=%11 clrlog=%12 setper=%13 naks_sent=%14 records=%15 "
                                 "period=%16")
                      .arg(c.connections)
                      .arg(c.bytes_in)
                      .arg(c.bytes_out)
                      .arg(c.writes)
                      .arg(c.wakeups)
                      .arg(c.commands)
                      .arg(c.loop_packets)
                      .arg(c.dumps)
                      .arg(c.pages)
                      .arg(c.page_naks)
                      .arg(c.settime)
                      .arg(c.clrlog)
                      .arg(c.setper)
                      .arg(c.naks_sent)
                      .arg(console_.logSize())
                      .arg(console_.settings().archive_period));
    }
    if (command == QLatin1String("clear-faults") && words.size() == 1) {
        // Read before the reset below overwrites it; otherwise nothing would show that the server
        // has to listen again.
        const bool wasRefusing = faults.refuse;
        faults = Faults{};
        if (wasRefusing) {
            // Listening can fail. The switches are already cleared by then, and the reply carries
            // the reason.
            const QString problem = server_.setRefusing(false);
            if (!problem.isEmpty()) return error(problem);
        }
        return ok();
    }
    // A command not named inside falls through to the later tests; "split off" passes this
    // condition and is handled by the next one.
    if (words.size() == 2 && onOff(words.at(1), &flag)) {
        if (command == QLatin1String("silent")) return assign(faults.silent, flag);
        if (command == QLatin1String("cr-only")) return assign(faults.cr_only, flag);
        // Goes through the server instead of `assign`, since the change can fail and its problem
        // text becomes the reply.
        if (command == QLatin1String("refuse")) {
            const QString problem = server_.setRefusing(flag);
            return problem.isEmpty() ? ok() : error(problem);
        }
    }
    if (command == QLatin1String("split") && words.size() == 2 &&
        words.at(1) == QLatin1String("off")) {
        // One piece with no delay is the unsplit state.
        faults.split_pieces = 1;
        faults.split_delay_ms = 0;
        return ok();
    }
    // "split 4 50" stores 4 pieces and 50 ms. "split 0 50" fails the lower bound and ends in the
    // error at the bottom.
    if (command == QLatin1String("split") && words.size() == 3 && count(words.at(1), &n) &&
        count(words.at(2), &m) && n >= 1 && n <= 1000 && m <= 10000) {
        faults.split_pieces = static_cast<int>(n);
        faults.split_delay_ms = static_cast<int>(m);
        return ok();
    }
    if (command == QLatin1String("drop-at-command") && words.size() == 1) {
        faults.drop_at_command = true;
        return ok();
    }
    // Pages count from 1, and the short form means page 1: "bad-page 3" stores 3 times for page 1,
    // "bad-page 3 7" stores 3 times for page 7.
    if (command == QLatin1String("bad-page") && (words.size() == 2 || words.size() == 3) &&
        count(words.at(1), &n) && (words.size() == 2 || (count(words.at(2), &m) && m >= 1))) {
        faults.bad_page_times = static_cast<int>(n);
        faults.bad_page_number = words.size() == 3 ? static_cast<int>(m) : 1;
        return ok();
    }
    // The upper limit keeps the number within a 32-bit int, so the `int(n)` casts below lose
    // nothing. Zero is accepted.
    if (words.size() == 2 && count(words.at(1), &n) && n <= 1000000000) {
        if (command == QLatin1String("ignore-wakeups"))
            return assign(faults.ignore_wakeups, int(n));
        if (command == QLatin1String("bad-crc-loop")) return assign(faults.bad_crc_loops, int(n));
        if (command == QLatin1String("short-replies")) return assign(faults.short_replies, int(n));
        if (command == QLatin1String("drop-after")) return assign(faults.drop_after_bytes, n);
    }
    // Parsed without `count`, so a negative number of seconds is also handed to the console.
    if (command == QLatin1String("advance") && words.size() == 2) {
        bool valid = false;
        const qint64 seconds = words.at(1).toLongLong(&valid);
        if (!valid) return error(QStringLiteral("advance needs a number of seconds"));
        console_.advanceClock(seconds);
        return ok();
    }
    if (command == QLatin1String("set") && words.size() == 3) {
        const QString& key = words.at(1);
        // Caught before `applySetting` because the rate goes through the console's own method, not
        // straight into the settings field.
        if (key == QLatin1String("clock_rate")) {
            bool valid = false;
            const double rate = words.at(2).toDouble(&valid);
            if (!valid || rate < 0)
                return error(QStringLiteral("clock_rate needs a number of 0 or more"));
            console_.setClockRate(rate);
            return ok();
        }
        const QString problem = applySetting(console_.settings(), key, words.at(2));
        if (!problem.isEmpty()) return error(problem);
        // Called only after the new value is stored, so the console can read it; a rejected value
        // returns earlier and leaves the setting as it was.
        console_.settingChanged(key);
        return ok();
    }
    // Also reached by known commands with a wrong word count or an argument out of range, such as
    // "silent maybe".
    return error(QStringLiteral("unknown or malformed command: ") + line.simplified() +
                 QStringLiteral(" (try help)"));
}

}  // namespace consolesim
