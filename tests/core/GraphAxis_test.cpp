// Graph axes: the rounding per quantity, the rain ranges in each rain unit, and
// extremes that make no axis a line can be drawn against (no data, values that
// are not finite or far beyond any reading, flat rain).

#include "core/controller/GraphAxis.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "store/QNDDataManager.h"

namespace {

// Checks how the extremes of a period become the ends of a graph axis, and when no line can be
// drawn. recordExtremes() picks a quantity's extremes out of a record, sensibleMinMax() rounds
// them outward by quantity and unit, and drawsLine() tells whether the result has a usable height.
// Extremes that stand for no data, or that aren't finite, end as one fixed pair, kNoMin and
// kNoMax, which draws nothing. The tables spell out the rounding steps, and the last test runs the
// stages one after the other.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNoMin = AxisRange::kNoMin;
constexpr float kNoMax = AxisRange::kNoMax;

// Unit codes as the axis code expects them. Rows also use codes such as 2 and 4, which get the
// general rounding to tens.
constexpr int kMillimetres = 0;
constexpr int kInches = 1;
constexpr int kMillibars = 0;
constexpr int kInchesOfMercury = 1;

// One row: the extremes put in, smallest first, and the axis expected from them. The call under
// test takes the largest first, so the order is turned round there.
struct Case {
    const char* name;
    DataTypeCode code;
    float smallest, largest;
    float axisMin, axisMax;
    bool drawsLine = true;
    // Rain comes before pressure here, the reverse of the order in the call. A row that sets the
    // pressure unit must therefore write out the rain unit and drawsLine too.
    int rain = kMillimetres;
    int pressure = kMillibars;
};

// Equal extremes are moved apart by 1 each way before rounding: a flat 12 becomes 11 to 13 and
// then 10 to 20. The rain rate and daily rain are left flat, so 20 mm to 20 mm keeps no height and
// draws nothing, whereas flat yearly evapotranspiration of 3 is widened to 2 to 4 and ends as 0 to
// 10.
TEST(GraphAxisTest, RangesPerQuantity) {
    // Small steps need a value below them: solar 640 rounds to 700 and takes 1000, but 1000 itself
    // takes 2000. Monthly rain of 0.05 in is first raised to 0.1, which isn't below 0.1, and so
    // ends at 0.2. A smallest value above the largest means no data; 18032 and -17968 are 10000
    // and -10000 converted to Fahrenheit. Huge values are cut to 1e7 first, so a flat 1e12 is
    // widened around 1e7 and rounded to 9999990 and 10000010. Wind direction is not cut but
    // refused.
    const std::vector<Case> cases = {
        // Round to tens, outward, negative values included.
        {"temperature", DataType::Temperature, -3.2f, 18.7f, -10.0f, 20.0f},
        {"flat temperature is widened first", DataType::Temperature, 12.0f, 12.0f, 10.0f, 20.0f},
        {"below zero: -3 rounds down and up", DataType::Temperature, -13.0f, -3.0f, -20.0f, 0.0f},
        {"tens stay", DataType::Temperature, -10.0f, 20.0f, -10.0f, 20.0f},
        {"humidity", DataType::Humidity, 41.0f, 97.0f, 40.0f, 100.0f},
        {"leaf wetness is never negative", DataType::LeafWetness1, -2.0f, 7.0f, 0.0f, 10.0f},
        {"the last leaf wetness sensor", DataType::LeafWetness4, -2.0f, 7.0f, 0.0f, 10.0f},
        {"soil moisture may go below zero", DataType::SoilMoisture1, -2.0f, 7.0f, -10.0f, 10.0f},
        // Wind direction as it is; the data managers report it as 360 to 0.
        {"wind direction", DataType::WindDirection, 15.0f, 350.0f, 15.0f, 350.0f},
        {"flat wind direction", DataType::WindDirection, 180.0f, 180.0f, 179.0f, 181.0f},
        {"wind direction drawn downward", DataType::WindDirection, 360.0f, 0.0f, 360.0f, 0.0f},
        // Pressure: tens, or whole inches of mercury.
        {"pressure in millibars", DataType::Pressure, 1003.4f, 1021.9f, 1000.0f, 1030.0f},
        {"pressure in inches", DataType::Pressure, 29.61f, 30.12f, 29.0f, 31.0f, true, kMillimetres,
         kInchesOfMercury},
        {"flat pressure in inches", DataType::Pressure, 30.0f, 30.0f, 29.0f, 31.0f, true,
         kMillimetres, kInchesOfMercury},
        {"pressure in another unit", DataType::Pressure, 101.3f, 102.2f, 100.0f, 110.0f, true,
         kMillimetres, 4},
        // Cloud base: thousands, never negative.
        {"cloud base", DataType::CloudBase, -120.0f, 3400.0f, 0.0f, 4000.0f},
        {"cloud base high up", DataType::CloudBase, 1200.0f, 3400.0f, 1000.0f, 4000.0f},
        // Solar radiation: hundreds, then 500, 1000 or 2000 from zero.
        {"solar to 640", DataType::SolarRadiation, 0.0f, 640.0f, 0.0f, 1000.0f},
        {"solar to 1120", DataType::SolarRadiation, 0.0f, 1120.0f, 0.0f, 2000.0f},
        {"solar to 450", DataType::SolarRadiation, 0.0f, 450.0f, 0.0f, 500.0f},
        {"solar to 500 stays", DataType::SolarRadiation, 0.0f, 500.0f, 0.0f, 500.0f},
        {"solar to 1000 is not below 1000", DataType::SolarRadiation, 0.0f, 1000.0f, 0.0f, 2000.0f},
        {"solar to 2500", DataType::SolarRadiation, 0.0f, 2500.0f, 0.0f, 2000.0f},
        {"solar from 100", DataType::SolarRadiation, 100.0f, 640.0f, 100.0f, 700.0f},
        {"solar from below zero", DataType::SolarRadiation, -5.0f, 640.0f, 0.0f, 1000.0f},
        // Rain in millimetres: 1, 2, 5, 10, 20 or 30 from zero, else tens.
        {"rain rate to 3.4 mm", DataType::RainRate, 0.0f, 3.4f, 0.0f, 5.0f},
        {"rain rate to 42 mm", DataType::RainRate, 0.0f, 42.0f, 0.0f, 50.0f},
        {"rain rate from 2 mm", DataType::RainRate, 2.0f, 42.0f, 0.0f, 50.0f},
        {"rain rate from 12 mm", DataType::RainRate, 12.0f, 42.0f, 10.0f, 50.0f},
        {"no rain is not widened", DataType::RainRate, 0.0f, 0.0f, 0.0f, 1.0f},
        {"rain to 30 mm", DataType::RainTotal, 0.0f, 30.0f, 0.0f, 30.0f},
        {"rain to 30.5 mm", DataType::RainTotal, 0.0f, 30.5f, 0.0f, 40.0f},
        {"rain from below zero", DataType::RainTotal, -1.0f, 8.0f, 0.0f, 10.0f},
        {"monthly rain raised to 1 mm", DataType::RainMonth, 0.0f, 0.4f, 0.0f, 1.0f},
        {"evapotranspiration today raised to 1 mm", DataType::ETToday, 0.0f, 0.4f, 0.0f, 1.0f},
        {"flat yearly evapotranspiration is widened", DataType::ETYear, 3.0f, 3.0f, 0.0f, 10.0f},
        {"no evapotranspiration this month", DataType::ETMonth, 0.0f, 0.0f, 0.0f, 1.0f},
        // Rain in inches: 0.1, 0.2, 0.5, 1 or 2 from zero, else whole inches.
        {"daily rain to 0.05 in", DataType::RainTotal, 0.0f, 0.05f, 0.0f, 0.1f, true, kInches},
        {"daily rain to 0.1 in", DataType::RainTotal, 0.0f, 0.1f, 0.0f, 0.2f, true, kInches},
        {"daily rain to 0.35 in", DataType::RainTotal, 0.0f, 0.35f, 0.0f, 0.5f, true, kInches},
        {"daily rain to 2 in", DataType::RainTotal, 0.0f, 2.0f, 0.0f, 2.0f, true, kInches},
        {"daily rain to 2.6 in", DataType::RainTotal, 0.0f, 2.6f, 0.0f, 3.0f, true, kInches},
        {"daily rain from 0.4 in", DataType::RainTotal, 0.4f, 1.2f, 0.0f, 2.0f, true, kInches},
        {"daily rain from 1.4 in", DataType::RainTotal, 1.4f, 3.2f, 1.0f, 4.0f, true, kInches},
        {"no rain in inches", DataType::RainRate, 0.0f, 0.0f, 0.0f, 0.1f, true, kInches},
        {"monthly rain raised to 0.1 in", DataType::RainMonth, 0.0f, 0.05f, 0.0f, 0.2f, true,
         kInches},
        {"yearly evapotranspiration raised to 0.1 in", DataType::ETYear, 0.0f, 0.05f, 0.0f, 0.2f,
         true, kInches},
        // Another rain unit keeps the tens.
        {"rain in another unit", DataType::RainRate, 0.0f, 3.4f, 0.0f, 10.0f, true, 2},
        {"monthly rain in another unit", DataType::RainMonth, 0.0f, 0.4f, 0.0f, 10.0f, true, 2},
        // Flat rain is not widened and may leave an axis of no height.
        {"flat rain in another unit", DataType::RainRate, 0.0f, 0.0f, 0.0f, 0.0f, false, 2},
        {"flat rain from 20 mm", DataType::RainTotal, 20.0f, 20.0f, 20.0f, 20.0f, false},
        {"flat rain from 1 in", DataType::RainTotal, 1.0f, 1.0f, 1.0f, 1.0f, false, kInches},
        // No data: the "not drawn" pair, whatever the quantity.
        {"a location not drawn", DataType::Temperature, kNoMin, kNoMax, kNoMin, kNoMax, false},
        {"a location not drawn, monthly rain", DataType::RainMonth, kNoMin, kNoMax, kNoMin, kNoMax,
         false},
        {"a location not drawn, wind direction", DataType::WindDirection, kNoMin, kNoMax, kNoMin,
         kNoMax, false},
        {"no minute in the period", DataType::Humidity, 10000.0f, -10000.0f, kNoMin, kNoMax, false},
        {"no minute, in Fahrenheit", DataType::Temperature, 18032.0f, -17968.0f, kNoMin, kNoMax,
         false},
        {"no minute, cloud base", DataType::CloudBase, 1000000.0f, -10000.0f, kNoMin, kNoMax,
         false},
        {"NaN maximum", DataType::Temperature, 3.0f, kNaN, kNoMin, kNoMax, false},
        {"NaN minimum", DataType::Pressure, kNaN, 1010.0f, kNoMin, kNoMax, false},
        {"NaN wind direction", DataType::WindDirection, kNaN, 0.0f, kNoMin, kNoMax, false},
        {"infinite maximum", DataType::SolarRadiation, 0.0f, kInf, kNoMin, kNoMax, false},
        {"infinite minimum", DataType::CloudBase, -kInf, 3000.0f, kNoMin, kNoMax, false},
        {"both infinite", DataType::RainRate, -kInf, kInf, kNoMin, kNoMax, false},
        {"infinite rain in inches", DataType::RainTotal, 0.0f, kInf, kNoMin, kNoMax, false,
         kInches},
        // Far beyond any reading: clamped before rounding.
        {"1e12", DataType::Temperature, 0.0f, 1e12f, 0.0f, 1e7f},
        {"-1e12", DataType::Temperature, -1e12f, 5.0f, -1e7f, 10.0f},
        {"the largest float", DataType::Humidity, -FLT_MAX, FLT_MAX, -1e7f, 1e7f},
        {"flat at 1e12", DataType::Temperature, 1e12f, 1e12f, 9999990.0f, 10000010.0f},
        {"1e12 pressure in inches", DataType::Pressure, 29.0f, 1e12f, 29.0f, 1e7f, true,
         kMillimetres, kInchesOfMercury},
        {"1e12 cloud base", DataType::CloudBase, -1e12f, 1e12f, 0.0f, 1e7f},
        {"1e12 solar radiation", DataType::SolarRadiation, 0.0f, 1e12f, 0.0f, 2000.0f},
        {"1e12 rain in inches", DataType::RainTotal, 0.0f, 1e12f, 0.0f, 1e7f, true, kInches},
        {"1e12 rain in millimetres", DataType::RainRate, 1e12f, 1e12f, 1e7f, 1e7f, false},
        {"wind direction beyond the dial", DataType::WindDirection, 0.0f, 1e12f, kNoMin, kNoMax,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GraphAxis::Axis a =
            GraphAxis::sensibleMinMax(c.largest, c.smallest, c.code, {c.pressure, c.rain});
        // Compared exactly, without a tolerance: the ends must be the very floats written in the
        // table. The pair for "not drawn" can be compared this way too, which a NaN could not.
        EXPECT_EQ(a.min, c.axisMin);
        EXPECT_EQ(a.max, c.axisMax);
        EXPECT_EQ(a.drawsLine, c.drawsLine);
        // Whoever draws against an axis divides by its height.
        if (a.drawsLine) {
            // Fails for an axis of no height, where the division gives infinity. A downward axis
            // such as 360 to 0 passes, as its height is merely negative.
            EXPECT_TRUE(std::isfinite(1.0f / (a.max - a.min)));
        }
        // Code that has only the two ends must reach the same verdict as the flag delivered with
        // the axis.
        EXPECT_EQ(GraphAxis::drawsLine(a.min, a.max), a.drawsLine);
    }
}

// Tests the check on two bare ends, without any rounding before it. The order of the ends doesn't
// matter, only that both are finite, differ, and aren't the pair for "not drawn".
TEST(GraphAxisTest, AnAxisOfTwoEndsDrawsWhenItHasHeight) {
    const struct {
        const char* name;
        float min, max;
        bool draws;
    } cases[] = {
        {"upward", -10.0f, 20.0f, true},  {"downward", 360.0f, 0.0f, true},
        {"no height", 0.0f, 0.0f, false}, {"not drawn", kNoMin, kNoMax, false},
        {"NaN", kNaN, 20.0f, false},      {"infinite", 0.0f, kInf, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GraphAxis::drawsLine(c.min, c.max), c.draws);
    }
}

TEST(GraphAxisTest, ARecordGivesTheExtremesItsDataManagerWouldRead) {
    MinMaxStruct record;
    // Has to come before the values below, since it fills the record with its "untouched" extremes
    // and would overwrite them. Those are 10000 and -10000 for temperature, but 360 and 0 for wind
    // direction.
    QNDDataManager::initMinMaxStruct(record);
    record.min_pressure = 1003.4f;
    record.max_pressure = 1021.9f;
    record.min_monthly_rain = 0.0f;
    record.max_monthly_rain = 0.4f;
    // Index 2 is the third extra sensor, read below as ExtraTemperature3. The entry starts with
    // its minimum and maximum; the 5 and 6 play no part in the checks.
    record.aux_temp[2] = MinMaxEntry{-3.2f, 18.7f, 5, 6};
    // Here the maximum comes first, unlike in the rows of the rounding table. Two kinds of absence
    // are kept apart: a quantity the record holds but no minute touched gives its starting
    // extremes, while one without an entry, or an unknown code such as 99, gives the pair for "not
    // drawn".
    const struct {
        DataTypeCode code;
        float max, min;
    } cases[] = {
        {DataType::Pressure, 1021.9f, 1003.4f},
        {DataType::RainMonth, 0.4f, 0.0f},
        {DataType::ExtraTemperature3, 18.7f, -3.2f},
        {DataType::WindDirection, 0.0f, 360.0f},
        // Untouched by any minute.
        {DataType::Temperature, -10000.0f, 10000.0f},
        // No entry at all.
        {DataType::WindRun, kNoMax, kNoMin},
        {99, kNoMax, kNoMin},
    };
    for (const auto& c : cases) {
        // The rows have no names, so the code identifies the one that failed.
        SCOPED_TRACE(c.code);
        const AxisRange::Extremes e = GraphAxis::recordExtremes(record, c.code);
        EXPECT_EQ(e.max, c.max);
        EXPECT_EQ(e.min, c.min);
    }
    // Through the axis, what no minute touched draws nothing.
    for (const DataTypeCode code :
         {DataType::Temperature, DataType::CloudBase, DataType::WindRun}) {
        // Both kinds of absence end alike here: the reversed starting extremes of temperature and
        // the missing entry of wind run each give an axis that draws nothing.
        SCOPED_TRACE(code);
        EXPECT_FALSE(
            GraphAxis::sensibleMinMax(GraphAxis::recordExtremes(record, code), code, {}).drawsLine);
    }
    // The counterpart, with a quantity that was filled in: it shows that the refusals above come
    // from the missing data and not from the path through the record.
    EXPECT_TRUE(GraphAxis::sensibleMinMax(GraphAxis::recordExtremes(record, DataType::Pressure),
                                          DataType::Pressure, {})
                    .drawsLine);
}

}  // namespace
