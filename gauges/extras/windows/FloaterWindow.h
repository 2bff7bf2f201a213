#pragma once
// The floating conditions window: borderless, above ordinary windows, kept off the
// task bar. Its shape is the picture's: it shows nothing where FloaterView drew
// nothing, and a click there reaches whatever lies below. Where the desktop draws
// translucency the picture's soft edges blend with what lies behind; elsewhere they
// are drawn on the window's own background, since a translucent window there would
// come out black. It hides while the picture is empty (no location chosen) and
// comes back with the next picture, unless the user closed it. It is dragged by its
// content; its top edge never goes above the primary screen's available top.
//
// Thread-safety: a widget: main thread only.

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

class FloaterView;

class FloaterWindow : public QWidget {
    Q_OBJECT

public:
    /// `view` draws the content and must outlive the window. `translucent` says
    /// whether the desktop draws translucent windows (desktopDrawsTranslucency()).
    FloaterWindow(FloaterView& view, bool translucent, QWidget* parent = nullptr);

    /// Redraws the content at once, and shows or hides the window by whether there
    /// is a picture to show (while it is open).
    void forceRedraw();
    /// Opens the window: it shows from now on whenever there is a picture.
    void open();
    /// True between open() and the user's close.
    bool isOpen() const { return open_; }
    /// Called when the user closes the window.
    void setClosedByUser(std::function<void()> closed) { closedByUser_ = std::move(closed); }
    /// The image shown now.
    const QImage& shownImage() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showIfPicture();

    FloaterView& view_;
    const bool translucent_;
    bool open_ = false;
    bool hasPicture_ = false;
    std::function<void()> closedByUser_;
    QImage image_;
    QPoint initialLocation_;  ///< where in the window the mouse went down
};
