#pragma once
// What every round dial shares: its geometry from an origin and a diameter, the
// pointer angles, the centring of value texts, and the frame drawing (background,
// title, ring, texts, pointers with their shadows).
//
// A dial's own code only works out its face (title, texts at their points, the
// pointers' angles and colours) as a value; DialFrame draws any face. So a face can
// be checked without pixels, and all dials draw the same way.
//
// Thread-safety: stateless; every function may be called from any thread.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class GaugeCanvas;
struct GaugeLook;

/// A dial placed by the lower-left corner of its ring's square and its diameter,
/// in panel points (y up).
struct DialGeometry {
    QPointF origin;
    int diameter = 120;
    double r = 60.0;  ///< half the diameter, halved as an integer
    double cx = 0.0, cy = 0.0;
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;

    static DialGeometry of(QPointF origin, int diameter);
    /// The background the dial fills and keeps its shadows on: 130 × 148 for 120.
    QRectF background() const;
    QRectF ring() const;
    QPointF centre() const { return {cx, cy}; }
};

struct DialText {
    QPointF at;  ///< lower-left corner of the text
    QString text;
    bool value = false;  ///< a value shown, not a label of the scale
};

struct DialPointer {
    double angle = 0.0;  ///< degrees counter-clockwise from straight up
    QColor colour;
};

/// Everything a dial shows over its frame.
struct DialFace {
    QString title;  ///< already looked up in the string table
    std::vector<DialText> texts;
    std::optional<DialPointer> main;     ///< blue, 10 points short of the ring
    std::vector<DialPointer> secondary;  ///< 20 points short of the ring, each its own shadow
};

namespace DialFrame {

/// The turn of a compass pointer for a direction in degrees: 0 up, 90 right.
double compassAngle(double direction);
/// The turn of a scale pointer for a fraction of the scale: 0 lower left, 0.5 up,
/// 1 lower right (270 degrees clockwise). Not clamped.
double scaleAngle(double fraction);

/// Where a pointer of `length` turned by `angle` ends.
QPointF pointerTip(QPointF centre, double length, double angle);

inline constexpr double kMainPointerInset = 10.0;
inline constexpr double kSecondaryPointerInset = 20.0;

/// The offset that centres a value text: 5 points per character, halved as integers.
int centringWidth(const QString& text);
/// A value text centred on the dial by `centringWidth`, `dy` points from the centre,
/// moved by `dx`.
DialText valueText(const DialGeometry& g, double dy, const QString& text, double dx = 0.0);

/// The face of a dial that has no value to show: its title, ring and scale labels,
/// without value texts or pointers.
DialFace withoutValues(DialFace face);

/// The title's lower-left corner: centred over the ring by its measured width.
QPointF titlePoint(const DialGeometry& g, const QString& title);

/// Draws the whole dial: background, then (under one shadow when `shadows`) title,
/// ring, texts and main pointer, then each secondary pointer under a shadow of its own.
void draw(GaugeCanvas& canvas, const DialGeometry& g, const DialFace& face, const GaugeLook& look,
          bool shadows);

// The parts, for dials that compose their own drawing.
void drawBackground(GaugeCanvas& canvas, const DialGeometry& g, const GaugeLook& look);
void drawTitleAndRing(GaugeCanvas& canvas, const DialGeometry& g, const QString& title);
void drawTexts(GaugeCanvas& canvas, const std::vector<DialText>& texts);
/// A line from the centre, `inset` points short of the ring, turned by the angle.
void drawPointer(GaugeCanvas& canvas, const DialGeometry& g, const DialPointer& pointer,
                 double inset);

}  // namespace DialFrame
