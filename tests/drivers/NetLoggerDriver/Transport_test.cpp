// The transport to the logger: the address setting, connecting (with its time
// limit), the wake-up, the probe of the set-up window, and closing the
// connection while a cycle uses it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <vector>

#include "drivers/NetLoggerDriver/LoggerAddress.h"
#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"
#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "platform/Defaults.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::ConsoleCapture;
using qnd::test::ConsoleSimProcess;
using qnd::test::NetLoggerTest;
using qnd::test::ScriptedConsole;

TEST(LoggerAddress, HostAndPortFromTheSetting) {
    struct Row {
        const char* setting;
        const char* host;
        int port;
    };
    const Row rows[] = {
        {"logger.local", "logger.local", 22222},
        {"192.168.1.20", "192.168.1.20", 22222},
        {"192.168.1.20:1234", "192.168.1.20", 1234},
        {"logger:65535", "logger", 65535},
        {"logger:1234:99", "logger", 1234},  // further pieces are ignored
        {"logger:80abc", "logger", 80},      // the number's leading digits
        {"logger:abc", "logger", 0},         // no number: no port
        {"logger:", "logger", 0},
        {"logger:70000", "logger", 0},  // no port has that number
        {"logger:-5", "logger", 0},
        {"logger:0", "logger", 0},
        {"", "", 22222},
        {":1234", "", 1234},
    };
    for (const Row& r : rows) {
        const nlgr::LoggerAddress a = nlgr::parseLoggerAddress(QString::fromUtf8(r.setting));
        EXPECT_EQ(a.host.toStdString(), r.host) << r.setting;
        EXPECT_EQ(a.port, r.port) << r.setting;
    }
}

TEST(LoggerAddress, HostLookup) {
    struct Row {
        QString host;
        const char* address;  // empty: not known
    };
    const Row rows[] = {
        {QStringLiteral("127.0.0.1"), "127.0.0.1"},
        {QStringLiteral("localhost"), "127.0.0.1"},
        {QString(), ""},
        {QString(99, QLatin1Char('a')), ""},
        {QStringLiteral("l\u00f6gger"), ""},
    };
    for (const Row& r : rows) {
        QString why;
        const QHostAddress a = nlgr::resolveLoggerHost(r.host, &why);
        EXPECT_EQ(a.toString().toStdString(), r.address) << r.host.toStdString();
        if (a.isNull()) {
            EXPECT_FALSE(why.isEmpty()) << r.host.toStdString();
        }
    }
}

class Transport : public NetLoggerTest {};

