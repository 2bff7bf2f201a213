// The end signals handed to the program's thread: the handler only writes, the
// call comes on the event loop, and from the first signal handled on the system's
// own action is back, so that a second signal ends the process at once.

#include "platform/EndSignals.h"

#include <gtest/gtest.h>

#include <QList>
#include <csignal>

#include "support/TestSupport.h"

namespace {

/// The handler now installed for `signal`.
void (*actionOf(int signal))(int) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

class EndSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(EndSignalsTest, ASignalBecomesACallAndTheNextOneEndsAtOnce) {
    const int signal = GetParam();
    QList<int> received;
    {
        qnd::EndSignals signals([&](int s) { received.append(s); });
        ASSERT_TRUE(signals.start().ok());
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) EXPECT_NE(actionOf(s), SIG_DFL) << s;

        ASSERT_EQ(::raise(signal), 0);
        // Nothing of the program ran in the handler: the call waits for the event loop.
        EXPECT_TRUE(received.isEmpty());
        ASSERT_TRUE(qnd::test::waitUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QList<int>{signal});
        // The program is quitting: every end signal takes the system's action again.
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(actionOf(s), SIG_DFL) << s;
    }
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(actionOf(s), SIG_DFL) << s;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGINT    ? "SIGINT"
                                                : p.param == SIGTERM ? "SIGTERM"
                                                                     : "SIGHUP");
                         });

TEST(EndSignals, OnlyOneNotifierHandlesThem) {
    qnd::EndSignals first([](int) {});
    ASSERT_TRUE(first.start().ok());
    qnd::EndSignals second([](int) {});
    const qnd::Status status = second.start();
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.message().isEmpty());
}

}  // namespace
