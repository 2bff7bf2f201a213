// A month of an earlier release's format met at start-up: the controller asks the
// user once, and either the month is converted and the program ends asking for a
// relaunch, or the user quits (or the program quits while it asks) and every file
// stays as it was.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "core/controller_fixture.h"
#include "store/DataPaths.h"
#include "store/OldMonth_fixture.h"
#include "support/TestSupport.h"

using namespace controller_test;

namespace {

QString yearFolder() {
    return DataPaths::dataFolder() + QStringLiteral("/Location1/2024");
}

struct UpdateCase {
    const char* name;
    AlertAnswer answer;  // 0 OK, 1 Quit, or the program quits while it is asked
    bool converted;
    // Declining and a program quit during the question leave the files alike, so this text is what
    // tells the two endings apart.
    const char* endReason;
};

class DataUpdate : public ControllerTest, public ::testing::WithParamInterface<UpdateCase> {
protected:
    DataUpdate() {
        // Clears what the case before left, so that start-up meets just the month this case
        // writes.
        QDir(DataPaths::dataFolder()).removeRecursively();
        // The old month lies under Location1; the other two locations are switched off to keep
        // them out of the test.
        setting("Location2InUse", "NO");
        setting("Location3InUse", "NO");
        setting("docsVersion", "9");
        setting("locationSet", "YES");
    }
};

TEST_P(DataUpdate, AsksOnceAndEndsTheProgram) {
    const UpdateCase c = GetParam();
    const QString old = yearFolder() + QStringLiteral("/2_QND_Data.qnd");
    // The folder, month number and name stay the same, and the extension alone tells the two
    // formats apart.
    const QString converted = yearFolder() + QStringLiteral("/2_QND_Data.qn2");
    ASSERT_TRUE(QDir().mkpath(yearFolder()));
    oldmonthtest::OldMonthShape shape;
    // February 2024 has 29 days, and 96 samples a day make one every 15 minutes: 29 * 96 = 2784.
    shape.numberOfSamples = 29 * 96;
    shape.arrayLength = shape.numberOfSamples;
    // The one filled sample has index 5. Counting from midnight, 5 * 15 = 75 minutes, or 01:15 on
    // day 01, which is the "t:010115" looked for after the conversion; its 4.5 appears there as
    // "T:4.50".
    shape.samples = {
        {5,
         {{"validation", 4}, {"temperature_C", 4.5}, {"dewpoint_C", 1}, {"pressure_mB", 1001}},
         oldmonthtest::jpegBytes(3)}};
    ASSERT_TRUE(oldmonthtest::writeOldMonth(old, true, shape));
    // Read before start-up, so that an untouched file can be checked byte for byte.
    const QByteArray oldBytes = qnd::test::readFile(old);
    alertAnswers_ = {c.answer};

    startUp();

    // An assert, because first() must not be called on an empty list.
    ASSERT_FALSE(alerts_.isEmpty());
    EXPECT_EQ(alerts_.first().title, QStringLiteral("Data Update"));
    EXPECT_EQ(alerts_.first().style, AlertRequest::Style::Informational);
    EXPECT_EQ(alerts_.first().buttons, QStringList({QStringLiteral("OK"), QStringLiteral("Quit")}));
    ASSERT_FALSE(ends_.isEmpty());
    // Declining counts as an orderly end too, so the exit code is 0 in each of the three cases.
    EXPECT_EQ(ends_.first().exitCode, 0);
    EXPECT_EQ(ends_.first().reason, QString::fromUtf8(c.endReason));
    if (c.converted) {
        EXPECT_FALSE(QFileInfo::exists(old));
        EXPECT_TRUE(qnd::test::readFile(converted).contains(" t:010115 T:4.50 "));
        ASSERT_GE(alerts_.size(), 2);
        EXPECT_EQ(alerts_.at(1).title, QStringLiteral("Data Update Complete"));
        EXPECT_EQ(alerts_.at(1).buttons, QStringList{QStringLiteral("Quit")});
    } else {
        EXPECT_EQ(qnd::test::readFile(old), oldBytes);
        EXPECT_FALSE(QFileInfo::exists(converted));
        // The sample carries a picture, so this also checks that no image was taken out of a month
        // left unconverted.
        EXPECT_FALSE(
            QFileInfo::exists(DataPaths::dataFolder() + QStringLiteral("/Location1/Imagery")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DataUpdate,
    ::testing::Values(UpdateCase{"OK", 0, true, "QND: data update complete."},
                      UpdateCase{"Quit", 1, false, "QND: the data update was declined."},
                      UpdateCase{"QuitWhileAsked", AlertAnswer::closedByQuit(), false,
                                 "QND: the program quit while the data update question "
                                 "waited; nothing was converted."}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
