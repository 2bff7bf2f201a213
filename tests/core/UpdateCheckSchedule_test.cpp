// When the program asks the maker's site for a newer release: once about 8 s after it
// starts, then every 42000 s, on a worker thread, against a real HTTP server on
// loopback, on a driven clock.

#include "core/controller/UpdateCheckSchedule.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "peers/LoopbackHttpServer.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/RecordingMail.h"
#include "support/TestSupport.h"

namespace {

class Lines {
public:
    void add(const QString& line) {
        QMutexLocker lock(&mutex_);
        lines_.append(line);
    }
    int count(const QString& line) const {
        QMutexLocker lock(&mutex_);
        return static_cast<int>(lines_.count(line));
    }

private:
    mutable QMutex mutex_;
    QStringList lines_;
};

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
    Lines log;
    const QString none = QStringLiteral("No application updates found.");
    UpdateCheckSchedule schedule(
        clock, settings, nullptr, &mail, [&](const QString& l) { log.add(l); },
        [](const QString&) {});
    schedule.start();

    clock.advance(UpdateCheckSchedule::kFirstCheck_s - 0.5);
    EXPECT_TRUE(server.requests().isEmpty()) << "no check before its time";
    clock.advance(0.5);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return log.count(none) == 1; }));
    EXPECT_EQ(server.requests().size(), 1);

    clock.advance(UpdateCheckSchedule::kCheckInterval_s - 1.0);
    EXPECT_EQ(server.requests().size(), 1) << "no second check before the interval";
    clock.advance(1.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return log.count(none) == 2; }));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(UpdateCheckSchedule::kCheckInterval_s, 42000.0);
}

}  // namespace
