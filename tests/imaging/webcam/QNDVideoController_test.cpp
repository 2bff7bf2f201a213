// The web cam controller's frame flow on a manual clock with a scripted camera:
// requests starting a paused camera and pausing it after the save, one save for
// the requests of one settle, the file source's tick-driven settle, the
// same-frame rule, the local file's re-read rules, the picture held while a save
// is pending, and the status a run leaves.

#include "imaging/webcam/QNDVideoController.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <atomic>
#include <memory>
#include <thread>

#include "imaging/webcam/PreviewDisplay.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeCaptureSource.h"
#include "support/FakeWebCamHost.h"
#include "support/RecordingPictureSink.h"
#include "support/TestSupport.h"

namespace {

namespace wc = qnd::webcam;
namespace setting = qnd::setting;

// Runs the controller with nothing real behind it: a hand-moved clock, a fake host, a writer that
// records saves and a factory that hands out fake cameras. A test sets the standard settings or
// host flags, calls run(), pushes frames through deliver() or moves the clock past a tick, then
// reads host_, camera_, writer_ or a RecordingDisplay. run() has to come before frames are
// delivered, because source_ stays null until the factory has made a camera. Time stands still
// between clock calls, so a pending save stays pending until a test advances the clock.
QImage solid(QColor colour, QSize size = {640, 480}) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QColor centreOf(const QImage& picture) {
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

// Gives the file a chosen modification time, so that a test can change the content without the
// time or the time without the content. setFileTime needs an open file, and ReadWrite opens it
// without truncating, where WriteOnly alone would empty the picture.
bool setModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    return file.setFileTime(when, QFileDevice::FileModificationTime);
}

// Keeps the last values the controller pushed and counts redraws and panel openings. The flags
// start false, so a true one shows that the controller called in.
class RecordingDisplay : public wc::PreviewDisplay {
public:
    int redraws = 0;
    int panelShown = 0;
    bool cameraSettingsEnabled = false;
    wc::AdjustmentValues values;
    bool slidersEnabled = false;
    bool scales = false;
    void redraw() override { ++redraws; }
    void setCameraSettingsEnabled(bool enabled) override { cameraSettingsEnabled = enabled; }
    void setAdjustments(const wc::AdjustmentValues& v, bool enabled) override {
        values = v;
        slidersEnabled = enabled;
    }
    void showAdjustmentsPanel() override { ++panelShown; }
    void setScaleImage(bool s) override { scales = s; }
};

class VideoControllerTest : public ::testing::Test {
protected:
    qnd::ManualClock clock_{1000.0};
    qnd::test::FakeWebCamHost host_;
    qnd::test::RecordingPictureSink writer_;
    qnd::test::FakeCameraLog camera_;
    qnd::Status openResult_ = qnd::Status::success();
    // Borrowed: ownership goes to the factory's caller, and each later factory call overwrites
    // this pointer.
    qnd::test::FakeCaptureSource* source_ = nullptr;  // the last one made
    QString folder_ = qnd::test::makeScratchFolder(QStringLiteral("webcamcontroller"));
    // Declared last so that it is destroyed first, while the clock, host and writer it was given
    // still exist.
    std::unique_ptr<wc::QNDVideoController> video_;

    void SetUp() override {
        host_.web = folder_ + QStringLiteral("/QNDWeb");
        // These settings are shared by the whole process, so the keys the tests change are put
        // back here before each one; otherwise a source or file path left by one test would steer
        // the next.
        qnd::Defaults& s = qnd::Defaults::standard();
        s.set(setting::WebCamGlobalEnabled, true);
        s.set(setting::webCamSource, 0);
        // Size index 1 is the 640x480 that the first test expects the camera to be opened at.
        s.set(setting::webCamSizeMenu, 1);
        s.set(setting::mySavedCamID, QStringLiteral("usb-test-camera"));
        s.set(setting::webcamLocalFilePath, QString());
        s.set(setting::WebCamEnableCameraAdjustments, false);
        s.set(setting::webcamWinOpen, true);
        video_ = std::make_unique<wc::QNDVideoController>(
            host_, writer_,
            [this](bool useOldCode) {
                // Counts cameras made, apart from camera_.opens, so a test can tell that no camera
                // object was even created.
                ++camera_.made;
                camera_.lastUseOldCode = useOldCode;
                auto made = std::make_unique<qnd::test::FakeCaptureSource>(camera_, openResult_);
                // The address has to be taken before the return, which moves the pointer out and
                // leaves made empty.
                source_ = made.get();
                return made;
            },
            &clock_);
    }

