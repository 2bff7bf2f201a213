// The controller's side of the imagery viewer: a position of the viewer (a sample
// index of the location's store) shows the picture of the minute its caption names,
// also for minutes before a clock change.

#include "core/controller/ControllerImageryViewerHost.h"

#include <gtest/gtest.h>

#include "imaging/imagery/ImageryDataManager.h"
#include "store/DataManager_fixture.h"
#include "support/TestSupport.h"

namespace {

class QuietImageryHost final : public ImageryStoreHost {
public:
    void logEntry(const QString&) override {}
    void stopImagerySpinner() override {}
};

class ControllerImageryViewerHostTest : public dmtest::DataManagerTest {};

TEST_F(ControllerImageryViewerHostTest, ThePictureIsTheOneOfTheMinuteTheCaptionNames) {
    zone_.reset();
    zone_ = std::make_unique<storetest::ScopedTimeZone>("Europe/London");
    writeMonth(0, 2026, 10, {});
    writeMonth(0, 2026, 11, {});
    // A week after the clock went back: 24 October's minutes lie an hour further
    // back than the count of their wall-clock minutes.
    auto dm = startAt(0, at(2026, 11, 1, 0, 30));
    QuietImageryHost imageryHost;
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("viewerimagery"));
    ImageryDataManager pictures(0, folder, imageryHost, clock_);
    ASSERT_TRUE(pictures.insertImage("noon", at(2026, 10, 24, 12, 0)));
    ASSERT_TRUE(pictures.insertImage("one o'clock", at(2026, 10, 24, 13, 0)));
    ControllerImageryViewerHost host({[&](int) { return &pictures; }, [&](int) { return dm.get(); },
                                      [](int) { return std::optional<QString>(); },
                                      [] { return 0; }, [](double) {}, [] {}});

    const int index = dm->getIndexFromDate(at(2026, 10, 24, 12, 0));
    EXPECT_EQ(host.dateAtIndexAsString(0, index), QStringLiteral("24-Oct-2026 at 12:00"));
    EXPECT_EQ(host.pictureDataByIndex(0, index), QByteArray("noon"));
}

}  // namespace
