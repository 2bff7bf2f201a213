#pragma once
// The byte transport to the weather console behind its network logger: the
// logger passes bytes through to the console unchanged, so the console's serial
// protocol runs over one TCP connection. This opens and closes the running
// connection, probes an address for the station set-up window, wakes the console
// before every command and moves bytes with bounded waits. It keeps no protocol
// state: commands, replies and their checks belong to the driver.
//
// Every wait goes through two seams that tests replace: the read timings (how
// long one read waits for the console, and how often) and the pause function
// (the plain sleeps between tries), so that no test sits through real seconds.
//
// Thread-safety: the operations run on their caller's thread: the driver thread
// during the cycle and for the history download (between two cycles), the main
// thread for the probe, sleep and wake and the preferences window (the last with
// the driver thread paused). Swapping the running connection is guarded by links_mutex_, which
// guards nothing else; an exchange keeps the connection it started on alive, so
// a connection closed meanwhile ends that exchange instead of leaving it on a
// descriptor that was closed under it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace nlgr {

class LoggerConnection;

/// How long the transport waits for the logger.
struct LinkTimings {
    double read_attempt_s = 0.1;     ///< one attempt of a bounded read
    int read_attempts = 21;          ///< attempts before a read gives up
    double connect_timeout_s = 5.0;  ///< a connect that has no answer by then fails
};

/// A plain sleep of the calling thread, in seconds.
using Pause = std::function<void(double seconds)>;

class NetLoggerDriverSerialComms {
public:
    NetLoggerDriverSerialComms();
    ~NetLoggerDriverSerialComms();
    NetLoggerDriverSerialComms(const NetLoggerDriverSerialComms&) = delete;
    NetLoggerDriverSerialComms& operator=(const NetLoggerDriverSerialComms&) = delete;

    void setTimings(const LinkTimings& timings) { timings_ = timings; }
    const LinkTimings& timings() const { return timings_; }
    /// Replaces the sleeps between tries (tests drive a clock instead).
    void setPause(Pause pause);
    /// Sleeps through the pause function.
    void pause(double seconds) const;

    /// Opens the running connection to the address setting ("host[:port]"),
    /// closing the previous one. The socket (0 or more), or -1 on any failure.
    std::int32_t initPort(const QString& address);
    /// Opens a separate connection to the address, asks whether a console answers
    /// and closes it again; the running connection is left as it is.
    bool testForStation(const QString& address);
    /// The patient wake-up of the probe, on the probe's own connection (the
    /// argument is not used).
    bool check_davis(std::int32_t unused);
    /// Wakes the console before a command; true when it answered LF CR.
    bool davis_wake_up(std::int32_t sockfd);
    /// Sends the bytes in one send call: the count taken, -1 when none or no connection.
    std::int32_t write_davis_device(std::int32_t sockfd, const QByteArray& bytes);
    /// One bounded read of up to `max` bytes: whatever the first attempt that
    /// yields anything brings, which may be less than a whole reply; empty when
    /// every attempt came back empty or there is no connection.
    QByteArray read_davis_device(std::int32_t sockfd, int max);
    /// Drops bytes that arrived unasked (the tail of an earlier reply).
    void discardWaiting(std::int32_t sockfd);
    /// Closes the running connection.
    void MyCloseDavisSerialPort(std::int32_t sockfd);

    /// The running connection's socket, -1 when there is none.
    std::int32_t sockfd() const;

private:
    std::shared_ptr<LoggerConnection> connect(const QString& address);
    std::shared_ptr<LoggerConnection> running(std::int32_t sockfd) const;
    QByteArray boundedRead(LoggerConnection& link, int max) const;
    bool probe(LoggerConnection& link);

    LinkTimings timings_;
    Pause pause_;
    mutable std::mutex links_mutex_;
    std::shared_ptr<LoggerConnection> running_;  // guarded by links_mutex_
    std::shared_ptr<LoggerConnection> probe_;    // guarded by links_mutex_
};

}  // namespace nlgr