    // Call it before run(), as the tests here do, so that the run starts with the chosen source.
    void useSource(int source) { qnd::Defaults::standard().set(setting::webCamSource, source); }

    /// Delivers `count` frames of `colour`, 0.1 s apart.
    int deliver(int count, QColor colour = Qt::red) {
        int delivered = 0;
        for (int i = 0; i < count; ++i) {
            // The clock moves before the frame is handed over, so ticks due in that 0.1 s fire
            // first. After the last frame no time passes, which is why a save requested by the
            // eighth frame is still pending when this returns.
            clock_.advance(0.1);
            if (source_ && source_->deliver(solid(colour))) ++delivered;
        }
        // Counts only the frames that were taken; a refused frame still costs its 0.1 s.
        return delivered;
    }
};

TEST_F(VideoControllerTest, RunOpensTheSavedCameraAtTheMainSizeAndLeavesItPaused) {
    video_->run();
    EXPECT_EQ(host_.status, wc::kWebCamRunning);
    EXPECT_EQ(camera_.openedId, QStringLiteral("usb-test-camera"));
    EXPECT_EQ(camera_.openedSize, QSize(640, 480));
    EXPECT_FALSE(source_->playing());
    EXPECT_FALSE(video_->previewStopped());
    EXPECT_TRUE(host_.console.contains(QStringLiteral("QNDVideoController: Acquired webcam.")));

    // Again with the device open: nothing is reopened.
    video_->run();
    EXPECT_EQ(camera_.opens, 1);
    EXPECT_EQ(host_.status, wc::kWebCamRunning);
}

TEST_F(VideoControllerTest, TheOlderBackEndIsOpenedAfreshAtEveryRun) {
    host_.oldCode = true;
    video_->run();
    video_->run();
    // Two runs give two opens but one release: the second run lets go of the first camera, and the
    // second camera is still open at the end.
    EXPECT_EQ(camera_.opens, 2);
    EXPECT_EQ(camera_.releases, 1);
    EXPECT_TRUE(camera_.lastUseOldCode);
}

TEST_F(VideoControllerTest, ACameraThatWillNotOpenGivesStatusZeroAndStopsThePreview) {
    // The factory copies this result into the camera it makes, so it must be set before run().
    openResult_ = qnd::Status::notFound(QStringLiteral("no such camera"));
    // Starting from the running status shows that the failed open itself sets the status to zero.
    host_.status = wc::kWebCamRunning;
    video_->run();
    EXPECT_EQ(host_.status, wc::kWebCamNoCamera);
    EXPECT_TRUE(video_->previewStopped());
    EXPECT_TRUE(host_.console.contains(
        QStringLiteral("QNDVideoController: Failed to open selected webcam")));
}

TEST_F(VideoControllerTest, DisabledRunArmsTheTimersButSetsNoStatusAndNeverRedraws) {
    qnd::Defaults::standard().set(setting::WebCamGlobalEnabled, false);
    RecordingDisplay display;
    video_->setDisplay(&display);
    host_.status = wc::kWebCamDisabled;
    // The window counts as visible, so a hidden window cannot be the reason that no redraw comes.
    host_.visible = true;
    video_->run();
    EXPECT_EQ(host_.status, wc::kWebCamDisabled);
    EXPECT_EQ(camera_.made, 0);
    EXPECT_GE(clock_.pendingTimers(), 2);
    // Five seconds span at least two of the 2 s preview ticks, so an enabled run would have had
    // its chance to redraw.
    clock_.advance(5.0);
    EXPECT_EQ(display.redraws, 0);
}

TEST_F(VideoControllerTest, AFileOrRemoteSourceRunsWithoutACamera) {
    RecordingDisplay display;
    video_->setDisplay(&display);
    for (int source : {wc::kSourceLocalFile, wc::kSourceRemote}) {
        SCOPED_TRACE(source);
        useSource(source);
        // Reset in each round, so the running status must come from this round's run() and not
        // from the one before.
        host_.status = wc::kWebCamNoCamera;
        video_->run();
        EXPECT_EQ(host_.status, wc::kWebCamRunning);
        EXPECT_FALSE(display.cameraSettingsEnabled);
        EXPECT_FALSE(video_->previewStopped());
    }
    EXPECT_EQ(camera_.made, 0);
}

TEST_F(VideoControllerTest, ARequestWhileHiddenStartsTheCameraAndPausesItAfterTheSave) {
    video_->run();
    video_->saveToDiskForMovie();
    EXPECT_TRUE(source_->playing());
    EXPECT_EQ(video_->waitFrames(), wc::QNDVideoController::kSettleFrames);

    // The settle takes eight frames: after seven no save is requested, and the eighth requests it.
    EXPECT_EQ(deliver(7), 7);
    EXPECT_FALSE(video_->saveRequested());
    EXPECT_EQ(deliver(1), 1);
    EXPECT_TRUE(video_->saveRequested());

    // Half a second is enough for a save tick to come and hand the picture to the writer. The
    // camera was started only for this request, so it is paused again afterwards.
    clock_.advance(0.5);
    ASSERT_EQ(writer_.saves.size(), 1);
    EXPECT_TRUE(writer_.saves[0].requests.movie);
    EXPECT_EQ(writer_.saves[0].picture.size(), QSize(640, 480));
    EXPECT_FALSE(video_->saveRequested());
    EXPECT_FALSE(video_->pendingRequests().any());
    EXPECT_FALSE(source_->playing());
}

TEST_F(VideoControllerTest, WithThePreviewShownTheCameraKeepsRunningAfterTheSave) {
    video_->run();
    // The host's flag and the controller's own are both set, so the two agree that the preview is
    // open when the save ends.
    host_.visible = true;
    video_->setPreviewVisible(true);
    video_->saveToDiskForSimpleWeb();
    deliver(8);
    clock_.advance(0.5);
    ASSERT_EQ(writer_.saves.size(), 1);
    EXPECT_TRUE(source_->playing());
}

TEST_F(VideoControllerTest, TwoConsumersWithinOneSettleGetOneSaveWithBoth) {
    video_->run();
    video_->sendToWunderground();
    deliver(3);
    video_->saveToDiskForCustomWeb();
    // Three of the eight frames have gone, leaving five. A restarted settle would show 8 here and
    // delay the first request.
    EXPECT_EQ(video_->waitFrames(), 5);  // the second request joins the settle
    deliver(5);
    // Two seconds cover several save ticks, so a second save for the second request would show up
    // in the count.
    clock_.advance(2.0);
    ASSERT_EQ(writer_.saves.size(), 1);
    EXPECT_TRUE(writer_.saves[0].requests.weatherService);
    EXPECT_TRUE(writer_.saves[0].requests.customWeb);
    EXPECT_FALSE(writer_.saves[0].requests.movie);
}

TEST_F(VideoControllerTest, APendingSaveHoldsThePictureThatCompletedTheSettle) {
    video_->run();
    video_->saveToDiskForSimpleWeb();
    deliver(8, Qt::green);
    ASSERT_TRUE(video_->saveRequested());
    EXPECT_FALSE(video_->acceptsFrames());
    // A frame that reaches the sink anyway (raced past the check) changes nothing.
    video_->frameArrived(solid(Qt::blue));
    // None of the three is taken. While the save is pending the controller refuses frames, and if
    // a save tick falls within these 0.3 s, the hidden preview leaves the camera paused.
    EXPECT_EQ(deliver(3, Qt::blue), 0);
    clock_.advance(0.5);
    ASSERT_EQ(writer_.saves.size(), 1);
    EXPECT_EQ(centreOf(writer_.saves[0].picture), QColor(Qt::green));
}

TEST_F(VideoControllerTest, TheFileSourceIsServedAfterEightTicksAndAtMostOneSaveTick) {
    useSource(wc::kSourceLocalFile);
    const QString file = folder_ + QStringLiteral("/still.png");
    ASSERT_TRUE(solid(Qt::yellow, {320, 240}).save(file));
    qnd::Defaults::standard().set(setting::webcamLocalFilePath, file);
    video_->run();
    clock_.advance(1.0);  // the first tick has come: 2 s ticks from here
    const double asked = clock_.now();
    video_->saveToDiskForMovie();

    // Eight 2 s ticks end the settle no sooner than 14 s and no later than 16 s on.
    clock_.advanceTo(asked + 14.0 - 0.01);
    EXPECT_TRUE(writer_.saves.isEmpty());
    // The latest eighth tick may just miss a save tick, so one full save interval is added to the
    // 16 s.
    clock_.advanceTo(asked + 16.0 + wc::QNDVideoController::kSaveTick_s);
    ASSERT_EQ(writer_.saves.size(), 1);
    EXPECT_TRUE(writer_.saves[0].requests.movie);
    // The file's own 320x240 reaches the writer, although the main size is 640x480; the controller
    // does not scale it.
    EXPECT_EQ(writer_.saves[0].picture.size(), QSize(320, 240));
    EXPECT_EQ(writer_.saves[0].state.sourceError, wc::kPictureAvailable);
}

TEST_F(VideoControllerTest, TheSameFrameForMoreThan200RequestsGivesNoVideoUntilANewFrame) {
    video_->run();
    // run() leaves the camera paused; showing the preview starts it, so that the frames below are
    // taken.
    video_->setPreviewVisible(true);
    deliver(1, Qt::red);
    // The first request finds a new frame; 200 more find the same one and still show it.
    for (int i = 0; i <= wc::QNDVideoController::kSameFrameLimit; ++i) {
        ASSERT_EQ(centreOf(video_->getImage()), QColor(Qt::red)) << "request " << i;
    }
    EXPECT_EQ(video_->pictureState().sourceError, wc::kPictureAvailable);

    const QImage noImage(wc::QNDVideoController::noImagePath());
    // Two null images compare equal, so without this check a missing "no image" file would let the
    // comparisons below pass.
    ASSERT_FALSE(noImage.isNull());
    // Asked three times, because handing out the "no image" picture must not count as a new frame
    // and bring the old one back.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(video_->getImage(), noImage);
        EXPECT_EQ(video_->pictureState().sourceError, wc::kNoVideoFromCamera);
    }

