#pragma once
// One TCP connection to the network logger, on a plain socket descriptor.
//
// The connection is opened on one thread and used on others: the host connects
// on the main thread, the driver thread reads the console every second and
// downloads the history between two reads, and the preferences window uses it on
// the main thread while the driver thread is paused. A descriptor with poll() and recv() serves
// every thread alike, where a socket object would belong to the thread that made it.
//
// Closing goes in two steps so no thread ever reads a descriptor that was closed
// under it (and perhaps reused for another file): close() shuts the connection
// down at once, which ends any wait on it, and the descriptor itself is released
// when the last holder lets go of the object.
//
// Thread-safety: close() may be called from any thread at any time; the other
// operations are meant for one thread at a time (the driver's protocol keeps one
// exchange on the wire at a time).

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

namespace nlgr {

class LoggerConnection {
public:
    /// Connects to the address and port, giving up after `timeout_ms`. nullptr on
    /// failure, with the system's reason in `error`; `no_socket` tells a socket
    /// the system would not make from a connection that failed.
    static std::shared_ptr<LoggerConnection> open(const QHostAddress& address, std::uint16_t port,
                                                  int timeout_ms, QString* error,
                                                  bool* no_socket = nullptr);
    ~LoggerConnection();
    LoggerConnection(const LoggerConnection&) = delete;
    LoggerConnection& operator=(const LoggerConnection&) = delete;

    /// The socket descriptor: the connection's number for the driver's bookkeeping.
    int descriptor() const { return fd_; }

    /// Sends the bytes in one send call; the count the system took, -1 when it took
    /// none or the connection is closed.
    int send(const QByteArray& bytes);
    /// Collects up to `max` bytes for at most `wait_ms`, returning as soon as `max`
    /// have arrived. Empty when nothing came (or the connection ended).
    QByteArray receive(int max, int wait_ms);
    /// What has already arrived, up to `max` bytes, without waiting.
    QByteArray receiveWaiting(int max) { return receive(max, 0); }

    /// True once the peer ended the connection or close() was called.
    bool isClosed() const { return closed_.load(); }
    /// Shuts the connection down; waits on it end at once.
    void close();

private:
    explicit LoggerConnection(int fd) : fd_(fd) {}

    const int fd_;
    std::atomic<bool> closed_{false};
};

}  // namespace nlgr
