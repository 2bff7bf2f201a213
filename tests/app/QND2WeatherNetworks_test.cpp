// End to end: the real QND2, offscreen in a scratch home against the console
// simulator, reporting to a weather-service endpoint (a real HTTP server on
// loopback), to a CWOP server (a listener in this test) and to the user's own CGI
// address. After the uploads' start-up count-downs, each must have received the
// station's current readings: the weather service a query with the station's login
// (the password from the Secret Service alone), CWOP a login line and a weather
// report for the station's ID, the CGI address its own query.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include "app/qnd2_fixture.h"
#include "peers/LoopbackHttpServer.h"
#include "publish/ftp/FTPAccounts.h"
#include "support/SharedFtpPassword.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

class QND2WeatherNetworks : public QND2Test {};

/// Keeps every byte sent to it, from any number of connections.
class CwopListener {
public:
    CwopListener() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { received_ += socket->readAll(); });
            }
        });
    }
    int port() const { return server_.serverPort(); }
    const QByteArray& received() const { return received_; }

private:
    QTcpServer server_;
    QByteArray received_;
};

}  // namespace

constexpr double kCwopClockRate = 4.0;

TEST_F(QND2WeatherNetworks, EachNetworkGetsTheStationsReadings) {
    LoopbackHttpServer weatherService;
    ASSERT_TRUE(weatherService.isRunning()) << weatherService.error().toStdString();
    weatherService.setReply({200, "success\n", 0.0});
    CwopListener cwop;
    ASSERT_GT(cwop.port(), 0);
    const SecretResult stored =
        qnd::publish::writeFTPPassword(qnd::publish::kWebCamKind, kSharedFtpPassword);
    if (stored.status == SecretResult::Status::NoService)
        GTEST_SKIP() << "no Secret Service: run under scripts/with-test-session";
    ASSERT_TRUE(stored.ok) << stored.error.toStdString();

    // The minutes of sampling the test waits for pass in seconds; not ten times as
    // fast: the station is read once a real second, and a CWOP report needs a reading
    // younger than nine seconds of the program's clock.
    runClockFaster(kCwopClockRate);
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-networks-home"));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(weatherService.port());
    SettingsList settings = quietSettings();
    settings.append({QStringLiteral("wundergroundEnabled"), QStringLiteral("1")});
    settings.append({QStringLiteral("wundergroundStationID"), QStringLiteral("KTEST12")});
    settings.append({QStringLiteral("wundergroundRapdFire"), QStringLiteral("NO")});
    settings.append({QStringLiteral("wundergroundEnableHistoricalUploads"), QStringLiteral("NO")});
    settings.append({QStringLiteral("wundergroundUploadHost"), host});
    settings.append({QStringLiteral("wundergroundRapidFireHost"), host});
    settings.append({QStringLiteral("CustomCGIEnabled"), QStringLiteral("YES")});
    settings.append({QStringLiteral("CustomCGIURL"), weatherService.url(QStringLiteral("/cgi"))});
    settings.append({QStringLiteral("CWOPEnabled"), QStringLiteral("YES")});
    settings.append({QStringLiteral("CWOPStationID"), QStringLiteral("CW9999")});
    // A minute between reports, so a first cycle that comes before the first sample
    // is followed by another within the test's limits.
    settings.append({QStringLiteral("CWOPUpdateTime"), QStringLiteral("1")});
    settings.append({QStringLiteral("locLatitude"), QStringLiteral("307800")});
    settings.append({QStringLiteral("locLongitude"), QStringLiteral("-7260")});
    for (int n = 1; n <= 5; ++n) {
        settings.append({QStringLiteral("CWOPURL%1").arg(n), QStringLiteral("127.0.0.1")});
        settings.append({QStringLiteral("CWOPURL%1Port").arg(n), QString::number(cwop.port())});
    }
    ASSERT_TRUE(writeSettings(home, settings));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    const auto weatherServiceQuery = [&]() -> std::optional<LoopbackHttpServer::Request> {
        for (const LoopbackHttpServer::Request& request : weatherService.requests())
            if (request.line.contains("/weatherstation/updateweatherstation.php?")) return request;
        return std::nullopt;
    };
    const auto cgiQuery = [&] {
        for (const LoopbackHttpServer::Request& request : weatherService.requests())
            if (request.line.startsWith("GET /cgi")) return true;
        return false;
    };
    // Within the test runner's own limit, so that a failure shows what QND2 printed.
    ASSERT_TRUE(pollUntil(
        [&] {
            // The login line and the report, each ended by its line break.
            return weatherServiceQuery().has_value() && cgiQuery() &&
                   cwop.received().count("\r\n") >= 2;
        },
        kStartUpLimit_ms + kSamplesLimit_ms))
        << "not every network was reached\n"
        << diagnosis() << "\nCWOP received: " << cwop.received().toStdString();

    const LoopbackHttpServer::Request upload = *weatherServiceQuery();
    EXPECT_EQ(upload.query.value(QStringLiteral("ID")), QStringList{QStringLiteral("KTEST12")});
    EXPECT_EQ(upload.query.value(QStringLiteral("PASSWORD")), QStringList{kSharedFtpPassword});
    EXPECT_TRUE(upload.query.contains(QStringLiteral("tempf"))) << upload.line.toStdString();
    EXPECT_TRUE(upload.query.contains(QStringLiteral("baromin"))) << upload.line.toStdString();

    const QByteArray sent = cwop.received();
    EXPECT_TRUE(sent.startsWith("user CW9999 pass -1 vers ")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("\r\nCW9999>APRS,TCPXX*:@")) << sent.toStdString();
    // The password lives in the Secret Service, never in the settings file.
    EXPECT_FALSE(readFile(home + QStringLiteral("/.config/Quillmoor/QND2.conf"))
                     .contains(kSharedFtpPassword.toUtf8()));
}

}  // namespace qnd::test
