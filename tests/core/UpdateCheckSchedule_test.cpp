// When the program asks the maker's site for a newer release: at the remote web cam
// fetcher's first pass, about 8 s after it starts, then every 14000 passes (42000 s
// of 3-s pauses), on the fetcher's thread, against a real HTTP server on loopback,
// on a driven clock.

#include "core/controller/UpdateCheckSchedule.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>
#include <chrono>

#include "imaging/remote/QNDVideoRemoteFetcherThread.h"
#include "peers/LoopbackHttpServer.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerThread.h"
#include "support/RecordedLines.h"
#include "support/RecordingMail.h"
#include "support/TestSupport.h"

namespace {

// Lets the fetcher's passes run, one at a time, until `passes` are done: each pass
// counts itself and then arms the next, so the clock is moved one pass at a time.
// The count is read only once the next pass is armed: read before, a pass ending
// in between would let one pass too many run.
bool runPasses(qnd::ManualClock& clock, const QNDVideoRemoteFetcherThread& fetcher, int passes) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        if (std::chrono::steady_clock::now() > limit) return false;
        if (clock.pendingTimers() > 0 && clock.nextFireTime() > clock.now()) {
            if (fetcher.passes() >= passes) return true;
            clock.advanceTo(clock.nextFireTime());
        } else {
            QThread::yieldCurrentThread();
        }
    }
}

TEST(UpdateCheckSchedule, ChecksSoonAfterStartThenTwiceADay) {
    using namespace qnd::setting;
    qnd::Defaults settings(qnd::test::makeScratchFolder(QStringLiteral("conf")) +
                           QStringLiteral("/QND2.conf"));
    settings.registerDefaults(QVariantMap{{checkUpdates.name(), QStringLiteral("YES")},
                                          {displayedUpdateVersion.name(), QStringLiteral("0")},
                                          {sendAdminEmail.name(), QStringLiteral("NO")}});
    qnd::test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    qnd::test::LoopbackHttpServer::Reply reply;
    reply.status = 404;
    server.setReply(reply);
    settings.set(makerSite, server.url(QString()));

    qnd::ManualClock clock(1.7e9);
    qnd::test::RecordingMail mail;
    qnd::test::RecordedLines log;
    const QString none = QStringLiteral(
        "Could not check for application updates: the update site could not be reached.");
    UpdateCheckSchedule schedule(
        settings, nullptr, &mail, [&](const QString& l) { log.add(l); }, [](const QString&) {});
    // No remote web cam: the passes carry only the checks.
    settings.set(webCamSource, 0);
    settings.set(webPath, qnd::test::makeScratchFolder(QStringLiteral("web")));
    QNDVideoRemoteFetcherThread::Options options;
    options.updateCheck = [&schedule] { schedule.checkForUpdate(); };
    qnd::WorkerThread thread(QStringLiteral("Remote webcam"));
    QNDVideoRemoteFetcherThread* fetcher = thread.start(
        std::make_unique<QNDVideoRemoteFetcherThread>(clock, settings, std::move(options)));
    ASSERT_NE(fetcher, nullptr);
    thread.post([fetcher] { fetcher->QNDVideoRemoteFetcherThreadMethod(nullptr); });
    ASSERT_TRUE(qnd::test::waitUntil([&] { return clock.pendingTimers() == 1; }));

    clock.advance(QNDVideoRemoteFetcherThread::kFirstPass_s - 0.5);
    EXPECT_TRUE(server.requests().isEmpty()) << "no check before its time";
    clock.advance(0.5);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return log.count(none) == 1; }));
    EXPECT_EQ(server.requests().size(), 1);

    ASSERT_TRUE(runPasses(clock, *fetcher, QNDVideoRemoteFetcherThread::kUpdateCheckPeriod));
    EXPECT_EQ(server.requests().size(), 1) << "no second check before the 14000th pass";
    ASSERT_TRUE(runPasses(clock, *fetcher, QNDVideoRemoteFetcherThread::kUpdateCheckPeriod + 1));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return log.count(none) == 2; }));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_DOUBLE_EQ(clock.now() - 1.7e9, QNDVideoRemoteFetcherThread::kFirstPass_s +
                                              QNDVideoRemoteFetcherThread::kUpdateCheckPeriod *
                                                  QNDVideoRemoteFetcherThread::kPassInterval_s)
        << "the second check comes 42000 s after the first";
    thread.quitAndWait(std::chrono::seconds(10));
}

}  // namespace
