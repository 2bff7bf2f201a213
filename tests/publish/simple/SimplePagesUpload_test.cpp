// The simple page set of one location, generated from the built-in templates and
// handed by its upload list to a real FTP queue, reaches a real FTP server on
// loopback whole and in the list's order.

#include <gtest/gtest.h>

#include "peers/LoopbackFtpServer.h"
#include "publish/simple/SimplePageSet.h"
#include "publish/simple/SimpleUploadList.h"
#include "simple_fixture.h"
#include "support/FakeSimplePagesHost.h"
#include "tests/publish/ftp/FTPQueue_fixture.h"

namespace simpletest {
namespace {

class SimpleUpload : public ::testing::Test, public ftptest::FTPQueueFixture {};

TEST_F(SimpleUpload, TheSixteenFilesOfOneLocationArriveInTheListsOrder) {
    qnd::test::LoopbackFtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    pointAt(server, QStringLiteral("s3cret-pw"));
    qnd::Defaults& s = settings();
    s.set(qnd::setting::Location(1), QStringLiteral("Home Farm"));
    for (int n = 1; n <= 3; ++n) s.set(qnd::setting::LocationInUse(n), n == 1);
    s.set(qnd::setting::wpTitleText, QStringLiteral("Home Farm Weather"));

    auto queue = startQueue();
    qnd::test::FakeSimplePagesHost pages;
    pages.onUpload = [&](const QString& path, int kind) { EXPECT_TRUE(queue->add(path, kind)); };
    qnd::publish::SimplePageSet set(pages, s, builtInTemplates());
    set.createMainPage(pages.stats);
    for (const auto& picture : set.pictures()) set.savePicture(picture);
    qnd::publish::queueSimpleUploads(pages, s);
    ASSERT_EQ(queue->queuedPaths().size(), 16);

    clock.advance(ftptest::FTPQueueThread::kFirstTick_s);
    // Two files a tick; a generous number of ticks in case one is retried.
    for (int tick = 0; tick < 40 && !queue->queuedPaths().isEmpty(); ++tick) clock.advance(1.0);

    QStringList expected;
    for (const QString& name :
         qnd::publish::simpleUploadNames({false, false, 0, {true, false, false}}))
        expected << QStringLiteral("simple/") + name;
    // The server notes a file just after it answered for it.
    EXPECT_TRUE(qnd::test::waitUntil([&] { return server.receivedOrder().size() >= 16; }));
    ASSERT_EQ(server.receivedOrder(), expected) << qPrintable(host.lines().join('\n'));
    for (const QString& name : expected) {
        const QString local = webFolder() + name.mid(QStringLiteral("simple").size());
        EXPECT_EQ(server.uploaded(name), qnd::test::readFile(local)) << qPrintable(name);
    }
}

}  // namespace
}  // namespace simpletest
