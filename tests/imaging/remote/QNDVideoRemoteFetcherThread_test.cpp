// The remote web cam fetcher against a picture server on loopback, on a driven
// clock: the LZW TIFF (judged by tiffinfo), the file deleted on a failed fetch only
// while the source is remote, a stalled server bounded by the time limit, and the
// web folder read again at every pass.

#include "imaging/remote/QNDVideoRemoteFetcherThread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <chrono>

#include "peers/PictureHttpServer.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerThread.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using Fetcher = QNDVideoRemoteFetcherThread;

// The fetcher runs on its own worker thread while the test thread moves the clock and changes the
// settings. Tests therefore set an address or source first, call pass(), and look at the files
// once it has returned.
class RemoteFetcherTest : public ::testing::Test {
protected:
    RemoteFetcherTest()
        : settings_(qnd::test::makeScratchFolder(QStringLiteral("conf")) +
                    QStringLiteral("/QND2.conf")),
          web_(qnd::test::makeScratchFolder(QStringLiteral("web"))) {
        settings_.set(qnd::setting::webPath, web_);
        // Value 2 selects the remote camera; the tests switch to 0 for a source that must not be
        // fetched.
        settings_.set(qnd::setting::webCamSource, 2);
    }
    // Stops the worker before any member is destroyed, since the fetcher holds on to the clock,
    // the settings and the callback's counter.
    ~RemoteFetcherTest() override { thread_.quitAndWait(10s); }

    void SetUp() override {
        ASSERT_TRUE(server_.isRunning()) << server_.error().toStdString();
        Fetcher::Options options;
        // Short enough for the stalled server test to finish soon.
        options.timeLimit = 1500ms;
        options.updateCheck = [this] { ++checks_; };
        fetcher_ = thread_.start(std::make_unique<Fetcher>(clock_, settings_, options));
        ASSERT_NE(fetcher_, nullptr);
        // A local copy lets the posted lambda capture the pointer itself instead of the fixture.
        Fetcher* fetcher = fetcher_;
        thread_.post([fetcher] { fetcher->QNDVideoRemoteFetcherThreadMethod(nullptr); });
        // The method runs on the other thread, so the test waits until its first timer is armed;
        // before that nextFireTime() would have nothing to report.
        ASSERT_TRUE(qnd::test::waitUntil([&] { return clock_.pendingTimers() == 1; }));
    }

    // Runs the next pass to its end: the clock moves to it once it is armed.
    void pass() {
        // Read before the clock moves, because the pass may be over as soon as the timer fires.
        const int done = fetcher_->passes();
        ASSERT_TRUE(qnd::test::waitUntil([&] { return clock_.pendingTimers() == 1; }, 30000));
        clock_.advanceTo(clock_.nextFireTime());
        // Moving the clock merely makes the pass due. The download and the writing happen on the
        // worker, so the end is seen by the counter rising by exactly one.
        ASSERT_TRUE(qnd::test::waitUntil([&] { return fetcher_->passes() == done + 1; }, 30000));
    }
    void remoteAddress(const QString& path) {
        settings_.set(qnd::setting::webcamRemoteFileURL, server_.url(path));
    }
    QString tiffPath(const QString& web) const {
        return web + QStringLiteral("/QNDWeb/RemoteWebcamImage.tif");
    }

    qnd::test::PictureHttpServer server_;
    qnd::Defaults settings_;
    QString web_;
    qnd::ManualClock clock_{1.6e9};
    // Atomic because the callback can run on the fetcher's thread while the test reads the count.
    std::atomic<int> checks_{0};
    qnd::WorkerThread thread_{QStringLiteral("Remote webcam")};
    // Not owned here: the unique_ptr was handed to thread_, so the pointer is good only while the
    // worker lives.
    Fetcher* fetcher_ = nullptr;
};

// The size 352 by 288 is that of the served JPEG, so finding it in tiffinfo's output shows that
// the picture was not scaled.
TEST_F(RemoteFetcherTest, WritesTheRemotePictureAsAnLzwTiffOfItsOwnSize) {
    ASSERT_TRUE(server_.put(QStringLiteral("cam.jpg"), qnd::test::testJpeg(352, 288)));
    remoteAddress(QStringLiteral("cam.jpg"));
    // The manual clock has not moved since the timer was armed, so the difference is the whole
    // first delay.
    EXPECT_DOUBLE_EQ(clock_.nextFireTime() - clock_.now(), Fetcher::kFirstPass_s);
    pass();
    ASSERT_TRUE(QFile::exists(tiffPath(web_)));

    QByteArray info;
    ASSERT_EQ(qnd::test::runProgram(QStringLiteral("tiffinfo"), {tiffPath(web_)}, {}, &info), 0)
        << info.toStdString();
    EXPECT_TRUE(info.contains("Image Width: 352 Image Length: 288")) << info.toStdString();
    EXPECT_TRUE(info.contains("Compression Scheme: LZW")) << info.toStdString();
    // Nothing else is left in the folder (written through a temporary file).
    EXPECT_EQ(QDir(web_ + QStringLiteral("/QNDWeb")).entryList(QDir::Files | QDir::Hidden).size(),
              1);
    // After the first pass the timer is armed with the regular interval instead of the first
    // delay.
    EXPECT_DOUBLE_EQ(clock_.nextFireTime() - clock_.now(), Fetcher::kPassInterval_s);
}

