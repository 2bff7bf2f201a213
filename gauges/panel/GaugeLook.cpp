#include "gauges/panel/GaugeLook.h"

#include <algorithm>
#include <cmath>

#include "platform/Defaults.h"

namespace {

float colourPart(qnd::Defaults& defaults, const char* key) {
    const float v = defaults.floatForKey(QLatin1String(key));
    if (!std::isfinite(v)) return 1.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

GaugeLook GaugeLook::fromDefaults(qnd::Defaults& defaults) {
    GaugeLook look;
    look.background = QColor::fromRgbF(colourPart(defaults, "gaugeBackgroundColourRed"),
                                       colourPart(defaults, "gaugeBackgroundColourGreen"),
                                       colourPart(defaults, "gaugeBackgroundColourBlue"), 1.0f);
    look.shadows = defaults.boolForKey(QStringLiteral("GaugeShadowsCB"));
    look.solarShadows = defaults.integerForKey(QStringLiteral("GaugeShadowsCB")) != 0;
    look.blueThermometers = defaults.boolForKey(QStringLiteral("blueThermometersCB"));
    look.fahrenheit = defaults.integerForKey(QStringLiteral("temperatureUnitsMenu")) == 1;
    look.liveWindVector = defaults.boolForKey(QStringLiteral("LiveWindVectorCB"));
    return look;
}

QFont GaugeLook::textFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(9);
    return font;
}
