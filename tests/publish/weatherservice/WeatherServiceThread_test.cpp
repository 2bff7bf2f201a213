// The weather-service upload's web cam turn through the main thread's port, and the
// worker on a thread of its own as in the program: its hello and alive messages, an
// upload, and the switches of the station data and of supervision.

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <atomic>
#include <functional>

#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerThread.h"
#include "publish/ftp/FTPAccounts.h"
#include "support/CaseNames.h"
#include "tests/publish/weatherservice/WeatherService_fixture.h"

namespace wstest {
namespace {

using qnd::test::PrintTo;

/// The main thread's side of the web cam: every picture request is answered at once,
/// before any picture is written, as the program does.
class PictureDesk {
public:
    PictureDesk()
        : port_([this](const qnd::PortMessage& m) {
              received_ << m.msgid;
              if (m.msgid != kWundergroundImageWanted || !m.replyPort) return;
              qnd::PortMessage done;
              done.msgid = kVideoFrameDone;
              m.replyPort->post(std::move(done));
          }) {}
    qnd::MessagePort* port() { return &port_; }
    int requests() const { return static_cast<int>(received_.count(kWundergroundImageWanted)); }
    QList<int> received() const { return received_; }

private:
    QList<int> received_;
    qnd::MessagePort port_;
};

class WebCamTurnTest : public ::testing::Test, public WeatherServiceFixture {};

TEST_F(WebCamTurnTest, PictureIsAskedForThenQueuedForTheServiceAccount) {
    struct Case {
        const char* name;
        bool station;
        int camera;
        bool cameraSetting;
        bool pictureWritten;
        int requests;
        QStringList lines;
        bool queued;
    };
    const QString ready = QStringLiteral("Wunderground image ready for FTP.");
    const Case cases[] = {
        {"a picture",
         true,
         2,
         true,
         true,
         1,
         {"Generating image for Wunderground.", "Getting web cam picture file.", ready},
         true},
        {"no picture written",
         true,
         2,
         true,
         false,
         1,
         {"Generating image for Wunderground.", "Getting web cam picture file.",
          "Web cam image wasn't ready.."},
         false},
        {"the service's picture turned off", true, 2, false, true, 0, {}, false},
        {"no camera running", true, 1, true, true, 0, {}, false},
        {"no station", false, 2, true, true, 0, {}, false},
    };
    const QString picture = webFolder() + QStringLiteral("/image.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.recorded.takeLines();
        host.setStation(c.station);
        host.setWebCamStatus(c.camera);
        settings().set(qnd::setting::wundergroundCameraEnabledCB, c.cameraSetting);
        settings().set(qnd::setting::wundergroundEnabled, true);
        QFile::remove(picture);
        if (c.pictureWritten) {
            ASSERT_TRUE(qnd::test::writeFile(picture, "JFIF"));
        }
        const int closesBefore = host.windowCloses();
        const qsizetype queuedBefore = host.ftpRequests().size();

        PictureDesk desk;
        auto worker = makeWorker();
        worker->WundergroundThreadMethod(desk.port());
        clock.advance(WeatherServiceUploadThread::kWebcamFirst_s);
        if (c.requests > 0) {
            ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->webcamPictureAwaited(); }));
            clock.advance(WeatherServiceUploadThread::kWebcamSettle_s);
        } else {
            // A later turn, with the settings as they are, asks for nothing either.
            clock.advance(300.0);
            EXPECT_FALSE(qnd::test::waitUntil([&] { return desk.requests() > 0; }, 200));
        }
        EXPECT_EQ(desk.requests(), c.requests);
        QStringList lines;
        for (const QString& line : host.recorded.takeLines()) {
            if (!line.contains(QStringLiteral("Wunderground: Uploading"))) lines << line;
        }
        QStringList expected;
        for (const QString& line : c.lines) expected << QStringLiteral("Wunderground: ") + line;
        EXPECT_EQ(lines, expected);
        const auto queued = host.ftpRequests().mid(queuedBefore);
        if (c.queued) {
            ASSERT_EQ(queued.size(), 1);
            EXPECT_EQ(queued[0].first, picture);
            EXPECT_EQ(queued[0].second, qnd::publish::kWebCamKind);
        } else {
            EXPECT_TRUE(queued.isEmpty());
        }
        EXPECT_EQ(host.windowCloses() - closesBefore, c.requests);
    }
}

