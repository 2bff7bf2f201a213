#pragma once
// Whether a stored minute holds what a quantity code's value is made of: the keys
// behind the code are present in the minute (DMSample::present, the extras' bits).
// A minute that lacks them still answers a value (the field's default, or a value
// worked out from defaults), which is no reading: whoever shows, draws or counts a
// quantity asks here first.
//
// Derived quantities need every key they are worked out from: heat index the
// temperature and the humidity, cloud base the temperature and the dew point.
// Codes that name no stored quantity of a minute are never held.
//
// Thread-safety: pure functions of the values given.

#include <array>
#include <cstddef>

#include "store/DMSample.h"
#include "store/DataTypeCode.h"

namespace samplepresence {

/// The core keys a code's value is made of: `count` of them.
struct CoreFields {
    std::array<SampleField, 2> fields{};
    std::size_t count = 0;
};

/// The core keys of a code; none for a code that is not a core one.
inline CoreFields coreFieldsOf(DataTypeCode code) {
    const auto one = [](SampleField f) { return CoreFields{{f, f}, 1}; };
    switch (code) {
        case DataType::Temperature:
            return one(SampleField::Temperature);
        case DataType::Dewpoint:
            return one(SampleField::DewPoint);
        case DataType::WindChill:
            return one(SampleField::WindChill);
        case DataType::Pressure:
            return one(SampleField::Pressure);
        case DataType::WindSpeed:
            return one(SampleField::WindSpeed);
        case DataType::WindDirection:
            return one(SampleField::WindDirection);
        case DataType::RainRate:
            return one(SampleField::RainRate);
        case DataType::RainTotal:
            return one(SampleField::RainTotal);
        case DataType::Humidity:
            return one(SampleField::Humidity);
        case DataType::IndoorHumidity:
            return one(SampleField::IndoorHumidity);
        case DataType::IndoorTemperature:
            return one(SampleField::IndoorTemperature);
        case DataType::Gust:
            return one(SampleField::Gust);
        case DataType::HeatIndex:
            return {{SampleField::Temperature, SampleField::Humidity}, 2};
        case DataType::CloudBase:
            return {{SampleField::Temperature, SampleField::DewPoint}, 2};
        case DataType::SolarRadiation:
            return one(SampleField::Solar);
        case DataType::UVIndex:
            return one(SampleField::UV);
        default:
            return {};
    }
}

/// The extra a code names (extra sensors, rain and evapotranspiration totals); false
/// for any other code.
inline bool extraFieldOf(DataTypeCode code, ExtraField* field) {
    const struct {
        DataTypeCode first, last;
        ExtraField field;
    } ranges[] = {
        {DataType::LeafWetness1, DataType::LeafWetness4, ExtraField::Lw1},
        {DataType::SoilMoisture1, DataType::SoilMoisture4, ExtraField::Sm1},
        {DataType::ExtraHumidity1, DataType::ExtraHumidity8, ExtraField::H1},
        {DataType::ExtraTemperature1, DataType::ExtraTemperature8, ExtraField::T1},
        {DataType::SoilTemperature1, DataType::SoilTemperature4, ExtraField::St1},
        {DataType::LeafTemperature1, DataType::LeafTemperature4, ExtraField::Lt1},
        {DataType::RainMonth, DataType::ETYear, ExtraField::MonthlyRain},
    };
    for (const auto& r : ranges) {
        if (code < r.first || code > r.last) continue;
        *field = static_cast<ExtraField>(static_cast<int>(r.field) + (code - r.first));
        return true;
    }
    return false;
}

/// Whether the minute holds the core quantity `code` (false for extras and others).
inline bool holds(const DMSample& s, DataTypeCode code) {
    const CoreFields core = coreFieldsOf(code);
    if (core.count == 0) return false;
    for (std::size_t i = 0; i < core.count; ++i) {
        if (!s.has(core.fields[i])) return false;
    }
    return true;
}

/// Whether the minute holds the quantity `code`, extras included.
inline bool holds(const SampleRecord& r, DataTypeCode code) {
    ExtraField extra{};
    if (extraFieldOf(code, &extra)) return r.extras.has(extra);
    return holds(r.core, code);
}

}  // namespace samplepresence
