// The simple web pages worker on a driven clock: when timed runs come (the first
// cycle, the minute cycle, the upload interval, the switches), the preferences'
// view and upload buttons, requests that come during a run, the pause between
// pictures, the order of a run's steps; and once on a real worker thread.

#include "publish/simple/SimpleWebPagesWorker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <memory>

#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerThread.h"
#include "simple_fixture.h"
#include "support/CaseNames.h"

namespace simpletest {
namespace {

using qnd::test::PrintTo;

const QString kGenerating = QStringLiteral("Generating simple web pages.");
const QString kFinished = QStringLiteral("Finished generating simple web pages.");
/// One location: nine graphs and the gauge panel, 0.2 s apart.
constexpr double kOneLocationRun_s = 2.0;

class WorkerTest : public SimpleFixture {
protected:
    WorkerTest() {
        defaults_.set(qnd::setting::webPageMasterSwitch, true);
        defaults_.set(qnd::setting::FTPEnabled, true);
        defaults_.set(qnd::setting::FTPUploadRateMenu, 0);
        host.onLog = [this](const QString& text) {
            QMutexLocker lock(&mutex_);
            if (text == kGenerating) runStarts_.append(clock_.now() - kNow);
            if (text == kFinished) uploadsAtEnd_.append(host.uploads().size());
        };
    }

    /// The worker, started as its thread method starts it on this thread.
    SimpleWebPagesWorker& start() {
        worker_ = std::make_unique<SimpleWebPagesWorker>(
            host, defaults_, clock_, SimpleWebPagesWorker::Options{150.0, templates()});
        worker_->SimpleWebPagesThreadMethod(nullptr);
        return *worker_;
    }
    /// A hair past the time, so that a timer due then fires whatever the rounding of
    /// the pauses that led to it.
    void advanceTo(double since_s) { clock_.advanceTo(kNow + since_s + 1e-4); }
    /// Runs the requests the buttons queued to this thread.
    static void deliver() { QCoreApplication::processEvents(); }

    /// Seconds after the start at which runs began.
    QList<double> runStarts() {
        QMutexLocker lock(&mutex_);
        return runStarts_;
    }
    /// How many files had been queued for upload when each run finished.
    QList<int> uploadsAtEnd() {
        QMutexLocker lock(&mutex_);
        return uploadsAtEnd_;
    }

