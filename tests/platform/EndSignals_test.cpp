// The end signals handed to the program's thread: the handler only writes, the
// call comes on the event loop, once; a repeat never takes the system's action
// (this test process lives through it) and only cuts short a quit's wait.

#include "platform/EndSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <chrono>
#include <csignal>

#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

/// The handler now installed for `signal`.
void (*actionOf(int signal))(int) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

constexpr int kAll[] = {SIGINT, SIGTERM, SIGHUP};

int otherThan(int signal) {
    return signal == SIGTERM ? SIGINT : SIGTERM;
}

class EndSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(EndSignalsTest, ASignalBecomesOneCallAndARepeatLeavesTheProcessAlone) {
    const int signal = GetParam();
    QList<int> received;
    {
        qnd::EndSignals signals([&](int s) { received.append(s); });
        ASSERT_TRUE(signals.start().ok());
        for (const int s : kAll) EXPECT_NE(actionOf(s), SIG_DFL) << s;

        ASSERT_EQ(::raise(signal), 0);
        // Nothing of the program ran in the handler: the call waits for the event loop.
        EXPECT_TRUE(received.isEmpty());
        ASSERT_TRUE(qnd::test::waitUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QList<int>{signal});
        // The program is quitting, and a repeat of any of them must not end it.
        for (const int s : kAll) EXPECT_NE(actionOf(s), SIG_DFL) << s;

        for (const int s : {signal, otherThan(signal)}) {
            ASSERT_EQ(::raise(s), 0);
            // Seen by a quit that waits, and taken: it makes no call.
            EXPECT_TRUE(signals.waitForAnother(60s)) << s;
        }
        EXPECT_EQ(received, QList<int>{signal});
    }
    for (const int s : kAll) EXPECT_EQ(actionOf(s), SIG_DFL) << s;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGINT    ? "SIGINT"
                                                : p.param == SIGTERM ? "SIGTERM"
                                                                     : "SIGHUP");
                         });

// Two signals at once (Ctrl-C pressed twice, a time limit that signals the process
// and then its group): the quit the first starts sees the second while it waits,
// also when it ran events first (to show its window) and so let the loop read it.
class EndSignalsTwice : public ::testing::TestWithParam<bool> {};

TEST_P(EndSignalsTwice, TheSecondCutsTheQuitsWaitShort) {
    const bool runsEventsFirst = GetParam();
    QList<int> received;
    QList<bool> cutShort;
    qnd::EndSignals* self = nullptr;
    qnd::EndSignals signals([&](int s) {
        received.append(s);
        if (runsEventsFirst) {
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        }
        cutShort.append(self->waitForAnother(60s));
    });
    self = &signals;
    ASSERT_TRUE(signals.start().ok());

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<int>{SIGTERM});
    EXPECT_EQ(cutShort, QList<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(Quits, EndSignalsTwice, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "RunningEventsFirst" : "WaitingAtOnce");
                         });

// A quit from the menu waits its whole time when nobody signals.
TEST(EndSignals, WithoutASignalTheWaitRunsItsTime) {
    qnd::EndSignals signals([](int) {});
    ASSERT_TRUE(signals.start().ok());
    EXPECT_FALSE(signals.waitForAnother(50ms));

    qnd::EndSignals unstarted([](int) {});
    EXPECT_FALSE(unstarted.waitForAnother(50ms));
}

TEST(EndSignals, OnlyOneNotifierHandlesThem) {
    qnd::EndSignals first([](int) {});
    ASSERT_TRUE(first.start().ok());
    qnd::EndSignals second([](int) {});
    const qnd::Status status = second.start();
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.message().isEmpty());
}

}  // namespace
