/*
 * Reads a graph's settings from the defaults store into one GraphSettings value and replaces
 * unusable numbers on the way. Colour and alpha parts go through part(), which yields 0 to 1; line
 * width and filter have checks of their own, while the scale, switches and unit choices are taken
 * as stored.
 */
#include <algorithm>
#include <cmath>

#include "gauges/graphs/GraphHost.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

/// A colour part of the settings, 0 to 1 (a damaged value is `fallback`).
float part(qnd::Defaults& d, const qnd::setting::Key<float>& key, float fallback) {
    const float v = d.get(key);
    // The finite test must come first, since clamp lets NaN through: a stored 1.7 becomes 1, a NaN
    // the fallback.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
}

}  // namespace

GraphSettings GraphSettings::fromDefaults(qnd::Defaults& d) {
    namespace k = qnd::setting;
    GraphSettings s;
    s.scale = d.get(k::Scale);
    for (int l = 0; l < 3; ++l) {
        const size_t i = static_cast<size_t>(l);
        // The settings keys count locations from 1, the arrays from 0.
        s.inUse[i] = d.get(k::LocationInUse(l + 1));
        s.shown[i] = d.get(k::showGraph(l + 1));
        s.colours[i] = QColor::fromRgbF(part(d, k::LocationColourRed(l + 1), 0.0f),
                                        part(d, k::LocationColourGreen(l + 1), 0.0f),
                                        part(d, k::LocationColourBlue(l + 1), 0.0f));
    }
    s.foregroundAlpha = part(d, k::foregroundAlpha, 0.8f);
    const float width = d.get(k::graphLineWidth);
    // A width of 0 is kept; a negative, infinite or NaN one becomes 1.7.
    s.lineWidth = std::isfinite(width) && width >= 0.0f ? width : 1.7f;
    const float filter = d.get(k::filter1);
    s.filter = std::isfinite(filter) ? filter : 0.0f;
    s.highRes = d.get(k::HighResGraphs);
    s.gustDots = d.get(k::GustDotsCB);
    s.shadows = d.get(k::GraphShadowsCB);
    s.missingDataStyle = d.get(k::missingDataStyle);
    s.useMissingColour = d.get(k::useGraphColorCB);
    s.missingColour = QColor::fromRgbF(part(d, k::missingDataColourRed, 1.0f),
                                       part(d, k::missingDataColourGreen, 0.0f),
                                       part(d, k::missingDataColourBlue, 0.0f));
    s.lockTempDew = d.get(k::lockTempDew);
    s.rainUnits = d.get(k::precipitationUnitsMenu);
    s.timeUnits = d.get(k::timeUnitsMenu);
    s.background = QColor::fromRgbF(
        part(d, k::backgroundColourRed, 1.0f), part(d, k::backgroundColourGreen, 1.0f),
        part(d, k::backgroundColourBlue, 1.0f), part(d, k::backgroundAlpha, 0.8f));
    return s;
}
