#include "gauges/keys/SimpleKey.h"

#include <QPainter>
#include <ctime>

#include "gauges/panel/GaugeCanvas.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocaleFormat.h"

namespace simplekey {

QString timeText(double now_s) {
    const std::time_t t = static_cast<std::time_t>(now_s);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, "%X %x", &local);
    return QString::fromLocal8Bit(text, static_cast<qsizetype>(n));
}

Layout layout(const qnd::Defaults& defaults, double now_s) {
    Layout key;
    for (int n = 1; n <= 3; ++n) {
        if (!defaults.get(qnd::setting::LocationInUse(n))) continue;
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
    painter.save();
    painter.translate(bounds.left(), bounds.bottom() - kHeight);
    {
        GaugeCanvas canvas(painter, QRectF(0, 0, bounds.width(), kHeight));
        for (const Place& p : key.places) {
            canvas.fillRect(p.swatch, p.colour);
            canvas.drawText(p.nameAt, p.name, font);
        }
        canvas.drawText(key.footerAt, key.footer, font);
    }
    painter.restore();
}

}  // namespace simplekey
