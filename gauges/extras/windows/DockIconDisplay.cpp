#include "gauges/extras/windows/DockIconDisplay.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

/// An icon of one reading. A plain icon keeps every size it is asked for in Qt's
/// pixmap cache, keyed by the picture: with a new picture every few seconds that
/// filled the cache with pictures never shown again. This one scales as the plain
/// icon does (down, keeping the aspect, smoothly) and keeps nothing.
class ReadingIconEngine final : public QIconEngine {
public:
    explicit ReadingIconEngine(QPixmap pixmap) : pixmap_(std::move(pixmap)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        QSize fitted = pixmap_.size();
        if (!fitted.isNull() && (fitted.width() > size.width() || fitted.height() > size.height()))
            fitted.scale(size, Qt::KeepAspectRatio);
        if (fitted == pixmap_.size()) return pixmap_;
        return pixmap_.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPixmap shown = pixmap(rect.size(), mode, state);
        // Centred in the rectangle, as a plain icon paints.
        QRect at(QPoint(0, 0), shown.size());
        at.moveCenter(rect.center());
        painter->drawPixmap(at, shown);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {pixmap_.size()}; }
    QIconEngine* clone() const override { return new ReadingIconEngine(pixmap_); }
    QString key() const override { return QStringLiteral("QNDReadingIcon"); }

private:
    QPixmap pixmap_;
};

}  // namespace

DockIconDisplay::DockIconDisplay(std::function<void(const QString&)> log) : log_(std::move(log)) {}

DockIconDisplay::~DockIconDisplay() = default;

void DockIconDisplay::decide() {
    if (mode_ != Mode::Undecided) {
        return;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        mode_ = Mode::Tray;
        tray_ = std::make_unique<QSystemTrayIcon>();
        tray_->setToolTip(QStringLiteral("QND2"));
        if (log_) log_(QStringLiteral("The readings show in the system tray."));
    } else {
        mode_ = Mode::WindowIcon;
        if (log_) {
            log_(QStringLiteral("No system tray: the readings show as the program's window icon."));
        }
    }
}

void DockIconDisplay::show(const QImage& image) {
    decide();
    const QIcon icon(new ReadingIconEngine(QPixmap::fromImage(image)));
    if (mode_ == Mode::Tray) {
        tray_->setIcon(icon);
        tray_->show();
    } else {
        QGuiApplication::setWindowIcon(icon);
    }
}

void DockIconDisplay::showReading(const QImage& image) {
    show(image);
}

void DockIconDisplay::showPlainIcon() {
    show(Aux_UI::plainIcon());
}