    deliver(1, Qt::blue);
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::blue));
    EXPECT_EQ(video_->pictureState().sourceError, wc::kPictureAvailable);
    // The count started again: 200 more requests of the same frame are still live.
    for (int i = 1; i < wc::QNDVideoController::kSameFrameLimit; ++i) video_->getImage();
    // The first blue request started the count, the loop made 199 more, and this one is the 200th
    // repeat, the last that still gets the live picture.
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::blue));
}

TEST_F(VideoControllerTest, ACameraThatNeverSentAFrameGivesNoVideoAfter200Requests) {
    video_->run();
    // With no frame at all the first request already counts as a repeat. So 200 requests return a
    // null picture without an error and the 201st gives "no video", one request earlier than after
    // a real frame.
    for (int i = 0; i < wc::QNDVideoController::kSameFrameLimit; ++i) {
        ASSERT_TRUE(video_->getImage().isNull()) << "request " << i;
        ASSERT_EQ(video_->pictureState().sourceError, wc::kPictureAvailable);
    }
    EXPECT_FALSE(video_->getImage().isNull());
    EXPECT_EQ(video_->pictureState().sourceError, wc::kNoVideoFromCamera);
}

TEST_F(VideoControllerTest, TheLocalFileIsReadAgainOnlyWhenNewerResizedOrForced) {
    useSource(wc::kSourceLocalFile);
    const QString file = folder_ + QStringLiteral("/local.png");
    // Ten minutes back, so that the later time used below, 60 s on, still lies in the past.
    const QDateTime first = QDateTime::currentDateTime().addSecs(-600);
    ASSERT_TRUE(solid(Qt::red, {320, 240}).save(file));
    ASSERT_TRUE(setModified(file, first));
    qnd::Defaults::standard().set(setting::webcamLocalFilePath, file);
    video_->run();
    host_.status = wc::kWebCamRunning;
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::red));

    // New content under the same time: the picture read before stays.
    ASSERT_TRUE(solid(Qt::green, {320, 240}).save(file));
    // Saving stamps the file with the present time, so the old time has to be put back after each
    // rewrite, or the new content would count as newer.
    ASSERT_TRUE(setModified(file, first));
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::red));

    // A later time: read again.
    ASSERT_TRUE(setModified(file, first.addSecs(60)));
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::green));

    // Unchanged again, but forced: read once more.
    ASSERT_TRUE(solid(Qt::blue, {320, 240}).save(file));
    ASSERT_TRUE(setModified(file, first.addSecs(60)));
    // The file carries the time it had at the last read, so the blue content goes unnoticed until
    // the reload is forced.
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::green));
    video_->forceReloadFromDiskForLocalFile();
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::blue));

    // Unchanged, but the window was resized: read once after the resize ends.
    ASSERT_TRUE(solid(Qt::yellow, {320, 240}).save(file));
    ASSERT_TRUE(setModified(file, first.addSecs(60)));
    video_->windowResizing();
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::blue));  // held while resizing
    // 2.5 s is longer than the 2 s between preview ticks, so one is sure to fall inside it.
    clock_.advance(2.5);                                        // a preview tick ends it
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::yellow));
    ASSERT_TRUE(solid(Qt::cyan, {320, 240}).save(file));
    ASSERT_TRUE(setModified(file, first.addSecs(60)));
    // The resize allowed a single extra read, which yellow used up; cyan has the same time and
    // stays unread.
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::yellow));  // only once

    // Gone: the "no image" picture and the local-file error.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(video_->getImage(), QImage(wc::QNDVideoController::noImagePath()));
    EXPECT_EQ(video_->pictureState().sourceError, wc::kCouldNotReadLocalFile);
}

