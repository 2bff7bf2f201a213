/*
 * Loads a server with many polling clients from one thread, using non-blocking sockets and a
 * single poll() loop. Each pass starts the requests that are due, gives up on overdue ones, waits
 * briefly, and moves ready connections on from connecting to reading to the end of the stream.
 * Every request ends in finish(), which sorts the result into the counters and sets when that
 * client starts again.
 */
#include "bench/support/ClientCrowd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QTcpServer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>

namespace bench {

namespace {

using Steady = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPollPeriod{2000};
constexpr std::chrono::milliseconds kGiveUp{5000};
// The shortest packet there is: every value zero.
constexpr std::size_t kShortestPacket = 3675;

// One slot, reused for request after request; fd is -1 while it waits for `next`.
struct Client {
    int fd = -1;
    bool sendsLine = false;
    bool connecting = false;
    Steady::time_point started;
    Steady::time_point next;
    std::size_t received = 0;
};

// `error` is an errno value, or 0 when the stream ended normally. The length is judged only in the
// latter case, so a short reply that ends in a reset counts as reset, not cut.
void finish(Client& c, CrowdOutcome& out, int error) {
    ::close(c.fd);
    c.fd = -1;
    ++out.requests;
    if (error == ECONNREFUSED) {
        ++out.refused;
    } else if (error == ETIMEDOUT) {
        ++out.timedOut;
    } else if (error != 0) {
        ++out.reset;
    } else if (c.received < kShortestPacket) {
        ++out.cut;
    } else {
        out.replies_ms.push_back(
            std::chrono::duration<double, std::milli>(Steady::now() - c.started).count());
    }
    // Counted from the start of the request: one given up after 5 seconds has its next start 3
    // seconds in the past, and begins again on the next pass if the crowd is still going.
    c.next = c.started + kPollPeriod;
}

}  // namespace

CrowdOutcome runClientCrowd(quint16 port, int count, const std::function<bool()>& keepGoing) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    CrowdOutcome out;
    std::vector<Client> clients(static_cast<std::size_t>(count));
    const Steady::time_point begin = Steady::now();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // With 100 clients the starts lie 2000 / 100 = 20 ms apart.
        clients[i].next = begin + kPollPeriod * static_cast<long>(i) / count;
        clients[i].sendsLine = i % 10 == 0;
    }
    std::vector<pollfd> fds;
    std::vector<std::size_t> owners;
    char buffer[16384];
    for (;;) {
        const Steady::time_point now = Steady::now();
        const bool going = keepGoing();
        bool anyOpen = false;
        for (Client& c : clients) {
            if (c.fd < 0 && going && now >= c.next) {
                c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                c.started = now;
                c.received = 0;
                // Stays set even if connect() succeeds at once: the socket is then writable, so
                // the POLLOUT path serves both cases.
                c.connecting = true;
                if (::connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                    errno != EINPROGRESS) {
                    finish(c, out, errno);
                    continue;
                }
            }
            if (c.fd >= 0 && now - c.started > kGiveUp) finish(c, out, ETIMEDOUT);
            anyOpen = anyOpen || c.fd >= 0;
        }
        if (!anyOpen && !going) break;

        // Both lists are rebuilt together, so owners[k] is the client behind fds[k].
        fds.clear();
        owners.clear();
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (clients[i].fd < 0) continue;
            fds.push_back(
                {clients[i].fd, static_cast<short>(clients[i].connecting ? POLLOUT : POLLIN), 0});
            owners.push_back(i);
        }
        ::poll(fds.data(), fds.size(), 5);
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].revents == 0) continue;
            Client& c = clients[owners[k]];
            if (c.connecting) {
                // The result of a non-blocking connect is fetched with SO_ERROR; poll() also
                // reports a refused one, as an error event.
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error != 0) {
                    finish(c, out, error);
                    continue;
                }
                c.connecting = false;
                // MSG_NOSIGNAL keeps a connection the server has already closed from ending the
                // process with SIGPIPE.
                if (c.sendsLine) ::send(c.fd, "hello\n", 6, MSG_NOSIGNAL);
                continue;
            }
            for (;;) {
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                if (n > 0) {
                    c.received += static_cast<std::size_t>(n);
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                finish(c, out, n == 0 ? 0 : errno);
                break;
            }
        }
    }
    return out;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // Rounds down: p = 0.95 of 10 values gives 0.95 × 9 = 8.55, so index 8, the ninth value.
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0)) return 0;
    return probe.serverPort();
}

}  // namespace bench
