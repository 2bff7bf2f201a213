#pragma once
// The lowest and highest value of every stored quantity over a period, with the
// sample index (minutes before the period's newest minute) of the minute that set
// each. A data manager builds one over its stored minutes, the statistics thread
// one over its hourly statistics; the gauges, graph scales, the data server and
// the web pages read them. Values are in display units when the builder was asked
// to convert, else in stored units.
//
// The record is a plain value in a fixed member order: callers receive copies and
// may copy it whole.
//
// Thread-safety: none of its own; every holder has its own copy.

#include <cstdint>
#include <optional>
#include <type_traits>

#include "store/DataTypeCode.h"

/// One quantity's extremes. Note the order: the maximum's index comes first.
struct MinMaxEntry {
    float min = 0.0f;
    float max = 0.0f;
    std::int32_t max_index = 0;
    std::int32_t min_index = 0;
};

struct MinMaxStruct {
    // outside temperature
    float min_temp = 0.0f;
    float max_temp = 0.0f;
    std::int32_t max_temp_index = 0;
    std::int32_t min_temp_index = 0;
    // dew point
    float min_dew = 0.0f;
    float max_dew = 0.0f;
    std::int32_t max_dew_index = 0;
    std::int32_t min_dew_index = 0;
    // wind chill
    float min_windchill = 0.0f;
    float max_windchill = 0.0f;
    std::int32_t max_windchill_index = 0;
    std::int32_t min_windchill_index = 0;
    // heat index (computed per sample)
    float min_heatindex = 0.0f;
    float max_heatindex = 0.0f;
    std::int32_t max_heatindex_index = 0;
    std::int32_t min_heatindex_index = 0;
    // cloud base (computed per sample)
    float min_cloudbase = 0.0f;
    float max_cloudbase = 0.0f;
    std::int32_t max_cloudbase_index = 0;
    std::int32_t min_cloudbase_index = 0;
    // outside humidity
    float min_rh = 0.0f;
    float max_rh = 0.0f;
    std::int32_t max_rh_index = 0;
    std::int32_t min_rh_index = 0;
    // pressure
    float min_pressure = 0.0f;
    float max_pressure = 0.0f;
    std::int32_t max_pressure_index = 0;
    std::int32_t min_pressure_index = 0;
    // wind speed
    float min_windspeed = 0.0f;
    float max_windspeed = 0.0f;
    std::int32_t max_windspeed_index = 0;
    std::int32_t min_windspeed_index = 0;
    // rain rate
    float min_precipitation = 0.0f;
    float max_precipitation = 0.0f;
    std::int32_t max_precipitation_index = 0;
    std::int32_t min_precipitation_index = 0;
    // rain of one day
    float min_cum_precipitation = 0.0f;
    float max_cum_precipitation = 0.0f;
    std::int32_t max_cum_precipitation_index = 0;
    std::int32_t min_cum_precipitation_index = 0;
    // gust
    float min_windgust = 0.0f;
    float max_windgust = 0.0f;
    std::int32_t max_windgust_index = 0;
    std::int32_t min_windgust_index = 0;
    // indoor temperature
    float min_int_temp = 0.0f;
    float max_int_temp = 0.0f;
    std::int32_t max_int_temp_index = 0;
    std::int32_t min_int_temp_index = 0;
    // indoor humidity
    float min_int_hum = 0.0f;
    float max_int_hum = 0.0f;
    std::int32_t max_int_hum_index = 0;
    std::int32_t min_int_hum_index = 0;
    // solar radiation
    float min_solar_radiation = 0.0f;
    float max_solar_radiation = 0.0f;
    std::int32_t max_solar_radiation_index = 0;
    std::int32_t min_solar_radiation_index = 0;
    // UV index
    float min_uv = 0.0f;
    float max_uv = 0.0f;
    std::int32_t max_uv_index = 0;
    std::int32_t min_uv_index = 0;

