/*
 * Copies the user's settings into a plain GaugeLook, so a later change of a setting shows only in
 * the next look read.
 */
#include "gauges/panel/GaugeLook.h"

#include <algorithm>
#include <cmath>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

float colourPart(qnd::Defaults& defaults, const qnd::setting::Key<float>& key) {
    const float v = defaults.get(key);
    // Clamping can't bring a NaN into range, so non-finite values are replaced first; finite ones
    // are cut, 1.7 to 1 and -0.2 to 0.
    if (!std::isfinite(v)) return 1.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

GaugeLook GaugeLook::fromDefaults(qnd::Defaults& defaults) {
    GaugeLook look;
    look.background =
        QColor::fromRgbF(colourPart(defaults, qnd::setting::gaugeBackgroundColourRed),
                         colourPart(defaults, qnd::setting::gaugeBackgroundColourGreen),
                         colourPart(defaults, qnd::setting::gaugeBackgroundColourBlue), 1.0f);
    look.shadows = defaults.get(qnd::setting::GaugeShadowsCB);
    // Read again as a number: any non-zero value turns these on, whatever the boolean reading
    // gives.
    look.solarShadows = defaults.getAs<int>(qnd::setting::GaugeShadowsCB) != 0;
    look.blueThermometers = defaults.get(qnd::setting::blueThermometersCB);
    look.fahrenheit = defaults.get(qnd::setting::temperatureUnitsMenu) == 1;
    look.liveWindVector = defaults.get(qnd::setting::LiveWindVectorCB);
    return look;
}

QFont GaugeLook::textFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Pixels, not points, keep the text size independent of the screen's resolution setting.
    font.setPixelSize(9);
    return font;
}
