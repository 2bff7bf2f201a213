// The records that cross the driver boundary: their layout is a contract between
// the host and drivers built apart from it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "drivers/api/ChannelData.h"
#include "drivers/api/ChannelType.h"
#include "drivers/api/HistoricalReading.h"
#include "drivers/api/WeatherReading.h"

namespace {

// Pins the binary layout and default contents of the records that drivers and host exchange. Each
// Field holds one member's name, offset and width as the compiler laid them out, filled in by a
// macro, and the loops compare it with figures written out here or with its neighbour in the list.
// HistoricalReading is held to exact offsets, while WeatherReading is held only to the order of
// its members and a few sizes. The remaining tests cover the state of a cleared or fresh record,
// the edges of the channel code table and the byte limit of the conditions text.
struct Field {
    const char* name;
    std::size_t offset;
    std::size_t width;
};

// Stringizing the member gives the name used in failure traces. The sizeof names the member
// through the class, so no object is needed to measure it.
#define HR_FIELD(f)                                                      \
    Field {                                                              \
#f, offsetof(HistoricalReading, f), sizeof(HistoricalReading::f) \
    }

// A one-byte flag is followed by three bytes of padding whenever a four-byte member comes next:
// got_ext_temperature ends at 5, yet ext_humidity starts at 8. Members without a flag follow
// directly, as average_winddirection at 112 and the first gust at 116. Inserting, widening or
// reordering a member shifts those behind it, and the rows for them fail.
TEST(HistoricalReading, FieldsSitAtTheirAgreedOffsets) {
    const struct {
        // The macro fills actual from the compiled struct. The two numbers after it are the agreed
        // ones, kept as literals so that they cannot move along with the struct.
        Field actual;
        std::size_t offset;
        std::size_t width;
    } cases[] = {
        {HR_FIELD(ext_temperature_in_C), 0, 4},
        {HR_FIELD(got_ext_temperature), 4, 1},
        {HR_FIELD(ext_humidity), 8, 4},
        {HR_FIELD(got_ext_hum), 12, 1},
        {HR_FIELD(int_temperature_in_C), 16, 4},
        {HR_FIELD(got_int_temperature), 20, 1},
        {HR_FIELD(int_humidity), 24, 4},
        {HR_FIELD(got_int_hum), 28, 1},
        {HR_FIELD(dewpoint_in_C), 32, 4},
        {HR_FIELD(got_dewpoint), 36, 1},
        {HR_FIELD(rel_pressure_in_MB), 40, 4},
        {HR_FIELD(got_rel_pressure), 44, 1},
        {HR_FIELD(precipitation_in_mm_per_hour), 48, 4},
        {HR_FIELD(got_precipitation_per_hour), 52, 1},
        {HR_FIELD(total_rain_in_mm), 56, 4},
        {HR_FIELD(got_total_rain), 60, 1},
        {HR_FIELD(precipitation_in_mm_24hour), 64, 4},
        {HR_FIELD(got_precipitation_per_24hour), 68, 1},
        {HR_FIELD(windspeed_in_KMH), 72, 4},
        {HR_FIELD(got_windspeed), 76, 1},
        {HR_FIELD(winddirection_in_degrees), 80, 4},
        {HR_FIELD(got_winddirection), 84, 1},
        {HR_FIELD(windchill_in_C), 88, 4},
        {HR_FIELD(got_windchill), 92, 1},
        {HR_FIELD(current_conditions), 96, 4},
        {HR_FIELD(got_current_conditions), 100, 1},
        {HR_FIELD(average_windspeed_in_KMH), 104, 4},
        {HR_FIELD(got_average_windspeed), 108, 1},
        {HR_FIELD(average_winddirection), 112, 4},
        {HR_FIELD(windgust_in_KMH_1_mins), 116, 4},
        {HR_FIELD(windgust_in_KMH_5_mins), 120, 4},
        {HR_FIELD(windgust_in_KMH_10_mins), 124, 4},
        {HR_FIELD(windgust_in_KMH_15_mins), 128, 4},
        {HR_FIELD(wind_gust_dir1minute), 132, 4},
        {HR_FIELD(wind_gust_dir5minute), 136, 4},
        {HR_FIELD(wind_gust_dir10minute), 140, 4},
        {HR_FIELD(wind_gust_dir15minute), 144, 4},
        {HR_FIELD(solar_radiation_WM2), 148, 4},
        {HR_FIELD(got_solar_radiation), 152, 1},
        {HR_FIELD(uv_index), 156, 4},
        {HR_FIELD(got_uv_index), 160, 1},
        {HR_FIELD(et_1hour), 164, 4},
        {HR_FIELD(Sm1), 168, 8},
        {HR_FIELD(Sm2), 176, 8},
        {HR_FIELD(Sm3), 184, 8},
        {HR_FIELD(Sm4), 192, 8},
        {HR_FIELD(St1), 200, 8},
        {HR_FIELD(St2), 208, 8},
        {HR_FIELD(St3), 216, 8},
        {HR_FIELD(St4), 224, 8},
        {HR_FIELD(Lw1), 232, 8},
        {HR_FIELD(Lw2), 240, 8},
        {HR_FIELD(Lw3), 248, 8},
        {HR_FIELD(Lw4), 256, 8},
        {HR_FIELD(T1), 264, 8},
        {HR_FIELD(T2), 272, 8},
        {HR_FIELD(T3), 280, 8},
        {HR_FIELD(T4), 288, 8},
        {HR_FIELD(H1), 296, 8},
        {HR_FIELD(H2), 304, 8},
        {HR_FIELD(H3), 312, 8},
        {HR_FIELD(H4), 320, 8},
    };
    for (const auto& c : cases) {
        // The checks below do not stop the loop, so one run names every member that has moved.
        SCOPED_TRACE(c.actual.name);
        EXPECT_EQ(c.actual.offset, c.offset);
        EXPECT_EQ(c.actual.width, c.width);
    }
    // The last member, H4, starts at 320 and takes 8 bytes, which gives 328 with no padding at the
    // end. A member added behind H4 would leave the whole table passing and be caught here.
    EXPECT_EQ(sizeof(HistoricalReading), 328u);
    // Each extra-sensor pair is a value followed by its one-byte flag.
    EXPECT_EQ(offsetof(SensorValue, value), 0u);
    // The flag ends at byte 5, and padding fills the pair up to the width of 8 that the table
    // gives Sm1 to H4.
    EXPECT_EQ(offsetof(SensorValue, valid), 4u);
}

TEST(HistoricalReading, AClearedRecordReadsAsEmpty) {
    // The host clears the record as bytes before a request: every quantity must
    // then read as missing and every value as 0.
    HistoricalReading r;
    // The non-zero fill comes first so that the zeros checked below can only come from the
    // clearing, not from the constructor or from memory that happened to be zero.
    std::memset(&r, 0xA5, sizeof r);
    std::memset(&r, 0, sizeof r);
    EXPECT_FALSE(r.got_ext_temperature);
    // H4 is the last member, so this shows that the clearing reached the end of the record.
    EXPECT_FALSE(r.H4.valid);
    EXPECT_EQ(r.current_conditions, 0u);
    EXPECT_EQ(r.et_1hour, 0.0f);
}

// Three members at 0, 4 and 8 fill the twelve bytes, so a member added or widened changes the size
// or an offset.
TEST(ChannelData, IsTwelveBytesInItsAgreedOrder) {
    EXPECT_EQ(sizeof(ChannelData), 12u);
    EXPECT_EQ(offsetof(ChannelData, value), 0u);
    EXPECT_EQ(offsetof(ChannelData, sensor_error_count), 4u);
    EXPECT_EQ(offsetof(ChannelData, status), 8u);
    // A channel that was never written must not look like a measurement of 0: it starts at -10000
    // with status 0. That value is exact in a float, so plain equality is enough.
    const ChannelData none;
    EXPECT_EQ(none.value, -10000.0f);
    EXPECT_EQ(none.sensor_error_count, 0);
    EXPECT_EQ(none.status, 0);
}

// The rows sit on both sides of each edge of the accepted ranges: 0 and 1, 61 and 62, 499 and 500,
// 501 and 502, 999 and 1000, 1003 and 1004. Extending a range by one code therefore turns a false
// row true and fails.
TEST(ChannelType, KnownCodesAreExactlyTheTable) {
    const struct {
        std::int32_t code;
        bool known;
    } cases[] = {
        {-1, false},  {0, false},   {1, true},     {61, true},   {62, false},
        {499, false}, {500, true},  {501, true},   {502, false}, {999, false},
        {1000, true}, {1003, true}, {1004, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(isKnownChannelType(c.code), c.known);
    }
    // OutOfRange has a code of its own, but the first row above shows that -1 is not accepted as a
    // known type.
    EXPECT_EQ(channelCode(ChannelType::OutOfRange), -1);
    // Four bytes match the 32-bit codes that the table passes in.
    EXPECT_EQ(sizeof(ChannelType), 4u);
}

// Only order and non-overlap are required here, so exact offsets stay free. The list has to follow
// the declaration order, and a member that is moved in the struct must be moved here too.
TEST(WeatherReading, FieldsFollowTheRecordOrder) {
#define WR(f)                                                      \
    Field {                                                        \
#f, offsetof(WeatherReading, f), sizeof(WeatherReading::f) \
    }
    const std::vector<Field> order = {
        WR(ext_temperature_in_C),
        WR(got_ext_temperature),
        WR(ext_humidity),
        WR(got_ext_hum),
        WR(int_temperature_in_C),
        WR(got_int_temperature),
        WR(int_humidity),
        WR(got_int_hum),
        WR(dewpoint_in_C),
        WR(got_dewpoint),
        WR(rel_pressure_in_MB),
        WR(got_rel_pressure),
        WR(precipitation_in_mm_per_hour),
        WR(got_precipitation_per_hour),
        WR(total_rain_in_mm),
        WR(got_total_rain),
        WR(precipitation_in_mm_24hour),
        WR(got_precipitation_per_24hour),
        WR(windspeed_in_KMH),
        WR(got_windspeed),
        WR(winddirection_in_degrees),
        WR(got_winddirection),
        WR(windchill_in_C),
        WR(got_windchill),
        WR(current_conditions),
        WR(got_current_conditions),
        WR(average_windspeed_in_KMH),
        WR(got_average_windspeed),
        WR(average_winddirection),
        WR(windgust_in_KMH_1_mins),
        WR(windgust_in_KMH_5_mins),
        WR(windgust_in_KMH_10_mins),
        WR(windgust_in_KMH_15_mins),
        WR(wind_gust_dir1minute),
        WR(wind_gust_dir5minute),
        WR(wind_gust_dir10minute),
        WR(wind_gust_dir15minute),
        WR(solar_radiation_WM2),
        WR(got_solar_radiation),
        WR(uv_index),
        WR(got_uv_index),
        WR(T1toT8),
        WR(H1toH8),
        WR(Sm1toSm4),
        WR(Lw1toLw4),
        WR(St1toSt4),
        WR(Lt1toLt4),
        WR(monthly_rain),
        WR(got_monthly_rain),
        WR(yearly_rain),
        WR(got_yearly_rain),
        WR(daily_et),
        WR(got_daily_et),
        WR(monthly_et),
        WR(got_monthly_et),
        WR(yearly_et),
        WR(got_yearly_et),
        WR(good_comms),
        WR(bad_comms),
        WR(implausible_data),
        WR(got_comms),
        WR(time_of_last_write),
    };
#undef WR
    // Starts at 1 because each member is compared with the one before it. The comparison is "at
    // least" because of padding: a flag at offset 4 ends at 5, and a four-byte member after it
    // starts at 8.
    for (std::size_t i = 1; i < order.size(); ++i) {
        SCOPED_TRACE(order[i].name);
        EXPECT_GE(order[i].offset, order[i - 1].offset + order[i - 1].width);
    }
    // The order check takes an array as one block, so its number of elements is checked
    // separately: eight sensor pairs here, four below.
    EXPECT_EQ(sizeof(WeatherReading::T1toT8), 8 * sizeof(SensorValue));
    EXPECT_EQ(sizeof(WeatherReading::Lt1toLt4), 4 * sizeof(SensorValue));
    EXPECT_EQ(sizeof(WeatherReading::good_comms), 4u);
    EXPECT_EQ(sizeof(WeatherReading::time_of_last_write), 8u);
}

// The limit is 127 bytes of UTF-8, not 127 characters. The snowman takes three bytes, so 60 of
// them need 180; 42 fill 126, and the one byte left cannot hold another, so the text is cut there.
TEST(ConditionsText, KeepsTextsAndCutsLongOnesAtACharacterBoundary) {
    const struct {
        QString text;
        QString kept;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("Light Rain"), QStringLiteral("Light Rain")},
        {QString(127, QLatin1Char('a')), QString(127, QLatin1Char('a'))},
        {QString(128, QLatin1Char('a')), QString(127, QLatin1Char('a'))},
        // 126 ASCII bytes then a two-byte character: it would end at byte 128, so it goes whole.
        {QString(126, QLatin1Char('a')) + QStringLiteral("é"), QString(126, QLatin1Char('a'))},
        // 125 ASCII bytes then a two-byte character: it ends at byte 127 and stays.
        {QString(125, QLatin1Char('a')) + QStringLiteral("éx"),
         QString(125, QLatin1Char('a')) + QStringLiteral("é")},
        // Three-byte characters only: 42 of them fill 126 bytes.
        {QString(60, QChar(0x2603)), QString(42, QChar(0x2603))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ConditionsText t;
        // A longer text goes in first, so that a set which left old bytes behind would show up in
        // the short and empty cases.
        t.set(QStringLiteral("previous text that is longer than the next"));
        t.set(c.text);
        EXPECT_EQ(t.text(), c.kept);
        // Emptiness has to agree with the text that was kept. The null string of the first row
        // counts as empty, and Qt compares null and empty strings as equal.
        EXPECT_EQ(t.isEmpty(), c.kept.isEmpty());
    }
}

}  // namespace
