#pragma once
// The drawing sequence of a current-conditions panel, shared by the station's own
// panel and the remote client's: the dials in their order, the ten thermometers and
// the communication footer, each drawn only when the frame asks for it.
//
// The two panels differ in a few details of look and place; those are the style's
// members, so that neither panel keeps a copy of the sequence.
//
// Thread-safety: stateless; the caller holds whatever guards the instruments it passes.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "gauges/panel/FullScaleDial.h"
#include "gauges/panel/PanelLayout.h"
#include "gauges/panel/PanelValues.h"

class BarometerDial;
class CloudBaseDial;
class DialFullScale;
class GaugeCanvas;
class QMThermometer;
struct GaugeLook;

namespace PanelDrawing {

using Thermometers = std::array<std::unique_ptr<QMThermometer>, PanelLayout::kThermometerCount>;

/// What sets one panel's drawing apart from the other's.
struct Style {
    /// The wind-speed dial's constants (its "0" label sits differently on the client).
    const FullScaleDialDesign* windSpeed = nullptr;
    /// x of the first thermometer with and without the solar gauges.
    double thermosXSolar = 45.0;
    double thermosXPlain = 18.0;
    /// The barometer shows its change over three hours.
    bool pressureChange = true;
    /// The wind-chill thermometer's title, looked up in the string table.
    const char* windChillLabelKey = "Windchill";

    /// The station's own panel.
    static Style station();
    /// The remote client's panel.
    static Style client();

    double thermosX(bool showSolar) const { return showSolar ? thermosXSolar : thermosXPlain; }
    QPointF thermometerPoint(PanelLayout::Thermometer t, bool showSolar) const;
};

/// The instruments and values of one frame.
struct Frame {
    const PanelValues* values = nullptr;
    PanelLayout::FrameParts parts;
    bool showSolar = false;
    /// Fill the whole panel with the look's background first.
    bool erase = false;
    /// The pressure's change over three hours (shown only when the style wants it).
    float pressureDelta = 0.0f;
    bool pressureInches = false;
    Thermometers* thermometers = nullptr;
    BarometerDial* barometer = nullptr;
    CloudBaseDial* cloudBase = nullptr;
    DialFullScale* windSpeedScale = nullptr;
    DialFullScale* solarScale = nullptr;
    /// Draws the wind-run dial at its ring square's lower-left corner.
    std::function<void(GaugeCanvas&, QPointF origin, int diameter)> windRun;
};

/// Draws the parts of `frame` the frame asks for; returns the area drawn, in panel points.
QRectF draw(GaugeCanvas& canvas, const Frame& frame, const Style& style, const GaugeLook& look);

/// Ten new thermometers, scaled from 0 to their tops: `temperatureTop` for the
/// temperatures, `dewpointTop` for the dew point, 100 for humidity, 1 for rain and
/// 10 for UV.
void makeThermometers(Thermometers& thermometers, float temperatureTop, float dewpointTop,
                      const Style& style);

}  // namespace PanelDrawing
