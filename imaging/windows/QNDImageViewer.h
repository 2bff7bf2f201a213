#pragma once
// The imagery viewer's window: the picture, the three location buttons, the span
// menu (sixteen positions, 3 hours to 5 years), the speed control (1 slow to 5 fast),
// the colour-bars check box, the caption and a busy bar that turns until the
// location's pictures are indexed. What it shows is decided by ImageryViewer
// (imaging/viewer), which the window owns and which the controller drives through
// forceRedraw(), startAnimationOnWindowOpen(), animationUpdate() and stopSpinner().
// It opens 560 x 480; the program keeps its frame from one start to the next.
//
// Thread-safety: a widget; main thread only.

#include <QImage>
#include <QWidget>
#include <array>

#include "imaging/viewer/ImageryViewer.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QSlider;

class QNDImageViewer final : public QWidget, private ImageryViewerView {
    Q_OBJECT
public:
    /// `host` and `settings` must outlive the window. Nothing is shown until the
    /// window is brought forward.
    QNDImageViewer(ImageryViewerHost& host, qnd::Defaults& settings, QWidget* parent = nullptr);
    ~QNDImageViewer() override;

    /// Shows the window and makes it the active one.
    void bringForward();
    void forceRedraw() { viewer_.forceRedraw(); }
    void startAnimationOnWindowOpen() { viewer_.startAnimationOnWindowOpen(); }
    void animationUpdate() { viewer_.animationUpdate(); }
    /// Stops the busy bar (a location's pictures are indexed).
    void stopSpinner() override;

    ImageryViewer& viewer() { return viewer_; }
    /// The colour-bars picture shown where no stored picture answers.
    static QImage colourBarsPicture();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // ImageryViewerView
    void showPicture(const QImage& picture) override;
    void showCaption(const QString& caption) override;
    void selectLocation(int location) override;

    void fitPicture();
    void nameLocations();

    ImageryViewerHost& host_;
    qnd::Defaults& settings_;
    ImageryViewer viewer_;
    QImage shown_;

    QLabel* picture_ = nullptr;
    QButtonGroup* locations_ = nullptr;
    std::array<QRadioButton*, ImageryViewer::kLocations> locationButtons_{};
    QProgressBar* spinner_ = nullptr;
    QLabel* caption_ = nullptr;
    QComboBox* spans_ = nullptr;
    QSlider* speed_ = nullptr;
    QCheckBox* colourBars_ = nullptr;
};