TEST_F(VideoControllerTest, TheRemotePictureIsReadFromTheWebFolderAndHeldWhileResizing) {
    useSource(wc::kSourceRemote);
    video_->run();
    const QString remote = host_.web + QStringLiteral("/RemoteWebcamImage.tif");
    // QImage::save makes no folders, so the helper first puts an empty file in place, which the
    // picture then overwrites.
    ASSERT_TRUE(qnd::test::writeFile(remote, {}));
    ASSERT_TRUE(solid(Qt::red, {320, 240}).save(remote, "TIFF"));
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::red));
    EXPECT_EQ(video_->pictureState().sourceError, wc::kPictureAvailable);

    ASSERT_TRUE(solid(Qt::green, {320, 240}).save(remote, "TIFF"));
    video_->windowResizing();
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::red));
    clock_.advance(2.5);
    EXPECT_EQ(centreOf(video_->getImage()), QColor(Qt::green));

    // Disabled: no picture is read, whatever the file holds.
    host_.status = wc::kWebCamDisabled;
    video_->getImage();
    // The file still holds a good picture, so this error comes from the host's status alone. The
    // test judges the state and leaves the returned image unchecked.
    EXPECT_EQ(video_->pictureState().sourceError, wc::kCouldNotReadRemoteFile);
}

