// The publishing workers' common skeleton on a driven clock: the hello and the alive
// messages, the first cycle and its re-arming, the forced cycle, the count-down and
// the starting states, the user's switch, the prefixed and gated log lines, the
// words of the status codes, and the hand-over of a cycle to the worker's thread.

#include "publish/worker/WorkerSkeleton.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/Clock.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerThread.h"
#include "publish/worker/WorkerStatus.h"
#include "support/CaseNames.h"
#include "support/RecordingPublishHost.h"
#include "support/TestSupport.h"

namespace {

using qnd::publish::StatusPanel;
using qnd::publish::WorkerSkeleton;
using qnd::publish::WorkerStatusReport;
using qnd::test::PrintTo;
namespace status = qnd::publish::status;

constexpr double kStart_s = 1700000000.0;

/// The smallest worker: each cycle notes the clock's time and the thread it ran on.
class TestWorker : public QObject {
public:
    TestWorker(qnd::Clock& clock, qnd::test::RecordingPublishHost& host,
               WorkerSkeleton::Profile profile)
        : skeleton(*this, clock, host, std::move(profile), [this, &clock] {
              cycles.append(clock.now() - kStart_s);
              ranOn.store(QThread::currentThread());
          }) {}

    WorkerSkeleton skeleton;
    QList<double> cycles;
    std::atomic<QThread*> ranOn{nullptr};
};

/// A worker's profile with its first cycle `firstCycle_s` after its start.
WorkerSkeleton::Profile profileFor(double firstCycle_s) {
    WorkerSkeleton::Profile p;
    p.logPrefix = QStringLiteral("CWOP: ");
    p.helloId = kCWOPThreadHello;
    p.firstCycle_s = firstCycle_s;
    return p;
}

class WorkerSkeletonTest : public ::testing::Test {
protected:
    std::unique_ptr<TestWorker> make(WorkerSkeleton::Profile profile) {
        return std::make_unique<TestWorker>(clock, host, std::move(profile));
    }
    static WorkerSkeleton::Profile profile() { return profileFor(1.0); }
    QList<int> reportedStates() const {
        QList<int> states;
        for (const WorkerStatusReport& r : host.reports()) states << r.state;
        return states;
    }

    qnd::ManualClock clock{kStart_s};
    qnd::test::RecordingPublishHost host;
};

TEST_F(WorkerSkeletonTest, SaysHelloFromItsOwnPortAndSendsAliveMessagesAtItsPeriod) {
    QList<qnd::PortMessage> received;
    qnd::MessagePort mainPort([&](const qnd::PortMessage& m) { received << m; });
    auto p = profile();
    p.aliveId = kCWOPAlive;
    p.alivePeriod_s = 120.0;
    auto worker = make(p);
    worker->skeleton.start(&mainPort);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0].msgid, kCWOPThreadHello);
    EXPECT_EQ(received[0].replyPort.data(), worker->skeleton.port());
    EXPECT_EQ(worker->skeleton.distantPort(), &mainPort);

    // Alive messages go whatever the worker's state, stopped or not.
    worker->skeleton.emergencyStop();
    clock.advance(359.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return received.size() == 3; }));
    clock.advance(1.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return received.size() == 4; }));
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(received[i].msgid, kCWOPAlive);
        EXPECT_EQ(received[i].replyPort.data(), worker->skeleton.port());
    }
}

TEST_F(WorkerSkeletonTest, CyclesComeWhenArmedAndARearmReplacesThePendingCycle) {
    auto p = profile();
    p.firstCycle_s = 125.0;
    auto worker = make(p);
    worker->skeleton.start(nullptr);
    EXPECT_EQ(worker->skeleton.pendingCycleIn(), 125.0);
    clock.advance(125.0);
    EXPECT_EQ(worker->cycles, QList<double>{125.0});
    EXPECT_EQ(worker->skeleton.pendingCycleIn(), -1.0) << "a cycle arms its own successor";

    worker->skeleton.armCycle(60.0);
    clock.advance(10.0);
    worker->skeleton.forceUpdate();
    EXPECT_NEAR(worker->skeleton.pendingCycleIn(), 0.2, 1e-6);
    clock.advance(100.0);
    ASSERT_EQ(worker->cycles.size(), 2) << "the forced cycle replaced the 60-s one";
    EXPECT_NEAR(worker->cycles[1], 135.2, 1e-6);
}

