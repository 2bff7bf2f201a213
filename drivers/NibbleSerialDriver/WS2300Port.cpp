/*
 * Guards one serial descriptor with a mutex, so that exchanges and closing never overlap. A
 * conversation takes a ticket, and its exchanges check that ticket under the lock before they
 * touch the descriptor. Adopting, closing and releasing first raise a counter, then take the lock;
 * sends and receives look at that counter before locking, and a receive looks again between short
 * waits. The link functions at the end build single-byte exchanges on top of this.
 */
#include "drivers/NibbleSerialDriver/WS2300Port.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "drivers/NibbleSerialDriver/WS2300Console.h"
#include "platform/CFormat.h"

namespace {

// Announces a closer for as long as it waits for and holds the port's lock.
class CloserAnnouncement {
public:
    // Declare this before the mutex locker: destruction runs in reverse, so the count drops after
    // the lock is let go, and it already stands while the closer is still waiting.
    explicit CloserAnnouncement(std::atomic<int>& closers) : closers_(closers) { ++closers_; }
    ~CloserAnnouncement() { --closers_; }
    CloserAnnouncement(const CloserAnnouncement&) = delete;
    CloserAnnouncement& operator=(const CloserAnnouncement&) = delete;

private:
    std::atomic<int>& closers_;
};

// How long a wait for the station runs before it looks for a closer again.
constexpr int kWaitSlice_ms = 20;

}  // namespace

void pauseFor(const WS2300Timing& timing, double seconds) {
    // A scale of 0 skips the sleep altogether.
    const double scaled = seconds * timing.pause_scale;
    if (scaled > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(scaled));
}

void closeSerialDescriptor(int fd) {
    if (fd < 0) return;
    if (::tcdrain(fd) == -1) {
        // Saved at once, since later calls may change errno. A failed drain is only reported; the
        // descriptor is closed all the same.
        const int err = errno;
        ws2300Console(qnd::cformat("NibbleSerialDriver driver: Error waiting for drain - %s(%d).",
                                   std::strerror(err), err));
    }
    ::close(fd);
    ws2300Console(QStringLiteral("NibbleSerialDriver driver: RS232 port is closed"));
}

// --- WS2300Port ---------------------------------------------------------------------

WS2300Port::~WS2300Port() {
    close();
}

int WS2300Port::descriptor() const {
    QMutexLocker lock(&mutex_);
    return fd_;
}

WS2300Port::Ticket WS2300Port::ticket() const {
    QMutexLocker lock(&mutex_);
    // Both values are read under one lock, so they belong to the same opening.
    return Ticket{fd_, opening_};
}

void WS2300Port::adopt(int fd) {
    const CloserAnnouncement closing(closers_);
    QMutexLocker lock(&mutex_);
    // The old descriptor is closed before the new one is stored, so fd must not be the one already
    // held.
    closeLocked();
    fd_ = fd;
    ++opening_;
}

void WS2300Port::close() {
    const CloserAnnouncement closing(closers_);
    QMutexLocker lock(&mutex_);
    closeLocked();
}

int WS2300Port::release() {
    const CloserAnnouncement closing(closers_);
    QMutexLocker lock(&mutex_);
    const int fd = fd_;
    fd_ = -1;
    // Counted here too, so old tickets stay dead even if the same descriptor is adopted again.
    ++opening_;
    return fd;
}

// The caller holds mutex_; the drain runs under it, so exchanges wait until it ends.
void WS2300Port::closeLocked() {
    if (fd_ < 0) return;
    closeSerialDescriptor(fd_);
    fd_ = -1;
    ++opening_;
}

bool WS2300Port::holds(const Ticket& ticket) const {
    // The system reuses descriptor numbers, so the number alone proves nothing: adopt(7) makes
    // ticket {7, 1}, close and another adopt(7) bring the count to 3, and the old ticket fails.
    return fd_ >= 0 && ticket.fd == fd_ && ticket.opening == opening_;
}

bool WS2300Port::send(const Ticket& ticket, std::uint8_t byte) {
    if (closers_ > 0) return false;
    QMutexLocker lock(&mutex_);
    if (!holds(ticket)) return false;
    for (;;) {
        const ssize_t n = ::write(fd_, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

int WS2300Port::receive(const Ticket& ticket, std::uint8_t* buffer, int max, int timeout_ms) {
    if (closers_ > 0) return -1;
    QMutexLocker lock(&mutex_);
    if (!holds(ticket)) return -1;
    using Clock = std::chrono::steady_clock;
    // Set after the lock is taken, so time spent waiting for the lock does not shorten the wait
    // for the station.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (closers_ > 0) return -1;  // the port is about to close: stop waiting on it
        // Rounded up, so a remaining fraction of a millisecond still counts as time left. A 50 ms
        // time-out runs as slices of about 20, 20 and 10 ms.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int slice = static_cast<int>(std::clamp<long long>(left, 0, kWaitSlice_ms));
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, slice);
        if (ready < 0 && errno == EINTR) continue;
        // A silent slice is repeated only if more time was left than it covered; otherwise it was
        // the last one.
        if (ready == 0 && left > kWaitSlice_ms) continue;
        if (ready <= 0) return 0;
        // A hung-up or failed line has nothing to read: it answers like a silent station.
        if (!(p.revents & POLLIN)) return 0;
        const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(max));
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<int>(n) : 0;
    }
}

void WS2300Port::discardInput(const Ticket& ticket) {
    // Does not look at closers_, as it never waits for the station.
    QMutexLocker lock(&mutex_);
    if (holds(ticket)) ::tcflush(fd_, TCIFLUSH);
}

// --- WS2300Link ---------------------------------------------------------------------

std::optional<std::uint8_t> WS2300Link::receiveByte() {
    std::uint8_t b = 0;
    // Silence (0) and a lost port (-1) look the same to the caller from here on.
    if (receive(&b, 1) != 1) return std::nullopt;
    return b;
}

// The answer is not checked here: callers compare it with the one they expect, since a leftover
// byte in the line would be taken for it.
std::optional<std::uint8_t> WS2300Link::exchange(std::uint8_t byte) {
    if (!send(byte)) return std::nullopt;
    return receiveByte();
}
