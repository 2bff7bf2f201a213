/*
 * Copies one stored minute into a station reading, field by field, raising the matching flags. The
 * validation test comes before any write, then each core quantity is copied only if the minute
 * holds it, and the extra sensors follow by their own rule. Because untouched fields keep their
 * earlier contents, what the caller passes in as `place` shows through wherever the minute has a
 * gap.
 */
#include "core/controller/HistoricalReading.h"

#include <cstddef>

namespace {

// Fills one sensor array from consecutive extra fields, with the length taken from the array
// itself. Starting at T1, k = 2 reads the field two after T1 into sensors[2], so the enumerators
// of a group must stay adjacent and in order. A value of zero or below, or one that is not a
// number, leaves its slot as it was.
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
    // Must stay ahead of the first assignment, so that a refused minute changes nothing in
    // `place`.
    if (s.validation != kGoodSample && s.validation != kFillCopy) return false;

    // A quantity the minute does not hold (a file imported without it) keeps what
    // `place` held, its flag included: no default goes out as a reading.
    const auto held = [&s](SampleField f) { return s.has(f); };
    if (held(SampleField::Temperature)) {
        place.ext_temperature_in_C = s.temperature_C;
        place.got_ext_temperature = true;
    }
    if (held(SampleField::Humidity)) {
        // The cast cuts off a fraction instead of rounding: 64.9 would become 64.
        place.ext_humidity = static_cast<int>(s.rh);
        place.got_ext_hum = true;
    }
    if (held(SampleField::IndoorTemperature)) {
        place.int_temperature_in_C = s.int_temp;
        place.got_int_temperature = true;
    }
    if (held(SampleField::IndoorHumidity)) {
        place.int_humidity = static_cast<int>(s.int_rh);
        place.got_int_hum = true;
    }
    if (held(SampleField::DewPoint)) {
        place.dewpoint_in_C = s.dewpoint_C;
        place.got_dewpoint = true;
    }
    if (held(SampleField::Pressure)) {
        place.rel_pressure_in_MB = s.pressure_mB;
        place.got_rel_pressure = true;
    }
    if (held(SampleField::RainRate)) {
        place.precipitation_in_mm_per_hour = s.precipitation_mm;
        place.got_precipitation_per_hour = true;
    }
    // Cleared without a test, unlike the quantities around it, so that a daily total already in
    // `place` cannot go out with this minute.
    place.precipitation_in_mm_24hour = 0.0f;
    place.got_precipitation_per_24hour = false;
    if (held(SampleField::WindSpeed)) {
        place.windspeed_in_KMH = s.windspeed_kmh;
        place.got_windspeed = true;
        // The minute has a single wind speed, which serves as both the current and the average
        // value.
        place.average_windspeed_in_KMH = s.windspeed_kmh;
        place.got_average_windspeed = true;
    }
    if (held(SampleField::WindDirection)) {
        place.winddirection_in_degrees = s.winddirection_degrees;
        place.average_winddirection = s.winddirection_degrees;
        place.got_winddirection = true;
        // All four gust periods get the one stored direction. This hangs on the wind direction,
        // not on the gust, so a minute holding only one of the two updates only that part.
        for (float* direction : {&place.wind_gust_dir1minute, &place.wind_gust_dir5minute,
                                 &place.wind_gust_dir10minute, &place.wind_gust_dir15minute})
            *direction = s.winddirection_degrees;
    }
    if (held(SampleField::WindChill)) {
        place.windchill_in_C = s.windchill_C;
        place.got_windchill = true;
    }
    // Also cleared every time, so that an earlier conditions text is not sent as belonging to this
    // minute.
    place.current_conditions = ConditionsText{};
    place.got_current_conditions = false;
    if (held(SampleField::Gust)) {
        for (float* gust : {&place.windgust_in_KMH_1_mins, &place.windgust_in_KMH_5_mins,
                            &place.windgust_in_KMH_10_mins, &place.windgust_in_KMH_15_mins})
            *gust = s.windgust;
    }
    // Both tests are needed: a value stored for a channel the station lacks is not copied.
    if (channels.solar && held(SampleField::Solar)) {
        place.solar_radiation_WM2 = s.solar_radiation_WM2;
        place.got_solar_radiation = true;
    }
    if (channels.uv && held(SampleField::UV)) {
        place.uv_index = s.uv_index;
        place.got_uv_index = true;
    }
    // These calls need no held() test, since the above-zero rule in fillExtras() decides for each
    // sensor.
    fillExtras(place.T1toT8, minute.extras, ExtraField::T1);
    fillExtras(place.H1toH8, minute.extras, ExtraField::H1);
    fillExtras(place.Sm1toSm4, minute.extras, ExtraField::Sm1);
    fillExtras(place.Lw1toLw4, minute.extras, ExtraField::Lw1);
    fillExtras(place.St1toSt4, minute.extras, ExtraField::St1);
    fillExtras(place.Lt1toLt4, minute.extras, ExtraField::Lt1);
    return true;
}
