// The capture device list and the plug-in watcher, over a scratch device folder.

#include "platform/capture/CaptureDevices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/Clock.h"
#include "support/TestSupport.h"

namespace qnd::capture {
namespace {

// Every test gets a scratch folder of its own in place of the real device folder, with the
// v4l/by-id folder for links already made. The functions under test are handed root_, so the
// cameras of the machine do not affect these cases.
class CaptureDevicesTest : public ::testing::Test {
protected:
    CaptureDevicesTest() : root_(qnd::test::makeScratchFolder(QStringLiteral("dev"))) {
        QDir(root_).mkpath(QStringLiteral("v4l/by-id"));
    }
    QString node(const char* name) const { return root_ + QLatin1Char('/') + name; }
    QString byId(const char* name) const { return root_ + QStringLiteral("/v4l/by-id/") + name; }
    void makeNode(const char* name) const { qnd::test::writeFile(node(name), {}); }
    // The target is relative to the folder holding the link: from v4l/by-id, "../../video0" climbs
    // back to video0 in root_. A failed ASSERT here leaves only this helper; the calling test
    // records the failure but runs on.
    void link(const char* target, const char* name) const {
        ASSERT_TRUE(QFile::link(QStringLiteral("../../") + target, byId(name)));
    }

    QString root_;
};

TEST_F(CaptureDevicesTest, UniqueIdIsTheFirstByIdLinkElseTheNode) {
    makeNode("video0");
    makeNode("video1");
    makeNode("video2");
    link("video0", "usb-Maker_Cam_123-video-index0");
    // Made after the Maker link to the same node, yet expected as its id: "usb-Another" sorts
    // before "usb-Maker", so the order in which links were made must not decide.
    link("video0", "usb-Another_Cam-video-index0");
    link("video2", "usb-Maker_Cam_123-video-index1");
    link("video9", "usb-Gone-video-index0");  // dangling: its camera was unplugged

    EXPECT_EQ(uniqueIdFor(node("video0"), root_), byId("usb-Another_Cam-video-index0"));
    EXPECT_EQ(uniqueIdFor(node("video1"), root_), node("video1"));
    EXPECT_EQ(uniqueIdFor(node("video2"), root_), byId("usb-Maker_Cam_123-video-index1"));
    // The dangling link still names video9 as its target, but it must not become the id; the
    // answer falls back to the node's own path.
    EXPECT_EQ(uniqueIdFor(node("video9"), root_), node("video9"));
    EXPECT_EQ(uniqueIdFor(node("video1"), root_ + QStringLiteral("/no-such-root")), node("video1"));
}

TEST_F(CaptureDevicesTest, NodesThatAreNoCamerasAreNotListed) {
    EXPECT_TRUE(listCaptureDevices(root_).isEmpty());
    makeNode("video0");                                                     // a plain file
    // Being a character device is not enough to be listed: /dev/null passes that test and has to
    // be turned down for not being a camera.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), node("video1")));  // a device, no camera
    ASSERT_TRUE(QFile::link(QStringLiteral("/no/such/node"), node("video2")));
    makeNode("videoX");
    link("video0", "usb-Maker_Cam-video-index0");
    EXPECT_TRUE(listCaptureDevices(root_).isEmpty());
    EXPECT_TRUE(listCaptureDevices(root_ + QStringLiteral("/no-such-root")).isEmpty());
    EXPECT_TRUE(captureCardName(QStringLiteral("/dev/null")).isEmpty());
}

TEST(CaptureDevices, ThisMachinesListHoldsOnlyCameras) {
    // The test machine has none; on one that has cameras, each is listed whole.
    for (const CaptureDevice& device : listCaptureDevices()) {
        EXPECT_FALSE(device.displayName.isEmpty());
        EXPECT_TRUE(device.node.startsWith(QStringLiteral("/dev/video")));
        EXPECT_TRUE(QFile::exists(device.uniqueId));
    }
}

TEST_F(CaptureDevicesTest, APluggedInCameraIsSignalledAfterTheSettleTime) {
    makeNode("video0");
    // Time on this clock moves only through advance, so the settle time is checked exactly and
    // without really waiting for it.
    qnd::ManualClock clock(1000.0);
    CaptureDeviceWatcher watcher(clock, root_);
    int added = 0;
    QObject::connect(&watcher, &CaptureDeviceWatcher::deviceAdded, [&] { ++added; });

    makeNode("video1");
    // The folder change is noticed in real time, so wait until the watcher has set its settle
    // timer. Advancing before that would spend the time while no timer was there to count it.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return clock.pendingTimers() == 1; }));
    clock.advance(CaptureDeviceWatcher::kSettleSeconds - 0.01);
    EXPECT_EQ(added, 0);
    // The two steps add up to exactly kSettleSeconds: nothing may be signalled 0.01 before the
    // end, and the signal is due at the end itself.
    clock.advance(0.01);
    EXPECT_EQ(added, 1);

    // Two nodes of one camera (its picture and its metadata) come as one signal.
    makeNode("video2");
    ASSERT_TRUE(qnd::test::waitUntil([&] { return clock.pendingTimers() == 1; }));
    makeNode("video3");
    clock.advance(CaptureDeviceWatcher::kSettleSeconds);
    EXPECT_EQ(added, 2);
}

}  // namespace
}  // namespace qnd::capture
