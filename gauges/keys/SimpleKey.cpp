/*
 * Lays out the printed key from the settings, then draws it. layout works in points with y upward
 * from the lower-left corner and touches no device; paint turns those positions into the painter's
 * y-down coordinates within the given bounds. The time text is fixed at layout, so painting the
 * same Layout again repeats it.
 */
#include "gauges/keys/SimpleKey.h"

#include <QFontMetricsF>
#include <QPainter>
#include <ctime>

#include "gauges/panel/GaugeLook.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocaleFormat.h"

namespace simplekey {

QString timeText(double now_s) {
    const std::time_t t = static_cast<std::time_t>(now_s);
    std::tm local{};
    // A time that cannot be turned into a calendar date gives an empty text.
    if (!localtime_r(&t, &local)) return {};
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, "%X %x", &local);
    return QString::fromLocal8Bit(text, static_cast<qsizetype>(n));
}

Layout layout(const qnd::Defaults& defaults, double now_s) {
    Layout key;
    for (int n = 1; n <= 3; ++n) {
        if (!defaults.get(qnd::setting::LocationInUse(n))) continue;
        // The place follows the location's number, not the count of those in use: with 1 and 3 in
        // use they stand at 0 and 360.
        const double left = 180.0 * (n - 1);
        key.places.push_back(
            {QRectF(left, 20, 4, 5),
             QColor::fromRgbF(defaults.get(qnd::setting::LocationColourRed(n)),
                              defaults.get(qnd::setting::LocationColourGreen(n)),
                              defaults.get(qnd::setting::LocationColourBlue(n)), 1.0f),
             QPointF(left + 9, 17), defaults.get(qnd::setting::Location(n))});
    }
    key.footerAt = QPointF(0, 2);
    key.footer = textformat::tr("simpleKey", "Printed by QND at %@", {timeText(now_s)});
    return key;
}

void paint(QPainter& painter, const QRectF& bounds, const Layout& key, const QFont& font) {
    // Drawn on the painter as it stands (no canvas of its own), so that a printer's
    // scale to points applies and the texts stay texts in a PDF.
    painter.save();
    painter.setFont(font);
    // drawText places the baseline, so the text is raised by the descent to put its lower edge at
    // the given point. The metrics are taken for the painter's device.
    const double descent = QFontMetricsF(font, painter.device()).descent();
    const auto up = [&](QPointF p) {
        return QPointF(bounds.left() + p.x(), bounds.bottom() - p.y());
    };
    const auto text = [&](QPointF lowerLeft, const QString& t) {
        painter.setPen(GaugeLook::black());
        painter.drawText(up(lowerLeft) - QPointF(0, descent), t);
    };
    for (const Place& p : key.places) {
        // Flipping y turns the rectangle over: with the bottom at 100, y 20 and 25 become 80 and
        // 75, a height of -5 that normalized makes positive.
        painter.fillRect(QRectF(up(p.swatch.topLeft()), up(p.swatch.bottomRight())).normalized(),
                         p.colour);
        text(p.nameAt, p.name);
    }
    text(key.footerAt, key.footer);
    painter.restore();
}

}  // namespace simplekey
