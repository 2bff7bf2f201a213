/*
 * Shows the user's selected readings one after another as tinted text images. Each set_dock_icon()
 * call reads the selection afresh, lets nextItem() pick the item after counter_, has drawItem()
 * paint it in black on transparent, recolours it by the validation code and hands it to sink_.
 * counter_ carries the rotation from one call to the next and moves only when an item is drawn.
 * Without a host nothing is shown, and without a sink the finished drawing is dropped.
 */
#include "gauges/extras/Aux_UI.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include "gauges/extras/ExtrasHost.h"
#include "gauges/extras/ExtrasResources.h"
#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeText.h"
#include "platform/CFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

// Changes beyond these mean "no value an hour ago" and "no word at all".
constexpr float kNoValueHourAgo = 100000.0f;

// Any code other than these two makes set_dock_icon() tint the reading red.
constexpr int kGoodValidation = 4;     // a station reading
constexpr int kFilledValidation = 16;  // a filled copy of one

// Works on a copy, so the caller's face keeps its size. The size is in pixels because the layout
// is in pixels of the 128-pixel image.
QFont sized(const QFont& face, int pixels) {
    QFont font = face;
    font.setPixelSize(pixels);
    return font;
}

// Only the width is fitted; the height follows from the size found.
QFont fitted(const QFont& face, const QString& text, int start) {
    return sized(face, Aux_UI::fittedTextSize(face, text, start));
}

// Draws a text centred across with its lower-left corner at height y (from the bottom).
void centred(GaugeCanvas& canvas, const QString& text, const QFont& font, double y) {
    // A text wider than the icon gets a negative x and overhangs both sides equally: a width of
    // 140 starts at -6.
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    canvas.drawText(QPointF((Aux_UI::kIconSize - width) / 2.0, y), text, font, Qt::black);
}

// The font's line height, not the extent of one text, so the same size always centres at the same
// place.
double height(const QFont& font) {
    return QFontMetricsF(font).height();
}

QImage recoloured(const QImage& image, const QColor& colour, double strength) {
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage(0, 0, image);
    // Source-atop keeps the alpha already in the image: transparent pixels stay transparent and
    // the smooth edges of the letters survive.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // Below 1.0, part of the old colour shows through the fill.
    painter.setOpacity(strength);
    painter.fillRect(result.rect(), colour);
    return result;
}

// Indexed by Item from Temperature to Precipitation, so the order must match the enum; the empty
// first entry stands for the unused 0.
const char* const kLabels[] = {"", "Temp", "Dew", "WChill", "Press", "WSpeed", "WindDir", "Precip"};

}  // namespace

// Starts without a host, so set_dock_icon() does nothing until register_controller() has supplied
// one.
Aux_UI& Aux_UI::sharedInstance() {
    static Aux_UI instance(nullptr, qnd::Defaults::standard());
    return instance;
}

// The pointer is kept but not owned: the host must live as long as drawings are made. Passing null
// stops them.
void Aux_UI::register_controller(ExtrasHost* host) {
    sharedInstance().host_ = host;
}

Aux_UI::Aux_UI(ExtrasHost* host, qnd::Defaults& defaults)
    : host_(host), defaults_(defaults), font_(GaugeLook::textFont()) {}

// Read from the settings on every call, so a changed selection takes effect at the next drawing.
// Entry 0 is no item and stays false.
void Aux_UI::selected(bool (&out)[10]) const {
    using namespace qnd::setting;
    out[0] = false;
    out[Temperature] = defaults_.get(dockShowTemperature);
    out[Dewpoint] = defaults_.get(dockShowDewpoint);
    out[Windchill] = defaults_.get(dockShowWindchill);
    out[Pressure] = defaults_.get(dockShowPressure);
    out[Windspeed] = defaults_.get(dockShowWindspeed);
    out[Winddirection] = defaults_.get(dockShowWinddirection);
    out[Precipitation] = defaults_.get(dockShowPrecipitation);
    out[Current] = defaults_.get(dockShowCurrent);
    out[Time] = defaults_.get(dockShowTime);
}

// Nine steps visit every item once and end on the one shown, so a sole selected item is returned
// again. With 8 shown and only 2 selected, the search goes 9, 1, 2.
int Aux_UI::nextItem(int shown, const bool (&selected)[10]) {
    int item = shown;
    for (int step = 0; step < 9; ++step) {
        item = item % 9 + 1;
        if (selected[item]) {
            return item;
        }
    }
    return 0;
}

// The two limits are tested before the signs; otherwise the host's 10000000 for a missing hour-ago
// value would come out as "Rising".
const char* Aux_UI::trendKey(int item, float value, float change) {
    if (change > kNoValueHourAgo) return "Cal";
    if (change < -kNoValueHourAgo) return "";
    // A wind that has dropped to exactly zero cannot fall further, hence the separate word.
    if (change < 0.0f) return item == Windspeed && value == 0.0f ? "Fallen" : "Falling";
    if (change > 0.0f) return "Rising";
    if (change == 0.0f) return "Steady";
    return "";  // not a number
}

int Aux_UI::fittedTextSize(const QFont& face, const QString& text, int start) {
    int size = start;
    // The next size is checked before stepping to it, so shrinking never goes below 8. From 64 the
    // sizes tried are 64, 62, 60 and so on.
    while (size - 2 >= kSmallestTextSize &&
           QFontMetricsF(sized(face, size)).horizontalAdvance(text) > kIconSize) {
        size -= 2;
    }
    return size;
}

