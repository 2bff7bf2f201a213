// The data server against real TCP clients on loopback: one whole packet per
// connection and a close, the next port when one is taken, nothing sent for a
// packet that is too long, and no packet mixed from two readings while the station
// thread replaces the reading. Its advertisement here goes to a fake session; the
// real daemon's part is in advertised/.

#include "publish/dataserver/BonjourSharingController.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/dataserver/DataPacket.h"
#include "publish/dataserver/DataServerHost.h"
#include "support/CaseNames.h"
#include "support/FakeDnsSd.h"
#include "support/TestSupport.h"

namespace {

using qnd::publish::dataserver::BonjourSharingController;
using qnd::publish::dataserver::buildDataPacket;
using qnd::publish::dataserver::kServerPortCount;
using qnd::test::PrintTo;

// Records what the server logs and traces, and answers its wind run requests with data the test
// chose. The two kinds of line are kept in separate lists so that a test can compare each exactly.
class FakeServerHost final : public qnd::publish::dataserver::DataServerHost {
public:
    void do_log_entry(const QString& line) override { lines << line; }
    void consoleTrace(const QString& line) override { traces << line; }
    void getWindRunData(WindRunData& data, int oldest, int newest) override {
        // Recorded before the answer is chosen, so the list's size is already this refill's
        // number: the first call passes 1 to windRunFor.
        refills.push_back({oldest, newest});
        data = windRunFor ? windRunFor(static_cast<int>(refills.size())) : windRun;
    }

    QStringList lines;
    QStringList traces;
    std::vector<std::pair<int, int>> refills;
    WindRunData windRun{};
    /// When set, the wind run of the n-th refill (from 1).
    std::function<WindRunData(int)> windRunFor;
};

// A run of `count` free ports outside the program's own five, found by taking one
// from the system and checking the ones after it.
quint16 freePortRun(int count) {
    // Gives up after 100 tries and returns 0, which the fixture's SetUp turns into a failure
    // before any test body runs.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::AnyIPv4, 0)) continue;
        const quint16 first = probe.serverPort();
        // The probe must let go of its port first, or the check of that same port below would find
        // it taken.
        probe.close();
        // The run covers first to first + count - 1. For a count of 5, a start from 49246 to 49254
        // is refused because it would overlap 49250 to 49254. The sums are ints, so a start near
        // 65535 cannot wrap round to a small number.
        if (first + count > 65535 || (first + count > 49250 && first < 49255)) continue;
        bool allFree = true;
        for (int i = 0; i < count && allFree; ++i) {
            // Each check server lives for one pass only, so its port is free again before the next
            // one is tried and before the run is returned.
            QTcpServer check;
            allFree = check.listen(QHostAddress::AnyIPv4, static_cast<quint16>(first + i));
        }
        if (allFree) return first;
    }
    return 0;
}

// What one fetch saw. Empty bytes with closed set mean that the server took the connection and
// ended it without sending; closed left false means that no connection was ended, as when the port
// refuses.
struct Fetched {
    QByteArray bytes;
    bool closed = false;
};

// A plain blocking client socket, as a script's would be.
class RawClient {
public:
    // Connecting works although the server shares this thread and is not running its events: the
    // kernel completes the handshake for a listening socket before the program accepts it.
    explicit RawClient(quint16 port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ =
            fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns its descriptor; a copy would close the same number a second time, perhaps
    // after it had been given to another socket.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    bool send(const QByteArray& bytes) {
        // MSG_NOSIGNAL turns a write to a connection the peer has ended into an error return,
        // where a SIGPIPE would end the whole test program. Sending nothing returns 0, which
        // equals the empty size and counts as success.
        return ::send(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) ==
               bytes.size();
    }
    /// True once the server has ended its side, by a close or by a reset.
    bool serverEnded() const {
        // Asks the kernel for the connection's state without reading, so the packet stays unread
        // in the receive buffer. The server's close moves the state from established to
        // close-wait, a reset moves it to closed. A failed query also counts as ended, so that a
        // wait on it stops.
        tcp_info info{};
        socklen_t length = sizeof info;
        if (::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return true;
        return info.tcpi_state != TCP_ESTABLISHED;
    }
    /// Reads to the end of the stream; `error` is the errno that ended it, 0 for an
    /// orderly end.
    QByteArray readToEnd(int& error) {
        QByteArray bytes;
        char chunk[4096];
        for (;;) {
            // This call blocks, and while it does the server's events on the same thread cannot
            // run. It is therefore called only once serverEnded() is true, when an end of stream
            // or an error is certain to follow.
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                bytes.append(chunk, static_cast<qsizetype>(n));
                continue;
            }
            error = n == 0 ? 0 : errno;
            return bytes;
        }
    }

private:
    int fd_;
    bool connected_ = false;
};