TEST_F(WorkerSkeletonTest, StartingStateAndCountDown) {
    struct Case {
        const char* name;
        int countDownEnd;
        bool enabled;
        int firstState;
        int steps;  // count-down reports before the first real cycle
    };
    const Case cases[] = {
        {"weather service enabled", status::kWeatherServiceCountDown, true, 0, 89},
        {"custom CGI enabled", status::kCustomCGICountDown, true, 0, 74},
        {"disabled at start", status::kWeatherServiceCountDown, false, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnd::test::RecordingPublishHost caseHost;
        auto p = profile();
        p.countDownEnd = c.countDownEnd;
        bool realCycle = false;
        std::unique_ptr<WorkerSkeleton> skeleton;
        QObject owner;
        skeleton = std::make_unique<WorkerSkeleton>(owner, clock, caseHost, p, [&] {
            if (skeleton->countDown()) return;
            realCycle = true;
        });
        const double began = clock.now();
        skeleton->start(nullptr, c.enabled);
        for (int step = 0; step < 500 && !realCycle; ++step) clock.advance(1.0);
        ASSERT_TRUE(realCycle);
        const auto reports = caseHost.reports();
        ASSERT_EQ(reports.size(), c.steps + 1);
        for (int i = 0; i < reports.size(); ++i)
            EXPECT_EQ(reports[i].state, i == 0 ? c.firstState : i) << i;
        // The first real cycle comes N + 1 seconds after the thread began.
        EXPECT_EQ(clock.now() - began, c.steps + 1.0);
    }
}

TEST_F(WorkerSkeletonTest, TheUsersSwitchStoresTheSettingAndReportsEveryTime) {
    struct Case {
        int command;
        QList<bool> stored;
        int state;
        double cycleIn;
    };
    const Case cases[] = {
        {1, {true}, status::kRunning, -1.0},
        {0, {false}, status::kDisabled, -1.0},
        {2, {}, 7, 0.2},
        {3, {}, 7, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        qnd::test::RecordingPublishHost caseHost;
        QObject owner;
        WorkerSkeleton skeleton(owner, clock, caseHost, profile(), {});
        skeleton.setState(7);
        QList<bool> stored;
        WorkerStatusReport counters;
        counters.packets_sent = 12;
        skeleton.userRunState(
            c.command, [&](bool on) { stored << on; }, counters);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(skeleton.currentState(), c.state);
        ASSERT_EQ(caseHost.reports().size(), 1);
        EXPECT_EQ(caseHost.reports()[0].state, c.state);
        EXPECT_EQ(caseHost.reports()[0].packets_sent, 12);
        EXPECT_NEAR(skeleton.pendingCycleIn(), c.cycleIn, 1e-6);
    }
}

TEST_F(WorkerSkeletonTest, LogLinesCarryThePrefixAndGoOnlyWhileTheGateIsOpen) {
    bool open = true;
    auto p = profile();
    p.logPrefix = QStringLiteral("FTP2: ");
    p.logWhile = [&] { return open; };
    auto worker = make(p);
    worker->skeleton.log(QStringLiteral("one"));
    open = false;
    worker->skeleton.log(QStringLiteral("two"));
    EXPECT_EQ(host.lines(), QStringList{QStringLiteral("FTP2: one")});

    p.logPrefix.clear();
    p.logWhile = {};
    auto silent = make(p);
    silent->skeleton.log(QStringLiteral("three"));
    EXPECT_EQ(host.lines().size(), 1) << "a worker without a prefix writes no lines";
}

TEST_F(WorkerSkeletonTest, TheSwitchesOfStationDataAndSupervision) {
    auto worker = make(profile());
    EXPECT_FALSE(worker->skeleton.stopped());
    worker->skeleton.setRunState(false);
    EXPECT_TRUE(worker->skeleton.stopped());
    worker->skeleton.setRunState(true);
    worker->skeleton.emergencyStop();
    EXPECT_TRUE(worker->skeleton.stopped()) << "only the next setRunState(true) clears it";
    worker->skeleton.setRunState(true);
    EXPECT_FALSE(worker->skeleton.stopped());
}

TEST_F(WorkerSkeletonTest, ACycleFiredOnAnotherThreadRunsOnTheWorkersThread) {
    qnd::WorkerThread thread(QStringLiteral("skeleton test"));
    TestWorker* worker = thread.start(std::make_unique<TestWorker>(clock, host, profile()));
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(thread.post([worker] { worker->skeleton.start(nullptr); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->skeleton.pendingCycleIn() >= 0.0; }));
    clock.advance(1.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->ranOn.load() != nullptr; }));
    EXPECT_EQ(worker->ranOn.load(), thread.thread());
}

