/*
 * Copies the CWOP sheet's values between the settings store and a SheetValues, key by key. The
 * settings number the servers from 1 while the arrays start at 0, so server 3 sits in hosts[2] and
 * ports[2]; the load, factory and save functions must agree on that mapping.
 */
#include "publish/cwop/CWOPSheetValues.h"

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace qnd::publish::cwop {

SheetValues loadSheetValues(const qnd::Defaults& settings) {
    using namespace qnd::setting;
    SheetValues v;
    for (int n = 1; n <= 5; ++n) {
        v.hosts[size_t(n - 1)] = settings.get(CWOPURL(n));
        v.ports[size_t(n - 1)] = settings.get(CWOPURLPort(n));
    }
    v.interval_min = settings.get(CWOPUpdateTime);
    v.omit.temperature = settings.get(CWOPDontSendTemperature);
    v.omit.wind = settings.get(CWOPDontSendWind);
    v.omit.rain = settings.get(CWOPDontSendRain);
    v.omit.pressure = settings.get(CWOPDontSendPressure);
    v.omit.humidity = settings.get(CWOPDontSendHumidity);
    return v;
}

// Reads factory keys and changes no setting; the result takes effect once saveSheetValues() stores
// it. The omissions have no factory key here and keep the defaults of a fresh SheetValues.
SheetValues factorySheetValues(const qnd::Defaults& settings) {
    using namespace qnd::setting;
    SheetValues v;
    for (int n = 1; n <= 5; ++n) {
        v.hosts[size_t(n - 1)] = settings.get(CWOPURLFactory(n));
        v.ports[size_t(n - 1)] = settings.get(CWOPURLPortFactory(n));
    }
    v.interval_min = settings.get(CWOPUpdateTimeFactory);
    return v;
}

void saveSheetValues(qnd::Defaults& settings, const SheetValues& v) {
    using namespace qnd::setting;
    settings.set(CWOPUpdateTime, v.interval_min);
    // loadSheetValues() reads CWOPUpdateTime alone, so the stepper's copy has to be written along
    // with it to stay equal.
    settings.set(CWOPUpdateTimeStepper, v.interval_min);
    for (int n = 1; n <= 5; ++n) {
        settings.set(CWOPURL(n), v.hosts[size_t(n - 1)]);
        settings.set(CWOPURLPort(n), v.ports[size_t(n - 1)]);
    }
    settings.set(CWOPDontSendTemperature, v.omit.temperature);
    settings.set(CWOPDontSendWind, v.omit.wind);
    settings.set(CWOPDontSendRain, v.omit.rain);
    settings.set(CWOPDontSendPressure, v.omit.pressure);
    settings.set(CWOPDontSendHumidity, v.omit.humidity);
}

}  // namespace qnd::publish::cwop