// Connects, reads until the server closes the connection, and returns what came.
Fetched fetch(quint16 port) {
    QTcpSocket socket;
    Fetched result;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { result.bytes += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { result.closed = true; });
    // The socket and the server take turns on this thread's events, which waitUntil runs. A
    // refused connection never emits disconnected, so the wait checks for that error too and need
    // not run to its limit.
    socket.connectToHost(QHostAddress::LocalHost, port);
    qnd::test::waitUntil(
        [&] { return result.closed || socket.error() == QAbstractSocket::ConnectionRefusedError; });
    // Takes whatever is still buffered after the last readyRead.
    result.bytes += socket.readAll();
    return result;
}

// A reading in which every field set here follows from n, so that a mix of two readings shows up
// as a difference. For n = 8 the counters are 8, the floats 8.5, the humidities 8 and the two
// flags false; for 107 the humidities are 7 and the flags true.
WeatherReading numberedReading(int n) {
    WeatherReading r;
    r.good_comms = static_cast<decltype(r.good_comms)>(n);
    r.bad_comms = static_cast<decltype(r.bad_comms)>(n);
    r.implausible_data = static_cast<decltype(r.implausible_data)>(n);
    // A half is exact in a float for every n used here, up to 100000, so neighbouring readings
    // never round to the same value.
    const float v = static_cast<float>(n) + 0.5f;
    for (float* f :
         {&r.ext_temperature_in_C, &r.int_temperature_in_C, &r.dewpoint_in_C, &r.rel_pressure_in_MB,
          &r.precipitation_in_mm_per_hour, &r.precipitation_in_mm_24hour, &r.windspeed_in_KMH,
          &r.winddirection_in_degrees, &r.windchill_in_C, &r.average_windspeed_in_KMH,
          &r.windgust_in_KMH_10_mins, &r.average_winddirection, &r.solar_radiation_WM2,
          &r.uv_index}) {
        *f = v;
    }
    r.ext_humidity = n % 100;
    r.int_humidity = n % 100;
    r.got_ext_temperature = r.got_windspeed = (n % 2) == 1;
    return r;
}

MinMaxStruct someExtremes() {
    MinMaxStruct m{};
    m.min_temp = -3.25f;
    m.max_temp = 18.5f;
    m.max_solar_radiation = 812.0f;
    m.max_uv = 6.0f;
    return m;
}

WindRunData someWindRun() {
    WindRunData w{};
    // The values repeat every 17 buckets from 0 to 16 * 0.25 = 4.0, which is the maximum set
    // below.
    for (int i = 0; i < 360; ++i) w.windrun_buckets[i] = static_cast<float>(i % 17) * 0.25f;
    w.windrun_max = 4.0f;
    w.live_windrun = 12.5f;
    w.live_bucket = 270;
    return w;
}

// Gives each test its own settings file, a fake host, a fake DNS-SD session and a run of free
// ports. A server made here holds references to these members; the tests keep it in a local
// variable, so it is gone before they are.
class DataServer : public ::testing::Test {
protected:
    void SetUp() override {
        settings_ = std::make_unique<qnd::Defaults>(
            qnd::test::makeScratchFolder(QStringLiteral("dataserver")) +
            QStringLiteral("/QND2.conf"));
        // The switch is on through a registered default only, so a test can turn it off by setting
        // a value over it.
        settings_->registerDefaults({{QStringLiteral("QNDServer"), QStringLiteral("YES")}});
        firstPort_ = freePortRun(kServerPortCount);
        ASSERT_NE(firstPort_, 0) << "no run of free ports on this machine";
    }

    std::unique_ptr<BonjourSharingController> makeServer() {
        return std::make_unique<BonjourSharingController>(host_, *settings_, &dnssd_, firstPort_);
    }

