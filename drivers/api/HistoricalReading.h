#pragma once
// One archive record of the station's logger: the memory the host owns and a
// driver fills on a history request. The layout is a binary contract between
// the host and every driver (328 bytes, the offsets asserted below): add,
// remove or reorder nothing. A flag is one byte, non-zero when the value beside
// it is present; the bytes between a flag and the next 4-byte field are padding.
//
// Thread-safety: a plain value; the host hands a driver a pointer to it for the
// length of one call, on the thread of the history requests.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "drivers/api/SensorValue.h"

struct HistoricalReading {
    float ext_temperature_in_C;  ///< outside temperature, deg C
    bool got_ext_temperature;
    std::int32_t ext_humidity;  ///< outside humidity, percent
    bool got_ext_hum;
    float int_temperature_in_C;  ///< inside temperature, deg C
    bool got_int_temperature;
    std::int32_t int_humidity;  ///< inside humidity, percent
    bool got_int_hum;
    float dewpoint_in_C;
    bool got_dewpoint;
    float rel_pressure_in_MB;
    bool got_rel_pressure;
    float precipitation_in_mm_per_hour;  ///< rain rate, mm/h
    bool got_precipitation_per_hour;
    float total_rain_in_mm;  ///< the station's rain counter, mm
    bool got_total_rain;
    float precipitation_in_mm_24hour;  ///< rain today, mm
    bool got_precipitation_per_24hour;
    float windspeed_in_KMH;
    bool got_windspeed;
    float winddirection_in_degrees;
    bool got_winddirection;
    float windchill_in_C;
    bool got_windchill;
    /// Where the reading record keeps its conditions text. Archive records carry
    /// none: always 0. Four bytes wide so that the fields after it keep their place.
    std::uint32_t current_conditions;
    bool got_current_conditions;  ///< always 0
    float average_windspeed_in_KMH;
    bool got_average_windspeed;
    float average_winddirection;
    float windgust_in_KMH_1_mins;
    float windgust_in_KMH_5_mins;
    float windgust_in_KMH_10_mins;
    float windgust_in_KMH_15_mins;  ///< an archive record's gust
    float wind_gust_dir1minute;
    float wind_gust_dir5minute;
    float wind_gust_dir10minute;
    float wind_gust_dir15minute;
    float solar_radiation_WM2;
    bool got_solar_radiation;
    float uv_index;
    bool got_uv_index;
    float et_1hour;                  ///< evapotranspiration of the record's interval, mm (no flag)
    SensorValue Sm1, Sm2, Sm3, Sm4;  ///< soil moisture
    SensorValue St1, St2, St3, St4;  ///< soil temperature, deg C
    SensorValue Lw1, Lw2, Lw3, Lw4;  ///< leaf wetness
    SensorValue T1, T2, T3, T4;      ///< extra temperature, deg C
    SensorValue H1, H2, H3, H4;      ///< extra humidity, percent
};

static_assert(sizeof(HistoricalReading) == 328, "HistoricalReading is a 328-byte record");
static_assert(std::is_trivial_v<HistoricalReading> && std::is_standard_layout_v<HistoricalReading>,
              "HistoricalReading is cleared and copied as bytes");
static_assert(offsetof(HistoricalReading, current_conditions) == 96);
static_assert(offsetof(HistoricalReading, average_winddirection) == 112);
static_assert(offsetof(HistoricalReading, solar_radiation_WM2) == 148);
static_assert(offsetof(HistoricalReading, et_1hour) == 164);
static_assert(offsetof(HistoricalReading, Sm1) == 168);
static_assert(offsetof(HistoricalReading, H4) == 320);
