/*
 * Builds and draws the graph key for three locations. paintKey reads the unit texts once, then has
 * buildLocation turn the settings and the stored minutes of a location into a LocationKey, which
 * it draws at the point anchors gives. The minute chosen at the start of buildLocation decides the
 * rest: the values, the colour, whether changes are shown and which time closes the list.
 * Locations count from 0 for the host and from 1 in the settings.
 */
#include "gauges/keys/KeyView.h"

#include <QPainter>
#include <cmath>

#include "gauges/panel/GaugeCanvas.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocaleFormat.h"
#include "store/QNDDataManager.h"

namespace graphkey {
namespace {

constexpr char kContext[] = "KeyView";

QString tr(const char* key) {
    return textformat::lookUp(kContext, key);
}

// The location must be 0 to 2, as it indexes the table unchecked.
QString locationLabel(int location) {
    static const char* const labels[] = {"Location1", "Location2", "Location3"};
    return tr(labels[location]);
}

QColor locationColour(const qnd::Defaults& d, int n) {
    return QColor::fromRgbF(d.get(qnd::setting::LocationColourRed(n)),
                            d.get(qnd::setting::LocationColourGreen(n)),
                            d.get(qnd::setting::LocationColourBlue(n)), 1.0f);
}

}  // namespace

// The scrolled test comes first, so an older minute gets its blank even where the change is the
// over-a-million marker. Exactly 1,000,000 is still written as a number.
QString fill_delta_str(float change, bool scrolled) {
    if (scrolled) return QStringLiteral(" ");
    if (change > 1000000.0f) return QStringLiteral("(Cal)");
    return textformat::format(QStringLiteral("(%.1f)"), {change});
}

UnitTexts UnitTexts::from(KeyHost& host) {
    return {host.getUnitsString(DataType::Temperature), host.getUnitsString(DataType::Dewpoint),
            host.getUnitsString(DataType::WindSpeed), host.getUnitsString(DataType::Pressure),
            host.getUnitsString(DataType::RainRate)};
}

// Returns early with fewer lines in three cases: a location not in use has its default label and
// no lines, one without readings has its name and no lines, and one without a usable minute has
// the single line "No data".
LocationKey buildLocation(KeyHost& host, const qnd::Defaults& defaults, int location,
                          const UnitTexts& units) {
    LocationKey key;
    // The settings number the locations from 1, the host from 0: location 2 here reads the
    // settings of location 3.
    const int n = location + 1;
    key.inUse = defaults.get(qnd::setting::LocationInUse(n));
    key.colour = locationColour(defaults, n);
    if (!key.inUse) {
        key.name = locationLabel(location);
        return key;
    }
    key.name = defaults.get(qnd::setting::Location(n));
    KeyReadings* m = host.keyReadings(location);
    if (!m) return key;

    int i = host.getGraphScollIndex();
    // Scroll index 0 means the present, which is replaced by the newest good minute. If that is 3,
    // the newest samples are not good and i becomes 3, so the key counts as scrolled: the changes
    // are blank and the last line is the historical time.
    if (i == 0) i = m->getLastKnownGoodSampleIndex();
    const bool scrolled = i != 0;
    const int validation = m->isEntryValid(i);
    key.red = validation != 4 && validation != 16;
    // No reading yet, only defaults put in place of a failed fetch, or a minute before
    // the oldest one held: nothing to show.
    if (validation == kNoSample || validation == kPlaceholderSample || validation == kVoidSample) {
        key.lines << tr("No data");
        return key;
    }

    const bool hours24 = defaults.get(qnd::setting::timeUnitsMenu) == 1;
    const QString locale = tr("ISO_639-1Language_code");
    const QString history =
        textformat::tr(kContext, "Historical: %@",
                       {qnd::formatDate(m->getDateFromIndex(i),
                                        hours24 ? QStringLiteral("kk:mm dd-MMM-YYYY")
                                                : QStringLiteral("h:mm a dd-MMM-YYYY"),
                                        locale)});
    // getHourDelta takes no index, so its change belongs to the present and must not be set beside
    // an older minute's value; scrolled blanks it.
    const auto delta = [&](DataTypeCode code) {
        return fill_delta_str(m->getHourDelta(code), scrolled);
    };
    // A quantity the minute does not hold (a station without that sensor, an import
    // that did not carry it) has no value to show: its line says so.
    const auto held = [&](DataTypeCode code) { return m->holdsQuantityAtIndex(code, i); };
    // Gives the translated name followed by the translated "N/A", keeping the line in its place so
    // that the lines below do not move up.
    const auto none = [](const char* name) {
        return QStringLiteral("%1 %2").arg(tr(name), tr("N/A"));
    };

    key.lines << (held(DataType::Temperature)
                      ? textformat::tr(kContext, "Temperature %.2f%@ %@",
                                       {m->getTemperatureAtIndexConverted(i), units.temperature,
                                        delta(DataType::Temperature)})
                      : none("Temperature"));
    key.lines << (held(DataType::Dewpoint)
                      ? textformat::tr(kContext, "Dewpoint %.2f%@ %@",
                                       {m->getDewpointAtIndexConverted(i), units.dewpoint,
                                        delta(DataType::Dewpoint)})
                      : none("Dewpoint"));
    // UnitTexts has no text for wind chill; it shares the temperature's.
    key.lines << (held(DataType::WindChill)
                      ? textformat::tr(kContext, "Windchill %.2f%@ %@",
                                       {m->getWindchillAtIndexConverted(i), units.temperature,
                                        delta(DataType::WindChill)})
                      : none("Windchill"));
    const int directionUnits = m->get_units(DataType::WindDirection);
    const float direction = m->getWinddirectionAtIndex(i);
    // Without a wind speed the whole line is "N/A", even if the minute holds a direction. With a
    // speed, direction units 0 give three-digit degrees, so 7 is written 007°. Other units, or a
    // missing direction, take the last branch, which writes a compass text or "N/A" after "from".
    if (!held(DataType::WindSpeed)) {
        key.lines << none("Windspeed");
    } else if (directionUnits == 0 && held(DataType::WindDirection)) {
        key.lines << textformat::tr(kContext, "Windspeed %.1f %@ from %03.0f° %@",
                                    {m->getWindspeedAtIndexConverted(i), units.wind, direction,
                                     delta(DataType::WindSpeed)});
    } else {
        key.lines << textformat::tr(
            kContext, "Windspeed %.1f %@ from %@ %@",
            {m->getWindspeedAtIndexConverted(i), units.wind,
             held(DataType::WindDirection)
                 ? QNDDataManager::getDirectionAsCompassMoreEnglish(direction, directionUnits)
                 : tr("N/A"),
             delta(DataType::WindSpeed)});
    }
    // Pressure units 0 and 2 are written with one decimal, the others with two. The two formats
    // are separate translation keys, so both need an entry in the string tables.
    const int pressureUnits = defaults.get(qnd::setting::pressureUnitsMenu);
    key.lines << (held(DataType::Pressure)
                      ? textformat::tr(kContext,
                                       pressureUnits == 0 || pressureUnits == 2
                                           ? "Pressure %.1f %@ %@"
                                           : "Pressure %.2f %@ %@",
                                       {m->getPressureAtIndexConverted(i), units.pressure,
                                        delta(DataType::Pressure)})
                      : none("Pressure"));
    key.lines << (held(DataType::RainRate)
                      ? textformat::tr(kContext, "Precipitation %.2f %@/h %@",
                                       {m->getPrecipitationAtIndexConverted(i), units.precipitation,
                                        delta(DataType::RainRate)})
                      : none("Precipitation"));

    // The host's current text is used for index 0; any other minute has its own stored text. The
    // comparison is with the untranslated "N/A", before the translated one is put in.
    QString conditions = i == 0 ? host.get_current_str(location) : m->get_conditions_at_index(i);
    if (conditions.isEmpty() || conditions == QLatin1String("N/A")) conditions = tr("N/A");
    key.lines << conditions;

    if (scrolled) {
        key.lines << history;
    } else {
        const double last = m->get_date_of_last_sample();
        // The 24-hour form is digits alone, while the 12-hour form has a day-period text and so
        // passes the locale.
        key.lines << textformat::tr(
            kContext, "Updated at %@",
            {hours24 ? qnd::formatDate(last, QStringLiteral("HH:mm"))
                     : qnd::formatDate(last, QStringLiteral("h:mm:ss a"), locale)});
    }
    return key;
}

// Stacked, location 1 is at the top, as y grows upward: with a height of 330 the anchors are at y
// 316, 206 and 96. Side by side, a width of 600 puts them at x 10, 200 and 400. The y of the
// bounds is not used, so callers pass bounds that start at 0.
std::array<QPointF, 3> anchors(const QRectF& bounds) {
    const double ox = bounds.x();
    const double w = bounds.width();
    const double h = bounds.height();
    if (w < 300.0) {
        return {QPointF(ox + 18, h - 14), QPointF(ox + 18, h - 14 - h / 3),
                QPointF(ox + 18, h - 14 - 2 * h / 3)};
    }
    return {QPointF(ox + 10, h - 10), QPointF(ox + w / 3, h - 10), QPointF(ox + 2 * w / 3, h - 10)};
}

QFont keyFont() {
    QFont font;
    font.setPointSizeF(9.0);
    return font;
}

void paintKey(QPainter& painter, const QRectF& bounds, KeyHost& host, const qnd::Defaults& defaults,
              const QFont& font) {
    GaugeCanvas canvas(painter, QRectF(0, 0, bounds.width(), bounds.height()));
    const UnitTexts units = UnitTexts::from(host);
    const std::array<QPointF, 3> at = anchors(QRectF(0, 0, bounds.width(), bounds.height()));
    const QColor black = GaugeLook::black();
    for (int location = 0; location < 3; ++location) {
        const QPointF a = at[static_cast<std::size_t>(location)];
        const LocationKey key = buildLocation(host, defaults, location, units);
        if (!key.inUse) {
            canvas.drawText(QPointF(a.x(), a.y() - 10), key.name, font, black);
            canvas.drawText(QPointF(a.x() + 15, a.y() - 22), tr("Not in use"), font, black);
            continue;
        }
        // The bar runs from 99 to 13 points below the anchor. Its lower edge is level with the
        // eighth line, at 22 + 7 * 11 = 99 below.
        canvas.fillRect(QRectF(a.x() + 4, a.y() - 99, 4, 86), key.colour);
        canvas.drawText(QPointF(a.x(), a.y() - (location == 0 ? 11 : 10)), key.name, font, black);
        // The lines stand on whole points, as the anchor rounded toward zero.
        const double x = std::trunc(a.x());
        const double y = std::trunc(a.y());
        const QColor colour = key.red ? GaugeLook::red() : black;
        for (int line = 0; line < key.lines.size(); ++line) {
            // In a stacked key 200 high the second anchor's y is 119.33, cut to 119: the first
            // line stands at 97 and the eighth at 20.
            canvas.drawText(QPointF(x + 15, y - 22 - 11 * line), key.lines[line], font, colour);
        }
    }
}

}  // namespace graphkey
