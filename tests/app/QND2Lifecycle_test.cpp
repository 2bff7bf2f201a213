// End to end, the real QND2 offscreen in a scratch home against the console
// simulator: the newcomer's first start on a fresh home, set up as scripts/demo
// sets it up, reaches stored samples with nobody to answer a question.

#include <gtest/gtest.h>

#include <QDir>

#include "app/qnd2_fixture.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

using QND2Lifecycle = QND2Test;

TEST_F(QND2Lifecycle, AFirstStartOnAFreshHomeReachesItsFirstSampleUnattended) {
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-fresh-home"));
    ASSERT_FALSE(QDir(home + QStringLiteral("/Library")).exists());
    ASSERT_TRUE(writeSettings(home, demoSettings()));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    ASSERT_TRUE(
        pollUntil([&] { return storedLines(home) >= 1; }, kStartUpLimit_ms + kSamplesLimit_ms))
        << "QND2 stored no sample on a fresh home\n"
        << diagnosis();
    EXPECT_TRUE(qnd_.running()) << diagnosis();
}

}  // namespace
}  // namespace qnd::test
