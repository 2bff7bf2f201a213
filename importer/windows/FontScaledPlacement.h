#pragma once
// Places a window's controls at their designed rectangles, stretched as a whole
// when the font the desktop gives needs more room than the design allowed (a
// larger system font, a 150 % scale): every fixed text shows whole, and the
// controls keep their arrangement. At the design's metrics nothing moves.
//
// Thread-safety: main thread only (widgets).

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace qnd::importer {

class FontScaledPlacement {
public:
    /// `widget` belongs at `designed`; with `fitText`, its text must show whole.
    void add(QWidget* widget, const QRect& designed, bool fitText);
    /// Sets every widget's place and returns the content size for `designedContent`.
    QSize apply(const QSize& designedContent) const;

    /// The horizontal and vertical stretch the texts need (each at least 1).
    double scaleX() const;
    double scaleY() const;

private:
    /// The stretch the texts need along one extent (QSize::width or height).
    double scale(int (QSize::*extent)() const) const;

    struct Item {
        QWidget* widget;
        QRect designed;
        bool fitText;
    };
    std::vector<Item> items_;
};

}  // namespace qnd::importer
