// Reading the page over HTTP from a table-page station on loopback, hostile ones
// among them, and the probe and connect that look for a station at an address.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "drivers/TablePageDriver/PageFetcher.h"
#include "drivers/TablePageDriver/TablePage.h"
#include "drivers/TablePageDriver/TablePageDriverSerialComms.h"
#include "drivers/TablePageDriver/tablepage_fixture.h"
#include "peers/LoopbackHttpServer.h"
#include "peers/TablePageServer.h"

namespace qnd::test {
namespace {

using tablepage::HttpPageFetcher;
using Mode = TablePageServer::Mode;

// Built with the driver's own stationUrl(), so the request line checked below is the one the
// driver would send.
QUrl pageUrl(const TablePageServer& server) {
    return QUrl(tablepage::stationUrl(server.address()));
}

// Each test gets a new server and a new fetcher, so a mode, a time limit or the list of requests
// never carries over from one test to the next. A failed assertion in SetUp() keeps the test body
// from running.
class TablePageHttp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.isListening()); }
    TablePageServer server;
    HttpPageFetcher fetcher;
};

TEST_F(TablePageHttp, ReadsTheValuesTheStationServes) {
    // -7.25 has an exact binary form, and 101.3 below comes from the server's default rows, parsed
    // to the same double as the literal. That is why plain equality is enough here.
    server.setValue(QStringLiteral("AirTemp_C"), -7.25);
    server.setValue(QStringLiteral("Solar"), QStringLiteral("n/a"));
    const qnd::Result<QByteArray> page = fetcher.fetch(pageUrl(server));
    ASSERT_TRUE(page.ok()) << page.status.message().toStdString();
    const QString text = tablepage::pageText(page.value);
    EXPECT_TRUE(tablepage::isStationPage(text));
    EXPECT_EQ(tablepage::valueOf(text, u"AirTemp_C"), -7.25);
    EXPECT_EQ(tablepage::valueOf(text, u"Barometer_KPa"), 101.3);
    EXPECT_EQ(tablepage::valueOf(text, u"Solar"), std::nullopt);
    // The whole list is compared: a second request, or one that lost its query, fails the test.
    EXPECT_EQ(server.requests(),
              QStringList{QStringLiteral("GET /get_public_tbl.cgi?A=1 HTTP/1.1")});
}

TEST_F(TablePageHttp, ASilentStationIsGivenUpAfterTheTimeLimit) {
    server.setMode(Mode::NeverAnswer);
    // The limit is in milliseconds, while the message gives it in seconds: 300 becomes "0.3 s".
    fetcher.setTimeLimit(300);
    const qnd::Result<QByteArray> page = fetcher.fetch(pageUrl(server));
    EXPECT_EQ(page.status.code(), qnd::Status::Code::IoError);
    EXPECT_TRUE(page.status.message().contains(QLatin1String("did not answer within 0.3 s")))
        << page.status.message().toStdString();
    // The request did arrive, and the fetcher does not ask again by itself after a timeout.
    // Repeating a read is left to its caller, as the ten reads of the probe below show.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(TablePageHttp, APageFarTooLongIsAFailedReadNotAHeldOne) {
    for (Mode mode : {Mode::HugePage, Mode::HugeAnnounced}) {
        SCOPED_TRACE(static_cast<int>(mode));
        server.setMode(mode);
        // 10 * 1024 * 1024 is 10485760 bytes, ten times the 1048576 named in the message. Both
        // modes must end in the same refusal.
        server.setHugePageBytes(10 * 1024 * 1024);
        const qnd::Result<QByteArray> page = fetcher.fetch(pageUrl(server));
        EXPECT_EQ(page.status.code(), qnd::Status::Code::InvalidData);
        EXPECT_TRUE(page.status.message().contains(QLatin1String("longer than 1048576 bytes")))
            << page.status.message().toStdString();
        // What had already arrived is not handed over, so a caller cannot take a cut-off page for
        // a whole one.
        EXPECT_TRUE(page.value.isEmpty());
    }
}

