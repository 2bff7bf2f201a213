/*
 * Draws the wind-run dial: one spoke per compass bucket, scaled against the largest bucket, and a
 * red spoke for the live run on top. spokes computes angles and lengths without drawing, and draw
 * paints the face and texts first, then the spokes. The record must already be in the unit whose
 * code is passed along, because that code only selects the name printed after the figure.
 */
#include "client/panel/ClientWindRunDial.h"

#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"
#include "gauges/panel/WindDirectionDial.h"

namespace qnd::client::ClientWindRunDial {

namespace {

double reach(const DialGeometry& g) {
    return g.r - DialFrame::kMainPointerInset;
}

// The spoke is drawn along the y axis in a canvas turned about the dial's centre. The save and
// restore keep one spoke's rotation from adding to the next.
void strokeSpoke(GaugeCanvas& canvas, const DialGeometry& g, const WindRunDial::Spoke& spoke,
                 const QColor& colour) {
    canvas.save();
    canvas.rotateAbout(g.centre(), spoke.angle);
    canvas.strokeLine(g.centre(), QPointF(g.cx, g.cy + spoke.length), colour);
    canvas.restore();
}

}  // namespace

// The codes match those of windRunFactor, including its fallback to kilometres. A unit changed in
// one must be changed in the other, or the figure would carry the wrong name.
QString unitName(int u) {
    switch (u) {
        case 1:
            return GaugeText::lookUp("Miles");
        case 2:
            return GaugeText::lookUp("NM's");
        case 3:
            return GaugeText::lookUp("Metres");
        default:
            return GaugeText::lookUp("KM's");
    }
}

std::vector<WindRunDial::Spoke> spokes(const DialGeometry& g, const WindRunData& run) {
    std::vector<WindRunDial::Spoke> out;
    // Every length is a share of the largest run: without one there is nothing to share.
    if (!(run.windrun_max > 0.0f)) return out;
    out.reserve(run.windrun_buckets.size() + 1);
    for (size_t i = 0; i < run.windrun_buckets.size(); ++i) {
        // A bucket equal to windrun_max gets the full reach; 5 out of 10 gets half of it.
        out.push_back({DialFrame::compassAngle(static_cast<double>(i)),
                       reach(g) * run.windrun_buckets[i] / run.windrun_max});
    }
    // The live spoke goes in last, and draw relies on that place to tell it from the buckets.
    out.push_back(
        {DialFrame::compassAngle(run.live_bucket), reach(g) * run.live_windrun / run.windrun_max});
    return out;
}

void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const WindRunData& run,
          int windSpeedUnits, const GaugeLook& look) {
    const DialGeometry g = DialGeometry::of(origin, diameter);
    DialFrame::drawBackground(canvas, g, look);
    {
        // The block ends this shadow before the bucket spokes, which are drawn without one.
        GaugeCanvas::Shadow shadow(canvas, look.shadows, g.background());
        DialFrame::drawTitleAndRing(canvas, g, GaugeText::lookUp("Wind Run (24Hr)"));
        std::vector<DialText> texts = WindDirectionDial::compassLetters(g);
        const QString text =
            GaugeText::fixed(run.windrun_max, 1) + QLatin1Char(' ') + unitName(windSpeedUnits);
        texts.push_back(DialFrame::valueText(g, -45.0, text, 3.0));
        DialFrame::drawTexts(canvas, texts);
    }
    std::vector<WindRunDial::Spoke> lines = spokes(g, run);
    // With no wind run the dial still shows its face, title and figure. Returning here also keeps
    // back() from being called on an empty list.
    if (lines.empty()) return;
    const WindRunDial::Spoke live = lines.back();
    lines.pop_back();
    const QColor colour = WindRunDial::spokeColour();
    for (const WindRunDial::Spoke& spoke : lines) strokeSpoke(canvas, g, spoke, colour);
    // The live spoke gets a shadow of its own and is drawn last so that it lies over the buckets.
    GaugeCanvas::Shadow shadow(canvas, look.shadows, g.background());
    strokeSpoke(canvas, g, live, GaugeLook::red());
}

}  // namespace qnd::client::ClientWindRunDial
