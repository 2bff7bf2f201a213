/*
 * Describes the compass as a DialFace and leaves its drawing to DialFrame. draw() works out the
 * geometry, and face() combines the letters, the two texts and the two pointers; both directions
 * pass through the same angle conversion. The letters have a function of their own because the
 * wind-run dial places them too.
 */
#include "gauges/panel/WindDirectionDial.h"

#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"

namespace WindDirectionDial {

std::vector<DialText> compassLetters(const DialGeometry& g) {
    return {
        {QPointF(g.cx - 3.0, g.top - 10.0), QStringLiteral("N")},
        {QPointF(g.cx - 3.0, g.bottom), QStringLiteral("S")},
        {QPointF(g.left + 3.0, g.cy - 5.0), QStringLiteral("W")},
        {QPointF(g.right - 9.0, g.cy - 5.0), QStringLiteral("E")},
    };
}

DialFace face(const DialGeometry& g, const WindDirectionDialInput& input) {
    DialFace f;
    f.title = GaugeText::lookUp("Wind Direction");
    f.texts = compassLetters(g);
    f.texts.push_back(DialFrame::valueText(g, -15.0, GaugeText::fixed(input.direction, 1)));
    f.texts.push_back(DialFrame::valueText(g, -25.0, GaugeText::fixed(input.average, 1)));
    f.main = DialPointer{DialFrame::compassAngle(input.direction), GaugeLook::blue()};
    // The comparison is strict: after 1500 readings the average's pointer is still grey, and
    // reading 1501 turns it red.
    f.secondary.push_back(
        {DialFrame::compassAngle(input.average),
         input.comms_count > kAverageRedAfter ? GaugeLook::red() : GaugeLook::grey()});
    return f;
}

void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const WindDirectionDialInput& input,
          const GaugeLook& look) {
    const DialGeometry g = DialGeometry::of(origin, diameter);
    DialFrame::draw(canvas, g, face(g, input), look, look.shadows);
}

}  // namespace WindDirectionDial
