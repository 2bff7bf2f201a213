// The camera source the program runs with: the FFmpeg one comes from the FFmpeg
// library, loaded at the first open, and must then reach the camera input as the
// source itself does.

#include "platform/capture/CaptureSourceFactory.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/capture/fifo_camera_fixture.h"

namespace {

TEST(CaptureSourceFactoryTest, TheFfmpegSourceLoadsItsLibraryAtTheFirstOpenAndTriesTheDevice) {
    qnd::ManualClock clock;
    QStringList trace;
    const std::unique_ptr<qnd::capture::CaptureSource> source = qnd::capture::makeCaptureSource(
        false, clock, [&trace](const QString& line) { trace << line; });
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->isOpen());
    // Nothing opened yet: pausing and releasing say nothing.
    source->pause();
    source->release();
    EXPECT_TRUE(trace.isEmpty());

    qnd::test::capture::RecordingSink sink;
    // A character device that is no camera: the camera input itself refuses it.
    const qnd::Status status = source->open(QStringLiteral("/dev/null"), QSize(320, 240), &sink);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.message().startsWith(QStringLiteral("Couldn't open the camera")))
        << status.message().toStdString();
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(trace, QStringList{"QNDVideoController: Failed to open selected webcam"});
}

}  // namespace
