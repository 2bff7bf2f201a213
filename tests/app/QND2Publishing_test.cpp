// End to end: the real QND2, offscreen in a scratch home against the console
// simulator, with the custom web pages on and their FTP account on a real FTP server
// on loopback. After a sample, the page made from the user's template and the
// pictures it shows must arrive on the server, and the account's password must
// come from the Secret Service alone (never the settings file). The first pages
// cycle, two minutes after start-up in the program, is brought forward.

#include <gtest/gtest.h>

#include <QDir>

#include "app/qnd2_fixture.h"
#include "peers/LoopbackFtpServer.h"
#include "publish/ftp/FTPAccounts.h"
#include "support/SharedFtpPassword.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

class QND2Publishing : public QND2Test {};

}  // namespace

TEST_F(QND2Publishing, ThePagesAndTheirPicturesReachTheFtpServerAfterASample) {
    LoopbackFtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const SecretResult stored =
        qnd::publish::writeFTPPassword(qnd::publish::kCustomPagesKind, kSharedFtpPassword);
    if (stored.status == SecretResult::Status::NoService)
        GTEST_SKIP() << "no Secret Service: run under scripts/with-test-session";
    ASSERT_TRUE(stored.ok) << stored.error.toStdString();

    // The minutes of sampling the test waits for pass in seconds.
    runClockFaster(kFasterClockRate);
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-publishing-home"));
    const QString templates = home + QStringLiteral("/templates");
    ASSERT_TRUE(QDir().mkpath(templates));
    ASSERT_TRUE(writeFile(templates + QStringLiteral("/index.htm"),
                          "<html><body>Station L$: CT$ GRTEMPO$ DTEMPO$</body></html>\n"));
    SettingsList settings = quietSettings();
    settings.append({QStringLiteral("CustomWebPagesEnabled"), QStringLiteral("1")});
    settings.append({QStringLiteral("CustomWebPagesFTPEnabled"), QStringLiteral("YES")});
    // Not held for the next sample: the first cycle the program is ready for makes the
    // pages, so a busy machine cannot push them a sampling period later each time.
    settings.append({QStringLiteral("CustomWebPagesSync"), QStringLiteral("NO")});
    settings.append({QStringLiteral("CustomWebPageHTMLPath"), templates});
    settings.append({QStringLiteral("CustomWebFTPUser"), QStringLiteral("station")});
    settings.append({QStringLiteral("CustomWebFTPURL"), server.url()});
    ASSERT_TRUE(writeSettings(home, settings));
    qnd_.setEnvironment(QStringLiteral("QND_PAGES_FIRST_CYCLE_S"), QStringLiteral("2"));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    // Within the test runner's own limit, so that a failure shows what QND2 printed.
    ASSERT_TRUE(pollUntil([&] { return server.has(QStringLiteral("index.htm")); },
                          kStartUpLimit_ms + kSamplesLimit_ms))
        << "the page did not reach the server\n"
        << diagnosis();
    const QByteArray page = server.uploaded(QStringLiteral("index.htm"));
    EXPECT_TRUE(page.startsWith("<html><body>Station ")) << page.toStdString();
    EXPECT_FALSE(page.contains("CT$")) << page.toStdString();
    EXPECT_FALSE(page.contains("GRTEMPO$")) << page.toStdString();
    EXPECT_TRUE(page.contains("temperature1.jpg")) << page.toStdString();
    ASSERT_TRUE(pollUntil([&] { return server.has(QStringLiteral("temperature1.jpg")); },
                          kSamplesLimit_ms / 4))
        << diagnosis();
    EXPECT_TRUE(server.uploaded(QStringLiteral("temperature1.jpg")).startsWith("\xFF\xD8"));
    ASSERT_TRUE(
        pollUntil([&] { return server.has(QStringLiteral("tempout.jpg")); }, kSamplesLimit_ms / 4))
        << diagnosis();
    EXPECT_TRUE(server.uploaded(QStringLiteral("tempout.jpg")).startsWith("\xFF\xD8"));
    // The password lives in the Secret Service, never in the settings file.
    EXPECT_FALSE(readFile(home + QStringLiteral("/.config/Quillmoor/QND2.conf"))
                     .contains(kSharedFtpPassword.toUtf8()));
}

}  // namespace qnd::test
