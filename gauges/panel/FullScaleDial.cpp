/*
 * Builds and draws a dial whose scale starts at 0, with placement, decimals and colour threshold
 * taken from a design. A draw first raises the shared scale, then builds the face from the
 * returned full scale, so labels and pointers agree even if another thread raises it meanwhile.
 * DialFrame paints the result.
 */
#include "gauges/panel/FullScaleDial.h"

#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"

namespace FullScaleDial {

DialFace face(const FullScaleDialDesign& design, const DialGeometry& g, float full,
              const FullScaleDialValues& values) {
    using GaugeText::truncated;
    using GaugeText::whole;
    DialFace f;
    f.title = GaugeText::lookUp(design.titleKey);
    const auto at = [](double x, double y, QPointF offset) {
        return QPointF(x + offset.x(), y + offset.y());
    };
    f.texts.push_back({at(g.left, g.bottom, design.zeroLabel), QStringLiteral("0")});
    f.texts.push_back({at(g.right, g.bottom, design.fullLabel), whole(truncated(full))});
    // Halved as an integer after truncating: a full scale of 200 gives 100.
    f.texts.push_back({at(g.cx, g.top, design.halfLabel), whole(truncated(full) / 2)});
    f.texts.push_back({at(g.right, g.cy, design.threeQuarterLabel),
                       whole(truncated(full * 0.5f + full * 0.25f))});
    f.texts.push_back({at(g.left, g.cy, design.quarterLabel), whole(truncated(full * 0.25f))});

    // The third value gets a text but no pointer.
    const float shown[] = {values.value, values.average, values.third};
    const double dy[] = {-15.0, -25.0, -35.0};
    for (int i = 0; i < 3; ++i) {
        f.texts.push_back(DialFrame::valueText(
            g, dy[i], GaugeText::fixed(shown[i], design.decimals), design.valueDx));
    }

    // Not clamped: a value of 20 on a full scale of 16 gives 157.5 degrees, past the scale's end
    // at 225.
    f.main = DialPointer{DialFrame::scaleAngle(values.value / full), GaugeLook::blue()};
    // The count must exceed the threshold; at exactly averageRedAfter readings the pointer is
    // still grey.
    f.secondary.push_back(
        {DialFrame::scaleAngle(values.average / full),
         values.comms_count > design.averageRedAfter ? GaugeLook::red() : GaugeLook::grey()});
    return f;
}

void draw(const FullScaleDialDesign& design, GaugeCanvas& canvas, QPointF origin, int diameter,
          const FullScaleDialValues& values, const GaugeLook& look, bool shadows,
          DialFullScale& scale) {
    const DialGeometry g = DialGeometry::of(origin, diameter);
    // Only the main value raises the scale; the average and third value do not.
    const float full = scale.raiseFor(values.value);
    DialFrame::draw(canvas, g, face(design, g, full, values), look, shadows);
}

}  // namespace FullScaleDial
