/*
 * Draws the wind rose in layers: the frame and its texts, then the spokes, then the live vector on
 * top. spokes() and liveVector() work out angles and lengths apart from the drawing, and share one
 * scale and one threshold, so the vector can be compared with the spokes by eye.
 */
#include "gauges/panel/WindRunDial.h"

#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"
#include "gauges/panel/WindDirectionDial.h"

namespace WindRunDial {

namespace {

double reach(const DialGeometry& g) {
    return g.r - DialFrame::kMainPointerInset;
}

void strokeSpoke(GaugeCanvas& canvas, const DialGeometry& g, const Spoke& spoke,
                 const QColor& colour) {
    // The line is stroked straight from the centre and turned by the canvas; without the restore
    // each spoke would add its turn to the one before.
    canvas.save();
    canvas.rotateAbout(g.centre(), spoke.angle);
    canvas.strokeLine(g.centre(), QPointF(g.cx, g.cy + spoke.length), colour);
    canvas.restore();
}

}  // namespace

std::vector<Spoke> spokes(const DialGeometry& g, const WindRunDialInput& input) {
    std::vector<Spoke> out;
    // Negated so that a maximum that is not a number also gives no spokes; the division below then
    // has a divisor above 0.1.
    if (!(input.max_km > kLeastRun_km)) return out;
    out.reserve(input.buckets_km.size());
    for (size_t i = 0; i < input.buckets_km.size(); ++i) {
        out.push_back({DialFrame::compassAngle(static_cast<double>(i)),
                       reach(g) * input.buckets_km[i] / input.max_km});
    }
    return out;
}

std::optional<Spoke> liveVector(const DialGeometry& g, const WindRunDialInput& input, bool live) {
    if (!live || !(input.max_km > kLeastRun_km)) return std::nullopt;
    // The speed in km/h is set against the largest run in km: 10 against a maximum of 40 reaches a
    // quarter of the way.
    return Spoke{DialFrame::compassAngle(input.live_bucket),
                 reach(g) * input.live_windrun_kmh / input.max_km};
}

DialText runText(const DialGeometry& g, const WindRunDialInput& input) {
    const QString text = GaugeText::fixed(input.max_in_units, 1) + QLatin1Char(' ') + input.units;
    return DialFrame::valueText(g, -45.0, text, 3.0);
}

QColor spokeColour() {
    return QColor::fromRgbF(0.1f, 0.1f, 1.0f, 0.4f);
}

void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const WindRunDialInput& input,
          const GaugeLook& look) {
    const DialGeometry g = DialGeometry::of(origin, diameter);
    DialFrame::drawBackground(canvas, g, look);
    {
        // Lives only to the end of this block, so the spokes stroked after it stay outside the
        // shadow.
        GaugeCanvas::Shadow shadow(canvas, look.shadows, g.background());
        DialFrame::drawTitleAndRing(canvas, g, GaugeText::lookUp("Wind Run (24Hr)"));
        std::vector<DialText> texts = WindDirectionDial::compassLetters(g);
        texts.push_back(runText(g, input));
        DialFrame::drawTexts(canvas, texts);
    }
    const QColor colour = spokeColour();
    for (const Spoke& spoke : spokes(g, input)) strokeSpoke(canvas, g, spoke, colour);
    if (const std::optional<Spoke> live = liveVector(g, input, look.liveWindVector)) {
        GaugeCanvas::Shadow shadow(canvas, look.shadows, g.background());
        strokeSpoke(canvas, g, *live, GaugeLook::red());
    }
}

}  // namespace WindRunDial
