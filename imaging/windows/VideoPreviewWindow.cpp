/*
 * Shows live web cam pictures and passes the user's actions to QNDVideoController, which answers
 * through the PreviewDisplay calls. A repaint takes the controller's current image, fits it to the
 * view, lets the controller draw its overlay and centres the result on black. A change in the
 * adjustments panel sends all six values with the enabled state; values coming the other way pass
 * through setValues, where updating_ keeps them from being sent straight back.
 */
#include "imaging/windows/VideoPreviewWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "imaging/webcam/QNDVideoController.h"

namespace qnd::webcam {

namespace {

// Each slider runs over whole steps of its range; the values are the filters'.
struct SliderRange {
    const char* label;
    double minimum;
    double maximum;
};
constexpr int kSliderSteps = 1000;
// The position here is the slider's index, so the order must match the array in setValues and the
// indexes in values(). The labels are only marked for translation; the panel's constructor looks
// them up in the same context.
constexpr std::array<SliderRange, AdjustmentsPanel::kSliders> kRanges = {{
    {QT_TRANSLATE_NOOP("VideoPreviewWindow", "Saturation"), 0.0, 2.0},
    {QT_TRANSLATE_NOOP("VideoPreviewWindow", "Brightness"), -1.0, 1.0},
    {QT_TRANSLATE_NOOP("VideoPreviewWindow", "Contrast"), 0.25, 4.0},
    {QT_TRANSLATE_NOOP("VideoPreviewWindow", "Exposure"), -10.0, 10.0},
    {QT_TRANSLATE_NOOP("VideoPreviewWindow", "Noise Level"), 0.0, 0.1},
    {QT_TRANSLATE_NOOP("VideoPreviewWindow", "Sharpness"), 0.0, 2.0},
}};

// Contrast 1.0 gives (1.0 - 0.25) / 3.75 * 1000 = 200; exposure 12 is first held to 10 and gives
// 1000.
int toSlider(int index, double value) {
    const SliderRange& r = kRanges[static_cast<size_t>(index)];
    const double clamped = std::clamp(value, r.minimum, r.maximum);
    return static_cast<int>(
        std::lround((clamped - r.minimum) / (r.maximum - r.minimum) * kSliderSteps));
}

// The inverse of toSlider: contrast at 200 gives 0.25 + 3.75 * 200 / 1000 = 1.0. The product is a
// double before the division, so no fraction is lost to whole-number division.
double fromSlider(int index, int position) {
    const SliderRange& r = kRanges[static_cast<size_t>(index)];
    return r.minimum + (r.maximum - r.minimum) * position / kSliderSteps;
}

}  // namespace

// ---- PreviewView ----

PreviewView::PreviewView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PreviewView"));
    setMinimumSize(160, 120);
}

void PreviewView::setScaleImage(bool scales) {
    scales_ = scales;
    update();
}

void PreviewView::paintEvent(QPaintEvent*) {
    if (!video_) return;
    // The copy has pixels of its own, so the overlay drawn below never marks the controller's
    // image.
    QImage picture = video_->getImage().copy();
    if (picture.isNull()) return;
    if (scales_) {
        // The smaller ratio fits both sides and keeps the shape: 640 x 480 in a 660 x 500 view
        // gives 1.03125, so 660 x 495.
        const double factor = std::min(static_cast<double>(width()) / picture.width(),
                                       static_cast<double>(height()) / picture.height());
        // At least one pixel a side: a very flat picture could otherwise come down to an empty
        // size and a null image.
        const QSize scaled(std::max(1, static_cast<int>(picture.width() * factor)),
                           std::max(1, static_cast<int>(picture.height() * factor)));
        picture = picture.scaled(scaled, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (picture.format() != QImage::Format_ARGB32_Premultiplied &&
        picture.format() != QImage::Format_RGB32) {
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Drawn after scaling, so the overlay is laid out at the size shown and not stretched with the
    // picture.
    video_->drawOverlay(picture);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Whole-number halves, toward zero, as a picture larger than the view is placed.
    painter.drawImage(QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2),
                      picture);
}

// ---- AdjustmentsPanel ----

AdjustmentsPanel::AdjustmentsPanel(QNDVideoController& video) : video_(video) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QCoreApplication::translate("VideoPreviewWindow", "Web Cam Adjustments"));
    auto* form = new QFormLayout(this);
    enable_ =
        new QCheckBox(QCoreApplication::translate("VideoPreviewWindow", "Enable Adjustments"));
    enable_->setObjectName(QStringLiteral("enableAdjustmentsCB"));
    form->addRow(enable_);
    connect(enable_, &QCheckBox::toggled, this, [this] { setAdjustment(); });
    for (int i = 0; i < kSliders; ++i) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, kSliderSteps);
        form->addRow(QCoreApplication::translate("VideoPreviewWindow",
                                                 kRanges[static_cast<size_t>(i)].label),
                     slider);
        // Connected after setRange, with no value set here, so setAdjustment cannot run while
        // later entries of sliders_ are still null.
        connect(slider, &QSlider::valueChanged, this, [this] { setAdjustment(); });
        sliders_[static_cast<size_t>(i)] = slider;
    }
}

