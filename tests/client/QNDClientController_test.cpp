// The remote client's controller against a data server on loopback: discovery through
// a fake DNS-SD session, one request per 2-second tick of a manual clock, what reaches
// the panel, when a read is abandoned and when the server is given up; and the
// actions of the client's windows and its settings.

#include "client/QNDClientController.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "client/ClientSettings.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "publish/dataserver/DataPacket.h"
#include "support/FakeDnsSd.h"
#include "support/RecordingClientPanel.h"
#include "support/TestSupport.h"

namespace qnd::client {
namespace {

namespace cs = qnd::client::setting;
using qnd::test::FakeDnsSd;
using qnd::test::waitUntil;

QByteArray serverPacket(float temperature_C = 21.5f) {
    WeatherReading reading{};
    reading.ext_temperature_in_C = temperature_C;
    reading.got_ext_temperature = true;
    reading.rel_pressure_in_MB = 1013.25f;
    reading.got_rel_pressure = true;
    ::WindRunData windRun{};
    windRun.windrun_buckets[90] = 4.5f;
    windRun.windrun_max = 4.5f;
    windRun.live_bucket = 90;
    MinMaxStruct today{};
    today.min_temp = 8.0f;
    today.max_temp = 23.0f;
    const auto packet = qnd::publish::dataserver::buildDataPacket(reading, windRun, today);
    EXPECT_TRUE(packet.ok()) << packet.status.message().toStdString();
    return packet.value;
}

// The data server's side on loopback: answers each connection with `reply` and closes
// it, or (silent) accepts and holds it without a word.
class PacketPeer {
public:
    PacketPeer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++accepted;
                if (silent) {
                    held_.append(s);
                    QObject::connect(s, &QTcpSocket::disconnected, s, [this] { ++closedByClient; });
                } else if (resets) {
                    s->abort();
                    s->deleteLater();
                } else if (closesEmpty) {
                    s->disconnectFromHost();
                } else {
                    s->write(reply);
                    s->disconnectFromHost();
                }
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    /// The server quits: later connections are refused.
    void close() { server_.close(); }

    QByteArray reply = serverPacket();
    bool silent = false;
    bool resets = false;       ///< accepts, then resets the connection at once
    bool closesEmpty = false;  ///< accepts, then closes without a byte
    int accepted = 0;
    int closedByClient = 0;

private:
    QTcpServer server_;
    QList<QPointer<QTcpSocket>> held_;
};

dnssd::ServiceAddress loopback(quint16 port) {
    return {QHostAddress(QHostAddress::LocalHost), port};
}
dnssd::ServiceAddress loopbackV6(quint16 port) {
    return {QHostAddress(QHostAddress::LocalHostIPv6), port};
}

class ClientControllerTest : public ::testing::Test {
protected:
    ClientControllerTest()
        : defaults(qnd::test::makeScratchFolder(QStringLiteral("client")) +
                   QStringLiteral("/QNDClient.conf")) {}

    std::unique_ptr<QNDClientController> makeController() {
        return std::make_unique<QNDClientController>(
            dns, panel, window, defaults, clock,
            [this](const QString& line) { console.append(line); });
    }
    void SetUp() override { controller = makeController(); }

    /// Start-up, and the server found and resolved at `port` on loopback.
    void startAndDiscover(quint16 port, const QString& name = QStringLiteral("Station")) {
        controller->start();
        ASSERT_TRUE(dns.find(FakeDnsSd::service(name)));
        ASSERT_TRUE(dns.resolveWith({loopback(port)}));
        ASSERT_TRUE(controller->serverKnown());
    }
    void tick() { clock.advance(kPollInterval_s); }
    /// One tick and its request's completion.
    void pollOnce() {
        tick();
        ASSERT_TRUE(waitUntil([&] { return !controller->readInProgress(); }));
    }
    int count(const QString& line) const { return int(console.count(line)); }
    /// Polls until the server is given up (at most 40 ticks); the ticks it took.
    int ticksUntilGivenUp() {
        int ticks = 0;
        while (count(QStringLiteral("Network Timeout - Resetting...")) == 0 && ticks < 40) {
            pollOnce();
            ++ticks;
        }
        return ticks;
    }

