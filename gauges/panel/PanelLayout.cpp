/*
 * Holds the panel's geometry and decides from the values and the frame counter what must be
 * redrawn. The Dial and Thermometer enumerators index both the tables here and the flags in
 * FrameParts, so enums, tables and arrays must keep one order. partsToDraw() compares displayed
 * with actual values, and anyMoving() runs the same tests with a neutral frame state to tell
 * whether motion remains. Nothing is remembered between calls: draw_count and old_pressure are the
 * caller's to keep up to date.
 */
#include "gauges/panel/PanelLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gauges/panel/GaugeText.h"

namespace PanelLayout {

namespace {

// Indexed by Dial, which is drawing order, not screen order. From left to right the row reads wind
// direction 20, wind speed 160, wind run 300, barometer 440, cloud base 580, solar 720. Solar
// starts exactly at the narrow panel's width, so hiding it moves no other dial.
constexpr std::array<double, kDialCount> kDialX = {20, 160, 720, 440, 300, 580};

// Indexed by Thermometer. The offsets step by 80 points, which leaves 5 between the 75-point
// backgrounds of neighbours.
constexpr std::array<ThermometerDesign, kThermometerCount> kThermometers = {{
    {"External Temperature", 0, DataType::Temperature, 0.003f},
    {"Dewpoint", 80, DataType::Dewpoint, 0.003f},
    {"Windchill", 160, DataType::WindChill, 0.003f},
    {"Heat Index", 240, DataType::HeatIndex, 0.003f},
    {"External Humidity", 320, DataType::Humidity, 0.003f},
    {"Internal Temperature", 400, DataType::Temperature, 0.003f},
    {"Internal Humidity", 480, DataType::Humidity, 0.003f},
    {"Precipitation (Per Hour)", 560, DataType::RainRate, 0.001f},
    {"Precipitation (Daily)", 640, DataType::RainTotal, 0.001f},
    {"U.V. Index", 720, DataType::UVIndex, 0.001f},
}};

/// The looked-up format with its one conversion replaced by `value` and "%%" by "%".
QString fill(const char* key, const char* conversion, const QString& value) {
    // A key without an entry comes back as itself, which is why the keys are complete formats: the
    // footer stays readable without a translation.
    QString format = GaugeText::lookUp(key);
    const qsizetype at = format.indexOf(QLatin1String(conversion));
    // A control character holds the value's place while "%%" is reduced, so that step cannot touch
    // the value's own text. "Quality: %.2f%%" turns into "Quality: \x01%" and, with 97.50, into
    // "Quality: 97.50%". A format that lacks the conversion is shown without its number.
    if (at >= 0) format.replace(at, qsizetype(qstrlen(conversion)), QStringLiteral("\x01"));
    format.replace(QLatin1String("%%"), QLatin1String("%"));
    format.replace(QChar(0x01), value);
    return format;
}

}  // namespace

QSize frameSize(bool showSolar) {
    return {kWidthWithSolar - (showSolar ? 0 : kSolarWidth), kHeight};
}

double thermosX(bool showSolar) {
    return showSolar ? 45.0 : 18.0;
}

double footerX(bool showSolar) {
    return showSolar ? 190.0 : 110.0;
}

QPointF dialOrigin(Dial dial, double panelHeight) {
    // In the 400-point panel the ring square runs from y = 260 to 380, leaving 20 points above it.
    return {kDialX[static_cast<int>(dial)], panelHeight - 140.0};
}

bool dialHasValue(Dial dial, const PanelValues& v) {
    switch (dial) {
        case Dial::WindDirection:
            return v.has(PanelQuantity::WindDirection);
        case Dial::WindSpeed:
            return v.has(PanelQuantity::WindSpeed);
        case Dial::Solar:
            return v.has(PanelQuantity::Solar);
        case Dial::Barometer:
            return v.has(PanelQuantity::Pressure);
        case Dial::CloudBase:
            return v.has(PanelQuantity::CloudBase);
        // Listed although it only falls through to true: with no default label, a compiler that
        // checks switches can point out a new dial not handled here.
        case Dial::WindRun:
            break;
    }
    return true;
}

// Must pair each thermometer with the same quantity as thermometerValues(): the presence test uses
// this mapping and the drawn figure that one.
PanelQuantity thermometerQuantity(Thermometer t) {
    switch (t) {
        case Thermometer::OutsideTemperature:
            return PanelQuantity::OutsideTemperature;
        case Thermometer::Dewpoint:
            return PanelQuantity::Dewpoint;
        case Thermometer::WindChill:
            return PanelQuantity::WindChill;
        case Thermometer::HeatIndex:
            return PanelQuantity::HeatIndex;
        case Thermometer::OutsideHumidity:
            return PanelQuantity::OutsideHumidity;
        case Thermometer::IndoorTemperature:
            return PanelQuantity::IndoorTemperature;
        case Thermometer::IndoorHumidity:
            return PanelQuantity::IndoorHumidity;
        case Thermometer::RainRate:
            return PanelQuantity::RainRate;
        case Thermometer::DailyRain:
            return PanelQuantity::DailyRain;
        case Thermometer::UV:
            return PanelQuantity::UV;
    }
    return PanelQuantity::OutsideTemperature;
}

const ThermometerDesign& thermometerDesign(Thermometer t) {
    return kThermometers[static_cast<int>(t)];
}

QPointF thermometerPoint(Thermometer t, bool showSolar) {
    return {thermosX(showSolar) + thermometerDesign(t).offset, kThermometerRowY};
}

ShownValue thermometerValues(Thermometer t, const PanelValues& v) {
    switch (t) {
        case Thermometer::OutsideTemperature:
            return {v.external_temperature_display, v.external_temperature};
        case Thermometer::Dewpoint:
            return {v.external_dewpoint_display, v.external_dewpoint};
        case Thermometer::WindChill:
            return {v.external_windchill_display, v.external_windchill};
        case Thermometer::HeatIndex:
            return {v.heat_index_display, v.heat_index};
        case Thermometer::OutsideHumidity:
            return {v.external_humidity_display, static_cast<float>(v.external_humidity)};
        case Thermometer::IndoorTemperature:
            return {v.internal_temperature_display, v.internal_temperature};
        case Thermometer::IndoorHumidity:
            return {v.internal_humidity_display, static_cast<float>(v.internal_humidity)};
        case Thermometer::RainRate:
            return {v.external_precipitation_h_display, v.external_precipitation_h};
        case Thermometer::DailyRain:
            return {v.external_precipitation_24h_display, v.external_precipitation_24h};
        case Thermometer::UV:
            return {v.uv_display, v.uv};
    }
    // Two equal values count as settled in outside(), so this fallback asks for no redraw of its
    // own.
    return {0.0f, 0.0f};
}

bool outside(float value, float target, float t) {
    // Both comparisons are strict, and false for NaN, so a value exactly on a limit and a NaN on
    // either side count as settled.
    return value < target - t || value > target + t;
}

FrameParts partsToDraw(const PanelValues& v, const FrameState& frame) {
    const bool all = frame.draw_count == 0 || frame.web_draw || frame.erase_flag;
    FrameParts parts;
    // Of the tests passed to set() below, the barometer's is exact: any change of pressure redraws
    // the dial, and it is redrawn on each frame until the caller stores the new pressure in
    // old_pressure.
    const auto set = [&](Dial d, bool moving) { parts.dials[static_cast<int>(d)] = all || moving; };
    set(Dial::WindDirection,
        outside(v.external_winddirection_display, v.external_winddirection, 0.03f) ||
            outside(v.external_winddirection_average_display, v.external_winddirection_average,
                    0.03f));
    set(Dial::WindSpeed,
        outside(v.external_windspeed_display, v.external_windspeed, 0.04f) ||
            outside(v.external_windspeed_average_display, v.external_windspeed_average, 0.04f));
    set(Dial::Solar, outside(v.solar_display, v.solar, 0.04f) ||
                         outside(v.solar_average_display, v.solar, 0.04f));
    set(Dial::Barometer, v.relative_pressure != frame.old_pressure);
    set(Dial::WindRun, frame.draw_count % kSlowRedrawFrames == 0);
    set(Dial::CloudBase, outside(v.cloud_base_display, v.cloud_base, 1.0f));
    // Has to follow the tests, because `all` would otherwise bring the hidden dial back on a full
    // redraw.
    if (!frame.show_solar) parts.dials[static_cast<int>(Dial::Solar)] = false;

    for (int i = 0; i < kThermometerCount; ++i) {
        const auto t = static_cast<Thermometer>(i);
        const ShownValue shown = thermometerValues(t, v);
        parts.thermometers[i] =
            all || outside(shown.display, shown.actual, thermometerDesign(t).tolerance);
    }
    if (!frame.show_solar) parts.thermometers[static_cast<int>(Thermometer::UV)] = false;

    // Counting from one sets the footer at draw counts 0, 1, 59 and 119, while the wind-run dial
    // comes at 0, 60 and 120. After the start the two slow redraws therefore fall on neighbouring
    // frames.
    const int next = frame.draw_count + 1;
    parts.footer = next % kSlowRedrawFrames == 0 || next <= 2 || frame.web_draw;
    return parts;
}

bool anyMoving(const PanelValues& values, const FrameState& frame) {
    // North is drawn as 360 while the station says 0: a direction that points where
    // it should has settled, whatever its number.
    PanelValues v = values;
    for (auto [display, target] : {std::pair{&PanelValues::external_winddirection_display,
                                             &PanelValues::external_winddirection},
                                   std::pair{&PanelValues::external_winddirection_average_display,
                                             &PanelValues::external_winddirection_average}}) {
        // The remainder is the shortest signed turn, from -180 to 180: 360 against 0 gives 0, and
        // 359.98 against 0 about -0.02. Both are within the 0.03 partsToDraw() allows, so the
        // target is copied over the display value and the plain comparison there agrees. Only the
        // local copy changes.
        const float turn = std::remainder(v.*display - v.*target, 360.0f);
        if (std::fabs(turn) <= 0.03f) v.*display = v.*target;
    }
    // The copy keeps show_solar and old_pressure: hidden solar gauges cannot hold the animation
    // awake, and a pressure not yet drawn counts as motion.
    FrameState moving = frame;
    // A frame number that is not a full redraw, nor one of the slow redraws.
    moving.draw_count = 1;
    // Either of these flags would set `all` and report every shown instrument as moving.
    moving.web_draw = false;
    moving.erase_flag = false;
    const FrameParts parts = partsToDraw(v, moving);
    const auto any = [](const auto& flags) {
        return std::find(flags.begin(), flags.end(), true) != flags.end();
    };
    // The footer flag is left out on purpose: at draw count 1 it is set whatever the values, and
    // the answer would never become false.
    return any(parts.dials) || any(parts.thermometers);
}

QRectF thermometerArea(QPointF point) {
    // For the point (45, 30) this is x 30 to 105 and y 20 to 232, above the footer strip and below
    // the dials' ring squares at 260. It encloses the rectangle pictureRect() takes around the
    // same point.
    return {point.x() - 15.0, point.y() - 10.0, 75.0, 212.0};
}

float quality(std::uint32_t good, std::uint32_t bad, std::uint32_t implausible) {
    if (good == 0) return 0.0f;
    // With 200 good reads, 4 serial and 1 sensor error this is 100 - 100 × 5 / 200 = 97.5. The
    // counts become floats before they are added, so their sum cannot wrap around.
    const float q = 100.0f - 100.0f * (static_cast<float>(bad) + static_cast<float>(implausible)) /
                                 static_cast<float>(good);
    // Errors can outnumber good reads: 300 against 100 would give -200, shown as 0.
    return q < 0.0f ? 0.0f : q;
}

std::vector<FooterText> footerTexts(const PanelValues& v, double x0) {
    // Formats the counts as unsigned, so one beyond the int range does not turn negative.
    const auto count = [](std::uint32_t n) { return QString::number(n); };
    return {
        {{x0, kFooterY}, fill("Good Data: %i", "%i", count(v.good_comms))},
        {{x0 + 140.0, kFooterY}, fill("Serial Error: %i", "%i", count(v.bad_comms))},
        {{x0 + 280.0, kFooterY}, fill("Sensor Error: %i", "%i", count(v.implausible_data))},
        {{x0 + 420.0, kFooterY},
         fill("Quality: %.2f%%", "%.2f",
              GaugeText::fixed(quality(v.good_comms, v.bad_comms, v.implausible_data), 2))},
    };
}

QRectF footerStrip(double x0, double panelWidth) {
    // The x0 terms cancel at the right end, so the strip stops 70 points short of the panel's
    // edge: at 790 of 860 with the solar gauges, at 650 of 720 without.
    return {x0, kFooterY, panelWidth - (x0 + 70.0), 11.0};
}

QRectF pictureRect(GaugePicture picture, bool showSolar, QSizeF frame) {
    const double H = frame.height();
    const auto dial = [&](Dial d) {
        const QPointF o = dialOrigin(d, H);
        // For wind speed in a 400-point frame this is x 158 to 288 and y 250 to 398.
        return QRectF(o.x() - 2.0, o.y() - 10.0, 130.0, 148.0);
    };
    const auto thermometer = [&](Thermometer t) {
        const QPointF p = thermometerPoint(t, showSolar);
        // The point is this namespace's own, with the row starting at 45 or 18; for the first
        // thermometer with the solar gauges the rectangle starts at (31, 24).
        return QRectF(p.x() - 14.0, p.y() - 6.0, 73.0, 208.0);
    };
    switch (picture) {
        case GaugePicture::WindSpeed:
            return dial(Dial::WindSpeed);
        case GaugePicture::WindRun:
            return dial(Dial::WindRun);
        case GaugePicture::WindDirection:
            return dial(Dial::WindDirection);
        case GaugePicture::Barometer:
            return dial(Dial::Barometer);
        case GaugePicture::CloudBase:
            return dial(Dial::CloudBase);
        case GaugePicture::OutsideTemp:
            return thermometer(Thermometer::OutsideTemperature);
        case GaugePicture::Dewpoint:
            return thermometer(Thermometer::Dewpoint);
        case GaugePicture::WindChill:
            return thermometer(Thermometer::WindChill);
        case GaugePicture::HeatIndex:
            return thermometer(Thermometer::HeatIndex);
        case GaugePicture::OutsideHumidity:
            return thermometer(Thermometer::OutsideHumidity);
        case GaugePicture::InsideTemp:
            return thermometer(Thermometer::IndoorTemperature);
        case GaugePicture::InsideHumidity:
            return thermometer(Thermometer::IndoorHumidity);
        case GaugePicture::Rain1H:
            return thermometer(Thermometer::RainRate);
        case GaugePicture::Rain24H:
            return thermometer(Thermometer::DailyRain);
        // Meant for a panel that shows the solar gauges: without them this rectangle starts at x =
        // 718 and the UV one at 724, at or past the edge of the 720-point frame.
        case GaugePicture::Solar:
            return dial(Dial::Solar);
        case GaugePicture::UV:
            return thermometer(Thermometer::UV);
        case GaugePicture::All:
            // Starts at y = 20, clear of the footer strip, which ends at 17.
            return {0.0, 20.0, frame.width(), H - 20.0};
        case GaugePicture::AllWithCommsCounts:
            return {0.0, 0.0, frame.width(), H};
    }
    return {};
}

bool isWholePanel(GaugePicture picture) {
    return picture == GaugePicture::All || picture == GaugePicture::AllWithCommsCounts;
}

}  // namespace PanelLayout