    // Builds the packet with the program's own buildDataPacket, so these tests check which
    // reading, wind run and extremes reach a client, and that they arrive whole, not how the
    // fields are laid out.
    QByteArray expected(const WeatherReading& r, const WindRunData& w, const MinMaxStruct& m) {
        const auto packet = buildDataPacket(r, w, m);
        EXPECT_TRUE(packet.ok()) << packet.status.message().toStdString();
        return packet.value;
    }

    FakeServerHost host_;
    qnd::test::FakeDnsSd dnssd_;
    std::unique_ptr<qnd::Defaults> settings_;
    quint16 firstPort_ = 0;
};

TEST_F(DataServer, EachConnectionGetsOneWholePacketThenTheClose) {
    host_.windRun = someWindRun();
    auto server = makeServer();
    // Updates before the start only fill the copies; the first client gets them.
    server->updateCurrentWeather(numberedReading(7));
    server->updateCurrentMinMax(someExtremes());
    ASSERT_TRUE(server->Init().ok());
    ASSERT_EQ(server->port(), firstPort_);
    EXPECT_TRUE(host_.lines.contains(
        QStringLiteral("QND server is starting - running on port %1").arg(firstPort_)))
        << host_.lines.join('\n').toStdString();
    EXPECT_EQ(host_.traces, QStringList({QStringLiteral("Trying to bind to network port"),
                                         QStringLiteral("Got network port")}));

    const Fetched first = fetch(firstPort_);
    EXPECT_TRUE(first.closed);
    EXPECT_EQ(first.bytes, expected(numberedReading(7), someWindRun(), someExtremes()));

    // Only the reading is replaced; the extremes given before the start must still be in the
    // second packet.
    server->updateCurrentWeather(numberedReading(8));
    const Fetched second = fetch(firstPort_);
    EXPECT_TRUE(second.closed);
    EXPECT_EQ(second.bytes, expected(numberedReading(8), someWindRun(), someExtremes()));

    // The wind run is refilled for every client, over the last 24 hours.
    EXPECT_EQ(host_.refills, (std::vector<std::pair<int, int>>{{1440, 0}, {1440, 0}}));
}

// A client may send anything: the server reads and drops it, so closing never makes
// the kernel reset the connection. The client reads only after the server has ended
// its side, as a slow client would.
TEST_F(DataServer, AClientThatSendsSomethingStillGetsTheWholePacketAndNoReset) {
    host_.windRun = someWindRun();
    auto server = makeServer();
    server->updateCurrentWeather(numberedReading(5));
    ASSERT_TRUE(server->Init().ok());
    // No extremes were given to this server, so the packet must carry zeroed ones.
    const QByteArray packet = expected(numberedReading(5), someWindRun(), MinMaxStruct{});

    struct Case {
        const char* name;
        QByteArray sent;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"a line", "hello\n"},
        {"more than a packet", QByteArray(20000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(firstPort_);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send(c.sent));
        // Turns the events in which the server accepts, sends and closes. Afterwards the whole
        // packet waits in the client's kernel buffer, unless a reset has thrown it away.
        ASSERT_TRUE(qnd::test::waitUntil([&] { return client.serverEnded(); }));
        int error = -1;
        const QByteArray got = client.readToEnd(error);
        EXPECT_EQ(error, 0) << std::strerror(error);
        EXPECT_EQ(got, packet) << got.size() << " bytes";
    }
}

struct PortCase {
    const char* name;
    int held;  // ports taken by others, from the first
};

// Runs the port search with 0, 1, 4 and 5 of the ports held. With 4 held the server must end on
// the last port, firstPort_ + 4; with 5 held the start must fail.
class DataServerPorts : public DataServer, public ::testing::WithParamInterface<PortCase> {};

