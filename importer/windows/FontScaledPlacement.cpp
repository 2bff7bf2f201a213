/*
 * Stretches a set of widgets together, with one factor across and one down. Every add must come
 * before apply, which does all the placing. Size hints are read during apply, so texts and fonts
 * must be final by then.
 */
#include "importer/windows/FontScaledPlacement.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace qnd::importer {

void FontScaledPlacement::add(QWidget* widget, const QRect& designed, bool fitText) {
    items_.push_back({widget, designed, fitText});
}

double FontScaledPlacement::scale(int (QSize::*extent)() const) const {
    double scale = 1.0;
    for (const Item& item : items_) {
        const int designed = (item.designed.size().*extent)();
        if (item.fitText && designed > 0)
            scale = std::max(scale, double((item.widget->sizeHint().*extent)()) / designed);
    }
    return scale;
}

double FontScaledPlacement::scaleX() const {
    return scale(&QSize::width);
}

double FontScaledPlacement::scaleY() const {
    return scale(&QSize::height);
}

QSize FontScaledPlacement::apply(const QSize& designedContent) const {
    const double sx = scaleX();
    const double sy = scaleY();
    const auto x = [sx](int v) { return int(std::lround(v * sx)); };
    const auto y = [sy](int v) { return int(std::lround(v * sy)); };
    for (const Item& item : items_) {
        const QRect& d = item.designed;
        // Both edges are rounded and then subtracted, so rectangles that touch in the design still
        // touch: at 1.5, left 31 and width 539 give 47 and 855 - 47 = 808.
        item.widget->setGeometry(x(d.left()), y(d.top()), x(d.left() + d.width()) - x(d.left()),
                                 y(d.top() + d.height()) - y(d.top()));
    }
    return {x(designedContent.width()), y(designedContent.height())};
}

}  // namespace qnd::importer