TEST_F(WebCamTurnTest, TurnsComeAtTheCameraPeriod) {
    settings().set(qnd::setting::wundergroundCameraEnabledCB, true);
    settings().set(qnd::setting::wundergroundCameraUpdateRate, 2);
    PictureDesk desk;
    auto worker = makeWorker();
    worker->WundergroundThreadMethod(desk.port());
    clock.advance(WeatherServiceUploadThread::kWebcamFirst_s);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return desk.requests() == 1; }));
    clock.advance(119.0);
    EXPECT_FALSE(qnd::test::waitUntil([&] { return desk.requests() == 2; }, 200));
    clock.advance(1.0);
    EXPECT_TRUE(qnd::test::waitUntil([&] { return desk.requests() == 2; }));
}

TEST(WeatherServiceThread, RunsOnItsOwnThreadAndObeysTheSwitches) {
    WeatherServiceFixture f;
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setReply({200, "success\n", 0.0});
    f.pointAt(server);

    std::atomic<int> alive{0};
    std::atomic<int> hello{0};
    qnd::MessagePort mainPort([&](const qnd::PortMessage& m) {
        if (m.msgid == kWundergroundThreadHello) ++hello;
        if (m.msgid == kWundergroundAlive) ++alive;
    });
    qnd::WorkerThread thread(QStringLiteral("Wunderground"));
    WeatherServiceUploadThread* worker = thread.start(f.makeWorker());
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(thread.post([worker, &mainPort] { worker->WundergroundThreadMethod(&mainPort); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return hello.load() == 1; }, kLoadedMachineLimit_ms));

    // The count-down, then the first upload. Each cycle is handed over to the worker's
    // thread, which arms the next one: the clock moves on while the test waits.
    // The clock stands still while an upload is on its way: on a busy machine the
    // local server may take longer to answer than a few steps would take to run the
    // reply's deadline out. It stands still too from the moment a cycle fires until
    // the worker's thread has run it and armed the next.
    const auto driveUntil = [&](const std::function<bool()>& done, double step_s) {
        return qnd::test::waitUntil(
            [&] {
                if (done()) return true;
                if (worker->nextCycleIn() > 0.0 && !worker->uploadInFlight())
                    f.clock.advance(step_s);
                return false;
            },
            kLoadedMachineLimit_ms);
    };
    const auto uploadStarted = [&] {
        for (const auto& report : f.host.recorded.reports()) {
            if (report.state == status::kRunning) return true;
        }
        return false;
    };
    ASSERT_TRUE(driveUntil(uploadStarted, 1.0));
    EXPECT_EQ(f.clock.now() - 1700000000.25, kFirstUpload_s);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return server.requests().size() == 1; },
                                     kLoadedMachineLimit_ms));
    EXPECT_EQ(server.requests()[0].query.value(QStringLiteral("dateutc")),
              QStringList{"2023-11-14 22:14:50"});
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] {
            const auto reports = f.host.recorded.reports();
            return !reports.isEmpty() && reports.last().state == status::kRunning &&
                   reports.last().time_sent > 0.0;
        },
        kLoadedMachineLimit_ms));

    // Stale station data: the cycles go on idle, the alive messages still come. The
    // clock jumps while the worker's thread arms its idle cycles.
    worker->setRunState(false);
    f.clock.advance(WeatherServiceUploadThread::kAlivePeriod_s);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return alive.load() == 1; }, kLoadedMachineLimit_ms));
    f.clock.advance(600.0);
    worker->emergencyStop();
    f.clock.advance(600.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return alive.load() >= 10; }, kLoadedMachineLimit_ms));
    EXPECT_EQ(server.requests().size(), 1);

    // Fresh data again: the next cycle uploads. Driven on until it is due, the clock
    // reaches its timer, however it jumped while the cycle was armed.
    worker->setRunState(true);
    EXPECT_TRUE(driveUntil([&] { return server.requests().size() == 2; }, 10.0));
    ASSERT_TRUE(thread.quitAndWait(std::chrono::milliseconds(kLoadedMachineLimit_ms)));
}

}  // namespace
}  // namespace wstest