TEST_P(DataServerPorts, TakesTheFirstFreePortOfFive) {
    const PortCase& c = GetParam();
    std::vector<std::unique_ptr<QTcpServer>> others;
    for (int i = 0; i < c.held; ++i) {
        others.push_back(std::make_unique<QTcpServer>());
        ASSERT_TRUE(others.back()->listen(QHostAddress::AnyIPv4, firstPort_ + i));
    }
    auto server = makeServer();
    const qnd::Status started = server->Init();
    if (c.held < kServerPortCount) {
        ASSERT_TRUE(started.ok()) << started.message().toStdString();
        EXPECT_EQ(server->port(), firstPort_ + c.held);
        EXPECT_TRUE(fetch(server->port()).closed);
        // The port advertised is the one taken.
        ASSERT_EQ(dnssd_.publications.size(), 1u);
        EXPECT_EQ(dnssd_.publications[0]->port, firstPort_ + c.held);
    } else {
        // The range names the last port tried, not the one after it: from 40000 it reads 40000 to
        // 40004. The same text must come back in the status and appear in the log.
        const QString line =
            QStringLiteral(
                "***COULD NOT BIND TO ANY PORT IN THE RANGE %1 to %2 - QND CLIENTS "
                "WILL NOT WORK***")
                .arg(firstPort_)
                .arg(firstPort_ + kServerPortCount - 1);
        EXPECT_FALSE(started.ok());
        EXPECT_EQ(started.message(), line);
        EXPECT_EQ(server->port(), 0);
        EXPECT_TRUE(dnssd_.publications.empty());
        EXPECT_TRUE(host_.lines.contains(line)) << host_.lines.join('\n').toStdString();
        EXPECT_TRUE(host_.traces.contains(
            QStringLiteral("Failed to bind to network port error %1").arg(EADDRINUSE)))
            << host_.traces.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DataServerPorts,
                         ::testing::Values(PortCase{"all_free", 0}, PortCase{"first_held", 1},
                                           PortCase{"four_held", 4}, PortCase{"all_held", 5}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DataServer, AdvertisesItselfOnThePortItListensOn) {
    auto server = makeServer();
    ASSERT_TRUE(server->Init().ok());
    ASSERT_EQ(dnssd_.publications.size(), 1u);
    EXPECT_EQ(dnssd_.publications[0]->name, QStringLiteral("Quillmoor Weather Data Server"));
    EXPECT_EQ(dnssd_.publications[0]->type, QStringLiteral("_qndrx._tcp"));
    EXPECT_EQ(dnssd_.publications[0]->port, firstPort_);
    EXPECT_TRUE(server->advertising());

    // Quitting withdraws the advertisement; clients that know the port are still served.
    server->weAreQuitting();
    // Withdrawing marks the publication inactive but keeps its record, so it can still be looked
    // at here.
    EXPECT_FALSE(dnssd_.publications[0]->active);
    EXPECT_FALSE(server->advertising());
    EXPECT_EQ(server->port(), firstPort_);
    EXPECT_TRUE(fetch(firstPort_).closed);
}

struct PublishFailureCase {
    const char* name;
    qnd::dnssd::PublishError error;
    QStringList lines;  // logged after the start line
};

class DataServerPublishFailure : public DataServer,
                                 public ::testing::WithParamInterface<PublishFailureCase> {};

// The advertisement fails after Init() has succeeded and a client has been served, so the server
// has to shut down a listener that is already working.
TEST_P(DataServerPublishFailure, LogsWhyAndServesNothingMore) {
    const PublishFailureCase& c = GetParam();
    auto server = makeServer();
    ASSERT_TRUE(server->Init().ok());
    EXPECT_TRUE(fetch(firstPort_).closed);
    // Drops the start line, so that the comparison below covers only what the failure logs.
    host_.lines.clear();

    dnssd_.failLastPublication(c.error, QStringLiteral("Daemon not running"));
    EXPECT_EQ(host_.lines, c.lines);
    EXPECT_FALSE(dnssd_.publications[0]->active);
    EXPECT_FALSE(server->advertising());
    EXPECT_EQ(server->port(), 0);
    // The listener is closed: the port is free for another program.
    QTcpServer other;
    EXPECT_TRUE(other.listen(QHostAddress::AnyIPv4, firstPort_));
    // Released before the fetch, which would otherwise connect to this listener and wait for a
    // close that never comes.
    other.close();
    EXPECT_TRUE(fetch(firstPort_).bytes.isEmpty());
    // Quitting afterwards has nothing left to withdraw.
    server->weAreQuitting();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataServerPublishFailure,
    ::testing::Values(
        PublishFailureCase{"name_collision",
                           qnd::dnssd::PublishError::NameCollision,
                           {QStringLiteral("***COULD NOT START WEATHER SERVER - THERE IS AN QND "
                                           "ALREADY RUNNING ON THIS NETWORK***")}},
        PublishFailureCase{
            "no_daemon",
            qnd::dnssd::PublishError::NoDaemon,
            {QStringLiteral("***COULD NOT START WEATHER SERVER - THE AVAHI DAEMON IS "
                            "NOT RUNNING: QND CLIENTS CANNOT FIND THIS SERVER***"),
             QStringLiteral("Start it with \"sudo systemctl enable --now "
                            "avahi-daemon\", then restart QND.")}},
        PublishFailureCase{"other",
                           qnd::dnssd::PublishError::Other,
                           {QStringLiteral("***COULD NOT START WEATHER SERVER - UNKNOWN ERROR***"),
                            QStringLiteral("The DNS-SD service said: Daemon not running")}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DataServer, SettingOffListensNowhere) {
    settings_->set(qnd::setting::QNDServer, false);
    auto server = makeServer();
    // Being switched off is not an error: the start succeeds, and port 0 shows that nothing
    // listens.
    EXPECT_TRUE(server->Init().ok());
    EXPECT_EQ(server->port(), 0);
    EXPECT_EQ(host_.lines, QStringList(QStringLiteral(
                               "***QND SERVER DISABLED IN PREFERENCES - QND CLIENTS WILL NOT BE "
                               "ABLE TO CONNECT***")));
    EXPECT_TRUE(dnssd_.publications.empty());
    // None of the five ports was taken.
    for (int i = 0; i < kServerPortCount; ++i) {
        QTcpServer other;
        EXPECT_TRUE(other.listen(QHostAddress::AnyIPv4, firstPort_ + i)) << i;
    }
}

TEST_F(DataServer, TooLongPacketIsNotSentAndTheNextClientIsServed) {
    // The wind run is refilled once per client, so refill 1 spoils only the first client's packet
    // and the second client gets the normal run.
    host_.windRunFor = [](int refill) {
        WindRunData w = someWindRun();
        // 2^60 takes the buckets past the packet's limit.
        if (refill == 1) {
            for (float& bucket : w.windrun_buckets) bucket = 1152921504606846976.0f;
        }
        return w;
    };
    auto server = makeServer();
    server->updateCurrentWeather(numberedReading(3));
    ASSERT_TRUE(server->Init().ok());

    const Fetched refused = fetch(firstPort_);
    // The client must see a close even though nothing was sent, or it would wait for good.
    EXPECT_TRUE(refused.closed);
    EXPECT_TRUE(refused.bytes.isEmpty()) << refused.bytes.size();
    EXPECT_EQ(host_.lines.filter(QStringLiteral("8000 bytes")).size(), 1)
        << host_.lines.join('\n').toStdString();

    const Fetched next = fetch(firstPort_);
    EXPECT_TRUE(next.closed);
    EXPECT_EQ(next.bytes, expected(numberedReading(3), someWindRun(), MinMaxStruct{}));
}

TEST_F(DataServer, PacketsHoldOneWholeReadingWhileTheStationReplacesIt) {
    host_.windRun = someWindRun();
    auto server = makeServer();
    // Given before the station thread starts, so that even the earliest client gets a numbered
    // reading. An unnumbered one would be compared with numberedReading(0), whose floats are 0.5.
    server->updateCurrentWeather(numberedReading(1));
    ASSERT_TRUE(server->Init().ok());

    std::atomic<bool> stop{false};
    std::thread station([&] {
        // Counts 1 to 100000 and starts again at 1, since 100000 % 100000 + 1 is 1. Zero is never
        // used.
        for (int n = 1; !stop.load(); n = n % 100000 + 1) {
            // The one call made off the test's thread; serving, logging and the wind run refills
            // stay on the thread that runs fetch().
            server->updateCurrentWeather(numberedReading(n));
        }
    });

    int torn = 0;
    for (int i = 0; i < 60; ++i) {
        const Fetched got = fetch(firstPort_);
        ASSERT_TRUE(got.closed);
        // The good-reads count names the reading the rest of the packet must come from.
        const int n = got.bytes.split(',').value(1).toInt();
        if (got.bytes != expected(numberedReading(n), someWindRun(), MinMaxStruct{})) {
            ADD_FAILURE() << "packet " << i << " is not reading " << n << ": "
                          << got.bytes.left(200).toStdString();
            ++torn;
        }
    }
    stop = true;
    // The thread uses the server and the stop flag, both local to this test, so it must have ended
    // before they are destroyed.
    station.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
