/*
 * Saves a window's frame as base64 text in a settings group and restores it when the window is
 * registered. keep restores first, then installs an event filter that calls save on moves, resizes
 * and hides.
 */
#include "core/windows/WindowFrameMemory.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WindowPlacement.h"

QList<QRect> WindowFrameMemory::screensPresent() {
    QList<QRect> screens;
    // There may be no primary screen, hence the test.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) screens.append(screen->availableGeometry());
    return screens;
}

WindowFrameMemory::WindowFrameMemory(QWidget& window, const QString& name, qnd::Defaults& settings)
    : QObject(&window), window_(window), name_(name), settings_(settings) {}

void WindowFrameMemory::keep(QWidget& window, const QString& name, qnd::Defaults& settings,
                             const QString& earlierFrame) {
    const QString saved = savedFrame(settings, name);
    restoreFrame(window, saved.isEmpty() ? earlierFrame : saved);
    // Parented to the window, the filter is deleted along with it.
    window.installEventFilter(new WindowFrameMemory(window, name, settings));
}

QString WindowFrameMemory::savedFrame(const qnd::Defaults& settings, const QString& name) {
    return settings.group(qnd::setting::WindowFrames).value(name);
}

bool WindowFrameMemory::restoreFrame(QWidget& window, const QString& frame) {
    if (frame.isEmpty() || !window.restoreGeometry(QByteArray::fromBase64(frame.toLatin1())))
        return false;
    // The frame may come from a screen no longer attached, so it is fitted to those present.
    const QRect placed = placement::clampToScreens(window.geometry(), screensPresent());
    if (placed != window.geometry()) window.setGeometry(placed);
    return true;
}

bool WindowFrameMemory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                // Moves and resizes before the window is shown are not saved.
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
    // setGroup gets the whole group, so the other windows' frames are read first and written back
    // with it.
    QMap<QString, QString> frames = settings_.group(qnd::setting::WindowFrames);
    const QString frame = QString::fromLatin1(window_.saveGeometry().toBase64());
    if (frames.value(name_) == frame) return;
    frames.insert(name_, frame);
    settings_.setGroup(qnd::setting::WindowFrames, frames);
}