    std::unique_ptr<SimpleWebPagesWorker> worker_;

private:
    QMutex mutex_;
    QList<double> runStarts_;
    QList<int> uploadsAtEnd_;
};

void expectTimes(const QList<double>& actual, const QList<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3) << "run " << i;
}

// ---- Timed runs ----

struct CycleCase {
    const char* name;
    int rateMenu;
    bool ready;
    bool run;
    bool master;
    double until;
    QList<double> runsAt;
};

class TimedRuns : public WorkerTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(TimedRuns, ComeAtTheFirstCycleAfterTheIntervalHasPassed) {
    const CycleCase& c = GetParam();
    defaults_.set(qnd::setting::FTPUploadRateMenu, c.rateMenu);
    defaults_.set(qnd::setting::webPageMasterSwitch, c.master);
    host.ready = c.ready;
    start().setRunState(c.run);
    advanceTo(c.until);
    expectTimes(runStarts(), c.runsAt);
    // Every timed run queues the one location's sixteen files.
    QList<int> queued;
    for (qsizetype i = 1; i <= c.runsAt.size(); ++i) queued.append(static_cast<int>(16 * i));
    EXPECT_EQ(uploadsAtEnd(), queued);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimedRuns,
    ::testing::Values(
        // 2 s after the first cycle at 150 s, then the first minute cycle's step at
        // least 15 minutes after the last run began.
        CycleCase{"FifteenMinutes", 0, true, true, true, 2000.0, {152.0, 1052.0, 1952.0}},
        CycleCase{"AnHour", 1, true, true, true, 4000.0, {152.0, 3752.0}},
        CycleCase{"TwelveHours", 5, true, true, true, 44000.0, {152.0, 43352.0}},
        // Beyond the menu: the nearest end of the table.
        CycleCase{"PastTheMenu", 12, true, true, true, 1100.0, {152.0, 1052.0}},
        CycleCase{"BeforeTheMenu", -3, true, true, true, 1100.0, {152.0, 1052.0}},
        CycleCase{"NotReady", 0, false, true, true, 2000.0, {}},
        CycleCase{"Stopped", 0, true, false, true, 2000.0, {}},
        CycleCase{"PagesSwitchedOff", 0, true, true, false, 2000.0, {}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(WorkerTest, AProgramThatBecomesReadyRunsAtItsNextCycle) {
    host.ready = false;
    start();
    advanceTo(400.0);
    host.ready = true;
    advanceTo(500.0);
    expectTimes(runStarts(), {452.0});
}

TEST_F(WorkerTest, WithFTPOffTimedRunsGenerateAndQueueNothing) {
    defaults_.set(qnd::setting::FTPEnabled, false);
    start();
    advanceTo(1100.0);
    expectTimes(runStarts(), {152.0, 1052.0});
    EXPECT_TRUE(host.uploads().isEmpty());
    EXPECT_TRUE(webExists("conditions1.html"));
}

TEST_F(WorkerTest, WithoutAStationTheFirstCycleEndsTheCyclesButTheButtonsWork) {
    host.haveStation = false;
    start();
    advanceTo(150.0);
    EXPECT_EQ(clock_.pendingTimers(), 0) << "no cycle armed any more";
    worker_->viewWebPages();
    deliver();
    advanceTo(5000.0);
    expectTimes(runStarts(), {150.0});
    EXPECT_TRUE(webExists("index.html"));
}

// ---- The preferences' buttons ----

TEST_F(WorkerTest, WithThePagesSwitchedOffTheButtonsStillGenerate) {
    defaults_.set(qnd::setting::webPageMasterSwitch, false);
    start();
    advanceTo(300.0);
    worker_->viewWebPages();
    deliver();
    advanceTo(310.0);
    EXPECT_TRUE(webExists("index.html"));
    EXPECT_TRUE(host.uploads().isEmpty()) << "view generates only";
    worker_->uploadNow();
    deliver();
    advanceTo(320.0);
    expectTimes(runStarts(), {300.0, 310.0});
    EXPECT_EQ(uploadsAtEnd(), (QList<int>{0, 16}));
}

TEST_F(WorkerTest, UploadNowRunsInsideTheIntervalAndStartsItAfresh) {
    start();
    advanceTo(400.0);
    worker_->uploadNow();
    deliver();
    // 1292 s is 14.9 minutes after the forced run: the timed run waits a minute more.
    advanceTo(1400.0);
    expectTimes(runStarts(), {152.0, 400.0, 1352.0});
    EXPECT_EQ(uploadsAtEnd(), (QList<int>{16, 32, 48}));
}

TEST_F(WorkerTest, AViewLeavesTheIntervalAlone) {
    start();
    advanceTo(400.0);
    worker_->viewWebPages();
    deliver();
    advanceTo(1100.0);
    expectTimes(runStarts(), {152.0, 400.0, 1052.0});
    EXPECT_EQ(uploadsAtEnd(), (QList<int>{16, 16, 32}));
}

TEST_F(WorkerTest, ButtonsPressedDuringARunRunAfterItOnceEachInTheirOrder) {
    start();
    advanceTo(152.5);
    ASSERT_EQ(runStarts().size(), 1);
    worker_->uploadNow();
    worker_->viewWebPages();
    worker_->uploadNow();
    deliver();
    advanceTo(152.0 + 3 * kOneLocationRun_s + 10.0);
    expectTimes(runStarts(), {152.0, 154.0, 156.0});
    EXPECT_EQ(uploadsAtEnd(), (QList<int>{16, 32, 32})) << "the upload first, then the view";
    EXPECT_EQ(host.busyStates(), (QStringList{"set", "clear", "set", "clear", "set", "clear"}));
}

TEST_F(WorkerTest, ATimedStepDuringARunIsSkipped) {
    start();
    // A view from 1051 s to 1053 s covers the timed step due at 1052 s.
    advanceTo(1051.0);
    worker_->viewWebPages();
    deliver();
    advanceTo(1200.0);
    expectTimes(runStarts(), {152.0, 1051.0, 1112.0});
}

// ---- One run ----

TEST_F(WorkerTest, EachPictureIsDrawnOnlyAfterTheClockMovedAFifthOfASecond) {
    setInUse(true, false, true);
    start();
    advanceTo(160.0);
    const auto drawn = host.drawn();
    ASSERT_EQ(drawn.size(), 19);
    EXPECT_NEAR(drawn.first().at_s - kNow, 152.0, 1e-3) << "right after the pages";
    for (qsizetype i = 1; i < drawn.size(); ++i)
        EXPECT_NEAR(drawn[i].at_s - drawn[i - 1].at_s, 0.2, 1e-6) << "picture " << i;
}

TEST_F(WorkerTest, ARunIsBusyThenQueuesThenEndsTheBusyStateThenSaysFinished) {
    QStringList events;
    host.onLog = [&](const QString& text) {
        events << text + QStringLiteral(" (busy: %1)").arg(host.busyStates().join(','));
    };
    host.onUpload = [&](const QString&, int) {
        if (!events.last().startsWith("uploads"))
            events << QStringLiteral("uploads (busy: %1)").arg(host.busyStates().join(','));
    };
    start();
    advanceTo(152.0 + kOneLocationRun_s - 0.1);
    EXPECT_EQ(events, QStringList{kGenerating + " (busy: set)"}) << "the pictures are not done";
    advanceTo(200.0);
    EXPECT_EQ(events, (QStringList{kGenerating + " (busy: set)", "uploads (busy: set)",
                                   kFinished + " (busy: set,clear)"}));
}

TEST_F(WorkerTest, OtherPortMessagesAreIgnored) {
    QList<int> received;
    QPointer<qnd::MessagePort> workerPort;
    qnd::MessagePort mainPort([&](const qnd::PortMessage& m) {
        received.append(m.msgid);
        workerPort = m.replyPort;
    });
    worker_ = std::make_unique<SimpleWebPagesWorker>(
        host, defaults_, clock_, SimpleWebPagesWorker::Options{150.0, templates()});
    worker_->SimpleWebPagesThreadMethod(&mainPort);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<int>{kSimpleWebThreadHello});
    ASSERT_TRUE(workerPort);
    qnd::PortMessage stray;
    stray.msgid = 611;
    workerPort->post(stray);
    deliver();
    advanceTo(200.0);
    expectTimes(runStarts(), {152.0});
}

// ---- On its own thread ----

TEST_F(WorkerTest, OnItsOwnThreadTheCycleAndTheButtonsRunThere) {
    QList<int> received;
    QPointer<qnd::MessagePort> workerPort;
    qnd::MessagePort mainPort([&](const qnd::PortMessage& m) {
        received.append(m.msgid);
        workerPort = m.replyPort;
    });
    QMutex threadsMutex;
    QList<QThread*> runThreads;
    host.onLog = [&](const QString& text) {
        if (text != kGenerating) return;
        QMutexLocker lock(&threadsMutex);
        runThreads.append(QThread::currentThread());
    };
    const auto runs = [&] {
        QMutexLocker lock(&threadsMutex);
        return runThreads.size();
    };

    qnd::WorkerThread thread(QStringLiteral("simple pages"));
    SimpleWebPagesWorker* worker = thread.start(std::make_unique<SimpleWebPagesWorker>(
        host, defaults_, clock_, SimpleWebPagesWorker::Options{150.0, templates()}));
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(
        thread.post([worker, &mainPort] { worker->SimpleWebPagesThreadMethod(&mainPort); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<int>{kSimpleWebThreadHello});
    ASSERT_TRUE(qnd::test::waitUntil([&] { return clock_.pendingTimers() == 1; }));

    // The clock is driven from here, one timer at a time; each timer's work is
    // handed to the worker's thread, which arms the next timers there.
    const auto fireNext = [&](double dueSince_s, int pendingAfter) {
        EXPECT_NEAR(clock_.nextFireTime() - kNow, dueSince_s, 1e-3);
        clock_.advanceTo(clock_.nextFireTime());
        return qnd::test::waitUntil([&] { return clock_.pendingTimers() == pendingAfter; });
    };
    ASSERT_TRUE(fireNext(150.0, 2)) << "the next cycle and the timed step";
    ASSERT_TRUE(fireNext(152.0, 2)) << "the next cycle and the first picture's pause";
    for (int picture = 1; picture <= 10; ++picture)
        ASSERT_TRUE(fireNext(152.0 + 0.2 * picture, picture < 10 ? 2 : 1)) << picture;
    ASSERT_TRUE(qnd::test::waitUntil([&] { return host.countLog(kFinished) == 1; }));
    EXPECT_EQ(host.uploads().size(), 16);

    worker->viewWebPages();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return runs() == 2; }));
    {
        QMutexLocker lock(&threadsMutex);
        EXPECT_EQ(runThreads, (QList<QThread*>{thread.thread(), thread.thread()}));
    }
    EXPECT_TRUE(qnd::test::waitUntil([&] { return clock_.pendingTimers() == 2; }));
    EXPECT_TRUE(thread.quitAndWait(std::chrono::seconds(20)));
}

}  // namespace
}  // namespace simpletest
