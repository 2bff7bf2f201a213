// The FFmpeg camera source against the test camera: a FIFO fed by ffmpeg's test
// picture as MJPEG at ten frames a second.

#include "platform/capture/FfmpegCaptureSource.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <future>

#include "platform/capture/FrameThinner.h"
#include "platform/capture/fifo_camera_fixture.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace qnd::capture {
namespace {

using qnd::test::PrintTo;
using qnd::test::capture::FifoCamera;
using qnd::test::capture::RecordingSink;

constexpr auto kGenerous = std::chrono::seconds(30);

// One run of the thinner: times are offered in order, in seconds, and taken[i] is the answer
// expected for times[i]. The two lists must be equally long, because the vectors are compared
// whole.
struct Thinning {
    const char* name;
    std::vector<double> times;
    std::vector<bool> taken;
};

class FrameThinnerTest : public ::testing::TestWithParam<Thinning> {};

TEST_P(FrameThinnerTest, TakesAFrameOnlyAMinimumIntervalAfterTheLastTakenOne) {
    // A single thinner sees all the times of a case, since each answer depends on the last frame
    // it took.
    FrameThinner thinner;
    std::vector<bool> taken;
    for (double t : GetParam().times) taken.push_back(thinner.accept(t));
    EXPECT_EQ(taken, GetParam().taken);
}

// In the dropped-frames case the mark moves to 0.15 once that frame is taken: 0.2 is then only
// 0.05 later and is dropped, while 0.26 is 0.11 later and is taken. The names become part of the
// test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameThinnerTest,
    ::testing::Values(
        Thinning{"FirstFrameIsAlwaysTaken", {1234.5}, {true}},
        Thinning{"ExactlyTheIntervalApart", {0.0, 0.1}, {true, true}},
        Thinning{"WellApart", {0.0, 0.125, 0.25}, {true, true, true}},
        // A dropped frame does not move the mark: 0.15 is measured from 0.0.
        Thinning{"DroppedFramesDoNotRestartTheWait",
                 {0.0, 0.05, 0.09, 0.15, 0.2, 0.26},
                 {true, false, false, true, false, true}},
        Thinning{"ABurstKeepsOnlyItsFirst", {5.0, 5.0, 5.0, 5.01}, {true, false, false, false}},
        Thinning{"ClockStartingAtZero", {0.0, 0.099999}, {true, false}}),
    [](const ::testing::TestParamInfo<Thinning>& p) { return std::string(p.param.name); });

// Joins the test camera, the recording sink and the source. The source's trace lines gather in
// trace_, and its time comes from the sink's monotonic clock.
class FfmpegCaptureSourceTest : public ::testing::Test {
protected:
    FfmpegCaptureSourceTest()
        : folder_(qnd::test::makeScratchFolder(QStringLiteral("fifo"))),
          camera_(folder_),
          source_([this](const QString& line) { trace_ << line; },
                  [this] { return sink_.monotonic(); }) {
        // The test camera's producer may take long to start on a busy machine.
        source_.setFifoOpenLimit(60.0);
    }

    // The writer is started before the source opens the FIFO, because an open that finds no writer
    // fails at its limit. The ASSERTs end only this helper, not the test that called it.
    void openCamera(QSize size) {
        ASSERT_TRUE(camera_.made());
        ASSERT_TRUE(camera_.start());
        const Status status = source_.open(camera_.path(), size, &sink_);
        ASSERT_TRUE(status.ok()) << status.message().toStdString();
        ASSERT_TRUE(source_.isOpen());
    }
    // The count covers all frames since the sink was made, so a test that opens the camera more
    // than once must add the count it had before.
    bool waitForFrames(int count) {
        return qnd::test::waitUntil([&] { return sink_.frameCount() >= count; }, 30000);
    }

    QString folder_;
    FifoCamera camera_;
    RecordingSink sink_;
    QStringList trace_;
    // Declared last so that it is destroyed first: its callbacks use trace_ and sink_, which must
    // outlive it.
    FfmpegCaptureSource source_;
};

