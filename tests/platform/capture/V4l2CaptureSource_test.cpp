// The V4L2 camera source and its stored controls, on a machine without a camera.

#include "platform/capture/V4l2CaptureSource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/capture/V4l2Controls.h"
#include "platform/capture/fifo_camera_fixture.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace qnd::capture {
namespace {

using qnd::test::PrintTo;
using qnd::test::capture::RecordingSink;

// Sets up the source over a scratch folder in place of the device folder, with a manual clock and
// a list that collects its trace lines. Members are initialised in declaration order, so root_
// must stay ahead of the settings path and the source built from it. source_ stays last, so that
// the clock, settings, list and sink it works with are destroyed after it.
class V4l2CaptureSourceTest : public ::testing::Test {
protected:
    V4l2CaptureSourceTest()
        : root_(qnd::test::makeScratchFolder(QStringLiteral("dev"))),
          defaults_(root_ + QStringLiteral("/settings.conf")),
          source_(
              clock_, [this](const QString& line) { trace_ << line; }, defaults_, root_) {}

    QString root_;
    qnd::ManualClock clock_;
    qnd::Defaults defaults_;
    QStringList trace_;
    RecordingSink sink_;
    V4l2CaptureSource source_;
};

TEST_F(V4l2CaptureSourceTest, NoCameraGivesTheOpenFailure) {
    // Nodes named like cameras that are none: a plain file, and a link to a device
    // that is not a camera.
    qnd::test::writeFile(root_ + QStringLiteral("/video0"), "not a camera");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), root_ + QStringLiteral("/video1")));
    struct Case {
        QString id;
        bool notFound;
    };
    // The empty id names no device, and with no usable node in root_ it counts as not found, like
    // a missing path. So does the plain file given by name. /dev/null exists as a character
    // device, and its failure has to be of another kind.
    const Case cases[] = {{QString(), true},
                          {QStringLiteral("/no/such/video9"), true},
                          {root_ + QStringLiteral("/video0"), true},
                          {QStringLiteral("/dev/null"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        trace_.clear();
        const Status status = source_.open(c.id, QSize(320, 240), &sink_);
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.isNotFound(), c.notFound) << status.message().toStdString();
        EXPECT_FALSE(source_.isOpen());
        EXPECT_EQ(trace_, QStringList{"QNDVideoController: Failed to open selected webcam"});
        EXPECT_EQ(clock_.pendingTimers(), 0) << "nothing polls a camera that did not open";
    }
    bool dialogShown = false;
    // The assignment is also the return value, so a dialog that ran would set the flag and return
    // true. With no camera open, showSettings() has to return false without calling it.
    source_.setControlsDialog([&](const auto&, const auto&) { return dialogShown = true; });
    EXPECT_FALSE(source_.showSettings());
    EXPECT_FALSE(dialogShown);
}

struct Serialised {
    const char* name;
    ControlValues values;
    QString text;
};

class ControlsTextTest : public ::testing::TestWithParam<Serialised> {};

TEST_P(ControlsTextTest, RoundTrips) {
    // The text must match exactly: id=value pairs in ascending id order, joined by semicolons,
    // with no controls giving an empty string.
    EXPECT_EQ(serialiseControls(GetParam().values), GetParam().text);
    EXPECT_EQ(parseControls(GetParam().text), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ControlsTextTest,
    ::testing::Values(Serialised{"Empty", {}, QString()},
                      Serialised{"One", {{9963776u, 128}}, QStringLiteral("9963776=128")},
                      // Sorted by id: the automatic modes come before the values they govern.
                      Serialised{"SortedWithNegativeValues",
                                 {{10094850u, 250}, {9963776u, -64}, {10094849u, 1}},
                                 QStringLiteral("9963776=-64;10094849=1;10094850=250")},
                      Serialised{"Extremes",
                                 {{4294967295u, -2147483647 - 1}, {1u, 2147483647}},
                                 QStringLiteral("1=2147483647;4294967295=-2147483648")}),
    [](const ::testing::TestParamInfo<Serialised>& p) { return std::string(p.param.name); });

TEST(ControlsText, SkipsWhatIsNotAPairOfNumbers) {
    // Only 5=6 and 7 = -8 survive, the latter showing that spaces round the sign are allowed. Ids
    // are unsigned, so -1=4 goes; 4294967296 does not fit in 32 bits, so 3=4294967296 goes; and
    // 1=2=3 has one sign too many.
    const ControlValues expected{{5u, 6}, {7u, -8}};
    EXPECT_EQ(parseControls(QStringLiteral("5=6;;abc;1=;=2;1=2=3;-1=4;9=x;7 = -8;3=4294967296")),
              expected);
}

TEST(ControlsText, StoredSettingReadsBack) {
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("stored"));
    const ControlValues values{{9963776u, 12}, {9963788u, 0}};
    {
        // This object is gone before the second one opens the same path, so nothing is read back
        // from a live writer.
        qnd::Defaults defaults(folder + QStringLiteral("/settings.conf"));
        defaults.set(setting::CamSettingsData, serialiseControls(values));
    }
    qnd::Defaults reread(folder + QStringLiteral("/settings.conf"));
    EXPECT_EQ(parseControls(reread.get(setting::CamSettingsData)), values);
}

TEST(V4l2Controls, ADeviceThatIsNoCameraHasNoControls) {
    QFile null(QStringLiteral("/dev/null"));
    ASSERT_TRUE(null.open(QIODevice::ReadWrite));
    const int fd = null.handle();
    EXPECT_TRUE(listControls(fd).isEmpty());
    EXPECT_TRUE(currentControls(fd).isEmpty());
    EXPECT_FALSE(setControl(fd, 9963776u, 1).ok());
    // The result counts the controls that were refused: two entries on a device that takes neither
    // give 2.
    EXPECT_EQ(applyControls(fd, {{9963776u, 1}, {9963777u, 2}}), 2);
}

}  // namespace
}  // namespace qnd::capture
