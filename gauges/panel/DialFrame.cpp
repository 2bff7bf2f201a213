/*
 * Places a dial in y-up panel points and paints the face its owner has worked out.
 * DialGeometry::of derives the centre and edges that texts and pointers are placed from; draw then
 * paints the background, the title, ring and texts, the main pointer and last the secondary ones,
 * so later parts lie over earlier ones. Pointer angles share one convention, degrees
 * counter-clockwise from straight up, which drawPointer hands to the canvas rotation.
 */
#include "gauges/panel/DialFrame.h"

#include <cmath>
#include <numbers>

#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"

DialGeometry DialGeometry::of(QPointF origin, int diameter) {
    DialGeometry g;
    g.origin = origin;
    g.diameter = diameter;
    // Integer halving: a diameter of 121 gives 60, so right and top then lie one point inside the
    // ring's square.
    g.r = static_cast<double>(diameter / 2);
    g.cx = origin.x() + g.r;
    g.cy = origin.y() + g.r;
    g.left = g.cx - g.r;
    g.right = g.cx + g.r;
    g.bottom = g.cy - g.r;
    g.top = g.cy + g.r;
    return g;
}

QRectF DialGeometry::background() const {
    return {origin.x() - 2.0, origin.y() - 10.0, diameter + 10.0, diameter + 28.0};
}

QRectF DialGeometry::ring() const {
    return {origin.x(), origin.y(), static_cast<double>(diameter), static_cast<double>(diameter)};
}

namespace DialFrame {

double compassAngle(double direction) {
    return 360.0 - direction;
}

double scaleAngle(double fraction) {
    // 495 is 135 plus a full turn: fraction 0 gives 495 (lower left), 0.5 gives 360 (up), 1 gives
    // 225 (lower right).
    return 495.0 - 270.0 * fraction;
}

QPointF pointerTip(QPointF centre, double length, double angle) {
    const double radians = std::fmod(angle, 360.0) * std::numbers::pi / 180.0;
    // The upward line (0, length) turned counter-clockwise.
    return {centre.x() - length * std::sin(radians), centre.y() + length * std::cos(radians)};
}

int centringWidth(const QString& text) {
    return (5 * static_cast<int>(text.size())) / 2;
}

DialText valueText(const DialGeometry& g, double dy, const QString& text, double dx) {
    return {QPointF(g.cx - centringWidth(text) + dx, g.cy + dy), text, true};
}

DialFace withoutValues(DialFace face) {
    std::erase_if(face.texts, [](const DialText& t) { return t.value; });
    face.main.reset();
    face.secondary.clear();
    return face;
}

QPointF titlePoint(const DialGeometry& g, const QString& title) {
    const int width = GaugeText::truncated(GaugeCanvas::textWidth(title, GaugeLook::textFont()));
    return {g.cx - width / 2, g.origin.y() + g.diameter + 7.0};
}

void drawBackground(GaugeCanvas& canvas, const DialGeometry& g, const GaugeLook& look) {
    canvas.fillRect(g.background(), look.background);
}

void drawTitleAndRing(GaugeCanvas& canvas, const DialGeometry& g, const QString& title) {
    canvas.drawText(titlePoint(g, title), title, GaugeLook::textFont());
    canvas.strokeOval(g.ring(), GaugeLook::blue(), 2.0);
}

void drawTexts(GaugeCanvas& canvas, const std::vector<DialText>& texts) {
    const QFont font = GaugeLook::textFont();
    for (const DialText& t : texts) canvas.drawText(t.at, t.text, font);
}

void drawPointer(GaugeCanvas& canvas, const DialGeometry& g, const DialPointer& pointer,
                 double inset) {
    // The line is drawn straight up on a turned canvas; without save and restore the turns would
    // add up from pointer to pointer.
    canvas.save();
    canvas.rotateAbout(g.centre(), pointer.angle);
    canvas.strokeLine(g.centre(), QPointF(g.cx, g.top - inset), pointer.colour);
    canvas.restore();
}

void draw(GaugeCanvas& canvas, const DialGeometry& g, const DialFace& face, const GaugeLook& look,
          bool shadows) {
    // Painted before the shadow begins, or the filled rectangle would cast one itself.
    drawBackground(canvas, g, look);
    {
        GaugeCanvas::Shadow shadow(canvas, shadows, g.background());
        drawTitleAndRing(canvas, g, face.title);
        drawTexts(canvas, face.texts);
        if (face.main) drawPointer(canvas, g, *face.main, kMainPointerInset);
    }
    // The first shadow has been laid down by now, so these pointers cast theirs onto the texts and
    // main pointer.
    for (const DialPointer& p : face.secondary) {
        GaugeCanvas::Shadow shadow(canvas, shadows, g.background());
        drawPointer(canvas, g, p, kSecondaryPointerInset);
    }
}

}  // namespace DialFrame
