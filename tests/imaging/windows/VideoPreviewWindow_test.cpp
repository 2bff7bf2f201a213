// The live web cam window offscreen over a web cam controller playing a local
// picture file: the picture drawn centred on black (scaled to the view or not),
// the scale check box and the adjustments panel storing their settings, and the
// close that tells the program.

#include "imaging/windows/VideoPreviewWindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <memory>

#include "imaging/webcam/QNDVideoController.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeWebCamHost.h"
#include "support/RecordingPictureSink.h"
#include "support/TestSupport.h"

namespace {

namespace wc = qnd::webcam;
namespace setting = qnd::setting;

class VideoPreviewWindowTest : public ::testing::Test {
protected:
    qnd::ManualClock clock_{1000.0};
    qnd::test::FakeWebCamHost host_;
    qnd::test::RecordingPictureSink writer_;
    std::unique_ptr<wc::QNDVideoController> video_;
    std::unique_ptr<wc::VideoPreviewWindow> window_;

    void SetUp() override {
        const QString folder = qnd::test::makeScratchFolder(QStringLiteral("previewwindow"));
        const QString file = folder + QStringLiteral("/still.png");
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(file));
        qnd::Defaults& s = qnd::Defaults::standard();
        s.set(setting::WebCamGlobalEnabled, true);
        s.set(setting::webCamSource, 1);
        s.set(setting::webcamLocalFilePath, file);
        s.set(setting::previewImageScales, false);
        s.set(setting::WebCamEnableCameraAdjustments, false);
        // The registered defaults, as the program starts with them.
        s.set(setting::WebCamSaturation, 1.0);
        s.set(setting::WebCamBrightness, 0.0);
        s.set(setting::WebCamContrast, 1.0);
        s.set(setting::WebCamExposure, 0.0);
        s.set(setting::WebCamNoiseLevel, 0.02);
        s.set(setting::WebCamSharpness, 0.4);
        s.set(setting::webcamWinOpen, true);
        host_.status = wc::kWebCamRunning;
        host_.visible = true;
        video_ = std::make_unique<wc::QNDVideoController>(host_, writer_, nullptr, &clock_);
        window_ = std::make_unique<wc::VideoPreviewWindow>(*video_);
        video_->run();
    }
    void TearDown() override {
        window_.reset();
        video_.reset();
    }

    /// A view of its own over the controller, drawn at 400 × 300.
    QImage drawView(bool scales) {
        wc::PreviewView view;
        view.setVideoObject(video_.get());
        view.setScaleImage(scales);
        view.resize(400, 300);
        return view.grab().toImage();
    }
};

TEST_F(VideoPreviewWindowTest, ThePictureIsCentredOnBlackAndScaledOnlyWhenAsked) {
    const QImage unscaled = drawView(false);
    // 320 × 240 in 400 × 300: 40 and 30 pixels of black around it.
    EXPECT_EQ(unscaled.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(unscaled.pixelColor(39, 150), QColor(Qt::black));
    EXPECT_EQ(unscaled.pixelColor(40, 150), QColor(Qt::red));
    EXPECT_EQ(unscaled.pixelColor(359, 150), QColor(Qt::red));
    EXPECT_EQ(unscaled.pixelColor(360, 150), QColor(Qt::black));
    EXPECT_EQ(unscaled.pixelColor(200, 29), QColor(Qt::black));
    EXPECT_EQ(unscaled.pixelColor(200, 30), QColor(Qt::red));
    EXPECT_EQ(writer_.overlays, 1);  // the writer's overlay is drawn on it

    // 320 × 240 scaled by 1.25 fills the view.
    const QImage scaled = drawView(true);
    EXPECT_EQ(scaled.pixelColor(0, 150), QColor(Qt::red));
    EXPECT_EQ(scaled.pixelColor(399, 299), QColor(Qt::red));
}

TEST_F(VideoPreviewWindowTest, TheScaleCheckBoxIsStoredAndGivenToTheView) {
    EXPECT_FALSE(window_->scaleCheckBox()->isChecked());
    window_->scaleCheckBox()->click();
    EXPECT_TRUE(qnd::Defaults::standard().get(setting::previewImageScales));
    EXPECT_TRUE(window_->view()->scaleImage());
    window_->scaleCheckBox()->click();
    EXPECT_FALSE(qnd::Defaults::standard().get(setting::previewImageScales));
    EXPECT_FALSE(window_->view()->scaleImage());
}

TEST_F(VideoPreviewWindowTest, TheAdjustmentsPanelStoresAllSevenSettings) {
    wc::AdjustmentsPanel* panel = window_->adjustmentsPanel();
    for (int i = 0; i < wc::AdjustmentsPanel::kSliders; ++i)
        EXPECT_FALSE(panel->slider(i)->isEnabled());

    panel->enableCheckBox()->click();
    for (int i = 0; i < wc::AdjustmentsPanel::kSliders; ++i)
        EXPECT_TRUE(panel->slider(i)->isEnabled());
    const qnd::Defaults& s = qnd::Defaults::standard();
    EXPECT_TRUE(s.get(setting::WebCamEnableCameraAdjustments));

    panel->slider(1)->setValue(panel->slider(1)->maximum());  // brightness to its top
    EXPECT_DOUBLE_EQ(s.get(setting::WebCamBrightness), 1.0);
    EXPECT_NEAR(s.get(setting::WebCamSaturation), 1.0, 1e-9);
    EXPECT_NEAR(s.get(setting::WebCamContrast), 1.0, 0.01);
    EXPECT_NEAR(s.get(setting::WebCamNoiseLevel), 0.02, 1e-9);
    EXPECT_NEAR(s.get(setting::WebCamSharpness), 0.4, 1e-9);
    EXPECT_DOUBLE_EQ(video_->adjustments().brightness, 1.0);

    // A file source has no camera settings: the button is off.
    EXPECT_FALSE(window_->cameraSettingsButton()->isEnabled());
}

TEST_F(VideoPreviewWindowTest, ClosingTheWindowTellsTheProgram) {
    window_->show();
    window_->close();
    EXPECT_EQ(host_.closings, 1);
    EXPECT_FALSE(qnd::Defaults::standard().get(setting::webcamWinOpen));
}

}  // namespace