TEST_F(FfmpegCaptureSourceTest, UnknownCamerasFailWithTheOpenFailureLine) {
    qnd::test::writeFile(folder_ + QStringLiteral("/plain"), "not a camera");
    const QStringList ids = {QString(), QStringLiteral("/no/such/video9"),
                             folder_ + QStringLiteral("/plain"), folder_};
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        // Cleared for every id, so the comparison below proves that each failed open writes
        // exactly one line.
        trace_.clear();
        const Status status = source_.open(id, QSize(320, 240), &sink_);
        EXPECT_TRUE(status.isNotFound()) << status.message().toStdString();
        EXPECT_FALSE(source_.isOpen());
        EXPECT_EQ(trace_, QStringList{"QNDVideoController: Failed to open selected webcam"});
    }
    // Releasing what never opened says nothing.
    trace_.clear();
    source_.release();
    EXPECT_TRUE(trace_.isEmpty());
}

TEST_F(FfmpegCaptureSourceTest, ADeviceThatIsNoCameraIsTriedWithTheLoadedDeviceInputs) {
    // The camera input's library is loaded at the first device: a character device
    // that is no camera must get as far as the camera input refusing it.
    const Status status = source_.open(QStringLiteral("/dev/null"), QSize(320, 240), &sink_);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.message().startsWith(QStringLiteral("Couldn't open the camera")))
        << status.message().toStdString();
    EXPECT_FALSE(source_.isOpen());
    EXPECT_EQ(trace_, QStringList{"QNDVideoController: Failed to open selected webcam"});
}

TEST_F(FfmpegCaptureSourceTest, AFifoNobodyWritesFailsToOpenInsteadOfHanging) {
    ASSERT_TRUE(camera_.made());
    // Puts the class's own limit back in place of the fixture's 60 seconds, as this test has to
    // sit through the whole wait.
    source_.setFifoOpenLimit(FfmpegCaptureSource::kFifoOpenSeconds);
    const Status status = source_.open(camera_.path(), QSize(320, 240), &sink_);
    // The path exists, so this is an IoError and not the NotFound that unknown cameras give.
    EXPECT_EQ(status.code(), Status::Code::IoError) << status.message().toStdString();
    EXPECT_FALSE(source_.isOpen());
    EXPECT_EQ(trace_, QStringList{"QNDVideoController: Failed to open selected webcam"});
}

TEST_F(FfmpegCaptureSourceTest, DeliversFramesAtTheMainSizeOnlyAfterPlay) {
    for (const QSize size : {QSize(320, 240), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        camera_.stop();
        trace_.clear();
        // The sink is shared by both sizes and its counters are not reset, so each pass compares
        // with the values it started from.
        const int askedBefore = sink_.asked();
        openCamera(size);
        ASSERT_EQ(trace_.size(), 2);
        EXPECT_EQ(trace_[0], "QNDVideoController: Acquired webcam.");
        EXPECT_TRUE(trace_[1].startsWith("Camera attributes = { ")) << trace_[1].toStdString();
        EXPECT_TRUE(trace_[1].contains(QStringLiteral("Width = %1;").arg(size.width())));
        EXPECT_TRUE(trace_[1].contains(QStringLiteral("Height = %1;").arg(size.height())));
        EXPECT_TRUE(trace_[1].contains("Codec = mjpeg;"));

        const int before = sink_.frameCount();
        EXPECT_EQ(sink_.asked(), askedBefore) << "a paused camera offers no frames";
        source_.play();
        ASSERT_TRUE(waitForFrames(before + 3));
        for (const QImage& frame : sink_.frames().mid(before)) {
            EXPECT_EQ(frame.size(), size);
            EXPECT_TRUE(frame.format() == QImage::Format_RGB32 ||
                        frame.format() == QImage::Format_ARGB32);
            // The test picture's colour bars: many colours, not a blank frame.
            QSet<QRgb> colours;
            // Takes 16 samples across one row, a quarter of the way down: at width 320 the step is
            // 20, at 800 it is 50. The mask drops alpha and the low four bits of each channel, so
            // slight compression noise is less likely to pass for a new colour.
            for (int x = 0; x < size.width(); x += size.width() / 16)
                colours.insert(frame.pixel(x, size.height() / 4) & 0xF0F0F0);
            EXPECT_GE(colours.size(), 4);
        }
        source_.release();
        EXPECT_EQ(trace_.last(), "QNDVideoController: Webcam released.");
        EXPECT_FALSE(source_.isOpen());
    }
}

TEST_F(FfmpegCaptureSourceTest, TakesNoTwoFramesCloserThanTheMinimumInterval) {
    openCamera(QSize(320, 240));
    source_.play();
    ASSERT_TRUE(waitForFrames(15));
    // Released before the times are read, so that no further frame can change the list or the
    // count while they are compared.
    source_.release();
    const std::vector<double> times = sink_.takenTimes();
    ASSERT_GE(times.size(), 15u);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], CaptureSource::kMinimumFrameInterval) << "frame " << i;
    const double window = times.back() - times.front();
    // Frames at least one interval apart span n - 1 intervals, hence the added 1. With an interval
    // of 0.1, 15 frames need a window of at least 1.4 seconds.
    EXPECT_LE(static_cast<double>(times.size()),
              window / CaptureSource::kMinimumFrameInterval + 1.0);
    EXPECT_EQ(static_cast<std::size_t>(sink_.frameCount()), times.size());
}