TEST_F(VideoControllerTest, RemovingTheCameraReleasesItAndSetsStatusZero) {
    video_->run();
    video_->removeCaptureDevice();
    EXPECT_EQ(camera_.releases, 1);
    EXPECT_EQ(host_.status, wc::kWebCamNoCamera);
    EXPECT_TRUE(host_.console.contains(QStringLiteral("QNDVideoController: Webcam released.")));

    // A camera plugged in restarts the web cam; unplugging does nothing.
    host_.visible = true;
    video_->devicesDidChange(true);
    EXPECT_EQ(host_.status, wc::kWebCamRunning);
    EXPECT_TRUE(source_->playing());
    video_->devicesDidChange(false);
    EXPECT_EQ(camera_.releases, 1);
}

TEST_F(VideoControllerTest, ClosingThePreviewPausesTheCameraUnlessASaveIsPending) {
    video_->run();
    host_.visible = true;
    video_->setPreviewVisible(true);
    video_->saveToDiskForMovie();
    host_.visible = false;
    video_->previewWindowClosed();
    // The movie request is still waiting for its settle. Pausing now would stop the frames it
    // needs, so the pause is put off until the save is done.
    EXPECT_TRUE(source_->playing());
    EXPECT_EQ(host_.closings, 1);
    EXPECT_FALSE(qnd::Defaults::standard().get(setting::webcamWinOpen));
    deliver(8);
    clock_.advance(0.5);
    EXPECT_FALSE(source_->playing());  // paused after the save instead

    // The second half has no request waiting, so closing the preview pauses the camera at once.
    video_->setPreviewVisible(true);
    video_->previewWindowClosed();
    EXPECT_FALSE(source_->playing());
}

