/*
 * Loads the filter and the two unit choices from the stored settings, with a NaN or infinite
 * filter replaced by 0.
 */
#include <cmath>

#include "customgraphs/view/CustomGraphHost.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

void CustomGraphUnits::readSettings(qnd::Defaults& d) {
    namespace k = qnd::setting;
    const float filter = d.get(k::filter1);
    filter1 = std::isfinite(filter) ? filter : 0.0f;
    timeUnits = d.get(k::timeUnitsMenu);
    precipitationUnits = d.get(k::precipitationUnitsMenu);
}
