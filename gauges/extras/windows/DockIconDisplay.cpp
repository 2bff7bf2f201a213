#include "gauges/extras/windows/DockIconDisplay.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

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
    const QIcon icon(QPixmap::fromImage(image));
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
