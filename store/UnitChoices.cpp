/*
 * Reads the unit settings into plain integers and converts values between the stored units and the
 * chosen ones. set_units() takes the settings in, and get_units() calls it on first use.
 * convert(), keepsStoredUnit() and reverseConvert() work from the fields as they stand, so before
 * any read they use the defaults. Their switches over the codes belong together: a rule changed in
 * convert() has to be matched in the other two.
 */
#include "store/UnitChoices.h"

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/StoreTrace.h"

namespace {

// The quantities that share t_units_type. Dew point is left out because it has a choice of its
// own.
bool isTemperatureCode(DataTypeCode code) {
    return code == DataType::Temperature || code == DataType::WindChill ||
           code == DataType::IndoorTemperature || code == DataType::HeatIndex;
}

// Both ends count, so a call relies on the numeric order of the codes: whatever is numbered
// between first and last is taken in.
bool inRange(DataTypeCode code, DataTypeCode first, DataTypeCode last) {
    return code >= first && code <= last;
}

double toFahrenheit(float c) {
    return static_cast<double>(c) * 9.0 / 5.0 + 32.0;
}

// The factor is 5/9: 68 °F less 32 is 36, which gives 20 °C, the reverse of toFahrenheit().
float toCelsius(float f) {
    // The subtraction is done in single precision before the scaling.
    const float shifted = f - 32.0f;
    return static_cast<float>(static_cast<double>(shifted) * 0.5555555555555556);
}

// Multiplies in double and rounds to float once at the end, so the factor keeps its full
// precision.
float scaled(float v, double factor) {
    return static_cast<float>(static_cast<double>(v) * factor);
}

}  // namespace

void UnitChoices::set_units() {
    set_units(qnd::Defaults::standard());
}

// The fields are written one after another, so the owner has to keep conversions out until this
// returns, or they may mix old and new choices.
void UnitChoices::set_units(qnd::Defaults& defaults) {
    // Another program (the preferences, a plug-in) may have written the file.
    defaults.synchronize();

    // Any menu value other than 0 becomes 1, because the conversions test for exactly 1.
    t_units_type = defaults.get(qnd::setting::temperatureUnitsMenu) != 0 ? 1 : 0;
    d_units_type = defaults.get(qnd::setting::dewpointUnitsMenu) != 0 ? 1 : 0;
    rh_units_type = 0;

    const int pressure = defaults.get(qnd::setting::pressureUnitsMenu);
    // Menu values 0 and 1 stand for themselves and everything else becomes 4. convert() leaves 4
    // unscaled like 0, since a hectopascal equals a millibar.
    p_units_type = pressure == 0 ? 0 : pressure == 1 ? 1 : 4;

    const int wind = defaults.get(qnd::setting::windspeedUnitsMenu);
    // With knots (2) chosen, a setting of 7 is ignored and the choice stays 2; on a fresh object
    // it stays at the default 0.
    if (wind >= 0 && wind <= 3) w_units_type = wind;

    const int direction = defaults.get(qnd::setting::winddirectionUnitsMenu);
    if (direction >= 0 && direction <= 2) winddirection_units_type = direction;

    precipitation_units_type = defaults.get(qnd::setting::precipitationUnitsMenu) != 0 ? 1 : 0;
    cb_units_type = defaults.get(qnd::setting::heightUnitsMenu) != 0 ? 1 : 0;
    // Read now: the first get_units() must not replace these with another file's.
    are_units_set = true;
}

// Not const, because the first call may load the settings. The tests run from top to bottom and
// the first match answers.
int UnitChoices::get_units(DataTypeCode code) {
    if (!are_units_set) {
        set_units();
        are_units_set = true;
    }

    // The second test has no upper bound: a code from ExtraTemperature1 upwards is answered here
    // and never reaches the tests below, so a new quantity numbered there would count as a
    // temperature.
    if (isTemperatureCode(code) || code >= DataType::ExtraTemperature1) return t_units_type;
    if (code == DataType::Humidity || code == DataType::IndoorHumidity ||
        inRange(code, DataType::ExtraHumidity1, DataType::ExtraHumidity8)) {
        return rh_units_type;
    }
    if (code == DataType::Dewpoint) return d_units_type;
    if (code == DataType::Pressure) return p_units_type;
    if (code == DataType::CloudBase) return cb_units_type;
    if (code == DataType::WindSpeed || code == DataType::Gust) return w_units_type;
    if (code == DataType::RainRate || code == DataType::RainTotal ||
        inRange(code, DataType::RainMonth, DataType::ETYear)) {
        return precipitation_units_type;
    }
    if (code == DataType::WindDirection) return winddirection_units_type;

    // These quantities have one unit only; asking is not a mistake.
    if (code == DataType::SolarRadiation || code == DataType::UVIndex ||
        inRange(code, DataType::LeafWetness1, DataType::LeafWetness4) ||
        inRange(code, DataType::SoilMoisture1, DataType::SoilMoisture4)) {
        return -1;
    }
    // The caller gets the same -1 as for a quantity with a single unit; only the trace line tells
    // the two apart.
    StoreTrace::write(QStringLiteral("Error in QNDDatamanager:get_units. Unknown selector"));
    return -1;
}

