// The two records of one min/max build handed back together, and a quantity's
// extremes found in a record by its code. A graph keeps the records of its own
// build: neither the statistics thread's build of today nor the annual record,
// made on the same data manager in between or at the same time, may change them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include "store/StatsData_fixture.h"

namespace {

using statstest::At;
using statstest::rec;

// ---- the lookup by code ----

/// A record whose every 32-bit member holds its own value.
MinMaxStruct numbered() {
    MinMaxStruct m;
    auto* bytes = reinterpret_cast<unsigned char*>(&m);
    for (std::size_t k = 0; k < offsetof(MinMaxStruct, valid) / 4; ++k) {
        const std::uint32_t word = 0x3f800000u + static_cast<std::uint32_t>(k);  // 1.0f and up
        std::memcpy(bytes + 4 * k, &word, 4);
    }
    return m;
}

std::uint32_t wordAt(const MinMaxStruct& m, std::size_t offset) {
    std::uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&m) + offset, 4);
    return word;
}

template <class T>
std::uint32_t wordOf(T v) {
    static_assert(sizeof(T) == 4);
    std::uint32_t word = 0;
    std::memcpy(&word, &v, 4);
    return word;
}

struct Where {
    const char* name;
    DataTypeCode code;
    std::size_t min, max, max_index, min_index;  // member offsets
};

