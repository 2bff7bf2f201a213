#pragma once
// Where the current-conditions panel puts its instruments, which of them a frame
// redraws, the rectangles of its pictures, and the texts of its communication
// footer. All positions are panel points with the origin at the bottom left.
//
// The panel is W × 400 points: 860 wide with the solar gauges, 720 without. The
// dial row stands 140 points below the top edge, the thermometer row at y = 30 from
// x = 45 (18 without the solar gauges), the footer texts at y = 6.
//
// Thread-safety: pure functions and constants.

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "gauges/panel/PanelValues.h"
#include "store/DataTypeCode.h"

namespace PanelLayout {

inline constexpr int kHeight = 400;
inline constexpr int kWidthWithSolar = 860;
inline constexpr int kSolarWidth = 140;  ///< what the solar dial and UV thermometer take
inline constexpr int kDialDiameter = 120;
inline constexpr double kThermometerRowY = 30.0;
inline constexpr double kFooterY = 6.0;
/// Frames between redraws of the wind-run dial and of the footer.
inline constexpr int kSlowRedrawFrames = 60;

QSize frameSize(bool showSolar);
/// x of the first thermometer: 45 with the solar gauges, 18 without.
double thermosX(bool showSolar);
/// x of the first footer text: 190 with the solar gauges, 110 without.
double footerX(bool showSolar);

// ---- the dials ----

/// In drawing order.
enum class Dial { WindDirection, WindSpeed, Solar, Barometer, WindRun, CloudBase };
inline constexpr int kDialCount = 6;

/// The lower-left corner of a dial's ring square: (x, H − 140).
QPointF dialOrigin(Dial dial, double panelHeight);
/// Whether a dial has a value to show: a reading has given its quantity. The
/// wind-run dial shows the stored minutes and always has.
bool dialHasValue(Dial dial, const PanelValues& v);

// ---- the thermometers ----

/// In drawing order.
enum class Thermometer {
    OutsideTemperature,
    Dewpoint,
    WindChill,
    HeatIndex,
    OutsideHumidity,
    IndoorTemperature,
    IndoorHumidity,
    RainRate,
    DailyRain,
    UV,
};
inline constexpr int kThermometerCount = 10;

struct ThermometerDesign {
    const char* labelKey;  ///< the title, looked up in the string table
    double offset;         ///< from the first thermometer's x
    DataTypeCode type;
    float tolerance;  ///< a display value this close to the actual value needs no redraw
};
const ThermometerDesign& thermometerDesign(Thermometer t);
/// The point a thermometer draws at: (thermosX + offset, 30).
QPointF thermometerPoint(Thermometer t, bool showSolar);

/// A thermometer's displayed and actual value.
struct ShownValue {
    float display;
    float actual;
};
ShownValue thermometerValues(Thermometer t, const PanelValues& v);
/// The quantity a thermometer shows.
PanelQuantity thermometerQuantity(Thermometer t);

// ---- which parts a frame draws ----

/// The frame state that decides what a frame redraws.
struct FrameState {
    int draw_count = 0;         ///< frames since the last full redraw
    bool web_draw = false;      ///< a picture is being taken
    bool erase_flag = false;    ///< this frame redraws everything
    bool show_solar = false;    ///< the solar dial and the UV thermometer are shown
    float old_pressure = 0.0f;  ///< the pressure of the last barometer drawing
};

struct FrameParts {
    std::array<bool, kDialCount> dials{};
    std::array<bool, kThermometerCount> thermometers{};
    bool footer = false;

    bool dial(Dial d) const { return dials[static_cast<int>(d)]; }
    bool thermometer(Thermometer t) const { return thermometers[static_cast<int>(t)]; }
};

/// Only what still moves is redrawn: a dial or thermometer whose display value lies
/// outside its target by more than the instrument's tolerance, the barometer when
/// the pressure changed, the wind-run dial every 60th frame, the footer on the first
/// two frames and every 60th; everything on a full redraw (frame 0, a picture, an
/// erase). The solar dial and the UV thermometer only while shown.
FrameParts partsToDraw(const PanelValues& v, const FrameState& frame);

/// `value` lies below target − t or above target + t.
bool outside(float value, float target, float t);

/// Whether any instrument still moves by the redraw tests above, leaving out the
/// parts that are redrawn by the frame count alone: false once every display value
/// has settled on its actual value and the barometer shows the latest pressure.
bool anyMoving(const PanelValues& v, const FrameState& frame);

/// What a thermometer drawn at `point` covers: its background, 75 × 212 points from
/// 15 left of and 10 below the point.
QRectF thermometerArea(QPointF point);

// ---- the footer ----

/// The link quality in percent: 100 − 100 × (serial errors + sensor errors) / good
/// reads, not below 0. Without any good read there is nothing to rate, and the
/// quality is 0 (a share of nothing is not a number).
float quality(std::uint32_t good, std::uint32_t bad, std::uint32_t implausible);

struct FooterText {
    QPointF at;  ///< lower-left corner
    QString text;
};
/// "Good Data: %i", "Serial Error: %i", "Sensor Error: %i" and "Quality: %.2f%%",
/// each format from the string table, 140 points apart from `x0`.
std::vector<FooterText> footerTexts(const PanelValues& v, double x0);
/// The strip the footer clears before writing: from (x0, 6), W − (x0 + 70) wide, 11 high.
QRectF footerStrip(double x0, double panelWidth);

// ---- pictures ----

/// The panel's pictures, in the order of the controller's picture files.
enum class GaugePicture {
    WindSpeed,
    WindRun,
    WindDirection,
    Barometer,
    CloudBase,
    OutsideTemp,
    Dewpoint,
    WindChill,
    HeatIndex,
    OutsideHumidity,
    InsideTemp,
    InsideHumidity,
    Rain1H,
    Rain24H,
    Solar,
    UV,
    All,                 ///< the whole panel above its footer
    AllWithCommsCounts,  ///< the whole panel
};
inline constexpr int kPictureCount = 18;

/// The rectangle a picture shows: a dial's starts 2 points left of and 10 below its
/// ring square (130 × 148), a thermometer's 14 left of and 6 below its point (73 × 208).
QRectF pictureRect(GaugePicture picture, bool showSolar, QSizeF frame);
/// The whole-panel pictures fill the background first.
bool isWholePanel(GaugePicture picture);

}  // namespace PanelLayout
