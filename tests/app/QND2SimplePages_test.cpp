// End to end: the real QND2, offscreen in a scratch home against the console
// simulator, with the simple web pages on and their FTP account on a real FTP server
// on loopback. Once the program is ready, the whole one-location site must arrive on
// the server in the upload list's order (one FTP queue, so the order is kept), made
// from the bundled templates with every macro filled, and the account's password
// must come from the Secret Service alone. The first cycle, two and a half minutes
// after start-up in the program, is brought forward.

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include "app/qnd2_fixture.h"
#include "peers/LoopbackFtpServer.h"
#include "publish/ftp/FTPAccounts.h"
#include "support/SharedFtpPassword.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

class QND2SimplePages : public QND2Test {};

const QStringList kOneLocationSite{"background.jpg",
                                   "index.html",
                                   "menu.html",
                                   "stats.html",
                                   "conditions1.html",
                                   "all_dials.jpg",
                                   "journal1.html",
                                   "dewpoint1.jpg",
                                   "temperature1.jpg",
                                   "windchill1.jpg",
                                   "rh1.jpg",
                                   "windspeed1.jpg",
                                   "winddirection1.jpg",
                                   "precipitation1.jpg",
                                   "precipitationc1.jpg",
                                   "pressure1.jpg"};

}  // namespace

TEST_F(QND2SimplePages, TheOneLocationSiteReachesTheFtpServerInItsOrder) {
    LoopbackFtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const SecretResult stored =
        qnd::publish::writeFTPPassword(qnd::publish::kSimplePagesKind, kSharedFtpPassword);
    if (stored.status == SecretResult::Status::NoService)
        GTEST_SKIP() << "no Secret Service: run under scripts/with-test-session";
    ASSERT_TRUE(stored.ok) << stored.error.toStdString();

    // The minutes of sampling the test waits for pass in seconds.
    runClockFaster(kFasterClockRate);
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-simple-pages-home"));
    SettingsList settings = quietSettings();
    settings.append({QStringLiteral("webPageMasterSwitch"), QStringLiteral("YES")});
    settings.append({QStringLiteral("FTPEnabled"), QStringLiteral("YES")});
    settings.append({QStringLiteral("FTPUser"), QStringLiteral("station")});
    settings.append({QStringLiteral("FTPURL"), server.url()});
    settings.append({QStringLiteral("numberOfFTPThreads"), QStringLiteral("1")});
    settings.append({QStringLiteral("Location1"), QStringLiteral("Hilltop")});
    settings.append({QStringLiteral("wpTitleText"), QStringLiteral("Hilltop Weather")});
    ASSERT_TRUE(writeSettings(home, settings));
    qnd_.setEnvironment(QStringLiteral("QND_SIMPLE_PAGES_FIRST_CYCLE_S"), QStringLiteral("2"));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    // Within the test runner's own limit, so that a failure shows what QND2 printed.
    ASSERT_TRUE(pollUntil([&] { return server.has(QStringLiteral("pressure1.jpg")); },
                          kStartUpLimit_ms + kSamplesLimit_ms))
        << "the site did not reach the server\n"
        << diagnosis() << "\nreceived: " << server.receivedOrder().join(' ').toStdString();
    // What QND2 logged of its uploads shows why a file came late, twice or never.
    EXPECT_EQ(server.receivedOrder().mid(0, kOneLocationSite.size()), kOneLocationSite)
        << server.receivedOrder().join(' ').toStdString() << "\n"
        << diagnosis();

    const QByteArray conditions = server.uploaded(QStringLiteral("conditions1.html"));
    EXPECT_TRUE(conditions.contains("Hilltop")) << conditions.toStdString();
    for (const char* macro : {"CT$", "L$", "D$", "TITLE$", "GN$", "BD$"})
        EXPECT_FALSE(conditions.contains(macro)) << macro << "\n" << conditions.toStdString();
    EXPECT_TRUE(server.uploaded(QStringLiteral("temperature1.jpg")).startsWith("\xFF\xD8"));
    EXPECT_TRUE(server.uploaded(QStringLiteral("all_dials.jpg")).startsWith("\xFF\xD8"));
    // The password lives in the Secret Service, never in the settings file.
    EXPECT_FALSE(readFile(home + QStringLiteral("/.config/Quillmoor/QND2.conf"))
                     .contains(kSharedFtpPassword.toUtf8()));
}

}  // namespace qnd::test
