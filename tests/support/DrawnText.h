#pragma once
// A widget's text as it is drawn: a button or menu item takes a single '&' as the
// mark of its shortcut key and draws it as an underline ("&&" is one '&'), and a
// widget shows its text whole only when it is as large as it asks to be.

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace qnd::test {

/// The text the widget draws (a button's, a check box's), its shortcut marks taken out
/// as drawing takes them out.
inline QString drawnText(QWidget& widget) {
    QAccessibleInterface* drawn = QAccessible::queryAccessibleInterface(&widget);
    return drawn ? drawn->text(QAccessible::Name) : QString();
}

/// Whether the widget is large enough for what it draws.
inline bool showsWhole(const QWidget& widget) {
    const QSize wanted = widget.sizeHint();
    return widget.width() >= wanted.width() && widget.height() >= wanted.height();
}

/// Room a window manager's title bar keeps beside the title: the window's icon and
/// its three buttons, with their gaps.
inline constexpr int kTitleBarButtons = 100;

/// Whether a title bar as wide as the window shows its title whole, in the desktop's
/// font made bold, as title bars draw it.
inline bool titleFits(const QWidget& window) {
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarButtons <=
           window.width();
}

}  // namespace qnd::test
