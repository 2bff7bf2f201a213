// The custom web pages worker on a driven clock: when cycles and runs come (the
// weather-sync wait, the period, a program not ready or without a station), the
// preferences' local test, the template walk, the pictures, the web cam step and a
// cycle that comes during a run; and once on a real worker thread.

#include "publish/pages/CustomWebPagesWorker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <memory>

#include "gauges/panel/GaugeDriver.h"
#include "pages_fixture.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerThread.h"
#include "support/CaseNames.h"
#include "support/HostileEntries.h"

namespace pagestest {
namespace {

using qnd::test::PrintTo;

const QString kProcessing = "CustomWeb: Processing custom web pages...";
const QString kFinished = "CustomWeb: Finished processing custom web pages.";
const QString kPrimed = "CustomWeb: Primed; waiting for weather sync.";
const QString kTimedOut = "CustomWeb: Timed out after 10 minutes waiting - uploading now.";

class WorkerFixture : public PagesFixture {
protected:
    WorkerFixture() {
        defaults_.set(qnd::setting::CustomWebPagesEnabled, true);
        defaults_.set(qnd::setting::CustomWebPagesSync, false);
        defaults_.set(qnd::setting::CustomWebPagesFTPEnabled, true);
        host.onLog = [this](const QString& text) {
            QMutexLocker lock(&timesMutex_);
            if (text == kProcessing) runStarts_.append(clock_.now() - kNow);
        };
    }

    /// The worker, started as its thread method starts it on this thread.
    CustomWebPagesWorker& start(qnd::MessagePort* mainPort = nullptr) {
        PagesCollaborators c;
        c.queryTags = fakeQueryTags;
        c.entities = fakeEntities;
        c.ftpThis = [this](const QString& path, int kind) {
            QMutexLocker lock(&timesMutex_);
            queued_.append(QDir(output()).relativeFilePath(path) +
                           (kind == 1 ? "" : " (wrong kind)"));
        };
        worker_ = std::make_unique<CustomWebPagesWorker>(host, source, &customGraphs, defaults_,
                                                         clock_, std::move(c));
        worker_->customWebPagesThreadMethod(mainPort);
        return *worker_;
    }
    /// Seconds since the worker started at which runs began.
    QList<double> runStarts() {
        QMutexLocker lock(&timesMutex_);
        return runStarts_;
    }
    QStringList queued() {
        QMutexLocker lock(&timesMutex_);
        return queued_;
    }
    void advanceTo(double since_s) { clock_.advanceTo(kNow + since_s); }
    int countLog(const QString& line) const { return host.logLines().count(line); }