// clang-format off
#define QND_MAIN(code, field)                                                   \
    Where{#field, code, offsetof(MinMaxStruct, min_##field),                    \
          offsetof(MinMaxStruct, max_##field),                                  \
          offsetof(MinMaxStruct, max_##field##_index),                          \
          offsetof(MinMaxStruct, min_##field##_index)}
#define QND_SENSOR(code, array, k)                                              \
    Where{#array, code, offsetof(MinMaxStruct, array) + (k) * sizeof(MinMaxEntry), \
          offsetof(MinMaxStruct, array) + (k) * sizeof(MinMaxEntry) + 4,        \
          offsetof(MinMaxStruct, array) + (k) * sizeof(MinMaxEntry) + 8,        \
          offsetof(MinMaxStruct, array) + (k) * sizeof(MinMaxEntry) + 12}
// clang-format on

TEST(MinMaxStructTest, EveryQuantityFindsItsOwnEntry) {
    const Where cases[] = {
        QND_MAIN(DataType::Temperature, temp),
        QND_MAIN(DataType::Dewpoint, dew),
        QND_MAIN(DataType::WindChill, windchill),
        QND_MAIN(DataType::HeatIndex, heatindex),
        QND_MAIN(DataType::CloudBase, cloudbase),
        QND_MAIN(DataType::Humidity, rh),
        QND_MAIN(DataType::Pressure, pressure),
        QND_MAIN(DataType::WindSpeed, windspeed),
        QND_MAIN(DataType::RainRate, precipitation),
        QND_MAIN(DataType::RainTotal, cum_precipitation),
        QND_MAIN(DataType::Gust, windgust),
        QND_MAIN(DataType::IndoorTemperature, int_temp),
        QND_MAIN(DataType::IndoorHumidity, int_hum),
        QND_MAIN(DataType::SolarRadiation, solar_radiation),
        QND_MAIN(DataType::UVIndex, uv),
        // The totals keep the minimum's index before the maximum's.
        QND_MAIN(DataType::RainMonth, monthly_rain),
        QND_MAIN(DataType::RainYear, yearly_rain),
        QND_MAIN(DataType::ETToday, daily_et),
        QND_MAIN(DataType::ETMonth, monthly_et),
        QND_MAIN(DataType::ETYear, yearly_et),
        QND_SENSOR(DataType::LeafWetness1, leaf_wetness, 0),
        QND_SENSOR(DataType::LeafWetness4, leaf_wetness, 3),
        QND_SENSOR(DataType::SoilMoisture1, soil_moisture, 0),
        QND_SENSOR(DataType::SoilMoisture4, soil_moisture, 3),
        QND_SENSOR(DataType::ExtraHumidity1, aux_rh, 0),
        QND_SENSOR(DataType::ExtraHumidity8, aux_rh, 7),
        QND_SENSOR(DataType::ExtraTemperature1, aux_temp, 0),
        QND_SENSOR(DataType::ExtraTemperature8, aux_temp, 7),
        QND_SENSOR(DataType::SoilTemperature1, soil_temperature, 0),
        QND_SENSOR(DataType::SoilTemperature4, soil_temperature, 3),
        QND_SENSOR(DataType::LeafTemperature1, leaf_temperature, 0),
        QND_SENSOR(DataType::LeafTemperature4, leaf_temperature, 3),
    };
    const MinMaxStruct m = numbered();
    for (const Where& w : cases) {
        SCOPED_TRACE(w.name);
        SCOPED_TRACE(w.code);
        const std::optional<MinMaxEntry> e = m.entry(w.code);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(wordOf(e->min), wordAt(m, w.min));
        EXPECT_EQ(wordOf(e->max), wordAt(m, w.max));
        EXPECT_EQ(wordOf(e->max_index), wordAt(m, w.max_index));
        EXPECT_EQ(wordOf(e->min_index), wordAt(m, w.min_index));
    }
    // Quantities without extremes, codes between the sensor families and beyond.
    for (const DataTypeCode code :
         {-1, 0, 6, 13, 14, 19, 21, 37, 44, 50, 61, 67, 69, 78, 79, 88, 89, 98, 99, 1000}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(m.entry(code).has_value());
    }
}

#undef QND_MAIN
#undef QND_SENSOR

// ---- both records of a build ----

/// Field by field, by code: a record held by a graph and a record built again.
void expectSameRecord(const MinMaxStruct& a, const MinMaxStruct& b) {
    for (DataTypeCode code = 0; code <= 99; ++code) {
        const std::optional<MinMaxEntry> x = a.entry(code);
        const std::optional<MinMaxEntry> y = b.entry(code);
        ASSERT_EQ(x.has_value(), y.has_value());
        if (!x) continue;
        SCOPED_TRACE(code);
        EXPECT_EQ(x->min, y->min);
        EXPECT_EQ(x->max, y->max);
        EXPECT_EQ(x->max_index, y->max_index);
        EXPECT_EQ(x->min_index, y->min_index);
    }
    EXPECT_EQ(a.start_index, b.start_index);
    EXPECT_EQ(a.period_in_hours, b.period_in_hours);
    EXPECT_EQ(a.valid, b.valid);
}

// The station's minutes: two and a half days between 10 and 15 °C that a graph
// scrolled back two days shows, then a night at -20 °C and a morning at 40 °C
// outside it, which today's record and the annual record see.
class MinMaxRecordsTest : public statstest::StatsDataTest {
protected:
    static constexpr int kGraphStart = 2 * 1440;
    static constexpr float kGraphHours = (1439.0f + 1440.0f) / 60.0f;  // a one-day graph
    static constexpr float kTodayHours = 12.0f;

    std::unique_ptr<QNDDataManager> station() {
        std::vector<At> minutes =
            every(10, 1, 0, 0, 361, [](int k) { return rec(10.0f + static_cast<float>(k % 6)); });
        minutes.push_back(At{4, 6, 0, rec(-20.0f)});
        minutes.push_back(At{5, 11, 0, rec(40.0f)});
        minutes.push_back(At{5, 12, 0, rec(12.0f)});
        writeMinutes(0, 2024, 5, minutes);
        return startAt(0, at(2024, 5, 5, 12, 0, 30));
    }
    /// The build a day-rain graph makes: widened for drawing.
    static MinMaxRecords graphBuild(QNDDataManager& dm) {
        return dm.initMinMaxRecords(kGraphHours, kGraphStart, false, true, true);
    }
    /// The build the statistics thread makes of today.
    static MinMaxStruct todayBuild(QNDDataManager& dm) {
        return dm.initMinMaxOverPeriodInHours(kTodayHours, 0, false, true, false);
    }
};

TEST_F(MinMaxRecordsTest, AGraphKeepsTheRecordsOfItsOwnPeriod) {
    auto dm = station();
    const MinMaxRecords graph = graphBuild(*dm);
    EXPECT_EQ(graph.result.max_temp, 15.0f);
    EXPECT_EQ(graph.result.min_temp, 10.0f);
    EXPECT_EQ(graph.result.start_index, kGraphStart);
    // Widened for drawing in the record the item getters read, not in the result.
    EXPECT_EQ(graph.current.max_temp, 16.0f);
    EXPECT_EQ(graph.current.min_temp, 9.0f);
    EXPECT_EQ(graph.current.min_cum_precipitation, 0.0f);
    EXPECT_EQ(graph.result.max_windgust, graph.current.max_windgust);
    // The record handed back is the one the item getters read after this build.
    for (DataTypeCode code = 0; code <= 99; ++code) {
        const std::optional<MinMaxEntry> e = graph.current.entry(code);
        if (!e) continue;
        SCOPED_TRACE(code);
        EXPECT_EQ(dm->get_max_item_converted(code), e->max);
        EXPECT_EQ(dm->get_min_item_converted(code), e->min);
    }

    // Another caller's builds move the getters to their own periods ...
    EXPECT_EQ(todayBuild(*dm).max_temp, 40.0f);
    EXPECT_EQ(dm->get_max_item_converted(DataType::Temperature), 40.0f);
    EXPECT_EQ(dm->useAnnualMinMax().min_temp, -20.0f);
    EXPECT_EQ(dm->get_min_item_converted(DataType::Temperature), -20.0f);

    // ... and the same question asked again, answered from the memo or walked
    // again, hands back the same two records.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "walked again" : "from the memo");
        const MinMaxRecords again = graphBuild(*dm);
        expectSameRecord(again.result, graph.result);
        expectSameRecord(again.current, graph.current);
    }
}

TEST_F(MinMaxRecordsTest, TheAnnualRecordIsBothRecords) {
    auto dm = station();
    const MinMaxRecords year =
        dm->initMinMaxRecords(QNDDataManager::annualHours(), 0, false, true, false);
    EXPECT_EQ(year.result.max_temp, 40.0f);
    EXPECT_EQ(year.result.min_temp, -20.0f);
    expectSameRecord(year.result, year.current);
}

TEST_F(MinMaxRecordsTest, BuildsOnAnotherThreadNeverReachAGraphsRecords) {
    auto dm = station();
    const MinMaxRecords serial = graphBuild(*dm);
    ASSERT_EQ(serial.current.max_temp, 16.0f);

    // The statistics thread's builds, again and again, while the graph builds.
    std::atomic<bool> stop{false};
    std::atomic<int> otherBuilds{0};
    std::thread stats([&] {
        while (!stop.load()) {
            todayBuild(*dm);
            dm->useAnnualMinMax();
            otherBuilds.fetch_add(1);
        }
    });
    // At least as many graph builds as it takes for the other thread to build a
    // few times in between; bounded generously for a busy machine.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int graphBuilds = 0;
    while ((graphBuilds < 100 || otherBuilds.load() < 20) &&
           std::chrono::steady_clock::now() < limit) {
        const MinMaxRecords r = graphBuild(*dm);
        ++graphBuilds;
        if (r.current.max_temp != serial.current.max_temp ||
            r.current.min_temp != serial.current.min_temp ||
            r.result.max_temp != serial.result.max_temp) {
            ADD_FAILURE() << "graph build " << graphBuilds << " drew with " << r.current.min_temp
                          << " to " << r.current.max_temp;
            break;
        }
        expectSameRecord(r.result, serial.result);
        expectSameRecord(r.current, serial.current);
    }
    stop.store(true);
    stats.join();
    EXPECT_GE(otherBuilds.load(), 20);
}

}  // namespace
