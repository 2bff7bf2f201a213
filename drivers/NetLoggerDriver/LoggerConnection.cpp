/*
 * Opens, uses and shuts down one TCP connection on a raw non-blocking socket. open() hands the new
 * descriptor to the object and waits for the connect with poll(); send() and receive() then work
 * on that descriptor, receive() against a deadline of its own. They share the atomic closed_,
 * which receive() sets when the peer ends or the connection fails and close() sets from whatever
 * thread calls it. The descriptor stays reserved until the destructor runs.
 */
#include "drivers/NetLoggerDriver/LoggerConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace nlgr {

namespace {

using SteadyClock = std::chrono::steady_clock;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A passed deadline becomes 0, one look without waiting; a negative timeout would make poll() wait
// for ever.
int remainingMs(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::shared_ptr<LoggerConnection> LoggerConnection::open(const QHostAddress& address,
                                                         std::uint16_t port, int timeout_ms,
                                                         QString* error, bool* no_socket) {
    if (no_socket) *no_socket = false;
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return std::shared_ptr<LoggerConnection>();
    };
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return fail(QStringLiteral("not an IPv4 address"));

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (no_socket) *no_socket = true;
        return fail(systemError(errno));
    }
    // From here on the object owns the descriptor and closes it on every path.
    std::shared_ptr<LoggerConnection> connection(new LoggerConnection(fd));

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address.toIPv4Address());

    // The connect runs non-blocking under our own limit: a logger that is switched
    // off answers nothing, and the system would keep trying for minutes.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS) return fail(systemError(errno));
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
        pollfd p{fd, POLLOUT, 0};
        int ready;
        // A signal can cut the wait short. The retry works out the time left from the fixed
        // deadline, so interruptions do not stretch the limit.
        do {
            ready = ::poll(&p, 1, remainingMs(deadline));
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) return fail(systemError(errno));
        if (ready == 0) return fail(QStringLiteral("no answer within %1 ms").arg(timeout_ms));
        // A writable socket tells that the attempt has ended, not that it succeeded: a refused
        // connection shows up here as an error in SO_ERROR.
        int so_error = 0;
        socklen_t length = sizeof so_error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &length) != 0)
            return fail(systemError(errno));
        if (so_error != 0) return fail(systemError(so_error));
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return connection;
}

LoggerConnection::~LoggerConnection() {
    ::close(fd_);
}

int LoggerConnection::send(const QByteArray& bytes) {
    if (closed_.load() || bytes.isEmpty()) return -1;
    ssize_t sent;
    do {
        // MSG_NOSIGNAL: a logger that went away must not end the program.
        sent = ::send(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // The count can be smaller than bytes.size(), and a full send buffer gives -1 because the
    // socket does not block. Neither marks the connection closed.
    return sent > 0 ? static_cast<int>(sent) : -1;
}

QByteArray LoggerConnection::receive(int max, int wait_ms) {
    QByteArray got;
    if (max <= 0) return got;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(wait_ms);
    while (got.size() < max && !closed_.load()) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;  // the time is up (or poll failed)
        char buffer[512];
        // Capped by what is still missing, so `max` is not overrun: with max 700, the reads ask
        // for at most 512 and then 188 bytes.
        const int want = std::min<int>(static_cast<int>(sizeof buffer), max - got.size());
        const ssize_t n = ::recv(fd_, buffer, static_cast<size_t>(want), MSG_DONTWAIT);
        if (n > 0) {
            got.append(buffer, n);
        } else if (n == 0) {
            closed_.store(true);  // the logger ended the connection
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            closed_.store(true);
        }
    }
    return got;
}

void LoggerConnection::close() {
    // The exchange lets one caller through. When receive() has already seen the end of the
    // connection, the shutdown is skipped too.
    if (closed_.exchange(true)) return;
    ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace nlgr