    std::unique_ptr<CustomWebPagesWorker> worker_;

private:
    QMutex timesMutex_;
    QList<double> runStarts_;
    QStringList queued_;
};

/// Run starts compared to a tenth of a second: the wait polls ten times a second.
void expectTimes(const QList<double>& actual, const QList<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 0.11) << "run " << i;
}

// ---- When runs come ----

struct CycleCase {
    const char* name;
    bool sync;
    bool ready;
    bool run;
    QList<double> samplesAt;  ///< seconds after the start
    double until;
    QList<double> runsAt;
    int timeOuts;
    int waits;  ///< cycles that waited for a sample
};

class CycleTiming : public WorkerFixture, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(CycleTiming, RunsComeAtTheirTimes) {
    const CycleCase& c = GetParam();
    defaults_.set(qnd::setting::CustomWebPagesSync, c.sync);
    host.ready = c.ready;
    start().setRunState(c.run);
    for (double at : c.samplesAt) {
        advanceTo(at);
        worker_->weatherSync();
    }
    advanceTo(c.until);
    expectTimes(runStarts(), c.runsAt);
    EXPECT_EQ(countLog(kTimedOut), c.timeOuts);
    EXPECT_EQ(countLog(kPrimed), c.waits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CycleTiming,
    ::testing::Values(
        // 890 s apart once the program is ready and running.
        CycleCase{"WithoutSync", false, true, true, {}, 2000.0, {125.0, 1015.0, 1905.0}, 0, 0},
        // A stopped program's pages still come, every minute.
        CycleCase{"Stopped", false, true, false, {}, 250.0, {125.0, 185.0, 245.0}, 0, 0},
        // A program not ready yet makes no pages at all.
        CycleCase{"NotReady", false, false, true, {}, 2000.0, {}, 0, 0},
        // 2 s after the first sample of the cycle; the period counts from there.
        CycleCase{"Sync", true, true, true, {155.0, 1100.0}, 1103.0, {157.1, 1102.1}, 0, 2},
        // A sample stored before the cycle began does not count.
        CycleCase{"SyncTimesOut", true, true, true, {100.0}, 730.0, {727.1}, 1, 1}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(WorkerFixture, TheFirstRunMakesEveryPictureAndPageInOrder) {
    host.graphs.insert(DataType::Temperature, "temperature jpeg");
    writeTemplate("index.htm", "CT$ DALL$ GRTEMPO$");
    ASSERT_TRUE(qnd::test::writeFile(output() + "/windchill1.jpg", "yesterday's wind chill"));
    start();
    advanceTo(125.0);
    // Fifteen graphs, 0.2 s apart; the pages come after the last pause.
    advanceTo(127.9);
    EXPECT_FALSE(outputExists("index.htm"));
    advanceTo(128.1);
    EXPECT_EQ(outputFile("index.htm"),
              "<key 0> <img src=\"all_dials.jpg\" alt=\"All dials image\" /> "
              "<img src=\"temperature1.jpg\" alt=\"External temperature graph\"/>");

    EXPECT_EQ(outputFile("temperature1.jpg"), "temperature jpeg");
    EXPECT_EQ(outputFile("windchill1.jpg"), "yesterday's wind chill") << "a graph without data";
    EXPECT_FALSE(outputExists("dewpoint1.jpg")) << "never a blank picture";
    QList<int> codes;
    for (const auto& g : CustomWebPagesWorker::graphPictures()) codes.append(g.code * 10);
    EXPECT_EQ(host.graphRequests(), codes);
    EXPECT_EQ(countLog("CustomWeb: Graph picture unavailable, not written: dewpoint1.jpg"), 1);
    EXPECT_EQ(host.gaugeFolders(), QStringList{output() + "/"});
    EXPECT_EQ(outputFile("all_dials.jpg"), "all_dials.jpg");

    const QStringList log = host.logLines();
    const QStringList milestones{kProcessing, "CustomWeb: Generating gauges.",
                                 "CustomWeb: Finished parsing.", kFinished};
    QStringList seen;
    for (const QString& line : log)
        if (milestones.contains(line)) seen.append(line);
    EXPECT_EQ(seen, milestones);
    EXPECT_EQ(queued(), (QStringList{"all_dials.jpg", "temperature1.jpg", "index.htm"}));
}

TEST_F(WorkerFixture, PagesSwitchedOffKeepTheCycleGoingWithoutPagesOrPictures) {
    defaults_.set(qnd::setting::CustomWebPagesEnabled, false);
    writeTemplate("index.htm", "CT$");
    start();
    advanceTo(2000.0);
    EXPECT_EQ(runStarts(), QList<double>());
    EXPECT_TRUE(host.gaugeFolders().isEmpty());
    defaults_.set(qnd::setting::CustomWebPagesEnabled, true);
    advanceTo(2000.0 + 890.0);
    EXPECT_EQ(runStarts().size(), 1) << "the cycle was still armed";
}

// ---- The local test ----

TEST_F(WorkerFixture, WithoutAStationOnlyTheLocalTestMakesPagesOncePerRequest) {
    host.haveStation = false;
    writeTemplate("index.htm", "CT$");
    start();
    advanceTo(1000.0);
    EXPECT_EQ(runStarts(), QList<double>());

    worker_->processCustomWebPagesForPrefs();
    advanceTo(1010.0);
    worker_->processCustomWebPagesForPrefs();
    advanceTo(4000.0);
    EXPECT_EQ(runStarts().size(), 2);
    EXPECT_EQ(host.statuses(), (QList<int>{0, 1, 0, 1}));
    EXPECT_EQ(outputFile("index.htm"), "<key 0>");
}

TEST_F(WorkerFixture, TheLocalTestWritesEverythingQueuesNothingAndTakesThePendingMovie) {
    defaults_.set(qnd::setting::CustomWebPagesEnabled, false);
    writeTemplate("a.htm", "MOVIE$ DALL$");
    start().movieReady("/movies/today.mov");
    advanceTo(10.0);
    worker_->processCustomWebPagesForPrefs();
    // Noticed at the next check (0.5 s apart until the first test), run 1 s later.
    advanceTo(10.4);
    EXPECT_EQ(host.statuses(), QList<int>());
    advanceTo(10.5);
    EXPECT_EQ(host.statuses(), QList<int>{0});
    advanceTo(15.0);
    EXPECT_EQ(host.statuses(), (QList<int>{0, 1}));
    expectTimes(runStarts(), {11.5});
    EXPECT_TRUE(outputExists("a.htm"));
    EXPECT_TRUE(outputExists("all_dials.jpg"));
    EXPECT_EQ(queued(), QStringList());

    // The test ended at 14.5 s; from then on requests are checked once a second.
    advanceTo(15.6);
    worker_->processCustomWebPagesForPrefs();
    advanceTo(16.2);
    EXPECT_EQ(host.statuses().size(), 2);
    advanceTo(16.6);
    EXPECT_EQ(host.statuses().size(), 3);

    // The next cycle, 890 s after the second test began, uploads; the movie was
    // taken by the first test.
    defaults_.set(qnd::setting::CustomWebPagesEnabled, true);
    advanceTo(1000.0);
    expectTimes(runStarts(), {11.5, 17.5, 907.5});
    EXPECT_EQ(queued(), (QStringList{"all_dials.jpg", "a.htm"}));
}

// ---- The template folder ----

TEST_F(WorkerFixture, TheWalkExpandsPagesCopiesTheRestAndSkipsHiddenFiles) {
    const QByteArray gif("GIF89a CT$ \xff\x00", 12);
    writeTemplate("index.html", "index CT$");
    writeTemplate("STYLE.CSS", "style CT$");
    writeTemplate("notes.txt.bak", "notes CT$");
    writeTemplate("logo.gif", gif);
    writeTemplate(".hidden.htm", "hidden CT$");
    writeTemplate("status.PHP", "DALL$");
    writeTemplate("missing/page.htm", "no such output folder");
    writeTemplate("sub/page.htm", "sub CT$");
    ASSERT_TRUE(QDir().mkpath(output() + "/sub"));
    ASSERT_TRUE(QFile::link(root() + "/nowhere.htm", templates() + "/broken.htm"));
    start();
    advanceTo(130.0);

    EXPECT_EQ(outputFile("index.html"), "index <key 0>");
    EXPECT_EQ(outputFile("STYLE.CSS"), "style <key 0>");
    EXPECT_EQ(outputFile("notes.txt.bak"), "notes <key 0>");
    EXPECT_EQ(outputFile("logo.gif"), gif);
    EXPECT_EQ(outputFile("status.PHP"), "all_dials.jpg") << "picture mode";
    EXPECT_EQ(outputFile("sub/page.htm"), "sub <key 0>");
    EXPECT_FALSE(outputExists(".hidden.htm"));
    EXPECT_FALSE(outputExists("missing"));
    EXPECT_FALSE(outputExists("broken.htm"));
    EXPECT_EQ(
        countLog("CustomWeb: ***Error*** Couldn't write temporary custom web file. File was: " +
                 output() + "/missing/page.htm"),
        1);
    EXPECT_EQ(
        countLog("CustomWeb: ***Error*** Couldn't write temporary custom web file. File was: " +
                 output() + "/broken.htm"),
        1);
    // Every file that is not hidden, in the walk's order, after the pictures the
    // pages used.
    EXPECT_EQ(queued(),
              (QStringList{"STYLE.CSS", "broken.htm", "index.html", "logo.gif", "missing/page.htm",
                           "notes.txt.bak", "all_dials.jpg", "status.PHP", "sub/page.htm"}));
}

// A pipe would hold the thread for good and /dev/zero would be read until memory ran
// out: both, and files far larger than their kind, are skipped with the reason, and
// the run goes on to its end without them.
TEST_F(WorkerFixture, TheWalkSkipsPipesDevicesAndOversizeFilesAndSaysWhy) {
    writeTemplate("index.htm", "index CT$");
    const qnd::test::HostileEntries pages = qnd::test::makeHostileEntries(
        templates(), QStringLiteral("page.htm"), PageOutput::kTemplateLimit_bytes + 1);
    const qnd::test::HostileEntries pictures = qnd::test::makeHostileEntries(
        templates(), QStringLiteral("logo.gif"), PageOutput::kCopiedFileLimit_bytes + 1);
    ASSERT_FALSE(pages.pipe.isEmpty());
    ASSERT_FALSE(pictures.pipe.isEmpty());
    start();
    advanceTo(130.0);

    EXPECT_EQ(outputFile("index.htm"), "index <key 0>");
    EXPECT_EQ(countLog("CustomWeb: Finished processing custom web pages."), 1);
    const QStringList lines =
        pages.skipLines(QStringLiteral("16 MB")) + pictures.skipLines(QStringLiteral("256 MB"));
    const QStringList paths = pages.all() + pictures.all();
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(countLog("CustomWeb: " + lines[i]), 1) << lines[i].toStdString();
        EXPECT_FALSE(outputExists(QFileInfo(paths[i]).fileName())) << paths[i].toStdString();
    }
    for (const QString& line : host.logLines())
        EXPECT_FALSE(line.contains(QLatin1String("Couldn't write"))) << line.toStdString();
    EXPECT_EQ(queued(), (QStringList{"index.htm"}));
}

TEST_F(WorkerFixture, WithoutATemplateFolderThePicturesAreStillMade) {
    defaults_.set(qnd::setting::CustomWebPageHTMLPath, QString());
    start();
    advanceTo(130.0);
    EXPECT_EQ(countLog("CustomWeb: ***ERROR*** Custom Web pages source path doesn't exist."), 1);
    EXPECT_EQ(countLog(kFinished), 1);
    EXPECT_TRUE(outputExists("all_dials.jpg"));
}

// ---- The web cam ----

class WebCamRun : public WorkerFixture {
protected:
    WebCamRun()
        : mainPort_([this](const qnd::PortMessage& m) {
              messages_.append(m.msgid);
              replyTo_ = m.replyPort;
          }) {
        QDir().mkpath(webFolder());
        for (const char* name : {"webcam.jpg", "webcam320.jpg", "webcam640.jpg"})
            setPicture(name, QByteArray("old ") + name);
        writeTemplate("cam.htm", "WCAM$ WCAM320$");
    }
    void setPicture(const QString& name, const QByteArray& bytes, double age_s = 100.0) {
        const QString path = webFolder() + "/" + name;
        ASSERT_TRUE(qnd::test::writeFile(path, bytes));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-static_cast<qint64>(age_s)),
                      QFileDevice::FileModificationTime);
    }
    /// Runs until the worker asked for the web cam, and answers as the program does.
    void answerRequest() {
        ASSERT_TRUE(qnd::test::waitUntil([&] { return messages_.size() == 2; }));
        EXPECT_EQ(messages_, (QList<int>{kCustomWebThreadHello, kCustomWebVideoFrameWanted}));
        ASSERT_TRUE(replyTo_);
        qnd::PortMessage done;
        done.msgid = kVideoFrameDone;
        replyTo_->post(done);
        replyTo_->post(done);  // a second answer changes nothing
        QCoreApplication::processEvents();
    }