TEST_F(WorkerSkeletonTest, ACycleThatWasReplacedAfterItFiredRunsNothing) {
    // The old cycle fires on this thread and is handed to the worker's thread, which
    // is busy; meanwhile the cycle is re-armed. Only the new one may run.
    qnd::WorkerThread thread(QStringLiteral("skeleton test"));
    TestWorker* worker = thread.start(std::make_unique<TestWorker>(clock, host, profile()));
    ASSERT_TRUE(thread.post([worker] { worker->skeleton.start(nullptr); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->skeleton.pendingCycleIn() >= 0.0; }));
    std::atomic<bool> release{false};
    ASSERT_TRUE(thread.post([&] {
        while (!release.load()) QThread::yieldCurrentThread();
    }));
    clock.advance(1.0);
    worker->skeleton.armCycle(30.0);
    release.store(true);
    std::atomic<bool> drained{false};
    ASSERT_TRUE(thread.post([&] { drained.store(true); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return drained.load(); }));
    EXPECT_TRUE(worker->cycles.isEmpty());
    clock.advance(30.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->ranOn.load() != nullptr; }));
}

TEST_F(WorkerSkeletonTest, AForcedCycleIsNotPutOffByTheCycleThatWasRunning) {
    // The user forces a cycle while one runs on the worker's thread, which then arms
    // its own successor 30 s ahead: before the forced cycle fired, or after it fired
    // and while it waits for the worker's thread. The forced cycle runs all the same.
    struct Case {
        const char* name;
        bool firedBeforeTheRearm;
    };
    for (const Case c : {Case{"still armed", false}, Case{"fired, handed over", true}}) {
        SCOPED_TRACE(c.name);
        qnd::ManualClock caseClock{kStart_s};
        qnd::WorkerThread thread(QStringLiteral("skeleton test"));
        TestWorker* worker =
            thread.start(std::make_unique<TestWorker>(caseClock, host, profileFor(10.0)));
        ASSERT_NE(worker, nullptr);
        ASSERT_TRUE(thread.post([worker] { worker->skeleton.start(nullptr); }));
        ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->skeleton.pendingCycleIn() >= 0.0; }));
        std::atomic<bool> release{false};
        ASSERT_TRUE(thread.post([&] {
            while (!release.load()) QThread::yieldCurrentThread();
        }));

        worker->skeleton.forceUpdate();
        if (c.firedBeforeTheRearm) caseClock.advance(0.2);
        worker->skeleton.armCycle(30.0);
        if (!c.firedBeforeTheRearm) {
            EXPECT_NEAR(worker->skeleton.pendingCycleIn(), 0.2, 1e-6);
            caseClock.advance(0.2);
        }
        release.store(true);
        ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->ranOn.load() != nullptr; }));
        ASSERT_EQ(worker->cycles.size(), 1);
        EXPECT_NEAR(worker->cycles[0], 0.2, 1e-6);
    }
}

/// A driven clock that moves on once, by `jump_s`, at the next timer started on it:
/// just before the timer takes its time, or just after. As a test's thread does when
/// it drives the clock while a worker's thread arms a cycle.
class JumpingClock final : public qnd::Clock {
public:
    enum class When { BeforeTheTimer, AfterTheTimer };
    explicit JumpingClock(double start_s) : inner(start_s) {}

    void jumpAtTheNextTimer(double jump_s, When when) {
        jump_s_ = jump_s;
        when_ = when;
    }
    double now() const override { return inner.now(); }
    std::shared_ptr<qnd::Timer> startTimer(double delay_s, double interval_s,
                                           std::function<void()> action) override {
        const double jump_s = std::exchange(jump_s_, 0.0);
        if (when_ == When::BeforeTheTimer) inner.advance(jump_s);
        auto timer = inner.startTimer(delay_s, interval_s, std::move(action));
        if (when_ == When::AfterTheTimer) inner.advance(jump_s);
        return timer;
    }

    qnd::ManualClock inner;

private:
    // Set before the worker's thread is given the start, which then reads it.
    double jump_s_ = 0.0;
    When when_ = When::BeforeTheTimer;
};

struct JumpCase {
    const char* name;
    JumpingClock::When when;
    double firesAt_s;  ///< after the start
};

class ClockMovingWhileACycleIsArmed : public ::testing::TestWithParam<JumpCase> {};