TEST_F(FfmpegCaptureSourceTest, ASinkThatRefusesFramesGetsNone) {
    sink_.accepting = false;
    openCamera(QSize(320, 240));
    source_.play();
    // Waiting on asked() shows that the source keeps offering frames, so the zero count below
    // means refusal and not a silent camera.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return sink_.asked() >= 5; }, 30000));
    EXPECT_EQ(sink_.frameCount(), 0);
    // The source is neither reopened nor played again: a refusal counts for the frame offered, and
    // delivery resumes once the sink accepts.
    sink_.accepting = true;
    EXPECT_TRUE(waitForFrames(2));
}

TEST_F(FfmpegCaptureSourceTest, FreezesWhenTheWriterStops) {
    openCamera(QSize(320, 240));
    source_.play();
    ASSERT_TRUE(waitForFrames(2));
    EXPECT_FALSE(source_.streamEnded());
    camera_.stop();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return source_.streamEnded(); }, 30000));
    const int frozenAt = sink_.frameCount();
    // The end of the stream does not close the source. It stays open until release, and playing it
    // again must bring no new frame.
    EXPECT_TRUE(source_.isOpen());
    source_.play();
    source_.release();
    EXPECT_EQ(sink_.frameCount(), frozenAt);
}

TEST_F(FfmpegCaptureSourceTest, PauseAndReleaseReturnWhileTheWriterStalls) {
    openCamera(QSize(320, 240));
    source_.play();
    ASSERT_TRUE(waitForFrames(2));
    camera_.stall();
    // Runs on another thread so that a pause or release stuck on the silent writer shows up as a
    // timeout in the check below.
    auto stopped = std::async(std::launch::async, [this] {
        source_.pause();
        source_.release();
    });
    ASSERT_EQ(stopped.wait_for(kGenerous), std::future_status::ready);
    EXPECT_FALSE(source_.isOpen());
    EXPECT_EQ(trace_.last(), "QNDVideoController: Webcam released.");
    // Nothing reaches the sink after release.
    const int afterRelease = sink_.frameCount();
    // Lets the writer go on after the release: a reader still attached would now have data to
    // deliver, and the count would rise.
    camera_.resume();
    camera_.stop();
    EXPECT_EQ(sink_.frameCount(), afterRelease);
}

TEST_F(FfmpegCaptureSourceTest, OpeningAgainReleasesTheFormerCamera) {
    openCamera(QSize(320, 240));
    source_.play();
    ASSERT_TRUE(waitForFrames(1));
    trace_.clear();
    camera_.stop();
    ASSERT_TRUE(camera_.start());
    ASSERT_TRUE(source_.open(camera_.path(), QSize(640, 480), &sink_).ok());
    ASSERT_FALSE(trace_.isEmpty());
    // The open was made without a release first, so this line leading the trace shows that the old
    // camera is let go before the new one is acquired.
    EXPECT_EQ(trace_.first(), "QNDVideoController: Webcam released.");
    const int before = sink_.frameCount();
    source_.play();
    ASSERT_TRUE(waitForFrames(before + 1));
    // The first camera ran at 320 by 240, so a last frame of 640 by 480 can only come from the
    // second open.
    EXPECT_EQ(sink_.frames().last().size(), QSize(640, 480));
}

}  // namespace
}  // namespace qnd::capture
