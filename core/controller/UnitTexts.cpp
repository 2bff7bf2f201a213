/*
 * Chooses unit labels from a quantity's code and the user's unit choice, and merges the extremes
 * of up to three locations into one axis range. The label functions first sort the code into a
 * group, then map the choice number to a text; a pair that matches nothing drops through to the
 * "Bad Selector" text at the end. The axis functions begin with a range whose maximum lies below
 * its minimum, which stands for nothing drawn and gives way to real values. No state is kept
 * between calls.
 */
#include "core/controller/UnitTexts.h"

#include <QCoreApplication>
#include <algorithm>

namespace UnitTexts {

namespace {

// Both ends are included. The groups built on this depend on the numeric order of the codes, so a
// code inserted between first and last joins the group.
bool in(DataTypeCode code, DataTypeCode first, DataTypeCode last) {
    return code >= first && code <= last;
}

// The codes from RainMonth to ETYear are taken as one unbroken run, and all of them share the rain
// labels.
bool isRainCode(DataTypeCode code) {
    return code == DataType::RainRate || code == DataType::RainTotal ||
           in(code, DataType::RainMonth, DataType::ETYear);
}

// The last test has no upper end: every code from ExtraTemperature1 upwards counts as a
// temperature. A higher code that needs its own label must therefore be tested before this
// function is asked.
bool isTemperatureCode(DataTypeCode code) {
    return code == DataType::Temperature || code == DataType::Dewpoint ||
           code == DataType::WindChill || code == DataType::IndoorTemperature ||
           code == DataType::HeatIndex || code >= DataType::ExtraTemperature1;
}

// The four temperatures whose Fahrenheit label also answers the choices 2 and 3.
bool isMainTemperatureCode(DataTypeCode code) {
    return code == DataType::Temperature || code == DataType::Dewpoint ||
           code == DataType::WindChill || code == DataType::IndoorTemperature;
}

// The English text is itself the key for the translation and is returned unchanged when no
// translation is found. Altering one character of it, a leading space included, detaches it from
// its existing translations.
QString speech(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

}  // namespace

// Some quantities borrow another's unit choice: wind run follows WindSpeed and the whole rain
// group follows RainRate. With a WindSpeed choice of 2, speed reads "Knots" and wind run "NM's".
// An unlisted choice leaves its branch without returning and reaches the last line, as a Pressure
// choice of 5 does.
QString getUnitsString(DataTypeCode code, const UnitLookup& units) {
    if (in(code, DataType::LeafWetness1, DataType::LeafWetness4)) return QString();
    if (in(code, DataType::SoilMoisture1, DataType::SoilMoisture4)) return QStringLiteral("cb");
    if (code == DataType::WindRun) {
        switch (units(DataType::WindSpeed)) {
            case 0:
                return QStringLiteral("km");
            case 1:
                return QStringLiteral("Miles");
            case 2:
                return QStringLiteral("NM's");
            case 3:
                return QStringLiteral("Metres");
            default:
                break;
        }
    } else if (code == DataType::Humidity || code == DataType::IndoorHumidity ||
               in(code, DataType::ExtraHumidity1, DataType::ExtraHumidity8)) {
        return QStringLiteral("%");
    } else if (isRainCode(code)) {
        return units(DataType::RainRate) == 0 ? QStringLiteral("mm") : QStringLiteral("in");
    } else if (code == DataType::CloudBase) {
        return units(code) == 0 ? QStringLiteral("Metres") : QStringLiteral("Feet");
    } else if (code == DataType::WindDirection) {
        return units(code) == 0 ? QStringLiteral("°") : QString();
    } else if (isTemperatureCode(code)) {
        const int choice = units(code);
        if (choice == 0) return QStringLiteral("°C");
        if (choice == 1) return QStringLiteral("°F");
        // Choice 2 gives "°F" for Dewpoint, while HeatIndex with the same choice falls through to
        // the "Bad Selector" text.
        if ((choice == 2 || choice == 3) && isMainTemperatureCode(code)) {
            return QStringLiteral("°F");
        }
    } else if (code == DataType::WindSpeed || code == DataType::Gust) {
        switch (units(code)) {
            case 0:
                return QStringLiteral("km/h");
            case 1:
                return QStringLiteral("MPH");
            case 2:
                return QStringLiteral("Knots");
            case 3:
                return QStringLiteral("m/s");
            default:
                break;
        }
    } else if (code == DataType::Pressure) {
        switch (units(code)) {
            case 0:
                return QStringLiteral("mb");
            case 1:
            case 2:
            case 3:
                return QStringLiteral("inHg");
            case 4:
                return QStringLiteral("hPa");
            default:
                break;
        }
    }
    // Whatever the rows above leave over ends here.
    if (code == DataType::SolarRadiation) return QStringLiteral("W/m^2");
    // An empty label here means a quantity without a unit, as for leaf wetness above, which is
    // different from an unknown selector.
    if (code == DataType::UVIndex) return QString();
    return QStringLiteral("Bad Selector to QNDController:getUnitsString:selector");
}

// The first three quantities have one fixed label and are answered without calling units. For the
// rest the choice picks the case and the code picks the text within it; a code the case does not
// list breaks out to the last line.
QString getUnitsDeltaString(DataTypeCode code, const UnitLookup& units) {
    if (code == DataType::SolarRadiation) return QStringLiteral("W/m^2/h");
    if (code == DataType::UVIndex) return QStringLiteral("/h");
    if (code == DataType::Humidity) return QStringLiteral("%");
    const bool temperature = code == DataType::Temperature || code == DataType::Dewpoint;
    const bool wind = code == DataType::WindSpeed || code == DataType::Gust;
    switch (units(code)) {
        case 0:
            if (temperature) return QStringLiteral("°C/h");
            if (code == DataType::WindSpeed) return QStringLiteral("km/h/h");
            if (code == DataType::Pressure) return QStringLiteral("mb/h");
            if (code == DataType::RainRate) return QStringLiteral("mm/h");
            break;
        case 1:
            if (temperature) return QStringLiteral("°F/h");
            if (code == DataType::WindSpeed) return QStringLiteral("MPH/h");
            if (code == DataType::Pressure) return QStringLiteral("inHg/h");
            if (code == DataType::RainRate) return QStringLiteral("in/h");
            break;
        case 2:
            if (wind) return QStringLiteral("Knots/h");
            break;
        case 3:
            if (wind) return QStringLiteral("m/s/h");
            break;
        case 4:
            if (code == DataType::Pressure) return QStringLiteral("hPA/h");
            break;
        default:
            break;
    }
    return QStringLiteral("Bad Selector to QNDController:getUnitsDeltaString:selector");
}

// The lookup is called before the code is examined, so units must cope with codes that have no
// spoken text here.
QString getUnitsStringSpeech(DataTypeCode code, const UnitLookup& units) {
    const bool temperature = code == DataType::Temperature || code == DataType::Dewpoint;
    const int choice = units(code);
    if (temperature && choice == 0) return speech("degrees centigrade");
    if (temperature && choice >= 1 && choice <= 3) return speech("degrees faarenheit");
    if (code == DataType::WindSpeed) {
        switch (choice) {
            case 0:
                return speech("kilometres per hour");
            case 1:
                return speech("miles per hour");
            case 2:
                return speech("knots");
            case 3:
                return speech(" meters per second");
            default:
                break;
        }
    }
    if (code == DataType::Pressure) {
        if (choice == 0) return speech("millibars");
        if (choice >= 1 && choice <= 3) return speech("inches of mercury");
        if (choice == 4) return speech("hectopascals");
    }
    return QStringLiteral("Bad Selector to QNDController:getUnitsStringSpeech:selector");
}

// Only the rain group has a text here. Any RainRate choice other than 0 gives "inches".
QString getUnitsStringAbs(DataTypeCode code, const UnitLookup& units) {
    if (isRainCode(code)) {
        return units(DataType::RainRate) == 0 ? QStringLiteral("mm") : QStringLiteral("inches");
    }
    return QStringLiteral("Bad Selector to QNDController:getUnitsStringAbs:selector");
}

}  // namespace UnitTexts

namespace AxisRange {

namespace {
// Calling an empty std::function would throw, so a location without a source yields the "no value"
// bounds instead.
Extremes extremesOf(const Location& location) {
    return location.extremes ? location.extremes() : Extremes{};
}
}  // namespace

// The shown flag plays no part here; being in use is enough.
Extremes forStation(const Location& station) {
    return station.inUse ? extremesOf(station) : Extremes{};
}

// The index is checked before the cast, because a negative number turned into size_t would become
// a huge index. forWeb stands in for the shown flag but not for inUse.
Extremes forLocation(const std::array<Location, 3>& locations, int location, bool forWeb) {
    if (location < 0 || location > 2) return {};
    const Location& l = locations[static_cast<size_t>(location)];
    if (!l.inUse || !(forWeb || l.shown)) return {};
    Extremes e = extremesOf(l);
    if (location > 0) {
        // Keeps the result within the bounds that stand for "no value": a maximum of -32000 is
        // raised to -10000 and a minimum of 200000 is lowered to 100000. Location 0 is passed on
        // as it comes.
        e.max = std::max(e.max, kNoMax);
        e.min = std::min(e.min, kNoMin);
    }
    return e;
}

Extremes aggregate(const std::array<Location, 3>& locations, int webLocation, bool forWeb) {
    if (forWeb) {
        if (webLocation < 0 || webLocation > 2) return {};
        return extremesOf(locations[static_cast<size_t>(webLocation)]);
    }
    // Starting from the "no value" bounds lets the first real extremes replace them. Locations
    // with 25/10 and 30/12 as maximum/minimum combine to 30/10; if none is drawn, the result stays
    // at -10000/100000.
    Extremes all;
    for (const Location& l : locations) {
        if (!l.inUse || !l.shown) continue;
        const Extremes e = extremesOf(l);
        all.max = std::max(all.max, e.max);
        all.min = std::min(all.min, e.min);
    }
    return all;
}

}  // namespace AxisRange
