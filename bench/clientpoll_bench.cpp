// The remote client's cost of one poll on its main thread: the tick's connection to
// the data server, reading the reply to its end, reading the packet and handing it
// to the panel (a panel that draws nothing here). The server is in-process on
// loopback, on a thread of its own, answering each connection with a packet of the
// server's own builder, so the main thread's CPU time is the client's alone. The
// client polls every 2 seconds for as long as it runs.
// Prints, per poll, the best and the median of the runs' averages: the main thread's
// CPU time and the wall time from the tick to the completion.
//
//   clientpoll_bench [runs]     (each run times 100 polls; default 30 runs)

#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "client/QNDClientController.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "publish/dataserver/DataPacket.h"
#include "tests/support/FakeDnsSd.h"

namespace {

class NoPanel final : public qnd::client::ClientPanel {
public:
    void setResetRequest(std::function<void()>) override {}
    void updateData(const qnd::client::ClientWeather&, const qnd::client::WindRunData&) override {
        ++updates;
    }
    void setMinMax(const qnd::client::ClientMinMax&) override {}
    void setLostConnection() override {}
    void clearLostConnection() override {}
    void setRepliesUnreadable(bool) override {}
    void force_redraw() override {}
    void redraw() override {}
    void setShowSolar(bool) override {}
    long updates = 0;
};

class NoWindow final : public qnd::client::ClientWindow {
public:
    void widenBy(int) override {}
    void bringToFront() override {}
};

double threadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

QByteArray windyPacket() {
    WeatherReading reading;
    reading.ext_temperature_in_C = 21.5f;
    reading.got_ext_temperature = true;
    reading.rel_pressure_in_MB = 1013.25f;
    reading.got_rel_pressure = true;
    reading.windspeed_in_KMH = 18.3f;
    reading.got_windspeed = true;
    WindRunData windRun;
    for (int i = 0; i < 360; ++i) windRun.windrun_buckets[i] = static_cast<float>(i % 12) * 0.73f;
    windRun.windrun_max = 8.03f;
    MinMaxStruct today;
    today.min_temp = -3.4f;
    today.max_temp = 24.9f;
    const auto packet = qnd::publish::dataserver::buildDataPacket(reading, windRun, today);
    return packet.ok() ? packet.value : QByteArray();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    constexpr int kPollsPerRun = 100;
    std::string home =
        (QDir::tempPath() + QStringLiteral("/qnd-clientpoll-bench-XXXXXX")).toStdString();
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const QByteArray reply = windyPacket();
    if (reply.isEmpty()) {
        std::fprintf(stderr, "no packet\n");
        return 1;
    }

    // The server's thread: accepts, writes the packet, closes.
    QThread serverThread;
    serverThread.start();
    auto* server = new QTcpServer;
    server->moveToThread(&serverThread);
    quint16 port = 0;
    QMetaObject::invokeMethod(
        server,
        [server, reply, &port] {
            QObject::connect(server, &QTcpServer::newConnection, server, [server, reply] {
                while (QTcpSocket* s = server->nextPendingConnection()) {
                    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                    s->write(reply);
                    s->disconnectFromHost();
                }
            });
            if (server->listen(QHostAddress::LocalHost, 0)) port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (port == 0) {
        std::fprintf(stderr, "the server cannot listen on loopback\n");
        return 1;
    }

    qnd::Defaults defaults(QString::fromStdString(home) + QStringLiteral("/QNDClient.conf"));
    qnd::ManualClock clock(1'750'000'000.0);
    qnd::test::FakeDnsSd dns;
    NoPanel panel;
    NoWindow window;
    int otherLines = 0;
    qnd::client::QNDClientController client(dns, panel, window, defaults, clock,
                                            [&](const QString&) { ++otherLines; });
    client.start();
    dns.find(qnd::test::FakeDnsSd::service(QStringLiteral("Station")));
    dns.resolveWith({{QHostAddress(QHostAddress::LocalHost), port}});
    // Wakes a waiting event loop now and then, so a lost completion cannot hang it.
    QTimer wake;
    wake.start(500);

    std::vector<double> cpu;
    std::vector<double> wall;
    for (int r = 0; r < runs; ++r) {
        double cpuSum = 0.0;
        double wallSum = 0.0;
        for (int i = 0; i < kPollsPerRun; ++i) {
            QElapsedTimer limit;
            limit.start();
            const double cpu0 = threadCpuMicroseconds();
            const auto wall0 = std::chrono::steady_clock::now();
            clock.advance(qnd::client::kPollInterval_s);
            while (client.readInProgress()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (limit.hasExpired(10000)) {
                    std::fprintf(stderr, "a poll did not complete\n");
                    return 1;
                }
            }
            wallSum +=
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wall0)
                    .count();
            cpuSum += threadCpuMicroseconds() - cpu0;
        }
        cpu.push_back(cpuSum / kPollsPerRun);
        wall.push_back(wallSum / kPollsPerRun);
    }
    const int polls = runs * kPollsPerRun;
    if (client.packetsRxd() != polls) {
        std::fprintf(stderr, "%d of %d polls read a packet\n", client.packetsRxd(), polls);
        return 1;
    }
    const bench::Figures c = bench::figuresOf(cpu);
    const bench::Figures w = bench::figuresOf(wall);
    std::printf("client poll (%lld-byte packet, server on its own thread), %d runs of %d polls\n",
                static_cast<long long>(reply.size()), runs, kPollsPerRun);
    std::printf("  main-thread CPU  best %8.2f us   median %8.2f us\n", c.best, c.median);
    std::printf("  wall, tick to completion  best %8.2f us   median %8.2f us\n", w.best, w.median);

    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    QDir(QString::fromStdString(home)).removeRecursively();
    return 0;
}