// Never loads the settings. A choice without a branch of its own returns the stored value, merely
// widened to double.
double UnitChoices::convert(float value, DataTypeCode code) const {
    const double v = value;
    switch (code) {
        case DataType::Temperature:
        case DataType::WindChill:
        case DataType::IndoorTemperature:
        case DataType::HeatIndex:
            return t_units_type == 1 ? toFahrenheit(value) : v;
        case DataType::Dewpoint:
            return d_units_type == 1 ? toFahrenheit(value) : v;
        case DataType::Pressure:
            // 1000 millibars give 29.53 inches of mercury.
            return p_units_type == 1 ? v * 0.02953 : v;
        case DataType::WindSpeed:
        case DataType::Gust:
        case DataType::AverageWindSpeed:
            switch (w_units_type) {
                case 1:
                    return v * 0.621371;
                case 2:
                    return v * 0.5399568;
                case 3:
                    // 36 km/h is 36000 m in 3600 s, so 10 m/s.
                    return value * 1000.0f / 3600.0f;  // single precision
                default:
                    return v;
            }
        case DataType::WindRun:
            // Wind run is a distance but follows the wind speed choice. Kilometres to miles or
            // nautical miles take the same factors as the speeds; only choice 3 differs, giving
            // metres without the division by 3600.
            switch (w_units_type) {
                case 1:
                    return v * 0.621371;
                case 2:
                    return v * 0.5399568;
                case 3:
                    return value * 1000.0f;  // single precision
                default:
                    return v;
            }
        case DataType::RainRate:
        case DataType::RainTotal:
        case DataType::Rain24Hours:
            return precipitation_units_type == 1 ? v / 25.4 : v;
        case DataType::CloudBase:
            // The test is the other way round from the other quantities: cloud base is stored in
            // feet, so choice 0 (metres) is the one that converts. 1000 ft become 304.8 m.
            return cb_units_type == 0 ? v * 0.3048 : v;
        default:
            return v;
    }
}

// Mirrors convert() case by case. If convert() gains a scaled unit and this still answers true,
// readers that skip the conversion would show stored values under the wrong unit.
bool UnitChoices::keepsStoredUnit(DataTypeCode code) const {
    switch (code) {
        case DataType::Temperature:
        case DataType::WindChill:
        case DataType::IndoorTemperature:
        case DataType::HeatIndex:
            return t_units_type != 1;
        case DataType::Dewpoint:
            return d_units_type != 1;
        case DataType::Pressure:
            return p_units_type != 1;
        case DataType::WindSpeed:
        case DataType::Gust:
        case DataType::AverageWindSpeed:
        case DataType::WindRun:
            // Only 1 to 3 have a factor in convert(); any other value falls to its default branch
            // and leaves the number alone.
            return w_units_type < 1 || w_units_type > 3;
        case DataType::RainRate:
        case DataType::RainTotal:
        case DataType::Rain24Hours:
            return precipitation_units_type != 1;
        case DataType::CloudBase:
            return cb_units_type != 0;
        default:
            return true;
    }
}

// A code has to be listed here to come through: the default gives 0, where convert() would return
// the value unchanged.
float UnitChoices::reverseConvert(float value, DataTypeCode code) const {
    switch (code) {
        case DataType::Temperature:
        case DataType::WindChill:
        case DataType::IndoorTemperature:
        case DataType::HeatIndex:
            return t_units_type == 1 ? toCelsius(value) : value;
        case DataType::Dewpoint:
            return d_units_type == 1 ? toCelsius(value) : value;
        case DataType::Pressure:
            // Close to the inverse of the 0.02953 in convert(): 30 inches of mercury give about
            // 1015.9 millibars.
            return p_units_type == 1 ? scaled(value, 33.8639) : value;
        case DataType::WindSpeed:
        case DataType::Gust:
            switch (w_units_type) {
                case 1:
                    return scaled(value, 1.609344);
                case 2:
                    return scaled(value, 1.852);
                case 3:
                    // 10 m/s become 36 km/h.
                    return scaled(value, 3.6);
                default:
                    return value;
            }
        case DataType::RainRate:
            return precipitation_units_type == 1 ? scaled(value, 25.4) : value;
        case DataType::CloudBase:
            return cb_units_type == 0 ? scaled(value, 3.2808399) : value;
        case DataType::WindDirection:
        case DataType::Humidity:
        case DataType::SolarRadiation:
        case DataType::UVIndex:
        case 19:  // 19 and 20 name no quantity; they pass through like their neighbours
        case 20:
        case DataType::LeafWetness1:
        case DataType::LeafWetness2:
        case DataType::LeafWetness3:
        case DataType::LeafWetness4:
        case DataType::SoilMoisture1:
        case DataType::SoilMoisture2:
        case DataType::SoilMoisture3:
        case DataType::SoilMoisture4:
            // Listed only to keep these codes away from the default branch, which would turn their
            // values into 0.
            return value;
        default:
            return 0.0f;
    }
}
