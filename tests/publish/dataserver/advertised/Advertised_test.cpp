// The data server's advertisement on a real Avahi daemon (the suite runs under
// scripts/with-avahi, in a network of its own, so the program's own five ports are
// free here), read back with the daemon's own browser: the name and the port taken,
// nothing with the setting off, the collision text when another server holds the
// name, and the unknown-error lines with the daemon's text when there is no daemon.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <memory>
#include <vector>

#include "platform/Defaults.h"
#include "platform/DnsSd.h"
#include "platform/SettingsCatalogue.h"
#include "publish/dataserver/BonjourSharingController.h"
#include "publish/dataserver/DataServerHost.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace {

using qnd::publish::dataserver::BonjourSharingController;
using qnd::test::PrintTo;

// Host for the server under test that keeps its log lines in order, so a test can look for a
// message and for the line that follows it. Traces are dropped.
class LoggingHost final : public qnd::publish::dataserver::DataServerHost {
public:
    void do_log_entry(const QString& line) override { lines << line; }
    void consoleTrace(const QString&) override {}
    // Both integers are ignored and the caller's structure is overwritten with default values, so
    // nothing left in it from before survives.
    void getWindRunData(WindRunData& data, int, int) override { data = WindRunData{}; }

    QStringList lines;
};

// These texts are looked up with QStringList::contains, which compares whole entries, so they must
// match the logged line to the character.
const QString kCollisionLine = QStringLiteral(
    "***COULD NOT START WEATHER SERVER - THERE IS AN QND ALREADY RUNNING ON THIS NETWORK***");
const QString kUnknownLine = QStringLiteral("***COULD NOT START WEATHER SERVER - UNKNOWN ERROR***");
const QString kNoDaemonLine = QStringLiteral(
    "***COULD NOT START WEATHER SERVER - THE AVAHI DAEMON IS NOT RUNNING: QND CLIENTS CANNOT FIND "
    "THIS SERVER***");

// The resolved services of the server's type, as avahi-browse's parsable lines put
// them: "name;port".
QStringList browseServers() {
    // The run's result is not checked, so an empty list can also mean that the tool failed. The t
    // in -rpt makes it exit after listing what is there; without it the tool would keep watching.
    QByteArray out;
    qnd::test::runProgram(QStringLiteral("avahi-browse"),
                          {QStringLiteral("-rpt"), QStringLiteral("_qndrx._tcp")}, {}, &out);
    QStringList found;
    for (const QByteArray& line : out.split('\n')) {
        // Index 8 is read below, hence at least nine fields. Lines that only announce a service
        // start with "+" and carry no port; the empty piece after the last newline has one field.
        // Both are passed over.
        const QList<QByteArray> fields = line.split(';');
        // =;interface;protocol;name;type;domain;host;address;port;txt
        if (fields.size() >= 9 && fields[0] == "=") {
            // The tool escapes a space as a backslash and 032, so "Weather\032Data" becomes
            // "Weather Data". Other escapes stay as they are. A service seen on two interfaces or
            // protocols gives two entries.
            found << QString::fromUtf8(fields[3]).replace(QStringLiteral("\\032"),
                                                          QStringLiteral(" ")) +
                         ';' + QString::fromUtf8(fields[8]);
        }
    }
    return found;
}

// Another program's advertisement, made by the daemon's own tool, until destroyed.
class OtherPublisher {
public:
    OtherPublisher(const QString& name, const QString& port) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // start() returns before the tool has registered anything, so callers must check
        // established() before relying on the name being held.
        process_.start(QStringLiteral("avahi-publish"),
                       {QStringLiteral("-s"), name, QStringLiteral("_qndrx._tcp"), port});
    }
    ~OtherPublisher() {
        // The daemon drops the service when the tool's connection ends. Waiting for the exit keeps
        // the advertisement from running on into the next test.
        process_.terminate();
        process_.waitForFinished(20000);
    }
    /// Waits until the daemon has it registered; false with what the tool said.
    bool established() {
        // Output is gathered across polls because readAll() empties the buffer and the word may
        // arrive in pieces. A tool that exits early ends the wait at once.
        qnd::test::waitUntil([&] {
            said_ += process_.readAll();
            return said_.contains("Established") || process_.state() == QProcess::NotRunning;
        });
        return said_.contains("Established");
    }
    QByteArray said() const { return said_; }

private:
    QProcess process_;
    QByteArray said_;
};

class AdvertisedDataServer : public ::testing::Test {
protected:
    void SetUp() override {
        settings_ = std::make_unique<qnd::Defaults>(
            qnd::test::makeScratchFolder(QStringLiteral("advertised")) +
            QStringLiteral("/QND2.conf"));
        settings_->registerDefaults({{QStringLiteral("QNDServer"), QStringLiteral("YES")}});
    }

    // The session is made here and not in SetUp(), so a test can change the environment first. The
    // server gets a bare pointer to it: call this once per test, since a second call destroys the
    // earlier session.
    std::unique_ptr<BonjourSharingController> makeServer() {
        session_ = qnd::dnssd::makeAvahiSession();
        return std::make_unique<BonjourSharingController>(host_, *settings_, session_.get());
    }

