#include "core/controller/HistoricalReading.h"

#include <cstddef>

namespace {

template <std::size_t N>
void fillExtras(SensorValue (&sensors)[N], const ExtraValues& extras, ExtraField first) {
    for (std::size_t k = 0; k < N; ++k) {
        const auto field = static_cast<ExtraField>(static_cast<std::size_t>(first) + k);
        const float value = extras.get(field);
        if (value > 0.0f) sensors[k] = SensorValue{value, true};
    }
}

}  // namespace

bool historicalReading(const SampleRecord& minute, HistoricalChannels channels,
                       WeatherReading& place) {
    const DMSample& s = minute.core;
    if (s.validation != kGoodSample && s.validation != kFillCopy) return false;

    place.ext_temperature_in_C = s.temperature_C;
    place.got_ext_temperature = true;
    place.ext_humidity = static_cast<int>(s.rh);
    place.got_ext_hum = true;
    place.int_temperature_in_C = s.int_temp;
    place.got_int_temperature = true;
    place.int_humidity = static_cast<int>(s.int_rh);
    place.got_int_hum = true;
    place.dewpoint_in_C = s.dewpoint_C;
    place.got_dewpoint = true;
    place.rel_pressure_in_MB = s.pressure_mB;
    place.got_rel_pressure = true;
    place.precipitation_in_mm_per_hour = s.precipitation_mm;
    place.got_precipitation_per_hour = true;
    place.precipitation_in_mm_24hour = 0.0f;
    place.got_precipitation_per_24hour = false;
    place.windspeed_in_KMH = s.windspeed_kmh;
    place.got_windspeed = true;
    place.average_windspeed_in_KMH = s.windspeed_kmh;
    place.got_average_windspeed = true;
    place.winddirection_in_degrees = s.winddirection_degrees;
    place.average_winddirection = s.winddirection_degrees;
    place.got_winddirection = true;
    place.windchill_in_C = s.windchill_C;
    place.got_windchill = true;
    place.current_conditions = ConditionsText{};
    place.got_current_conditions = false;
    for (float* gust : {&place.windgust_in_KMH_1_mins, &place.windgust_in_KMH_5_mins,
                        &place.windgust_in_KMH_10_mins, &place.windgust_in_KMH_15_mins})
        *gust = s.windgust;
    for (float* direction : {&place.wind_gust_dir1minute, &place.wind_gust_dir5minute,
                             &place.wind_gust_dir10minute, &place.wind_gust_dir15minute})
        *direction = s.winddirection_degrees;
    if (channels.solar) {
        place.solar_radiation_WM2 = s.solar_radiation_WM2;
        place.got_solar_radiation = true;
    }
    if (channels.uv) {
        place.uv_index = s.uv_index;
        place.got_uv_index = true;
    }
    fillExtras(place.T1toT8, minute.extras, ExtraField::T1);
    fillExtras(place.H1toH8, minute.extras, ExtraField::H1);
    fillExtras(place.Sm1toSm4, minute.extras, ExtraField::Sm1);
    fillExtras(place.Lw1toLw4, minute.extras, ExtraField::Lw1);
    fillExtras(place.St1toSt4, minute.extras, ExtraField::St1);
    fillExtras(place.Lt1toLt4, minute.extras, ExtraField::Lt1);
    return true;
}
