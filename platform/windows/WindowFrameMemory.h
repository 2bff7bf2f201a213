#pragma once
// Keeps a window where the user left it: its place is saved in the settings'
// window-frames group under the window's own name whenever it is shown, moves,
// changes size or hides, and is put back exactly, onto the screens present, when the
// window is made. A window with no place kept yet first opens at a place of its own
// within the screen's area for windows.
//
// Thread-safety: widgets; main thread only.

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace qnd {
class Defaults;
}

class WindowFrameMemory final : public QObject {
public:
    /// Restores `window`'s saved frame (when there is one) and keeps it from now on,
    /// for as long as the window lives. `settings` must outlive the window.
    /// `earlierFrame`, a frame an earlier version kept elsewhere, is restored when
    /// none is saved under `name`. With neither, the window is first shown at
    /// `firstPlace` (its side or corner of the primary screen's area for windows,
    /// shrunk to fit it); without one, it keeps the place it was given.
    static void keep(QWidget& window, const QString& name, qnd::Defaults& settings,
                     const QString& earlierFrame = {},
                     std::optional<Qt::Alignment> firstPlace = Qt::AlignCenter);

    /// The frame saved for `name`, or an empty text.
    static QString savedFrame(const qnd::Defaults& settings, const QString& name);
    /// The frame text of `window`'s place now.
    static QString frameOf(const QWidget& window);
    /// Puts `frame` (a saved-frame text) on `window`, moved onto the screens present.
    /// False, and nothing changed, when the text is no frame.
    static bool restoreFrame(QWidget& window, const QString& frame);
    /// The screens' areas for windows, the primary screen's first.
    static QList<QRect> screensPresent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFrameMemory(QWidget& window, const QString& name, qnd::Defaults& settings,
                      std::optional<Qt::Alignment> firstPlace);
    void save();

    QWidget& window_;
    QString name_;
    qnd::Defaults& settings_;
    /// Where the window goes when it is first shown; none once it has a place.
    std::optional<Qt::Alignment> firstPlace_;
};
