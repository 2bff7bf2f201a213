#pragma once
// The floating conditions window: borderless, above ordinary windows, kept off the
// task bar, with a translucent background so the picture's transparent parts show
// what lies behind. It shows the image FloaterView drew and is dragged by its
// content; its top edge never goes above the primary screen's available top.
//
// Thread-safety: a widget: main thread only.

#include <QImage>
#include <QPoint>
#include <QWidget>

class FloaterView;

class FloaterWindow : public QWidget {
    Q_OBJECT

public:
    /// `view` draws the content and must outlive the window.
    explicit FloaterWindow(FloaterView& view, QWidget* parent = nullptr);

    /// Redraws the content at once.
    void forceRedraw();
    /// The image shown now.
    const QImage& shownImage() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    FloaterView& view_;
    QImage image_;
    QPoint initialLocation_;  ///< where in the window the mouse went down
};
