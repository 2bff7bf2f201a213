/*
 * Carries bytes over a TCP connection kept in running_, with a second slot, probe_, for the
 * connection that tests an address. Both come from connect(), which resolves the host and opens
 * the link; initPort() fills running_, and later calls name that link by its descriptor. running()
 * turns the descriptor back into a shared_ptr, or into null when it no longer matches, so a stale
 * number ends in a failure result. Reads repeat short receives in boundedRead(), and links_mutex_
 * is not held while connecting, reading or pausing.
 */
#include "drivers/NetLoggerDriver/NetLoggerDriverSerialComms.h"

#include <QDebug>
#include <chrono>
#include <cmath>
#include <thread>

#include "drivers/NetLoggerDriver/LoggerAddress.h"
#include "drivers/NetLoggerDriver/LoggerConnection.h"

namespace nlgr {

namespace {

// The order counts: CR before LF also has two bytes but is passed over as foreign.
const QByteArray kAwake = QByteArrayLiteral("\n\r");
constexpr int kWakeReadMax = 256;
constexpr int kWakeTriesPerCharacter = 3;
// Gives both answer bytes time to arrive, since a read that brings just one of them ends the try.
constexpr double kWakeSettle_s = 0.1;
constexpr double kWakeRetryPause_s = 1.2;
constexpr int kProbeTriesPerCharacter = 5;
// With the default timings a silent peer costs about 2.1 s of reading and this pause on each of
// ten tries, some 36 s in all.
constexpr double kProbeRetryPause_s = 1.5;
// Two bytes that are not the wake-up answer are read past without using up a
// try; a peer that keeps sending such pairs must not hold the caller for ever.
constexpr int kMaxForeignPairs = 10;

void console(const QString& line) {
    qInfo().noquote() << line;
}

void sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Rounds to the nearest millisecond, so a product a hair under a whole number does not lose one;
// 0.1 s gives 100.
int milliseconds(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000.0));
}

}  // namespace

NetLoggerDriverSerialComms::NetLoggerDriverSerialComms() : pause_(&sleepFor) {}

NetLoggerDriverSerialComms::~NetLoggerDriverSerialComms() {
    std::lock_guard lock(links_mutex_);
    if (running_) running_->close();
    if (probe_) probe_->close();
}

// An empty function brings the real sleep back, so pause_ can be called unchecked; calling an
// empty std::function would throw.
void NetLoggerDriverSerialComms::setPause(Pause pause) {
    pause_ = pause ? std::move(pause) : Pause(&sleepFor);
}

void NetLoggerDriverSerialComms::pause(double seconds) const {
    pause_(seconds);
}

// Touches neither slot: the caller decides where the link goes. Null means failure, already
// reported on the console.
std::shared_ptr<LoggerConnection> NetLoggerDriverSerialComms::connect(const QString& address) {
    const LoggerAddress where = parseLoggerAddress(address);
    const QByteArray host = where.host.toUtf8();
    QString why;
    const QHostAddress resolved = resolveLoggerHost(where.host, &why);
    if (resolved.isNull()) {
        console(QStringLiteral("NLGR Driver: Host, %1, not known %2")
                    .arg(QString::fromUtf8(host), why));
        console(QStringLiteral("DNS lookup failed. Host %1 is not known.").arg(where.host));
        return nullptr;
    }
    // Tells a socket that could not be created from a host that did not answer; it changes the
    // messages, while the result is null either way.
    bool no_socket = false;
    auto link = LoggerConnection::open(resolved, where.port,
                                       milliseconds(timings_.connect_timeout_s), &why, &no_socket);
    if (!link && no_socket) {
        console(QStringLiteral("NLGR Driver: Cannot open socket on %1 %2").arg(where.host, why));
        console(QStringLiteral("Cannot open socket on %1.").arg(where.host));
    } else if (!link) {
        console(QStringLiteral("NLGR Driver: Cannot connect to host: %1 %2").arg(where.host, why));
        console(QStringLiteral("Cannot connect to host: %1.").arg(where.host));
    }
    return link;
}

std::int32_t NetLoggerDriverSerialComms::initPort(const QString& address) {
    std::shared_ptr<LoggerConnection> previous;
    {
        std::lock_guard lock(links_mutex_);
        // The move leaves running_ null, so until the new link is stored sockfd() gives -1 and
        // running() finds nothing. A failed connect leaves it that way.
        previous = std::move(running_);
    }
    // The logger serves one connection at a time: a connection left open would
    // keep the new one from being served.
    if (previous) previous->close();
    std::shared_ptr<LoggerConnection> link = connect(address);
    if (!link) return -1;
    std::lock_guard lock(links_mutex_);
    // Taken again only now, so a connect that waits out its timeout does not block other threads
    // asking for the link.
    running_ = link;
    return link->descriptor();
}

bool NetLoggerDriverSerialComms::testForStation(const QString& address) {
    std::shared_ptr<LoggerConnection> link = connect(address);
    if (!link) return false;
    {
        std::lock_guard lock(links_mutex_);
        // check_davis() takes its link from this slot and ignores its argument, so the slot must
        // be filled before the call.
        probe_ = link;
    }
    const bool found = check_davis(link->descriptor());
    link->close();
    std::lock_guard lock(links_mutex_);
    probe_.reset();
    return found;
}

