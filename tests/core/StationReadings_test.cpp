// The sample record handed to the data managers: fields in their agreed order
// and widths.

#include "core/readings/StationReadings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

struct Field {
    const char* name;
    std::size_t offset;
    std::size_t width;
};

TEST(SampleReading, FieldsFollowTheRecordOrderWithTheirWidths) {
#define SR(f)                                                    \
    Field {                                                      \
#f, offsetof(SampleReading, f), sizeof(SampleReading::f) \
    }
    const std::vector<std::pair<Field, std::size_t>> order = {
        {SR(temperature_in_C), 4},
        {SR(got_temperature), 1},
        {SR(dewpoint_in_C), 4},
        {SR(got_dewpoint), 1},
        {SR(pressure_in_MB), 4},
        {SR(got_pressure), 1},
        {SR(precipitation_in_mm), 4},
        {SR(got_precipitation), 1},
        {SR(total_rain_in_mm), 4},
        {SR(got_total_rain), 1},
        {SR(windspeed_in_KMH), 4},
        {SR(got_windspeed), 1},
        {SR(winddirection_in_degrees), 4},
        {SR(got_winddirection), 1},
        {SR(current_conditions), sizeof(ConditionsText)},
        {SR(got_current_conditions), 1},
        {SR(ext_rh), 4},
        {SR(got_rh), 1},
        {SR(average_windspeed_in_KMH), 4},
        {SR(windgust_in_KMH_15_mins), 4},
        {SR(got_windgust), 1},
        {SR(int_temperature_in_C), 4},
        {SR(got_internal_temperature), 1},
        {SR(int_humidity), 4},
        {SR(got_internal_humidity), 1},
        {SR(solar_radiation_WM2), 4},
        {SR(got_solar_radiation), 1},
        {SR(uv_index), 4},
        {SR(got_uv_index), 1},
        {SR(T1toT8), 64},
        {SR(H1toH8), 64},
        {SR(Sm1toSm4), 32},
        {SR(Lw1toLw4), 32},
        {SR(St1toSt4), 32},
        {SR(Lt1toLt4), 32},
        {SR(monthly_rain), 4},
        {SR(got_monthly_rain), 1},
        {SR(yearly_rain), 4},
        {SR(got_yearly_rain), 1},
        {SR(daily_et), 4},
        {SR(got_daily_et), 1},
        {SR(monthly_et), 4},
        {SR(got_monthly_et), 1},
        {SR(yearly_et), 4},
        {SR(got_yearly_et), 1},
    };
#undef SR
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i].first.name);
        EXPECT_EQ(order[i].first.width, order[i].second);
        if (i > 0) {
            EXPECT_GE(order[i].first.offset, order[i - 1].first.offset + order[i - 1].first.width);
        }
    }
}

TEST(SampleReading, StartsEmpty) {
    const SampleReading s;
    EXPECT_FALSE(s.got_temperature);
    EXPECT_FALSE(s.T1toT8[7].valid);
    EXPECT_EQ(s.Lt1toLt4[3].value, 0.0f);
    EXPECT_TRUE(s.current_conditions.isEmpty());
}

}  // namespace