QString Aux_UI::valueText(int item, int location) const {
    const std::optional<float> reading =
        host_ ? host_->currentValueConverted(location, item) : std::nullopt;
    // A missing host ends here too, as it leaves the reading empty.
    if (!reading) {
        return GaugeText::lookUp("N/A");
    }
    const float value = *reading;
    if (item == Pressure) {
        const int unit = defaults_.get(qnd::setting::pressureUnitsMenu);
        return qnd::cformat(unit == 0 || unit == 2 ? "%.0f" : "%.1f", value);
    }
    // Degrees are padded to three digits, so 7 reads "007"; any other unit setting leaves the
    // wording to the host.
    if (item == Winddirection) {
        const int units = host_ ? host_->directionUnits(location) : 0;
        return units == 0 ? qnd::cformat("%03.0f", value)
                          : host_->directionAsCompass(location, value, units);
    }
    if (item == Precipitation) {
        return qnd::cformat("%.2f", value);
    }
    return qnd::cformat("%.1f", value);
}

// Heights count from the bottom edge: the label sits near the top, the value in the middle and the
// trend word just above the lower edge.
QImage Aux_UI::drawItem(int item, int location) const {
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!host_) {
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    GaugeCanvas canvas(painter, QRectF(0, 0, kIconSize, kIconSize));

    // The range test relies on the quantities being numbered without gaps, ahead of Current and
    // Time.
    if (item >= Temperature && item <= Precipitation) {
        const std::optional<float> value = host_->currentValueConverted(location, item);
        const QString text = valueText(item, location);
        const QFont valueFont = fitted(font_, text, 64);
        centred(canvas, text, valueFont, (kIconSize - height(valueFont)) / 2.0);
        centred(canvas, GaugeText::lookUp(kLabels[item]), sized(font_, 32), 92.0);
        // No value, no trend: the change of a quantity not read now says nothing.
        const char* trend = value ? trendKey(item, *value, host_->hourDelta(location, item)) : "";
        if (*trend) {
            centred(canvas, GaugeText::lookUp(trend), sized(font_, 36), 2.0);
        }
    } else if (item == Current) {
        const std::optional<QString> conditions = host_->currentConditions(location);
        if (!conditions || conditions->isEmpty()) {
            centred(canvas, GaugeText::lookUp("Current"), sized(font_, 32), 96.0);
            centred(canvas, GaugeText::lookUp("Cal"), sized(font_, 48), 24.0);
        } else {
            // Only the first and last words are drawn, to keep them large: "Light Rain Shower"
            // shows "Light" above "Shower".
            const QStringList words = conditions->split(QLatin1Char(' '));
            if (words.size() == 1) {
                const QFont font = fitted(font_, words.front(), 96);
                centred(canvas, words.front(), font, (kIconSize - height(font)) / 2.0 - 10.0);
            } else {
                const QFont first = fitted(font_, words.front(), 96);
                // The two words move 32 up and 32 down from the centre. With a line height of 60,
                // the centred 34 becomes 66 and 2, so they do not overlap.
                centred(canvas, words.front(), first, (kIconSize - height(first)) / 2.0 + 32.0);
                const QFont last = fitted(font_, words.back(), 96);
                centred(canvas, words.back(), last, (kIconSize - height(last)) / 2.0 - 32.0);
            }
        }
    } else if (item == Time) {
        // The time is that of location 0, whichever location is being shown.
        const QDateTime last = host_->dateOfLastSample(0);
        const QString time = last.isValid() ? last.toLocalTime().toString(QStringLiteral("HH:mm"))
                                            : QStringLiteral("--:--");
        centred(canvas, time, sized(font_, 40), 10.0);
        centred(canvas, GaugeText::lookUp("Updated"), sized(font_, 32), 94.0);
        centred(canvas, GaugeText::lookUp("at"), sized(font_, 32), 56.0);
    }
    return image;
}

void Aux_UI::set_dock_icon() {
    // Returning here leaves both the icon and counter_ as they were.
    if (!host_ || host_->shuttingDown() || !host_->areWeBooted()) {
        return;
    }
    bool chosen[10];
    selected(chosen);
    const int location = defaults_.get(qnd::setting::dockShowLocationMenu);
    const int item = nextItem(counter_, chosen);
    // The range is tested first, so the host is asked only about locations 0 to 2.
    const bool inUse = location >= 0 && location <= 2 && host_->isLocationInUse(location);
    // counter_ is not touched, so the rotation later resumes from the last item drawn.
    if (item == 0 || !inUse) {
        reset_dock_icon();
        return;
    }
    counter_ = item;
    const QImage drawn = drawItem(item, location);
    // The conditions text and the sample time are not quantities; their colour follows location
    // 0's validation.
    const int validation = host_->currentEntryValidation(item <= Precipitation ? location : 0);
    const bool good = validation == kGoodValidation || validation == kFilledValidation;
    if (sink_) {
        sink_->showReading(good ? addGoodHueToImage(drawn) : addRedHueToImage(drawn));
    }
}

void Aux_UI::reset_dock_icon() {
    if (sink_) {
        sink_->showPlainIcon();
    }
}

// At full strength the black of the drawing is replaced entirely by the user's colour, read anew
// each time.
QImage Aux_UI::addGoodHueToImage(const QImage& image) const {
    using namespace qnd::setting;
    const QColor colour = QColor::fromRgbF(defaults_.get(dockTextRed), defaults_.get(dockTextGreen),
                                           defaults_.get(dockTextBlue), 1.0f);
    return recoloured(image, colour, 1.0);
}

QImage Aux_UI::addRedHueToImage(const QImage& image) {
    // Black text ends up at about 242 of 255 in red.
    return recoloured(image, QColor::fromRgbF(1.0f, 0.0f, 0.0f, 1.0f), 0.95);
}

QImage Aux_UI::plainIcon() {
    // The resources must be registered before the path is looked up, or the image would be null.
    registerExtrasResources();
    return QImage(QStringLiteral(":/qnd/extras/QND.png"));
}
