#pragma once
// The live web cam window ("videoPreviewWindow"): the picture (PreviewView), the
// check box that scales it to the view, and the camera-settings button; beside
// it the adjustments panel with its six sliders and the enabling check box. The
// window shows what the web cam controller gives it and tells the controller of
// the user's actions; the controller decides everything.
//
// Thread-safety: main thread only.

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "imaging/webcam/PreviewDisplay.h"

class QCheckBox;
class QPushButton;
class QSlider;

namespace qnd::webcam {

class QNDVideoController;

/// The picture: black fill, the picture (scaled to the view when asked) centred,
/// with the overlay the controller's writer draws.
class PreviewView : public QWidget {
public:
    explicit PreviewView(QWidget* parent = nullptr);
    /// Not owned.
    void setVideoObject(QNDVideoController* video) { video_ = video; }
    void setScaleImage(bool scales);
    [[nodiscard]] bool scaleImage() const { return scales_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QNDVideoController* video_ = nullptr;
    bool scales_ = true;
};

/// The adjustments panel ("settingsWindow").
class AdjustmentsPanel : public QWidget {
public:
    /// The slider order: saturation, brightness, contrast, exposure, noise level, sharpness.
    static constexpr int kSliders = 6;

    explicit AdjustmentsPanel(QNDVideoController& video);
    void setValues(const AdjustmentValues& values, bool enabled);
    [[nodiscard]] AdjustmentValues values() const;
    [[nodiscard]] bool adjustmentsEnabled() const;
    QSlider* slider(int index) const { return sliders_[static_cast<size_t>(index)]; }
    QCheckBox* enableCheckBox() const { return enable_; }

private:
    void setAdjustment();

    QNDVideoController& video_;
    std::array<QSlider*, kSliders> sliders_{};
    QCheckBox* enable_ = nullptr;
    bool updating_ = false;
};

class VideoPreviewWindow : public QWidget, public PreviewDisplay {
public:
    /// Registers itself as the controller's display; lets go of it when it goes.
    explicit VideoPreviewWindow(QNDVideoController& video);
    ~VideoPreviewWindow() override;

    PreviewView* view() const { return view_; }
    QCheckBox* scaleCheckBox() const { return scale_; }
    QPushButton* cameraSettingsButton() const { return cameraSettings_; }
    AdjustmentsPanel* adjustmentsPanel() const { return panel_.get(); }

    // PreviewDisplay
    void redraw() override;
    void setCameraSettingsEnabled(bool enabled) override;
    void setAdjustments(const AdjustmentValues& values, bool enabled) override;
    void showAdjustmentsPanel() override;
    void setScaleImage(bool scales) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QNDVideoController& video_;
    PreviewView* view_ = nullptr;
    QCheckBox* scale_ = nullptr;
    QPushButton* cameraSettings_ = nullptr;
    std::unique_ptr<AdjustmentsPanel> panel_;
};

}  // namespace qnd::webcam
