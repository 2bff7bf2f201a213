#pragma once
// The station's serial port as the driver shares it between its two threads: one
// open descriptor (or none), and the single-byte exchanges a conversation with the
// station is made of, every wait for the station limited in time.
//
// The driver thread talks to the station during a cycle; the main thread talks to
// it for history and settings, and closes and reopens the port around the
// computer's sleep. Every exchange holds the port's lock for its system calls, so
// closing or replacing the descriptor waits for the exchange in progress. A closer
// announces itself first: an exchange under way stops waiting for the station
// within a short slice, and no new one starts, so a conversation cannot keep the
// port from closing by taking the lock again and again. A conversation works
// through a WS2300Link, which
// names the descriptor it began on: once that descriptor was closed or replaced,
// every further exchange of the conversation fails without a system call, so a
// descriptor number the system has since handed to another file is never read,
// written or closed.
//
// Thread-safety: WS2300Port may be used from any thread. A WS2300Link belongs to
// the thread running its conversation.

#include <QMutex>
#include <atomic>
#include <cstdint>
#include <optional>

/// How long the driver waits for the station and how often it tries again. The
/// defaults are the station's own; tests shorten them so that a silent station
/// costs milliseconds instead of minutes.
struct WS2300Timing {
    int reply_timeout_ms = 1000;  ///< the longest wait for the station's next byte
    int presence_tries = 20;      ///< presence bytes sent before the station counts as absent
    int read_attempts = 15;       ///< whole reads before a reading gives up
    int write_attempts = 15;      ///< whole writes before a write gives up
    double pause_scale = 1.0;     ///< multiplies every pause between tries
};

/// Waits `seconds` × the timing's pause scale on the calling thread.
void pauseFor(const WS2300Timing& timing, double seconds);

/// Drains and closes a serial descriptor, with the console lines of a closed port.
void closeSerialDescriptor(int fd);

class WS2300Port {
public:
    /// The descriptor a conversation began on, and which opening of the port it was.
    struct Ticket {
        int fd = -1;
        std::uint64_t opening = 0;
    };

    WS2300Port() = default;
    ~WS2300Port();  ///< closes the descriptor still held
    WS2300Port(const WS2300Port&) = delete;
    WS2300Port& operator=(const WS2300Port&) = delete;

    /// The descriptor held now; -1 when the port is closed.
    int descriptor() const;
    bool isOpen() const { return descriptor() >= 0; }
    Ticket ticket() const;

    /// Keeps a newly opened descriptor; a descriptor still held is closed first.
    void adopt(int fd);
    /// Drains and closes the descriptor and marks the port closed. Nothing when closed.
    void close();
    /// Lets go of the descriptor without closing it (its owner closes it); the port is closed.
    int release();

    // The exchanges. Each fails at once when the ticket's descriptor is no longer held.

    bool send(const Ticket& ticket, std::uint8_t byte);
    /// Waits up to `timeout_ms` for bytes and reads up to `max` of what came: the
    /// count read, 0 when nothing came in time, -1 when the port is gone.
    int receive(const Ticket& ticket, std::uint8_t* buffer, int max, int timeout_ms);
    /// Drops whatever was received and not yet read.
    void discardInput(const Ticket& ticket);

private:
    bool holds(const Ticket& ticket) const;  // with mutex_ held
    void closeLocked();

    /// Callers of adopt(), close() and release() waiting for the lock.
    std::atomic<int> closers_{0};
    mutable QMutex mutex_;
    int fd_ = -1;                // guarded by mutex_
    std::uint64_t opening_ = 0;  // guarded by mutex_; counts every adopt and close
};

/// One conversation with the station over the descriptor the port held when it began.
class WS2300Link {
public:
    WS2300Link(WS2300Port& port, const WS2300Timing& timing)
        : port_(port), ticket_(port.ticket()), timing_(timing) {}

    bool isOpen() const { return ticket_.fd >= 0; }
    const WS2300Timing& timing() const { return timing_; }

    bool send(std::uint8_t byte) { return port_.send(ticket_, byte); }
    /// Up to `max` bytes after waiting at most the reply time-out; 0 when none came.
    int receive(std::uint8_t* buffer, int max) {
        return port_.receive(ticket_, buffer, max, timing_.reply_timeout_ms);
    }
    /// One byte, or nothing after the reply time-out (or when the port is gone).
    std::optional<std::uint8_t> receiveByte();
    /// Sends a byte and reads the one byte that answers it.
    std::optional<std::uint8_t> exchange(std::uint8_t byte);
    void discardInput() { port_.discardInput(ticket_); }
    void pause(double seconds) const { pauseFor(timing_, seconds); }

private:
    WS2300Port& port_;
    WS2300Port::Ticket ticket_;
    WS2300Timing timing_;
};