    qnd::MessagePort mainPort_;
    QList<int> messages_;
    QPointer<qnd::MessagePort> replyTo_;
};

TEST_F(WebCamRun, ThePicturesAreCopiedOnceTheCameraRewroteThem) {
    start(&mainPort_);
    advanceTo(128.5);
    EXPECT_EQ(countLog(kFinished), 0) << "the run waits for the web cam";
    answerRequest();
    advanceTo(131.0);
    setPicture("webcam.jpg", "new webcam.jpg", 0.0);
    setPicture("webcam320.jpg", "new webcam320.jpg", 0.0);
    // Polled once a second from the answer at 128.5 s: seen changed at 131.5 s,
    // copied 5 s later.
    advanceTo(136.4);
    EXPECT_FALSE(outputExists("webcam.jpg"));
    advanceTo(136.5);
    EXPECT_EQ(outputFile("webcam.jpg"), "new webcam.jpg");
    EXPECT_EQ(outputFile("webcam320.jpg"), "new webcam320.jpg");
    EXPECT_FALSE(outputExists("webcam640.jpg")) << "no page asked for it";
    EXPECT_TRUE(worker_->needWebCam320());
    EXPECT_FALSE(worker_->needWebCam640());
    EXPECT_EQ(countLog("CustomWeb: Getting web cam image files."), 1);
    EXPECT_EQ(countLog(kFinished), 1);
    EXPECT_EQ(host.logLines().indexOf(kFinished),
              host.logLines().indexOf("CustomWeb: Getting web cam image files.") + 1);
    EXPECT_EQ(host.webcamWindowClosed.load(), 1);
    EXPECT_EQ(queued(), (QStringList{"cam.htm", "webcam.jpg", "webcam320.jpg"}));
}

TEST_F(WebCamRun, AnUnchangedPictureIsCopiedAfterTwentyPolls) {
    start(&mainPort_);
    advanceTo(128.5);
    answerRequest();
    advanceTo(148.4);
    EXPECT_FALSE(outputExists("webcam.jpg"));
    advanceTo(148.5);
    EXPECT_EQ(outputFile("webcam.jpg"), "old webcam.jpg");
}

TEST_F(WebCamRun, WithoutACameraPictureTheStepWaitsTenSecondsAndCopiesWhatThereIs) {
    QFile::remove(webFolder() + "/webcam.jpg");
    start(&mainPort_);
    advanceTo(128.5);
    answerRequest();
    advanceTo(138.4);
    EXPECT_EQ(countLog(kFinished), 0);
    advanceTo(138.5);
    EXPECT_EQ(countLog(kFinished), 1);
    EXPECT_FALSE(outputExists("webcam.jpg"));
    EXPECT_EQ(outputFile("webcam320.jpg"), "old webcam320.jpg");
}

TEST_F(WebCamRun, WithoutAnAnswerTheRunEndsAndTheCycleThatCameMeanwhileFollows) {
    defaults_.set(qnd::setting::customWebUploadRateMenu, 30);
    start(&mainPort_);
    advanceTo(128.5);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return messages_.size() == 2; }));
    // The next cycle was due at 145 s, during the wait for the answer.
    advanceTo(247.9);
    expectTimes(runStarts(), {125.0});
    advanceTo(248.1);
    EXPECT_EQ(countLog(kFinished), 1);
    expectTimes(runStarts(), {125.0, 248.0});
}