    LoggingHost host_;
    std::unique_ptr<qnd::Defaults> settings_;
    std::unique_ptr<qnd::dnssd::Session> session_;
};

struct HeldCase {
    const char* name;
    // With 0 held the server must take 49250; with 1 held, 49251.
    int held;  // the program's ports taken by others, from 49250
};

class AdvertisedPorts : public AdvertisedDataServer,
                        public ::testing::WithParamInterface<HeldCase> {};

TEST_P(AdvertisedPorts, TheDaemonShowsTheNameAndThePortTaken) {
    // The listeners live until the test ends, so the held ports stay taken while the server looks
    // for a free one.
    std::vector<std::unique_ptr<QTcpServer>> others;
    for (int i = 0; i < GetParam().held; ++i) {
        others.push_back(std::make_unique<QTcpServer>());
        ASSERT_TRUE(others.back()->listen(QHostAddress::AnyIPv4, 49250 + i));
    }
    auto server = makeServer();
    ASSERT_TRUE(server->Init().ok());
    const quint16 port = 49250 + GetParam().held;
    ASSERT_EQ(server->port(), port);

    const QString expected = QStringLiteral("Quillmoor Weather Data Server;%1").arg(port);
    QStringList seen;
    // Registration finishes some time after Init() returns, so the browse is repeated. The last
    // list is kept for the exact comparison below, which also rules out a second entry.
    EXPECT_TRUE(qnd::test::waitUntil([&] {
        seen = browseServers();
        return seen.contains(expected);
    })) << seen.join('\n').toStdString();
    EXPECT_EQ(seen, QStringList(expected));

    // Withdrawn at quit, the listener still open.
    server->weAreQuitting();
    EXPECT_TRUE(qnd::test::waitUntil([&] { return browseServers().isEmpty(); }));
    EXPECT_EQ(server->port(), port);
    EXPECT_FALSE(host_.lines.contains(kCollisionLine) || host_.lines.contains(kUnknownLine))
        << host_.lines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, AdvertisedPorts,
                         ::testing::Values(HeldCase{"all_free", 0}, HeldCase{"first_held", 1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdvertisedDataServer, SettingOffAdvertisesNothing) {
    settings_->set(qnd::setting::QNDServer, false);
    auto server = makeServer();
    ASSERT_TRUE(server->Init().ok());
    EXPECT_FALSE(server->advertising());
    // A service registered after the server started would have followed its own.
    OtherPublisher marker(QStringLiteral("Marker"), QStringLiteral("49298"));
    ASSERT_TRUE(marker.established()) << marker.said().toStdString();
    EXPECT_EQ(browseServers(), QStringList(QStringLiteral("Marker;49298")));
}

TEST_F(AdvertisedDataServer, ANameHeldByAnotherServerIsTheCollisionText) {
    OtherPublisher other(QStringLiteral("Quillmoor Weather Data Server"), QStringLiteral("49299"));
    // The other server must hold the name before ours starts, or ours could win it.
    ASSERT_TRUE(other.established()) << other.said().toStdString();

    auto server = makeServer();
    // Init() succeeds even here: the collision is only reported later, through the log.
    ASSERT_TRUE(server->Init().ok());
    EXPECT_TRUE(qnd::test::waitUntil([&] { return host_.lines.contains(kCollisionLine); }))
        << host_.lines.join('\n').toStdString();
    EXPECT_FALSE(server->advertising());
    // Unlike quitting, a collision also gives up the port. These checks do not wait, so the state
    // must already be settled when the line is seen.
    EXPECT_EQ(server->port(), 0);
    // The port tells the two apart: 49299 is the other program's, and ours would have shown one
    // from 49250 up.
    EXPECT_EQ(browseServers(), QStringList(QStringLiteral("Quillmoor Weather Data Server;49299")));
}

TEST_F(AdvertisedDataServer, NoDaemonSaysSoAndHowToStartIt) {
    const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // The address names a socket that does not exist, so connecting fails. It is in place only
    // while makeServer() creates the session, and the old value is back before Init().
    qputenv("DBUS_SYSTEM_BUS_ADDRESS",
            "unix:path=" + qnd::test::makeScratchFolder(QStringLiteral("no-bus")).toLocal8Bit() +
                "/missing-socket");
    auto server = makeServer();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
    ASSERT_TRUE(server->Init().ok());
    EXPECT_TRUE(qnd::test::waitUntil([&] { return host_.lines.contains(kNoDaemonLine); }))
        << host_.lines.join('\n').toStdString();
    const qsizetype at = host_.lines.indexOf(kNoDaemonLine);
    // value() gives an empty string past the end, so a missing hint fails the check instead of
    // reading out of range.
    EXPECT_TRUE(host_.lines.value(at + 1).contains(QStringLiteral("systemctl")))
        << host_.lines.value(at + 1).toStdString();
    EXPECT_FALSE(host_.lines.contains(kUnknownLine));
    EXPECT_EQ(server->port(), 0);
    EXPECT_FALSE(server->advertising());
}

}  // namespace