TEST_F(VideoControllerTest, AdjustmentsAreStoredAndAppliedToCameraFramesOnlyWhenEnabled) {
    RecordingDisplay display;
    video_->setDisplay(&display);
    video_->run();
    video_->setPreviewVisible(true);
    wc::AdjustmentValues values;
    values.brightness = 0.2;
    // The defaults, 0.02 and 0.4, would switch noise reduction on; with both at zero only
    // brightness acts. It adds 0.2 x 255 = 51, which takes grey 100 to 151.
    values.noiseLevel = 0.0;
    values.sharpness = 0.0;
    video_->setAdjustment(values, true);
    const qnd::Defaults& s = qnd::Defaults::standard();
    EXPECT_DOUBLE_EQ(s.get(setting::WebCamBrightness), 0.2);
    EXPECT_DOUBLE_EQ(s.get(setting::WebCamSharpness), 0.0);
    EXPECT_TRUE(s.get(setting::WebCamEnableCameraAdjustments));
    EXPECT_TRUE(display.slidersEnabled);

    const QColor grey(100, 100, 100);
    deliver(1, grey);
    EXPECT_EQ(centreOf(video_->getImage()),
              wc::applyAdjustments(solid(grey), values).pixelColor(0, 0));
    // Guards the comparison above, which would also hold if neither side had been adjusted.
    EXPECT_NE(centreOf(video_->getImage()), grey);

    video_->setAdjustment(values, false);
    EXPECT_FALSE(display.slidersEnabled);
    // A fresh frame follows each change, so the result does not depend on whether a frame taken
    // earlier is adjusted again.
    deliver(1, grey);
    EXPECT_EQ(centreOf(video_->getImage()), grey);

    // The older back-end's frames are never adjusted.
    host_.oldCode = true;
    video_->setAdjustment(values, true);
    deliver(1, grey);
    EXPECT_EQ(centreOf(video_->getImage()), grey);
}

TEST_F(VideoControllerTest, TheCameraSettingsButtonOpensTheAdjustmentsWhenTheCameraHasNoDialog) {
    RecordingDisplay display;
    video_->setDisplay(&display);
    video_->run();
    EXPECT_TRUE(display.cameraSettingsEnabled);
    video_->showCameraSettings();
    EXPECT_EQ(display.panelShown, 1);
}

TEST_F(VideoControllerTest, FramesFromACaptureThreadMeetThePictureRequestsSafely) {
    // The newer back-end delivers on a thread of its own while the main thread asks
    // for pictures and requests saves.
    video_->run();
    video_->setPreviewVisible(true);
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        int n = 0;
        while (!stop.load()) {
            // The answer may be out of date by the time the frame arrives, since the main thread
            // can change the state in between; frameArrived has to cope with that.
            if (video_->acceptsFrames())
                video_->frameArrived(solid(QColor(n % 256, 0, 0), {64, 48}));
            ++n;
        }
    });
    int saves = 0;
    for (int round = 0; round < 20; ++round) {
        video_->saveToDiskForSimpleWeb();
        // Frames arrive in real time while the manual clock stands still. No save tick can come
        // before the advance below, so the request stays pending through the wait and the ten
        // picture requests.
        ASSERT_TRUE(qnd::test::waitUntil([&] { return video_->saveRequested(); }));
        // 64x48 is the size the capture thread sends, so any other size would mean a null or a "no
        // image" picture. Ten requests a round stay far below the same-frame limit.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(video_->getImage().size(), QSize(64, 48));
        clock_.advance(0.5);
        saves = static_cast<int>(writer_.saves.size());
    }
    stop.store(true);
    // The thread uses stop and video_ by reference, so it has to end before the test returns and
    // the fixture is torn down.
    capture.join();
    EXPECT_EQ(saves, 20);
}

}  // namespace