    MinMaxEntry aux_temp[8] = {};  ///< extra temperature sensors
    MinMaxEntry aux_rh[8] = {};    ///< extra humidity sensors
    MinMaxEntry leaf_wetness[4] = {};
    MinMaxEntry soil_moisture[4] = {};
    MinMaxEntry soil_temperature[4] = {};
    MinMaxEntry leaf_temperature[4] = {};

    // rain this month: here the minimum's index comes before the maximum's
    float min_monthly_rain = 0.0f;
    float max_monthly_rain = 0.0f;
    std::int32_t min_monthly_rain_index = 0;
    std::int32_t max_monthly_rain_index = 0;
    // rain this year: here the minimum's index comes before the maximum's
    float min_yearly_rain = 0.0f;
    float max_yearly_rain = 0.0f;
    std::int32_t min_yearly_rain_index = 0;
    std::int32_t max_yearly_rain_index = 0;
    // evapotranspiration today: here the minimum's index comes before the maximum's
    float min_daily_et = 0.0f;
    float max_daily_et = 0.0f;
    std::int32_t min_daily_et_index = 0;
    std::int32_t max_daily_et_index = 0;
    // evapotranspiration this month: here the minimum's index comes before the maximum's
    float min_monthly_et = 0.0f;
    float max_monthly_et = 0.0f;
    std::int32_t min_monthly_et_index = 0;
    std::int32_t max_monthly_et_index = 0;
    // evapotranspiration this year: here the minimum's index comes before the maximum's
    float min_yearly_et = 0.0f;
    float max_yearly_et = 0.0f;
    std::int32_t min_yearly_et_index = 0;
    std::int32_t max_yearly_et_index = 0;

    std::int32_t start_index = 0;      ///< newest sample index of the period
    std::int32_t period_in_hours = 0;  ///< the requested hours, truncated
    bool valid = false;                ///< set once built

    /// The extremes of one quantity, found by its code: the fifteen main quantities
    /// (the day's rain is code 8), the extra, leaf and soil sensors and the five
    /// rain and evapotranspiration totals, with each index under its own name
    /// whatever the member order. Wind direction, wind run, visibility and any code
    /// without an entry have none.
    ///
    /// The entry comes as it is stored, starting values included: an entry that no
    /// reading of the period touched keeps the builder's 10000 / -10000 (converted
    /// when the record is in display units), which the graphs' scales and the data
    /// server's packet carry on. Anything shown to the user or compared as a
    /// measurement reads measured(), highest() or lowest() instead.
    std::optional<MinMaxEntry> entry(DataTypeCode code) const;

    /// The entry of a quantity some reading of the period held; none when no reading
    /// did (its minimum still lies above its maximum, as the builders start it), or
    /// when the code has no entry.
    std::optional<MinMaxEntry> measured(DataTypeCode code) const;
    /// The highest and lowest measured value of a quantity; none as measured().
    std::optional<float> highest(DataTypeCode code) const;
    std::optional<float> lowest(DataTypeCode code) const;
};

/// What one build over a period leaves behind: the record it returns, and the
/// record the builder's item getters read until the next build. They differ only
/// for a build made for a graph (adjust_for_graphs): the returned record has its
/// gust maximum raised to at least 4, the other has its temperature, dew point,
/// wind chill and heat index ranges widened by 1 each way and its day-rain minimum
/// at 0. A graph keeps both, so that no later build on another thread can change
/// the extremes it draws with.
struct MinMaxRecords {
    MinMaxStruct result;
    MinMaxStruct current;
};

static_assert(std::is_trivially_copyable_v<MinMaxEntry> && std::is_standard_layout_v<MinMaxEntry>,
              "MinMaxEntry is a plain value");
static_assert(sizeof(MinMaxEntry) == 16, "four 32-bit members");
static_assert(std::is_trivially_copyable_v<MinMaxStruct> && std::is_standard_layout_v<MinMaxStruct>,
              "MinMaxStruct is a plain value, copied whole");