bool NetLoggerDriverSerialComms::check_davis(std::int32_t) {
    std::shared_ptr<LoggerConnection> link;
    {
        std::lock_guard lock(links_mutex_);
        link = probe_;
    }
    // Works on its own shared_ptr with the lock released, because a probe can last many seconds.
    // No registered probe link gives false.
    return link && probe(*link);
}

bool NetLoggerDriverSerialComms::probe(LoggerConnection& link) {
    struct Round {
        char character;
        const char* trying;
        const char* no_reply;
    };
    const Round rounds[] = {
        {'\n', "NLGR Driver: Trying to connect...", "NLGR Driver: No or bad reply"},
        {'\r', "NLGR Driver: Trying to connect (2)...", "NLGR Driver: No or bad reply (2)"},
    };
    for (const Round& round : rounds) {
        for (int attempt = 0; attempt < kProbeTriesPerCharacter; ++attempt) {
            console(QString::fromLatin1(round.trying));
            link.send(QByteArray(1, round.character));
            // An empty read, or one of any length but two, ends the try; a wrong pair leads to
            // another read without sending again.
            for (int foreign = 0; foreign < kMaxForeignPairs; ++foreign) {
                const QByteArray reply = boundedRead(link, kWakeReadMax);
                if (reply.size() != 2) break;
                console(QStringLiteral("NLGR Driver: Got a reply"));
                if (reply == kAwake) return true;
                console(QStringLiteral("NLGR Driver: Reply wasn't good"));
            }
            console(QString::fromLatin1(round.no_reply));
            // Checked after the reads, so an answer that came before the link ended still counts,
            // and before the pause, which would be wasted on a dead link.
            if (link.isClosed()) return false;
            pause(kProbeRetryPause_s);
        }
    }
    return false;
}

bool NetLoggerDriverSerialComms::davis_wake_up(std::int32_t sockfd) {
    const std::shared_ptr<LoggerConnection> link = running(sockfd);
    if (!link) return false;
    // Whatever is still waiting belongs to no question of ours; read with the
    // wake-up answer it would make the console look asleep.
    link->receiveWaiting(kWakeReadMax);
    for (int attempt = 0; attempt < 2 * kWakeTriesPerCharacter; ++attempt) {
        // Tries 0 to 2 send a line feed, 3 to 5 a carriage return.
        const char character = attempt < kWakeTriesPerCharacter ? '\n' : '\r';
        link->send(QByteArray(1, character));
        pause(kWakeSettle_s);
        for (int foreign = 0; foreign < kMaxForeignPairs; ++foreign) {
            const QByteArray reply = boundedRead(*link, kWakeReadMax);
            if (reply.size() != 2) break;
            if (reply == kAwake) return true;
        }
        // A connection that has ended will not wake whatever we send.
        if (link->isClosed()) return false;
        pause(kWakeRetryPause_s);
    }
    return false;
}

std::int32_t NetLoggerDriverSerialComms::write_davis_device(std::int32_t sockfd,
                                                            const QByteArray& bytes) {
    const std::shared_ptr<LoggerConnection> link = running(sockfd);
    return link ? link->send(bytes) : -1;
}

QByteArray NetLoggerDriverSerialComms::read_davis_device(std::int32_t sockfd, int max) {
    const std::shared_ptr<LoggerConnection> link = running(sockfd);
    return link ? boundedRead(*link, max) : QByteArray();
}

void NetLoggerDriverSerialComms::discardWaiting(std::int32_t sockfd) {
    if (const std::shared_ptr<LoggerConnection> link = running(sockfd))
        link->receiveWaiting(kWakeReadMax);
}

// Returns the first bytes that arrive; by default 21 attempts of 100 ms bound the wait at about
// 2.1 s. Bytes are tested before isClosed(), so data received as the link ends is still handed
// over.
QByteArray NetLoggerDriverSerialComms::boundedRead(LoggerConnection& link, int max) const {
    const int attempt_ms = milliseconds(timings_.read_attempt_s);
    for (int attempt = 0; attempt < timings_.read_attempts; ++attempt) {
        QByteArray got = link.receive(max, attempt_ms);
        if (!got.isEmpty()) return got;
        if (link.isClosed()) break;
    }
    return {};
}

// Closes whichever link is running, whatever descriptor is passed. A second call finds the slot
// empty and does nothing.
void NetLoggerDriverSerialComms::MyCloseDavisSerialPort(std::int32_t) {
    std::shared_ptr<LoggerConnection> link;
    {
        std::lock_guard lock(links_mutex_);
        link = std::move(running_);
    }
    if (link) link->close();
}

std::int32_t NetLoggerDriverSerialComms::sockfd() const {
    std::lock_guard lock(links_mutex_);
    return running_ ? running_->descriptor() : -1;
}

std::shared_ptr<LoggerConnection> NetLoggerDriverSerialComms::running(std::int32_t sockfd) const {
    std::lock_guard lock(links_mutex_);
    // Negative numbers are refused first, so the -1 of a failed initPort() can never match a link.
    if (sockfd < 0 || !running_ || running_->descriptor() != sockfd) return nullptr;
    return running_;
}

}  // namespace nlgr