// A good fetch first puts the file there. Each failure is then tried twice, with another source
// chosen and with the remote one, and a working address restores the file so that the next case
// starts with it present.
TEST_F(RemoteFetcherTest, AFailedFetchDeletesTheFileOnlyWhileTheSourceIsRemote) {
    ASSERT_TRUE(server_.put(QStringLiteral("cam.png"), qnd::test::testPng(40, 30)));
    ASSERT_TRUE(server_.put(QStringLiteral("page.txt"), "not a picture"));
    remoteAddress(QStringLiteral("cam.png"));
    pass();
    ASSERT_TRUE(QFile::exists(tiffPath(web_)));

    struct Case {
        const char* what;
        QString address;
    } failures[] = {{"404", server_.url(QStringLiteral("gone.jpg"))},
                    {"text/plain", server_.url(QStringLiteral("page.txt"))},
                    {"no address", QString()},
                    {"nothing listening", QStringLiteral("http://127.0.0.1:1/cam.png")}};
    for (const Case& c : failures) {
        // Another source: no fetch, and the file left from before stays.
        settings_.set(qnd::setting::webCamSource, 0);
        // The bad address is already set while the source is 0, so the file's survival is due to
        // the source and not to a good address.
        settings_.set(qnd::setting::webcamRemoteFileURL, c.address);
        const int asked = static_cast<int>(server_.requests().size());
        pass();
        EXPECT_TRUE(QFile::exists(tiffPath(web_))) << c.what;
        // An unchanged count means that no request was made. This tells most for the first two
        // cases, whose addresses lead to this very server.
        EXPECT_EQ(server_.requests().size(), asked) << c.what;

        settings_.set(qnd::setting::webCamSource, 2);
        pass();
        EXPECT_FALSE(QFile::exists(tiffPath(web_))) << c.what;

        // A working address brings it back at the next pass.
        remoteAddress(QStringLiteral("cam.png"));
        pass();
        EXPECT_TRUE(QFile::exists(tiffPath(web_))) << c.what;
    }
}

// The first pass leaves a file, so its absence after the stall shows that a timed-out download
// counts as a failed fetch. The last pass shows that the fetcher is usable again.
TEST_F(RemoteFetcherTest, AStalledServerEndsAtTheTimeLimitAndTheNextPassWorks) {
    ASSERT_TRUE(server_.put(QStringLiteral("cam.jpg"), qnd::test::testJpeg(64, 48)));
    remoteAddress(QStringLiteral("cam.jpg"));
    pass();
    ASSERT_TRUE(QFile::exists(tiffPath(web_)));
    remoteAddress(QStringLiteral("stall/cam.jpg"));
    // Nothing moves the manual clock during the wait, so the limit has to run on real time for
    // this to return.
    pass();  // returns once the time limit ended the download
    EXPECT_FALSE(QFile::exists(tiffPath(web_)));
    remoteAddress(QStringLiteral("cam.jpg"));
    pass();
    EXPECT_TRUE(QFile::exists(tiffPath(web_)));
}

// The fetcher is not restarted after webPath changes; the picture must turn up under the new
// folder at the very next pass, including the QNDWeb subfolder that the test does not create.
TEST_F(RemoteFetcherTest, AMovedWebFolderCountsFromTheNextPass) {
    ASSERT_TRUE(server_.put(QStringLiteral("cam.jpg"), qnd::test::testJpeg(64, 48)));
    remoteAddress(QStringLiteral("cam.jpg"));
    pass();
    ASSERT_TRUE(QFile::exists(tiffPath(web_)));
    const QString moved = qnd::test::makeScratchFolder(QStringLiteral("moved"));
    settings_.set(qnd::setting::webPath, moved);
    pass();
    EXPECT_TRUE(QFile::exists(tiffPath(moved))) << "the new folder is made and written";
}

TEST_F(RemoteFetcherTest, TheUpdateCheckRunsAtTheFirstPassOnly) {
    // With another source chosen the passes fetch nothing, which keeps this long run quick.
    settings_.set(qnd::setting::webCamSource, 0);
    pass();
    EXPECT_EQ(checks_.load(), 1);
    // Makes 21 passes in all, and the count must still be the 1 from the first.
    for (int i = 0; i < 20; ++i) pass();
    EXPECT_EQ(checks_.load(), 1) << "the next one comes at the 14000th pass";
}

}  // namespace