    ManualClock clock{1'750'000'000.0};
    FakeDnsSd dns;
    qnd::test::RecordingClientPanel panel;
    qnd::test::RecordingClientWindow window;
    Defaults defaults;
    QStringList console;
    std::unique_ptr<QNDClientController> controller;
};

TEST_F(ClientControllerTest, PollsOncePerTickAndFeedsThePanel) {
    PacketPeer peer;
    startAndDiscover(peer.port());
    EXPECT_EQ(dns.activeBrowse()->type, QStringLiteral("_qndrx._tcp"));
    EXPECT_EQ(
        console,
        (QStringList{QStringLiteral("Searching for server..."),
                     QStringLiteral("Found an QND server - getting details..."),
                     QStringLiteral("Server details: 127.0.0.1 on port %1").arg(peer.port())}));
    ASSERT_TRUE(panel.resetRequest);

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        pollOnce();
        EXPECT_EQ(peer.accepted, i);
        EXPECT_EQ(controller->packetsTxd(), i);
        EXPECT_EQ(controller->packetsRxd(), i);
        EXPECT_EQ(controller->timeout(), kConnectionTimeoutTicks);
    }
    // The first packet re-seeds the markers (values first), the others only update.
    EXPECT_EQ(panel.minMaxSeeds, 1);
    EXPECT_EQ(panel.updates, 4);
    EXPECT_EQ(panel.lostShown, 0);
    ASSERT_TRUE(panel.lastWeather);
    EXPECT_FLOAT_EQ(panel.lastWeather->ext_temperature_in_C, 21.5f);
    EXPECT_FLOAT_EQ(panel.lastWindRun->windrun_buckets[90], 4.5f);
    ASSERT_TRUE(panel.lastMinMax);
    EXPECT_FLOAT_EQ(panel.lastMinMax->max_temp, 23.0f * 9 / 5 + 32);  // imperial by default

