// A quantity's extremes found in the record by its code.

#include "store/MinMaxStruct.h"

// Looks first among the quantities that have fields of their own, then among the numbered sensors
// kept in arrays. The result is a copy and may be an entry no reading has touched; measured()
// filters those out. A code found in neither place gives nullopt.
std::optional<MinMaxEntry> MinMaxStruct::entry(DataTypeCode code) const {
// Builds the four field names from one stem: QND_MAIN(temp) reads min_temp, max_temp,
// max_temp_index and min_temp_index. The values are passed by position, with the maximum's index
// ahead of the minimum's, so this order must fit MinMaxEntry.
#define QND_MAIN(name)                                                 \
    MinMaxEntry {                                                      \
        min_##name, max_##name, max_##name##_index, min_##name##_index \
    }
    switch (code) {
        case DataType::Temperature:
            return QND_MAIN(temp);
        case DataType::Dewpoint:
            return QND_MAIN(dew);
        case DataType::WindChill:
            return QND_MAIN(windchill);
        case DataType::HeatIndex:
            return QND_MAIN(heatindex);
        case DataType::CloudBase:
            return QND_MAIN(cloudbase);
        case DataType::Humidity:
            return QND_MAIN(rh);
        case DataType::Pressure:
            return QND_MAIN(pressure);
        case DataType::WindSpeed:
            return QND_MAIN(windspeed);
        // The field names differ from the codes here: the rate is kept under precipitation, the
        // total under cum_precipitation.
        case DataType::RainRate:
            return QND_MAIN(precipitation);
        case DataType::RainTotal:
            return QND_MAIN(cum_precipitation);
        case DataType::Gust:
            return QND_MAIN(windgust);
        case DataType::IndoorTemperature:
            return QND_MAIN(int_temp);
        case DataType::IndoorHumidity:
            return QND_MAIN(int_hum);
        case DataType::SolarRadiation:
            return QND_MAIN(solar_radiation);
        case DataType::UVIndex:
            return QND_MAIN(uv);
        case DataType::RainMonth:
            return QND_MAIN(monthly_rain);
        case DataType::RainYear:
            return QND_MAIN(yearly_rain);
        case DataType::ETToday:
            return QND_MAIN(daily_et);
        case DataType::ETMonth:
            return QND_MAIN(monthly_et);
        case DataType::ETYear:
            return QND_MAIN(yearly_et);
        default:
            break;
    }
#undef QND_MAIN
    // Each row maps an inclusive range of codes to the array holding its entries. This relies on
    // the codes of a group being consecutive and the array having an entry for each of them. The
    // pointers lead into this object, so the table is built anew on each call.
    const struct {
        DataTypeCode first, last;
        const MinMaxEntry* entries;
    } sensors[] = {
        {DataType::LeafWetness1, DataType::LeafWetness4, leaf_wetness},
        {DataType::SoilMoisture1, DataType::SoilMoisture4, soil_moisture},
        {DataType::ExtraHumidity1, DataType::ExtraHumidity8, aux_rh},
        {DataType::ExtraTemperature1, DataType::ExtraTemperature8, aux_temp},
        {DataType::SoilTemperature1, DataType::SoilTemperature4, soil_temperature},
        {DataType::LeafTemperature1, DataType::LeafTemperature4, leaf_temperature},
    };
    for (const auto& s : sensors) {
        // The distance from the group's first code is the array index, so the first sensor reads
        // entry 0 and the fourth entry 3.
        if (code >= s.first && code <= s.last) return s.entries[code - s.first];
    }
    return std::nullopt;
}

std::optional<MinMaxEntry> MinMaxStruct::measured(DataTypeCode code) const {
    // The negated comparison also rejects a NaN on either side, which a plain min > max test would
    // let through. Equal values pass, as after a single reading.
    const std::optional<MinMaxEntry> e = entry(code);
    // Every reading that touches an entry moves its minimum and maximum from one and
    // the same value, so a touched entry never has its minimum above its maximum,
    // whatever units or graph margins it was given since.
    if (!e || !(e->min <= e->max)) return std::nullopt;
    return e;
}

// Goes through measured(), so a quantity without readings gives nullopt and not the value its
// field started with.
std::optional<float> MinMaxStruct::highest(DataTypeCode code) const {
    const std::optional<MinMaxEntry> e = measured(code);
    return e ? std::optional<float>(e->max) : std::nullopt;
}

std::optional<float> MinMaxStruct::lowest(DataTypeCode code) const {
    const std::optional<MinMaxEntry> e = measured(code);
    return e ? std::optional<float>(e->min) : std::nullopt;
}