TEST_F(TablePageHttp, APageJustUnderTheCapIsRead) {
    server.setMode(Mode::HugePage);
    // The body is exactly as long as the cap, which makes the cap inclusive: a fetcher that
    // refused at kMaxBodyBytes instead of above it would fail here.
    server.setHugePageBytes(HttpPageFetcher::kMaxBodyBytes);
    const qnd::Result<QByteArray> page = fetcher.fetch(pageUrl(server));
    ASSERT_TRUE(page.ok()) << page.status.message().toStdString();
    EXPECT_EQ(page.value.size(), HttpPageFetcher::kMaxBodyBytes);
}

TEST_F(TablePageHttp, FailuresSayWhatWentWrong) {
    const qnd::Result<QByteArray> wrongPath =
        fetcher.fetch(QUrl(QStringLiteral("http://%1/index.html").arg(server.address())));
    EXPECT_FALSE(wrongPath.ok());
    // The message has to name the page asked for; the status code is left open for this failure.
    EXPECT_TRUE(wrongPath.status.message().contains(QLatin1String("index.html")));

    const int closed = LoopbackHttpServer::closedPort();
    const qnd::Result<QByteArray> refused =
        fetcher.fetch(QUrl(tablepage::stationUrl(QStringLiteral("127.0.0.1:%1").arg(closed))));
    // A refused connection has the same code as a timeout, so only the message tells the two
    // apart.
    EXPECT_EQ(refused.status.code(), qnd::Status::Code::IoError);
    EXPECT_TRUE(refused.status.message().startsWith(QLatin1String("Could not read")));
}

// --- Probe and connect ------------------------------------------------------------

