/*
 * Turns one Frame into canvas calls. draw() clears the panel if asked, then walks the dials, the
 * thermometers and the footer in a fixed order, drawing what frame.parts flags and adding each
 * part's area to the rectangle it returns. Positions come from PanelLayout, except the
 * thermometers' x, which the Style supplies. A dial or thermometer whose quantity has no reading
 * is drawn as an empty scale. makeThermometers() must have filled the array before a frame flags a
 * thermometer, since draw() dereferences the slots without a test.
 */
#include "gauges/panel/PanelDrawing.h"

#include <QFont>

#include "gauges/panel/BarometerDial.h"
#include "gauges/panel/CloudBaseDial.h"
#include "gauges/panel/DialFrame.h"
#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"
#include "gauges/panel/QMThermometer.h"
#include "gauges/panel/SolarDial.h"
#include "gauges/panel/WindDirectionDial.h"
#include "gauges/panel/WindSpeedDial.h"

using PanelLayout::Dial;
using PanelLayout::Thermometer;

namespace PanelDrawing {

Style Style::station() {
    Style s;
    // The thermometer positions stay at the defaults, 45 and 18. They equal
    // PanelLayout::thermosX(), on which pictureRect() bases its rectangles, so the two must change
    // together.
    s.windSpeed = &WindSpeedDial::design();
    return s;
}

Style Style::client() {
    Style s;
    s.windSpeed = &WindSpeedDial::clientDesign();
    // With the solar gauges the row starts 5 points right of the station's, without them 2 points:
    // Dewpoint, at offset 80, lands at x = 130 instead of 125.
    s.thermosXSolar = 50.0;
    s.thermosXPlain = 20.0;
    s.pressureChange = false;
    s.windChillLabelKey = "Wind Chill";
    return s;
}

QPointF Style::thermometerPoint(Thermometer t, bool showSolar) const {
    return {thermosX(showSolar) + PanelLayout::thermometerDesign(t).offset,
            PanelLayout::kThermometerRowY};
}

// frame.values is dereferenced at once, the instrument and scale pointers only inside the branch
// of their own part, so a frame may leave null what it does not flag. style.windSpeed is null in a
// bare Style and must be set before the wind-speed dial is flagged.
QRectF draw(GaugeCanvas& canvas, const Frame& frame, const Style& style, const GaugeLook& look) {
    const PanelValues& v = *frame.values;
    const PanelLayout::FrameParts& parts = frame.parts;
    const QSize size = PanelLayout::frameSize(frame.showSolar);
    const double W = size.width();
    const double H = size.height();
    QRectF drawn;
    // The fill comes first because it would cover anything drawn earlier. It sets no part's flag,
    // so the caller must flag everything that should reappear on the cleared panel.
    if (frame.erase) {
        canvas.fillRect(QRectF(0, 0, W, H), look.background);
        drawn = QRectF(0, 0, W, H);
    }

    const int d = PanelLayout::kDialDiameter;
    const auto origin = [H](Dial dial) { return PanelLayout::dialOrigin(dial, H); };
    // Uniting with a null QRectF gives the other rectangle, so the first part drawn sets the area
    // and later ones widen it to a bounding box, gaps included.
    const auto dialDrawn = [&](Dial dial) {
        drawn |= DialGeometry::of(origin(dial), d).background();
    };

    // A dial whose quantity no reading has given shows its scale and no value: its
    // face drawn without values, its range and pointers left as they are.
    const auto hasValue = [&](Dial dial) { return PanelLayout::dialHasValue(dial, v); };
    // The shadow switch is an argument because the solar dial follows look.solarShadows while the
    // other dials drawn empty follow look.shadows.
    const auto drawEmpty = [&](Dial dial, const DialFace& face, bool shadows) {
        DialFrame::draw(canvas, DialGeometry::of(origin(dial), d), DialFrame::withoutValues(face),
                        look, shadows);
    };
    const auto geometry = [&](Dial dial) { return DialGeometry::of(origin(dial), d); };

    if (parts.dial(Dial::WindDirection)) {
        const WindDirectionDialInput input{v.external_winddirection_display,
                                           v.external_winddirection_average_display, v.comms_count};
        if (hasValue(Dial::WindDirection)) {
            WindDirectionDial::draw(canvas, origin(Dial::WindDirection), d, input, look);
        } else {
            drawEmpty(Dial::WindDirection,
                      WindDirectionDial::face(geometry(Dial::WindDirection), input), look.shadows);
        }
        dialDrawn(Dial::WindDirection);
    }
    if (parts.dial(Dial::WindSpeed)) {
        const WindSpeedDialInput input{v.external_windspeed_display,
                                       v.external_windspeed_average_display,
                                       v.external_windspeed_gust, v.comms_count};
        if (hasValue(Dial::WindSpeed)) {
            WindSpeedDial::draw(*style.windSpeed, canvas, origin(Dial::WindSpeed), d, input, look,
                                *frame.windSpeedScale);
        } else {
            // The empty face takes the scale's present value() as a number, whereas the draw above
            // is handed the scale object itself.
            drawEmpty(Dial::WindSpeed,
                      FullScaleDial::face(*style.windSpeed, geometry(Dial::WindSpeed),
                                          frame.windSpeedScale->value(), {}),
                      look.shadows);
        }
        dialDrawn(Dial::WindSpeed);
    }
    if (parts.dial(Dial::Solar)) {
        const SolarDialInput input{v.solar_display, v.solar_average_display, v.solar_max,
                                   v.comms_count};
        if (hasValue(Dial::Solar)) {
            SolarDial::draw(canvas, origin(Dial::Solar), d, input, look, *frame.solarScale);
        } else {
            drawEmpty(Dial::Solar,
                      SolarDial::face(geometry(Dial::Solar), frame.solarScale->value(), input),
                      look.solarShadows);
        }
        dialDrawn(Dial::Solar);
    }
    if (parts.dial(Dial::Barometer)) {
        const BarometerDialInput input{v.relative_pressure, frame.pressureDelta,
                                       frame.pressureInches, style.pressureChange};
        if (hasValue(Dial::Barometer)) {
            frame.barometer->draw(canvas, origin(Dial::Barometer), d, input, look);
        } else {
            // The resting state is a separate value worked out from the dial's own and used for
            // this face only, so the dial goes on from its former state when a reading arrives.
            const BarometerDial::State resting =
                BarometerDial::resting(frame.barometer->state(), frame.pressureInches);
            drawEmpty(Dial::Barometer,
                      BarometerDial::face(geometry(Dial::Barometer), resting, input), look.shadows);
        }
        dialDrawn(Dial::Barometer);
    }
    // Without a windRun function the dial is skipped and its area is not reported. It needs no
    // empty form, as dialHasValue() is true for it whatever the readings.
    if (parts.dial(Dial::WindRun) && frame.windRun) {
        frame.windRun(canvas, origin(Dial::WindRun), d);
        dialDrawn(Dial::WindRun);
    }
    if (parts.dial(Dial::CloudBase)) {
        if (hasValue(Dial::CloudBase)) {
            frame.cloudBase->draw(canvas, origin(Dial::CloudBase), d,
                                  {v.cloud_base, v.cloud_base_display}, look);
        } else {
            // The range its rules give with nothing shown, the dial's own left as it is.
            const CloudBaseDial::State resting =
                CloudBaseDial::update(frame.cloudBase->state(), CloudBaseDialInput{});
            drawEmpty(Dial::CloudBase,
                      CloudBaseDial::face(geometry(Dial::CloudBase), resting, 0.0f), look.shadows);
        }
        dialDrawn(Dial::CloudBase);
    }

    for (int i = 0; i < PanelLayout::kThermometerCount; ++i) {
        if (!parts.thermometers[i]) continue;
        const auto t = static_cast<Thermometer>(i);
        const PanelLayout::ShownValue shown = PanelLayout::thermometerValues(t, v);
        const QPointF at = style.thermometerPoint(t, frame.showSolar);
        QMThermometer& thermometer = *(*frame.thermometers)[i];
        if (v.has(PanelLayout::thermometerQuantity(t))) {
            thermometer.Draw(canvas, at, shown.display, shown.actual, look);
        } else {
            thermometer.DrawWithoutValue(canvas, at, look);
        }
        // Taken from the style's point, so the reported area follows the client's shift: x from 35
        // to 110 for its first thermometer with the solar gauges, against 30 to 105 on the
        // station.
        drawn |= PanelLayout::thermometerArea(at);
    }

    if (parts.footer) {
        const double x0 = PanelLayout::footerX(frame.showSolar);
        const QRectF strip = PanelLayout::footerStrip(x0, W);
        // Cleared before writing, or a shorter number would leave digits of the longer one it
        // replaces.
        canvas.fillRect(strip, look.background);
        const QFont font = GaugeLook::textFont();
        for (const PanelLayout::FooterText& text : PanelLayout::footerTexts(v, x0)) {
            canvas.drawText(text.at, text.text, font);
        }
        // The texts may run past the strip they clear.
        drawn |= QRectF(x0, 0.0, W - x0, PanelLayout::kFooterY + 14.0);
    }
    // Still a null rectangle when nothing was flagged and the frame did not erase.
    return drawn;
}

void makeThermometers(Thermometers& thermometers, float temperatureTop, float dewpointTop,
                      const Style& style) {
    // The default case serves the outside, wind-chill, heat-index and indoor temperatures. Each
    // return must be a float: the lambda's return type is deduced, and a double literal among them
    // would not compile.
    const auto scaleTop = [&](Thermometer t) {
        switch (t) {
            case Thermometer::OutsideHumidity:
            case Thermometer::IndoorHumidity:
                return 100.0f;
            case Thermometer::Dewpoint:
                return dewpointTop;
            case Thermometer::RainRate:
            case Thermometer::DailyRain:
                return 1.0f;
            case Thermometer::UV:
                return 10.0f;
            default:
                return temperatureTop;
        }
    };
    // Slot i belongs to enumerator i, the same indexing draw() uses to find an instrument's point
    // and values.
    for (int i = 0; i < PanelLayout::kThermometerCount; ++i) {
        const auto t = static_cast<Thermometer>(i);
        const PanelLayout::ThermometerDesign& design = PanelLayout::thermometerDesign(t);
        // Wind chill is the one title taken from the style; the key in its design row is not used
        // here, even for the station.
        const char* label = t == Thermometer::WindChill ? style.windChillLabelKey : design.labelKey;
        auto thermometer = std::make_unique<QMThermometer>();
        thermometer->InitWithRect(QRectF(0, 0, 50, 200), 0.0f, scaleTop(t), 0.0f,
                                  GaugeText::lookUp(label), 1.0f, design.type);
        // The old one goes here: the caller makes sure no drawing is using it.
        thermometers[i] = std::move(thermometer);
    }
}

}  // namespace PanelDrawing
