#include "platform/windows/WindowFrameMemory.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WindowPlacement.h"

QList<QRect> WindowFrameMemory::screensPresent() {
    QList<QRect> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) screens.append(screen->availableGeometry());
    return screens;
}

WindowFrameMemory::WindowFrameMemory(QWidget& window, const QString& name, qnd::Defaults& settings,
                                     std::optional<Qt::Alignment> firstPlace)
    : QObject(&window),
      window_(window),
      name_(name),
      settings_(settings),
      firstPlace_(firstPlace) {}

void WindowFrameMemory::keep(QWidget& window, const QString& name, qnd::Defaults& settings,
                             const QString& earlierFrame, std::optional<Qt::Alignment> firstPlace) {
    const QString saved = savedFrame(settings, name);
    const bool placed = restoreFrame(window, saved.isEmpty() ? earlierFrame : saved);
    window.installEventFilter(
        new WindowFrameMemory(window, name, settings, placed ? std::nullopt : firstPlace));
}

QString WindowFrameMemory::savedFrame(const qnd::Defaults& settings, const QString& name) {
    return settings.group(qnd::setting::WindowFrames).value(name);
}

QString WindowFrameMemory::frameOf(const QWidget& window) {
    return placement::frameText(window.geometry());
}

bool WindowFrameMemory::restoreFrame(QWidget& window, const QString& frame) {
    const std::optional<QRect> content = placement::contentFromFrameText(frame);
    if (!content) return false;
    // Set as it was kept: Qt's own restoring moves a window that touches an edge of
    // the screen, so that it would creep a little at every start.
    window.setGeometry(placement::restoredPlace(*content, screensPresent()));
    return true;
}

bool WindowFrameMemory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Show:
                // Shown, its size is final, and the window manager has not placed it
                // yet: a first place set now is where it opens.
                if (firstPlace_) {
                    const QScreen* screen = QGuiApplication::primaryScreen();
                    if (screen) {
                        window_.setGeometry(placement::firstPlace(
                            window_.size(), screen->availableGeometry(), *firstPlace_));
                    }
                    firstPlace_.reset();
                }
                // A window put in place while hidden hears of it only now.
                save();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                if (window_.isVisible()) save();
                break;
            case QEvent::Hide:
                save();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowFrameMemory::save() {
    QMap<QString, QString> frames = settings_.group(qnd::setting::WindowFrames);
    const QString frame = frameOf(window_);
    if (frames.value(name_) == frame) return;
    frames.insert(name_, frame);
    settings_.setGroup(qnd::setting::WindowFrames, frames);
}