TEST_F(WorkerFixture, APageWithoutWebCamMacrosNeverAsksForTheCamera) {
    qnd::MessagePort mainPort([](const qnd::PortMessage& m) {
        if (m.msgid != kCustomWebThreadHello) ADD_FAILURE() << "unexpected message " << m.msgid;
    });
    writeTemplate("plain.htm", "CT$");
    source.webCamStatus = 2;
    start(&mainPort);
    advanceTo(130.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(countLog("CustomWeb: Generating web cam picture."), 0);
    EXPECT_EQ(countLog(kFinished), 1);
}

// ---- The web gauge panel ----

TEST_F(WorkerFixture, ThePanelIsTickedTwiceASecondAndTenTimesDuringTheWait) {
    defaults_.set(qnd::setting::CustomWebPagesSync, true);
    GaugeDriver* driver = start().webGaugeDriver();
    ASSERT_NE(driver, nullptr);
    advanceTo(10.0);
    EXPECT_EQ(host.ticks.load(), 0) << "no panel bound yet";
    driver->GaugesThreadThreadMethod(reinterpret_cast<currentConditionsView*>(0x1));
    advanceTo(20.0);
    EXPECT_EQ(host.ticks.load(), 20);
    driver->stopUpdate();
    advanceTo(30.0);
    EXPECT_EQ(host.ticks.load(), 20);
    driver->startUpdate();
    host.ticks = 0;
    advanceTo(135.0);
    EXPECT_NEAR(host.ticks.load(), 95 * 2 + 10 * 10, 2);
}

// ---- On a real worker thread ----

TEST_F(PagesFixture, OnItsThreadTheWorkerSaysHelloAndRunsItsCycle) {
    defaults_.set(qnd::setting::CustomWebPagesEnabled, true);
    defaults_.set(qnd::setting::CustomWebPagesSync, true);
    writeTemplate("index.htm", "CT$");
    QList<int> hellos;
    qnd::MessagePort mainPort([&](const qnd::PortMessage& m) { hellos.append(m.msgid); });
    qnd::WorkerThread thread(QStringLiteral("custom web pages"));
    auto* worker = thread.start(std::make_unique<CustomWebPagesWorker>(
        host, source, nullptr, defaults_, clock_, PagesCollaborators{}));
    ASSERT_NE(worker, nullptr);
    thread.post([worker, &mainPort] { worker->customWebPagesThreadMethod(&mainPort); });
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !hellos.isEmpty(); }));
    EXPECT_EQ(hellos, QList<int>{kCustomWebThreadHello});

    auto logged = [&](const QString& line) { return host.logLines().contains(line); };
    clock_.advance(125.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return logged(kPrimed); }));
    worker->weatherSync();  // from this thread, as the main thread calls it
    // Each step of the run is a timer armed on the worker's thread: move on until
    // it has finished.
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        clock_.advance(0.1);
        return logged(kFinished);
    }));
    EXPECT_EQ(outputFile("index.htm"), "<key 0>");
    ASSERT_TRUE(thread.quitAndWait(std::chrono::seconds(20)));
}

}  // namespace
}  // namespace pagestest
