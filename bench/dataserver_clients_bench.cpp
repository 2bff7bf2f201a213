// The data server under the clients it is meant for, on loopback: the real server on
// this program's main thread (wind run refilled from a day and a half of stored
// minutes, as in the program), and a crowd of clients on another thread, each
// connecting every 2 seconds and reading one packet to the end of the stream, as the
// client program polls. One client in ten sends a line first, as a hand-made script
// might. Optionally the main thread is kept busy for a while every second, as it is
// while it draws.
//
// Prints the requests made, those that failed (refused, reset, cut short, or no end
// within 5 seconds), and the median, 99th-percentile and worst reply times (connect
// to end of stream).
//
//   dataserver_clients_bench [clients] [seconds] [busy_ms]   (defaults 100, 20, 0)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "bench/support/BenchHome.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/dataserver/BonjourSharingController.h"
#include "publish/dataserver/DataServerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPollPeriod{2000};
constexpr std::chrono::milliseconds kGiveUp{5000};
// The shortest packet there is: every value zero.
constexpr std::size_t kShortestPacket = 3675;

class ServerHost final : public qnd::publish::dataserver::DataServerHost {
public:
    explicit ServerHost(QNDDataManager& dm) : dm_(dm) {}
    void do_log_entry(const QString& line) override {
        std::fprintf(stderr, "server: %s\n", qPrintable(line));
    }
    void consoleTrace(const QString&) override {}
    void getWindRunData(WindRunData& data, int oldest, int newest) override {
        dm_.getWindRunData(data, oldest, newest);
    }

private:
    QNDDataManager& dm_;
};

struct Client {
    int fd = -1;
    bool sendsLine = false;
    bool connecting = false;
    Steady::time_point started;
    Steady::time_point next;
    std::size_t received = 0;
};

struct Outcome {
    long requests = 0;
    long refused = 0;
    long reset = 0;
    long cut = 0;
    long timedOut = 0;
    std::vector<double> replies_ms;
    long failed() const { return refused + reset + cut + timedOut; }
};

void finish(Client& c, Outcome& out, int error) {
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
    c.next = c.started + kPollPeriod;
}

// The clients' thread: one poll() over every open connection.
Outcome runClients(quint16 port, int count, std::chrono::seconds length) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    Outcome out;
    std::vector<Client> clients(static_cast<std::size_t>(count));
    const Steady::time_point begin = Steady::now();
    const Steady::time_point end = begin + length;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // Spread over the first period, as clients started at different times are.
        clients[i].next = begin + kPollPeriod * static_cast<long>(i) / count;
        clients[i].sendsLine = i % 10 == 0;
    }
    std::vector<pollfd> fds;
    std::vector<std::size_t> owners;
    char buffer[16384];
    for (;;) {
        const Steady::time_point now = Steady::now();
        bool anyOpen = false;
        for (Client& c : clients) {
            if (c.fd < 0 && now < end && now >= c.next) {
                c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                c.started = now;
                c.received = 0;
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
        if (!anyOpen && now >= end) break;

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
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error != 0) {
                    finish(c, out, error);
                    continue;
                }
                c.connecting = false;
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
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0)) return 0;
    return probe.serverPort();
}

}  // namespace

int main(int argc, char** argv) {
    const int clients = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const std::chrono::seconds length{argc > 2 ? std::max(1, std::atoi(argv[2])) : 20};
    const int busy_ms = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;

    const std::optional<std::string> scratch = bench::makeScratchHome("dataserver-clients");
    if (!scratch) return 1;
    const std::string& home = *scratch;
    QCoreApplication app(argc, argv);

    qnd::Defaults defaults(QString::fromStdString(home) + QStringLiteral("/QND2.conf"));
    defaults.set(qnd::setting::QNDServer, true);
    const double now = storecal::localMidnight(2024, 3, 15) + 12 * 3600 + 30 * 60;
    qnd::ManualClock clock(now);
    qnd::Clock::setShared(&clock);
    bench::QuietHost quiet;
    {
        QNDDataManager dm(0, quiet, defaults);
        bench::writeMinuteArchive(dm, now, 2);
    }
    QNDDataManager dm(0, quiet, defaults);
    dm.init();
    dm.setTimeOfLastGoodSample(0);

    ServerHost host(dm);
    const quint16 first = freePort();
    qnd::publish::dataserver::BonjourSharingController server(host, defaults, nullptr, first);
    WeatherReading reading;
    reading.ext_temperature_in_C = 21.5f;
    reading.got_ext_temperature = true;
    reading.rel_pressure_in_MB = 1013.25f;
    reading.got_rel_pressure = true;
    server.updateCurrentWeather(reading);
    if (!server.Init().ok() || server.port() == 0) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }

    QTimer busy;
    if (busy_ms > 0) {
        QObject::connect(&busy, &QTimer::timeout, [busy_ms] {
            const Steady::time_point until = Steady::now() + std::chrono::milliseconds(busy_ms);
            while (Steady::now() < until) {
            }
        });
        busy.start(1000);
    }

    Outcome outcome;
    std::thread crowd([&] {
        outcome = runClients(server.port(), clients, length);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    crowd.join();

    std::printf(
        "data server, %d clients polling every 2 s on loopback for %lld s (main thread busy "
        "%d ms a second)\n",
        clients, static_cast<long long>(length.count()), busy_ms);
    std::printf("  requests %ld   failed %ld (refused %ld, reset %ld, cut short %ld, no end %ld)\n",
                outcome.requests, outcome.failed(), outcome.refused, outcome.reset, outcome.cut,
                outcome.timedOut);
    std::printf("  reply  median %7.2f ms   99th %7.2f ms   worst %7.2f ms\n",
                percentile(outcome.replies_ms, 0.5), percentile(outcome.replies_ms, 0.99),
                percentile(outcome.replies_ms, 1.0));
    qnd::Clock::setShared(nullptr);
    QDir(QString::fromStdString(home)).removeRecursively();
    return outcome.failed() == 0 ? 0 : 2;
}