TEST_F(Transport, OpeningFromTheAddressSetting) {
    startSim();
    driver();
    EXPECT_GE(driver_->connection(), 0);
    struct Row {
        QString address;
        const char* line;
    };
    const Row rows[] = {
        {QStringLiteral("127.0.0.1:abc"), "Cannot connect to host: 127.0.0.1."},
        {QStringLiteral(""), "DNS lookup failed. Host  is not known."},
        {QStringLiteral(":%1").arg(sim_.port()), "DNS lookup failed. Host  is not known."},
    };
    for (const Row& r : rows) {
        ConsoleCapture console;
        EXPECT_EQ(driver_->initialiseComms(r.address), -1) << r.address.toStdString();
        EXPECT_EQ(driver_->connection(), -1);
        EXPECT_TRUE(console.lines.contains(QLatin1String(r.line)))
            << console.lines.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_GE(driver_->initialiseComms(sim_.address()), 0);
}

/// A listener that takes no more connections: its queue is full, so the system
/// drops further connection requests and a connect waits for an answer.
class FullListener {
public:
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(listener_, 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length);
        port_ = ntohs(at.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
            fillers_.push_back(fd);
        }
    }
    ~FullListener() {
        for (const int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::vector<int> fillers_;
};

TEST_F(Transport, ConnectingToAnAddressThatNeverAnswersGivesUp) {
    FullListener dead;
    timings_.connect_timeout_s = 0.3;
    ConsoleCapture console;
    auto connecting = std::async(std::launch::async, [&] {
        return driver(QStringLiteral("127.0.0.1:%1").arg(dead.port())).connection();
    });
    // Without a limit of its own the connect would wait for the system's, minutes.
    ASSERT_EQ(connecting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(connecting.get(), -1);
    const QStringList lines = console.lines.filter(QLatin1String("Cannot connect to host"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QLatin1String("no answer within 300 ms")))
        << lines[0].toStdString();
}

TEST_F(Transport, WakeUpTriesLineFeedsThenCarriageReturns) {
    struct Row {
        const char* what;
        QStringList sim;
        bool quick;
        bool awake;
        std::vector<double> pauses;
    };
    const Row rows[] = {
        {"awake at once", {}, false, true, {0.1}},
        {"carriage return only",
         {QStringLiteral("--cr-only")},
         false,
         true,
         {0.1, 1.2, 0.1, 1.2, 0.1, 1.2, 0.1}},
        {"silent",
         {QStringLiteral("--silent")},
         true,
         false,
         {0.1, 1.2, 0.1, 1.2, 0.1, 1.2, 0.1, 1.2, 0.1, 1.2, 0.1, 1.2}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        startSim(r.sim);
        // A read that finds nothing gives up soon: the simulator answers at once.
        timings_ = r.quick ? nlgr::LinkTimings{0.005, 2, 2.0} : nlgr::LinkTimings{0.03, 5, 2.0};
        driver_.reset();
        driver();
        pauses_.clear();
        EXPECT_EQ(driver_->transport().davis_wake_up(driver_->connection()), r.awake);
        EXPECT_EQ(pauses_, r.pauses);
    }
}

TEST_F(Transport, TwoForeignBytesDoNotUseUpAWakeUpTry) {
    ScriptedConsole console;
    console.wakeAnswers({{{QByteArrayLiteral("xy"), 0}, {QByteArrayLiteral("\n\r"), 150}}});
    driver(console.address());
    pauses_.clear();
    EXPECT_TRUE(driver_->transport().davis_wake_up(driver_->connection()));
    EXPECT_EQ(pauses_, std::vector<double>{0.1});
}

TEST_F(Transport, ProbeOfTheSetUpWindow) {
    struct Row {
        const char* what;
        QStringList sim;
        int unanswered_tries;  // before the console answers (or all of them)
        bool found;
        int probe_pauses;  // 1.5 s each
    };
    const Row rows[] = {
        {"console answers", {}, 0, true, 0},
        {"carriage return only", {QStringLiteral("--cr-only")}, 5, true, 5},
        {"silent", {QStringLiteral("--silent")}, 10, false, 10},
    };
    // A try the console will not answer gives up quickly; one it answers waits as
    // long as a loaded machine may take to answer (the answer ends the wait).
    const nlgr::LinkTimings unanswered{0.005, 2, 2.0};
    const nlgr::LinkTimings answered{0.03, 300, 2.0};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        startSim(r.sim);
        timings_ = r.unanswered_tries > 0 ? unanswered : answered;
        driver_.reset();
        driver();
        const std::int32_t running = driver_->connection();
        pauses_.clear();
        driver_->setPause([this, unanswered_tries = r.unanswered_tries, answered](double seconds) {
            pauses_.push_back(seconds);
            clock_.advance(seconds);
            if (std::count(pauses_.begin(), pauses_.end(), 1.5) == unanswered_tries)
                driver_->setLinkTimings(answered);
        });
        ConsoleCapture console;
        EXPECT_EQ(driver_->testForStation(sim_.address()), r.found);
        EXPECT_EQ(std::count(pauses_.begin(), pauses_.end(), 1.5), r.probe_pauses);
        EXPECT_EQ(console.lines.first(), QStringLiteral("NLGR Driver: Trying to connect..."));
        EXPECT_EQ(console.lines.contains(QStringLiteral("NLGR Driver: Got a reply")), r.found);
        // The probe had a connection of its own.
        EXPECT_EQ(driver_->connection(), running);
        EXPECT_TRUE(
            qnd::test::waitUntil([this] { return sim_.stat(QStringLiteral("connections")) == 2; }));
    }
    // The running connection still serves the cycle.
    control(QStringLiteral("silent off"));
    driver_->setLinkTimings(answered);
    driver_->updateData();
    EXPECT_EQ(value(59), 1.0f);

    ConsoleCapture console;
    EXPECT_FALSE(driver_->testForStation(QStringLiteral("127.0.0.1:abc")));
    EXPECT_TRUE(console.lines.contains(QStringLiteral("Cannot connect to host: 127.0.0.1.")));
}

TEST_F(Transport, AwakeConnectsToTheAddressAsItIsNow) {
    startSim();
    driver();
    ConsoleSimProcess other;
    ASSERT_TRUE(other.start(qnd::test::frozenConsole()));
    qnd::Defaults::standard().setString(nlgr::settings::kAddress.name(), other.address());
    driver_->sleep();
    EXPECT_EQ(driver_->connection(), -1);
    driver_->awake();
    EXPECT_GE(driver_->connection(), 0);
    driver_->updateData();
    EXPECT_EQ(other.stat(QStringLiteral("loop_packets")), 1);
    EXPECT_EQ(sim_.stat(QStringLiteral("loop_packets")), 0);
}

TEST_F(Transport, SleepDuringACycleEndsItsExchange) {
    startSim({QStringLiteral("--silent")});
    // A read that would wait very long for the silent console.
    timings_ = nlgr::LinkTimings{0.05, 1000, 2.0};
    driver();
    auto cycle = std::async(std::launch::async, [this] { driver_->updateData(); });
    ASSERT_TRUE(
        qnd::test::waitUntil([this] { return sim_.stat(QStringLiteral("bytes_in")) >= 1; }));
    driver_->sleep();  // the main thread, as the system goes to sleep
    ASSERT_EQ(cycle.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(value(59), 0.0f);
    // The cycles that follow find their way back to the console.
    control(QStringLiteral("silent off"));
    driver_->updateData();
    driver_->updateData();
    EXPECT_GE(driver_->connection(), 0);
    EXPECT_GE(value(59), 1.0f);
}

}  // namespace
