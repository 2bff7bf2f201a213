/*
 * Composes the floating picture for the location chosen in the settings. floaterImageName()
 * combines the host's conditions and rain rate with the clock's hour, the Floater functions load
 * and tint that picture, and draw() lays the place name and temperature over it. Settings and
 * readings are fetched on each call, so only the font is kept as drawing state. When something is
 * lacking, draw() returns early with a transparent image or the bare picture.
 */
#include "gauges/extras/FloaterView.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "gauges/extras/ExtrasHost.h"
#include "gauges/extras/FloaterPicture.h"
#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeText.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

// A reported change above this means there was no value an hour ago.
constexpr double kNoHourDelta = 100000.0;

QFont sized(QFont font, int points) {
    // The number is set as pixels, which keeps the text in proportion to the fixed-size image on
    // any screen.
    font.setPixelSize(points);
    return font;
}

// White text with a dark shadow: black first, then white one point left and up.
void drawShadowedText(GaugeCanvas& canvas, QPointF lowerLeft, const QString& text,
                      const QFont& font) {
    canvas.drawText(lowerLeft, text, font, Qt::black);
    canvas.drawText(lowerLeft + QPointF(-1.0, 1.0), text, font, Qt::white);
}

}  // namespace

FloaterView::FloaterView(ExtrasHost& host, qnd::Defaults& defaults, qnd::Clock& clock)
    : host_(host), defaults_(defaults), clock_(clock), font_(GaugeLook::textFont()) {}

void FloaterView::set_font(const QFont& font) {
    font_ = font;
}

int FloaterView::chosenLocation() const {
    // The setting counts locations from 1, so its 0 becomes -1, meaning none chosen.
    return defaults_.get(qnd::setting::floaterLocation) - 1;
}

QString FloaterView::floaterImageName() const {
    const int location = chosenLocation();
    if (location < 0) {
        return Floater::noConditionsName();
    }
    const std::optional<QString> conditions = host_.currentConditions(location);
    if (!conditions) {
        return Floater::noConditionsName();
    }
    const QString day = Floater::pictureNameFor(*conditions, host_.currentRainRate_mm_h(location));
    // The clock's seconds become milliseconds, and the hour is taken in local time, as
    // isNightHour() expects.
    const int hour =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(clock_.now() * 1000.0)).time().hour();
    return Floater::isNightHour(hour) ? Floater::nightName(day) : day;
}

QImage FloaterView::getFloaterImage() const {
    return Floater::loadPicture(floaterImageName());
}

QImage FloaterView::draw() const {
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int location = chosenLocation();
    if (location < 0 || location > 2) {
        return image;
    }
    QImage picture = getFloaterImage();
    if (picture.isNull()) {
        return image;
    }
    const std::optional<float> temperature = host_.currentValueConverted(location, 1);
    // The limit applies to the value in the user's display unit. Without a temperature the picture
    // stays untinted.
    if (temperature && *temperature < 1.0f) {
        picture = Floater::coldTint(picture);
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The picture sits at the view's lower-left corner.
    painter.drawImage(QPointF(0.0, kSize.height() - picture.height()), picture);

    const QString units = host_.getUnitsString(1);
    // The name setting counts from 1 again, hence the added one.
    const QString name = defaults_.get(qnd::setting::Location(location + 1));
    // The picture is already painted, so a missing text costs only the captions.
    if (!temperature || units.isEmpty() || name.isEmpty()) {
        return image;
    }
    GaugeCanvas canvas(painter, QRectF(QPointF(0.0, 0.0), QSizeF(kSize)));

    const QFont nameFont = sized(font_, 10);
    const QFontMetricsF nameMetrics(nameFont);
    // The name ends at x = 154: a width of 100 starts at 54. One wider than 154 starts at 0 and
    // runs on to the right.
    const double nameX = std::max(0.0, 154.0 - nameMetrics.horizontalAdvance(name));
    drawShadowedText(canvas, QPointF(nameX, 114.0 - nameMetrics.height()), name, nameFont);

    const double delta = host_.hourDelta(location, 1);
    // The height of the temperature shows its trend: 75 when rising, 25 when falling, 50 when
    // steady. The host's 10000000 for no value an hour ago also stays at 50 instead of passing for
    // a rise.
    double y = 50.0;
    if (delta <= kNoHourDelta) {
        if (delta > 0.0) {
            y = 75.0;
        } else if (delta < 0.0) {
            y = 25.0;
        }
    }
    drawShadowedText(canvas, QPointF(60.0, y), GaugeText::fixed(*temperature, 1) + units,
                     sized(font_, 18));
    return image;
}