void AdjustmentsPanel::setValues(const AdjustmentValues& values, bool enabled) {
    // setValue and setChecked emit their signals at once; without the flag the controller would be
    // handed half-updated sets, new values for the first sliders and old ones for the rest.
    updating_ = true;
    const std::array<double, kSliders> v = {values.saturation, values.brightness, values.contrast,
                                            values.exposure,   values.noiseLevel, values.sharpness};
    for (int i = 0; i < kSliders; ++i) {
        sliders_[static_cast<size_t>(i)]->setValue(toSlider(i, v[static_cast<size_t>(i)]));
        sliders_[static_cast<size_t>(i)]->setEnabled(enabled);
    }
    enable_->setChecked(enabled);
    updating_ = false;
}

AdjustmentValues AdjustmentsPanel::values() const {
    AdjustmentValues v;
    v.saturation = fromSlider(0, sliders_[0]->value());
    v.brightness = fromSlider(1, sliders_[1]->value());
    v.contrast = fromSlider(2, sliders_[2]->value());
    v.exposure = fromSlider(3, sliders_[3]->value());
    v.noiseLevel = fromSlider(4, sliders_[4]->value());
    v.sharpness = fromSlider(5, sliders_[5]->value());
    return v;
}

bool AdjustmentsPanel::adjustmentsEnabled() const {
    return enable_->isChecked();
}

void AdjustmentsPanel::setAdjustment() {
    // Values the controller sets are not the user's change.
    if (updating_) return;
    video_.setAdjustment(values(), adjustmentsEnabled());
}

// ---- VideoPreviewWindow ----

VideoPreviewWindow::VideoPreviewWindow(QNDVideoController& video) : video_(video) {
    setObjectName(QStringLiteral("videoPreviewWindow"));
    setWindowTitle(tr("Live Web Cam"));
    auto* layout = new QVBoxLayout(this);
    view_ = new PreviewView;
    view_->setVideoObject(&video_);
    layout->addWidget(view_, 1);
    auto* row = new QHBoxLayout;
    scale_ = new QCheckBox(tr("Scale Image To Window"));
    scale_->setObjectName(QStringLiteral("scaleImageCB"));
    cameraSettings_ = new QPushButton(tr("Camera Settings..."));
    cameraSettings_->setObjectName(QStringLiteral("cameraSettingsButton"));
    row->addWidget(scale_);
    row->addStretch(1);
    row->addWidget(cameraSettings_);
    layout->addLayout(row);
    resize(660, 540);

    panel_ = std::make_unique<AdjustmentsPanel>(video_);
    // clicked, unlike toggled, is not emitted by setChecked, so setScaleImage can tick the box
    // without calling the controller back.
    connect(scale_, &QCheckBox::clicked, this,
            [this](bool checked) { video_.setImageScales(checked); });
    connect(cameraSettings_, &QPushButton::clicked, this, [this] { video_.showCameraSettings(); });
    // Last, because the controller may call the display from here on, and those calls use view_,
    // scale_, cameraSettings_ and panel_.
    video_.setDisplay(this);
}

VideoPreviewWindow::~VideoPreviewWindow() {
    video_.setDisplay(nullptr);
}

void VideoPreviewWindow::redraw() {
    view_->update();
}

void VideoPreviewWindow::setCameraSettingsEnabled(bool enabled) {
    cameraSettings_->setEnabled(enabled);
}

void VideoPreviewWindow::setAdjustments(const AdjustmentValues& values, bool enabled) {
    panel_->setValues(values, enabled);
}

void VideoPreviewWindow::showAdjustmentsPanel() {
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void VideoPreviewWindow::setScaleImage(bool scales) {
    scale_->setChecked(scales);
    view_->setScaleImage(scales);
}

void VideoPreviewWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    video_.previewWindowClosed();
}

void VideoPreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sizes set before the window is shown, such as the constructor's, are not reported.
    if (isVisible()) video_.windowResizing();
}

}  // namespace qnd::webcam