// Driven on until the cycle is due, the clock reaches the cycle's timer: the cycle
// runs, at its timer's time, and nothing is pending after it.
TEST_P(ClockMovingWhileACycleIsArmed, TheCycleIsDueNoEarlierThanItsTimer) {
    const JumpCase& c = GetParam();
    JumpingClock clock(kStart_s);
    qnd::test::RecordingPublishHost host;
    TestWorker worker(clock, host, profileFor(10.0));
    clock.jumpAtTheNextTimer(0.5, c.when);
    worker.skeleton.start(nullptr);
    for (int step = 0; step < 100 && worker.skeleton.pendingCycleIn() > 0.0; ++step)
        clock.inner.advance(0.5);
    EXPECT_EQ(worker.cycles, QList<double>{c.firesAt_s});
    EXPECT_EQ(worker.skeleton.pendingCycleIn(), -1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockMovingWhileACycleIsArmed,
    ::testing::Values(JumpCase{"BeforeTheTimer", JumpingClock::When::BeforeTheTimer, 10.5},
                      JumpCase{"AfterTheTimer", JumpingClock::When::AfterTheTimer, 10.0}),
    [](const ::testing::TestParamInfo<JumpCase>& jump) { return std::string(jump.param.name); });

// Fired on the test's thread while the worker's thread is busy, the cycle waits to
// be taken: it is no longer pending, so a test driving the clock on until the cycle
// is due moves it no further meanwhile.
TEST(WorkerSkeletonHandOver, AFiredCycleIsNoLongerPendingWhileItWaitsForTheWorkersThread) {
    JumpingClock clock(kStart_s);
    qnd::test::RecordingPublishHost host;
    qnd::WorkerThread thread(QStringLiteral("skeleton test"));
    TestWorker* worker = thread.start(std::make_unique<TestWorker>(clock, host, profileFor(10.0)));
    ASSERT_NE(worker, nullptr);
    // The due time then lies half a second beyond the timer.
    clock.jumpAtTheNextTimer(0.5, JumpingClock::When::AfterTheTimer);
    ASSERT_TRUE(thread.post([worker] { worker->skeleton.start(nullptr); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->skeleton.pendingCycleIn() >= 0.0; }));
    std::atomic<bool> release{false};
    ASSERT_TRUE(thread.post([&] {
        while (!release.load()) QThread::yieldCurrentThread();
    }));
    clock.inner.advance(9.6);
    EXPECT_EQ(worker->skeleton.pendingCycleIn(), -1.0);
    release.store(true);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->ranOn.load() != nullptr; }));
    EXPECT_EQ(worker->ranOn.load(), thread.thread());
}

TEST(WorkerStatusWords, EachPanelWordsTheCodesOfItsTable) {
    struct Case {
        StatusPanel panel;
        int code;
        const char* words;
    };
    const Case cases[] = {
        {StatusPanel::WeatherService, 0, "Starting..."},
        {StatusPanel::WeatherService, 1, "Starting in 88..."},
        {StatusPanel::WeatherService, 89, "Starting in 0..."},
        {StatusPanel::CustomCGI, 4, "Starting in 70..."},
        {StatusPanel::CustomCGI, 75, "Error"},
        {StatusPanel::WeatherService, 100, "Disabled"},
        {StatusPanel::CustomCGI, 200, "Running"},
        {StatusPanel::WeatherService, 201, "Running (Historical)"},
        {StatusPanel::CustomCGI, 201, "Error"},
        {StatusPanel::WeatherService, 500, "Pwd/I.D. Error"},
        {StatusPanel::CustomCGI, 500, "Error: No URL"},
        {StatusPanel::WeatherService, 510, "No Password"},
        {StatusPanel::WeatherService, 700, "Server busy/unavailable"},
        {StatusPanel::CustomCGI, 700, "Server busy"},
        {StatusPanel::CustomCGI, 710, "No Response"},
        {StatusPanel::WeatherService, 711, "No Reply"},
        {StatusPanel::CustomCGI, 712, "No Connection"},
        {StatusPanel::WeatherService, 720, "Pwd/I.D. Error"},
        {StatusPanel::CustomCGI, 720, "Error"},
        {StatusPanel::CustomCGI, 730, "Server not found. Check your URL above"},
        {StatusPanel::WeatherService, 730, "Error"},
        {StatusPanel::CustomCGI, 731, "Malformed URL. Check your URL above"},
        {StatusPanel::WeatherService, 800, "No Internet?"},
        {StatusPanel::CustomCGI, 810, "Error - Unexpected response from server"},
        {StatusPanel::WeatherService, 810, "Error"},
        {StatusPanel::WeatherService, 990, "Error"},
        {StatusPanel::CustomCGI, -3, "Error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qnd::publish::statusWords(c.panel, c.code), QString::fromLatin1(c.words))
            << c.code << (c.panel == StatusPanel::CustomCGI ? " CGI" : " weather");
    }
}

}  // namespace