    // The panel's midnight request re-seeds on the next packet.
    panel.resetRequest();
    pollOnce();
    EXPECT_EQ(panel.minMaxSeeds, 2);
}

// What each kind of reply leads to: a short one (a failed connection's) is dropped
// silently, an old or unmarked one is reported and not counted, a good one is shown;
// the panel says the server's replies cannot be read for all but the good one.
TEST_F(ClientControllerTest, RepliesThatAreNotPacketsAreNotShown) {
    const QByteArray good = serverPacket();
    QByteArray old = good;
    old.replace(0, 2, "1,");
    QByteArray unmarked = good;
    unmarked.replace("W:", "X:");
    struct Case {
        const char* name;
        QByteArray reply;
        const char* line;  // nullptr: none
        int rxd;
    };
    const Case cases[] = {
        {"short", good.left(kMinPacketBytes - 1), nullptr, 0},
        {"version 1", old, "Corrupt packet", 0},
        {"no wind run", unmarked, "No windrun data", 0},
        {"good", good, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        panel.updates = 0;
        panel.repliesUnreadable = false;
        controller = makeController();
        PacketPeer peer;
        peer.reply = c.reply;
        startAndDiscover(peer.port());
        console.clear();
        pollOnce();
        EXPECT_EQ(controller->packetsTxd(), 1);
        EXPECT_EQ(controller->packetsRxd(), c.rxd);
        EXPECT_EQ(console, c.line ? QStringList{QString::fromLatin1(c.line)} : QStringList{});
        EXPECT_EQ(panel.updates > 0, c.rxd > 0);
        EXPECT_EQ(panel.repliesUnreadable, c.rxd == 0);
        // Whatever the reply, the next tick asks again.
        tick();
        EXPECT_EQ(controller->packetsTxd(), 2);
        ASSERT_TRUE(waitUntil([&] { return !controller->readInProgress(); }));
    }
}

// Three states the user must tell apart: no server found yet, a server found whose
// replies cannot be read (connected all the while, so it is never given up), and a
// server lost. Each shows its own text; a readable reply shows the gauges again.
TEST_F(ClientControllerTest, TheStatusTellsNoServerUnreadableRepliesAndALostServerApart) {
    const auto state = [&] {
        if (panel.lostConnection) return QStringLiteral("lost");
        if (panel.repliesUnreadable) return QStringLiteral("unreadable");
        return panel.updates > 0 ? QStringLiteral("gauges") : QStringLiteral("searching");
    };
    controller->start();
    for (int i = 0; i < 3; ++i) pollOnce();
    EXPECT_EQ(state(), QStringLiteral("searching"));

    // A server of another version answers every request with a packet this client
    // cannot read: connected, so never given up, and said so for as long as it lasts.
    auto peer = std::make_unique<PacketPeer>();
    QByteArray old = peer->reply;
    old.replace(0, 2, "1,");
    peer->reply = old;
    ASSERT_TRUE(dns.find(FakeDnsSd::service(QStringLiteral("Station"))));
    ASSERT_TRUE(dns.resolveWith({loopback(peer->port())}));
    for (int i = 0; i < kConnectionTimeoutTicks + 5; ++i) pollOnce();
    EXPECT_EQ(state(), QStringLiteral("unreadable"));
    EXPECT_TRUE(controller->repliesUnreadable());
    EXPECT_EQ(panel.lostShown, 0);

    peer->reply = serverPacket();
    pollOnce();
    EXPECT_EQ(state(), QStringLiteral("gauges"));
    EXPECT_FALSE(controller->repliesUnreadable());

    // Unreadable again, then gone: the lost display, and no word of unreadable replies
    // from a server that is no longer there.
    peer->reply = old;
    pollOnce();
    EXPECT_EQ(state(), QStringLiteral("unreadable"));
    peer->close();
    EXPECT_EQ(ticksUntilGivenUp(), kConnectionTimeoutTicks + 1);
    EXPECT_EQ(state(), QStringLiteral("lost"));
    EXPECT_FALSE(panel.repliesUnreadable);
    EXPECT_EQ(panel.calls.count(QStringLiteral("setRepliesUnreadable:YES")), 2);
}

TEST_F(ClientControllerTest, APendingReadIsLeftOneTickAndAbandonedOnTheSecond) {
    PacketPeer peer;
    peer.silent = true;
    startAndDiscover(peer.port());
    tick();
    ASSERT_TRUE(waitUntil([&] { return controller->timeout() == kConnectionTimeoutTicks; }));
    EXPECT_EQ(panel.lostCleared, 1);

    tick();
    EXPECT_TRUE(controller->readInProgress());
    EXPECT_EQ(controller->timeout(), 29);
    tick();
    EXPECT_FALSE(controller->readInProgress());
    EXPECT_EQ(controller->timeout(), kAbandonReadAt);
    ASSERT_TRUE(waitUntil([&] { return peer.closedByClient == 1; }));

    // The following tick connects again; a server that accepts but never answers is
    // polled on like that, without the lost-connection display.
    tick();
    EXPECT_EQ(controller->packetsTxd(), 2);
    ASSERT_TRUE(waitUntil([&] { return peer.accepted == 2; }));
    EXPECT_EQ(panel.lostShown, 0);
}

// A server that quits refuses the connections: each tick without a successful one
// counts down from the last success, and the 30th gives the server up; a server
// found again is polled and the display cleared.
TEST_F(ClientControllerTest, AServerThatQuitIsGivenUpAndFoundAgain) {
    auto peer = std::make_unique<PacketPeer>();
    startAndDiscover(peer->port());
    pollOnce();
    ASSERT_EQ(controller->timeout(), kConnectionTimeoutTicks);
    peer->close();
    console.clear();

    EXPECT_EQ(ticksUntilGivenUp(), kConnectionTimeoutTicks + 1);
    EXPECT_EQ(console, (QStringList{QStringLiteral("Network Timeout - Resetting..."),
                                    QStringLiteral("Searching for server...")}));
    EXPECT_TRUE(panel.lostConnection);
    EXPECT_EQ(panel.lostShown, 1);
    EXPECT_FALSE(controller->serverKnown());
    EXPECT_EQ(dns.browses.size(), 2u);
    ASSERT_TRUE(dns.activeBrowse());
    EXPECT_FALSE(dns.browses.front()->active);

    // While searching, nothing is requested.
    const int requested = controller->packetsTxd();
    tick();
    EXPECT_EQ(controller->packetsTxd(), requested);

    // The server comes back on another port.
    PacketPeer moved;
    ASSERT_TRUE(dns.find(FakeDnsSd::service(QStringLiteral("Station"))));
    ASSERT_TRUE(dns.resolveWith({loopback(moved.port())}));
    pollOnce();
    EXPECT_EQ(moved.accepted, 1);
    EXPECT_FALSE(panel.lostConnection);
    EXPECT_EQ(controller->packetsRxd(), 2);
    EXPECT_EQ(controller->timeout(), kConnectionTimeoutTicks);
}

// A server on its way out may still accept and then reset or close the connection
// without a byte: that is no reply either, and the server is given up as when it
// refuses.
TEST_F(ClientControllerTest, AConnectionResetOrClosedEmptyCountsAsAMissedReply) {
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "closed empty");
        controller = makeController();
        panel.lostConnection = false;
        panel.lostShown = 0;
        PacketPeer peer;
        startAndDiscover(peer.port());
        pollOnce();
        ASSERT_EQ(controller->timeout(), kConnectionTimeoutTicks);
        peer.resets = reset;
        peer.closesEmpty = !reset;
        console.clear();

        EXPECT_EQ(ticksUntilGivenUp(), kConnectionTimeoutTicks + 1);
        EXPECT_GE(peer.accepted, kConnectionTimeoutTicks);
        EXPECT_TRUE(panel.lostConnection);
        EXPECT_EQ(panel.lostShown, 1);
        EXPECT_FALSE(controller->serverKnown());
    }
}

// Without a successful connection there is nothing to count down from: the client
// searches (or tries its address) for ever and never shows the lost display.
TEST_F(ClientControllerTest, WithoutAnyConnectionTheClientNeverShowsTheLostDisplay) {
    for (bool serverKnownButDown : {false, true}) {
        SCOPED_TRACE(serverKnownButDown);
        controller = makeController();
        console.clear();
        if (serverKnownButDown) {
            quint16 port = 0;
            {
                PacketPeer gone;
                port = gone.port();
            }
            startAndDiscover(port);
        } else {
            controller->start();
        }
        for (int i = 0; i < 100; ++i) pollOnce();
        EXPECT_LT(controller->timeout(), 0);
        EXPECT_EQ(panel.lostShown, 0);
        EXPECT_EQ(count(QStringLiteral("Searching for server...")), 1);
        EXPECT_EQ(controller->packetsTxd(), serverKnownButDown ? 100 : 0);
        EXPECT_EQ(controller->packetsRxd(), 0);
    }
}

TEST_F(ClientControllerTest, OnlyAnIPv4AddressIsTaken) {
    PacketPeer peer;
    controller->start();
    ASSERT_TRUE(dns.find(FakeDnsSd::service(QStringLiteral("Station"))));
    ASSERT_TRUE(dns.resolveWith({loopbackV6(peer.port())}));
    EXPECT_FALSE(controller->serverKnown());
    EXPECT_EQ(count(QStringLiteral("Found an QND server - getting details...")), 1);
    ASSERT_TRUE(dns.activeResolve()) << "the resolve goes on";

    ASSERT_TRUE(dns.resolveWith({loopbackV6(1), loopback(peer.port()), loopback(2)}));
    EXPECT_TRUE(controller->serverKnown());
    EXPECT_EQ(controller->serverPort(), peer.port());
    EXPECT_FALSE(controller->serviceBeingResolved());
    EXPECT_TRUE(waitUntil([&] { return dns.activeResolveCount() == 0; }));
}

TEST_F(ClientControllerTest, TheFirstServiceFoundIsResolvedAndARemovedOneDropped) {
    const auto a = FakeDnsSd::service(QStringLiteral("A"));
    const auto b = FakeDnsSd::service(QStringLiteral("B"));
    controller->start();
    ASSERT_TRUE(dns.find(a));
    ASSERT_TRUE(dns.find(b));
    EXPECT_EQ(controller->services(), (QList<dnssd::ServiceId>{a, b}));
    ASSERT_TRUE(dns.activeResolve());
    EXPECT_EQ(dns.activeResolve()->service, a);
    EXPECT_EQ(dns.activeResolveCount(), 1);

    // The service being resolved goes away: its resolve stops, nothing else starts.
    ASSERT_TRUE(dns.remove(a));
    EXPECT_EQ(controller->services(), QList<dnssd::ServiceId>{b});
    EXPECT_FALSE(controller->serviceBeingResolved());
    EXPECT_TRUE(waitUntil([&] { return dns.activeResolveCount() == 0; }));

    // The next arrival resolves the first of the list; a known address stays in use
    // after its service disappears.
    PacketPeer peer;
    const auto c = FakeDnsSd::service(QStringLiteral("C"));
    ASSERT_TRUE(dns.find(c));
    EXPECT_EQ(dns.activeResolve()->service, b);
    ASSERT_TRUE(dns.resolveWith({loopback(peer.port())}));
    ASSERT_TRUE(dns.remove(b));
    EXPECT_TRUE(controller->serverKnown());
    pollOnce();
    EXPECT_EQ(peer.accepted, 1);
    EXPECT_EQ(controller->packetsRxd(), 1);
}

// The statistics line stands on every tick at a multiple of 1800 requests, until the
// next request is made.
TEST_F(ClientControllerTest, TheStatisticsLineIsWrittenWhileTheCountStandsAt1800) {
    PacketPeer peer;
    startAndDiscover(peer.port());
    const QString stats = QStringLiteral(
        "Packets requested:1800, good packets received:1799. Server Comms Quality:99.94%");
    for (int i = 0; i < kCommsPrintRequests - 1; ++i) pollOnce();
    ASSERT_EQ(controller->packetsRxd(), kCommsPrintRequests - 1);
    EXPECT_TRUE(console.filter(QStringLiteral("Packets requested")).isEmpty());

    peer.silent = true;  // the 1800th is never answered: two ticks without a request
    tick();
    ASSERT_TRUE(waitUntil([&] { return peer.accepted == kCommsPrintRequests; }));
    tick();
    tick();
    EXPECT_EQ(count(stats), 2);
    tick();  // the abandoned read: this tick writes the line and asks again
    EXPECT_EQ(count(stats), 3);
    EXPECT_EQ(controller->packetsTxd(), kCommsPrintRequests + 1);
    tick();
    EXPECT_EQ(count(stats), 3);
}

TEST_F(ClientControllerTest, RegistersTheClientsSettings) {
    const QVariantMap registered = defaults.registeredDefaults();
    const std::pair<QString, const char*> expected[] = {
        {cs::ShadowsCB.name(), "1"},       {cs::ThermoBlueCB.name(), "1"},
        {cs::ShowSolar.name(), "0"},       {cs::PrefsWinOpen.name(), "0"},
        {cs::WSUnitsMenu.name(), "1"},     {cs::UnitsMenu.name(), "1"},
        {cs::HeightUnitsMenu.name(), "0"}, {cs::tempGaugeMaxF.name(), "100"},
        {cs::tempGaugeMinF.name(), "0"},   {cs::tempGaugeMaxC.name(), "20"},
        {cs::tempGaugeMinC.name(), "0"},
    };
    for (const auto& [key, text] : expected)
        EXPECT_EQ(registered.value(key).toString(), QString::fromLatin1(text)) << key.toStdString();
    EXPECT_FALSE(registered.contains(cs::CCWinOpen.name()));
    EXPECT_FALSE(defaults.hasStoredValue(cs::ShadowsCB.name())) << "registration writes nothing";
    EXPECT_TRUE(qnd::paths::settingsFile(QString::fromLatin1(cs::kClientProgram))
                    .endsWith(QStringLiteral("/.config/Quillmoor/QNDClient.conf")));
}

TEST_F(ClientControllerTest, ThePreferencesAreStoredAndReseedTheMarkers) {
    const ThermometerTops tops = controller->setMiscPrefs(false, true, 98.6, 25.9);
    EXPECT_EQ(tops.maxF, 98);
    EXPECT_EQ(tops.maxC, 25);
    EXPECT_EQ(defaults.stringForKey(cs::tempGaugeMaxF.name()), QStringLiteral("98"));
    EXPECT_EQ(defaults.stringForKey(cs::tempGaugeMaxC.name()), QStringLiteral("25"));
    EXPECT_EQ(panel.calls, (QStringList{QStringLiteral("setMinMax"), QStringLiteral("redraw")}));

    controller->setUnits(0, 3, 1);
    EXPECT_EQ(panel.minMaxSeeds, 2);
    EXPECT_FALSE(panel.lastMinMax->valid);

    controller->showCC();
    EXPECT_EQ(defaults.stringForKey(cs::CCWinOpen.name()), QStringLiteral("YES"));
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("bringToFront")});
    EXPECT_EQ(panel.calls.last(), QStringLiteral("force_redraw"));

    const ClientPrefs prefs = controller->showPrefs();
    EXPECT_EQ(defaults.stringForKey(cs::PrefsWinOpen.name()), QStringLiteral("Yes"));
    EXPECT_EQ(prefs.units, 0);
    EXPECT_EQ(prefs.windUnits, 3);
    EXPECT_EQ(prefs.heightUnits, 1);
    EXPECT_EQ(prefs.shadows, 0);
    EXPECT_EQ(prefs.blueThermometers, 1);
    EXPECT_EQ(prefs.showSolar, 0);
    EXPECT_EQ(prefs.tempGaugeMaxF, 98);
    EXPECT_EQ(prefs.tempGaugeMaxC, 25);

    // The next packet is read in the new units and re-seeds.
    PacketPeer peer;
    startAndDiscover(peer.port());
    pollOnce();
    EXPECT_EQ(panel.minMaxSeeds, 3);
    EXPECT_FLOAT_EQ(panel.lastMinMax->max_temp, 23.0f);
}