TEST(TablePageUrl, IsTheAddressWithoutAnyHttpPrefixFollowedByThePage) {
    const struct {
        const char* address;
        const char* url;
    } cases[] = {
        {"192.168.1.20", "http://192.168.1.20/get_public_tbl.cgi?A=1"},
        {"http://192.168.1.20", "http://192.168.1.20/get_public_tbl.cgi?A=1"},
        {"HTTP://192.168.1.20", "http://192.168.1.20/get_public_tbl.cgi?A=1"},
        {"Http://station.local:8080", "http://station.local:8080/get_public_tbl.cgi?A=1"},
        {"http://http://10.0.0.5", "http://10.0.0.5/get_public_tbl.cgi?A=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tablepage::stationUrl(QString::fromLatin1(c.address)), QString::fromLatin1(c.url))
            << c.address;
    }
}

TEST(TablePageProbe, FindsAStationOnlyWhereItsPageIs) {
    TablePageServer server;
    ASSERT_TRUE(server.isListening());
    TablePageDriverSerialComms comms;
    EXPECT_TRUE(comms.testForStation(server.address()));
    EXPECT_TRUE(comms.testForStation(QStringLiteral("HTTP://") + server.address()));
    // One request for each of the two probes: a good page ends the probe at the first read.
    EXPECT_EQ(server.requests().size(), 2);

    // Ten reads, then no.
    server.setMode(Mode::NotStationPage);
    EXPECT_FALSE(comms.testForStation(server.address()));
    // The server's list keeps growing across modes, so this is the 2 requests from above plus the
    // 10 of the refused probe.
    EXPECT_EQ(server.requests().size(), 12);

    // The station's temperature key in another letter case is not the station's page.
    server.setMode(Mode::Normal);
    // stationRows() compares keys exactly, so "airtemp_c" is appended as a new row beside
    // "AirTemp_C", which withoutKey() then removes. The page is left with the lower-case key
    // alone.
    server.setRows(withoutKey(stationRows({{QStringLiteral("airtemp_c"), QStringLiteral("12")}}),
                              QStringLiteral("AirTemp_C")));
    EXPECT_FALSE(comms.testForStation(server.address()));
}

class TablePageConnect : public TablePageDriverTest {};

TEST_F(TablePageConnect, KeepsTheAddressWhateverTheOutcome) {
    // Set on the fetcher directly because serve() can only build pages out of rows.
    fetcher->page = QByteArray("<html>Router setup</html>");
    EXPECT_EQ(driver->initialiseComms(QStringLiteral("http://10.1.2.3")), -1);
    EXPECT_EQ(fetcher->reads, 10);
    // The address is stored although the connect returned -1; the cycle further down depends on
    // that.
    EXPECT_EQ(driver->stationURL(), QStringLiteral("http://10.1.2.3/get_public_tbl.cgi?A=1"));
    EXPECT_TRUE(host.logs.last().contains(QLatin1String("not a weather station's table page")));

    // The cycle keeps reading there, and reads a page whose temperature key is in
    // another letter case, which the connect refused.
    serve(withoutKey(stationRows({{QStringLiteral("AIRTEMP_C"), QStringLiteral("12.5")}}),
                     QStringLiteral("AirTemp_C")));
    EXPECT_EQ(driver->initialiseComms(QStringLiteral("10.1.2.3")), -1);
    // Called after a failed connect on purpose: the driver must be able to start running without a
    // station and pick it up later.
    driver->prepareToRun();
    cycle();
    EXPECT_EQ(channel(0).status, 1);
    // The probe wants the temperature key in its exact spelling, while the cycle's reading ignores
    // letter case. The same page is therefore refused above and published here.
    EXPECT_EQ(channel(0).value, 12.5f);
    EXPECT_EQ(fetcher->last_url, QStringLiteral("http://10.1.2.3/get_public_tbl.cgi?A=1"));

    serve(stationRows());
    // The counter adds up over the whole test, so it is reset to count the reads of this connect
    // alone.
    fetcher->reads = 0;
    EXPECT_EQ(driver->initialiseComms(QStringLiteral("HTTP://10.1.2.3")), 1);
    EXPECT_EQ(fetcher->reads, 1);
}

TEST(TablePageDriverOnLoopback, PublishesWhatTheStationServes) {
    TablePageServer server;
    ASSERT_TRUE(server.isListening());
    FakeStationHost host;
    TablePageDriver driver;
    driver.initWithQND(&host);
    // The connect runs on the server's default rows. The values under test are set only
    // afterwards, so they can reach the channels only through updateData().
    ASSERT_EQ(driver.initialiseComms(server.address()), 1);
    driver.prepareToRun();
    server.setValue(QStringLiteral("AirTemp_C"), 21.5);
    server.setValue(QStringLiteral("WindSpeed_ms"), 10.0);
    server.setValue(QStringLiteral("RainYearly_mm"), 2750.0);
    driver.updateData();
    EXPECT_EQ(driver.getChannelData(0).value, 21.5f);
    // The page gives the wind in metres per second and the channel in kilometres per hour: 10.0 *
    // 3.6 = 36.0. Temperature and yearly rain pass through unchanged.
    EXPECT_EQ(driver.getChannelData(6).value, 36.0f);
    EXPECT_EQ(driver.getChannelData(5).value, 2750.0f);
    EXPECT_EQ(driver.getChannelData(5).status, 1);

    // A station that stops answering is given up after the time limit of each read.
    server.setMode(Mode::NeverAnswer);
    // The cast is unchecked and holds only because a driver built without a fetcher makes an
    // HttpPageFetcher; with a scripted one it would be undefined behaviour. The short limit keeps
    // the test quick.
    static_cast<HttpPageFetcher&>(driver.comms().fetcher()).setTimeLimit(100);
    driver.updateData();
    EXPECT_EQ(driver.getChannelData(0).status, 0);
    // Channel 21 counts timeouts, and a whole failed update adds one to it.
    EXPECT_EQ(driver.getChannelData(21).value, 1.0f);
    EXPECT_TRUE(host.logs.last().contains(QLatin1String("did not answer")));
}

}  // namespace
}  // namespace qnd::test
