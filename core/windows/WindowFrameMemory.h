#pragma once
// Keeps a window where the user left it: its frame is saved in the settings'
// window-frames group under the window's own name whenever it moves, changes size
// or hides, and is put back, onto the screens present, when the window is made.
//
// Thread-safety: widgets; main thread only.

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

namespace qnd {
class Defaults;
}

class WindowFrameMemory final : public QObject {
public:
    /// Restores `window`'s saved frame (when there is one) and keeps it from now on,
    /// for as long as the window lives. `settings` must outlive the window.
    /// `earlierFrame`, a frame an earlier version kept elsewhere, is restored when
    /// none is saved under `name`.
    static void keep(QWidget& window, const QString& name, qnd::Defaults& settings,
                     const QString& earlierFrame = {});

    /// The frame saved for `name`, or an empty text.
    static QString savedFrame(const qnd::Defaults& settings, const QString& name);
    /// Puts `frame` (a saved-frame text) on `window`, moved onto the screens present.
    /// False, and nothing changed, when the text is no frame.
    static bool restoreFrame(QWidget& window, const QString& frame);
    /// The screens' areas for windows, the primary screen's first.
    static QList<QRect> screensPresent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFrameMemory(QWidget& window, const QString& name, qnd::Defaults& settings);
    void save();

    QWidget& window_;
    QString name_;
    qnd::Defaults& settings_;
};