TEST_F(ClientControllerTest, TheSolarGaugesWidenTheWindowOnce) {
    struct Case {
        const char* name;
        std::function<void(QNDClientController&)> act;
        int width;
        bool solar;
    };
    const Case cases[] = {
        {"show", [](auto& c) { c.changeShowSolar(true); }, kSolarWidening, true},
        {"show twice",
         [](auto& c) {
             c.changeShowSolar(true);
             c.changeShowSolar(true);
         },
         kSolarWidening, true},
        {"show, hide",
         [](auto& c) {
             c.changeShowSolar(true);
             c.changeShowSolar(false);
         },
         0, false},
        {"hide when narrow", [](auto& c) { c.changeShowSolar(false); }, 0, false},
        {"wide twice",
         [](auto& c) {
             c.setWideWindow();
             c.setWideWindow();
         },
         kSolarWidening, true},
        {"check box", [](auto& c) { c.setShowSolarGauges(true); }, kSolarWidening, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = {};
        panel.showSolar = false;
        controller = makeController();
        c.act(*controller);
        EXPECT_EQ(window.width, c.width);
        EXPECT_EQ(controller->wideWindow(), c.solar);
        EXPECT_EQ(panel.showSolar, c.solar);
    }
    EXPECT_EQ(defaults.get(cs::ShowSolar), 1);

    // Stored on, the window is wide from start-up; a restart after a timeout does not
    // widen it again.
    window = {};
    controller = makeController();
    controller->start();
    controller->start();
    EXPECT_EQ(window.width, kSolarWidening);
    EXPECT_TRUE(controller->showSolar());
}

}  // namespace
}  // namespace qnd::client
