// The client reads what the data server builds: one packet from the server's own
// builder, read back by the client's reader, gives the reading, the wind run and the
// day's extremes the server was given. The two were written apart from one format,
// so this is where a field out of place on either side shows.

#include <gtest/gtest.h>

#include "client/PacketReader.h"
#include "publish/dataserver/DataPacket.h"

namespace {

using qnd::client::ClientRecords;
using qnd::client::DisplayUnits;
using qnd::client::LocalMinute;
using qnd::client::PacketOutcome;

/// The packet the server builds from these, as the client reads it in metric units.
auto roundTrip(const WeatherReading& reading, const WindRunData& windRun,
               const MinMaxStruct& today) {
    const auto packet = qnd::publish::dataserver::buildDataPacket(reading, windRun, today);
    EXPECT_TRUE(packet.ok()) << packet.status.message().toStdString();
    DisplayUnits metric;
    metric.imperial = false;
    auto read =
        qnd::client::readPacket(packet.value, ClientRecords{}, metric, LocalMinute{14, 12, 30});
    EXPECT_EQ(read.outcome, PacketOutcome::Accepted) << read.status.message().toStdString();
    return read;
}

TEST(ServerPacketRoundTrip, TheClientReadsWhatTheServerSent) {
    WeatherReading reading{};
    reading.ext_temperature_in_C = 21.5f;
    reading.got_ext_temperature = true;
    reading.ext_humidity = 64;
    reading.got_ext_hum = true;
    reading.rel_pressure_in_MB = 1013.25f;
    reading.got_rel_pressure = true;
    reading.windspeed_in_KMH = 17.0f;
    reading.got_windspeed = true;
    reading.winddirection_in_degrees = 225.0f;
    reading.got_winddirection = true;
    reading.solar_radiation_WM2 = 640.0f;
    reading.uv_index = 4.5f;

    WindRunData windRun{};
    windRun.windrun_buckets[0] = 1.25f;
    windRun.windrun_buckets[225] = 12.345f;
    windRun.windrun_buckets[359] = 0.5f;
    windRun.windrun_max = 12.345f;
    windRun.live_bucket = 225;
    windRun.live_windrun = 17.0f;

    MinMaxStruct today{};
    today.min_temp = 8.25f;
    today.max_temp = 23.5f;
    today.min_pressure = 1002.0f;
    today.max_pressure = 1016.0f;

    const auto read = roundTrip(reading, windRun, today);
    ASSERT_EQ(read.outcome, PacketOutcome::Accepted);
    const auto& w = read.records.weather;
    EXPECT_FLOAT_EQ(w.ext_temperature_in_C, 21.5f);
    EXPECT_EQ(w.got_ext_temperature, 1);
    EXPECT_EQ(w.ext_humidity, 64);
    EXPECT_FLOAT_EQ(w.rel_pressure_in_MB, 1013.25f);
    EXPECT_FLOAT_EQ(w.windspeed_in_KMH, 17.0f);
    EXPECT_FLOAT_EQ(w.winddirection_in_degrees, 225.0f);
    EXPECT_FLOAT_EQ(w.solar, 640.0f);
    EXPECT_FLOAT_EQ(w.uv, 4.5f);

    const auto& run = read.records.windRun;
    EXPECT_FLOAT_EQ(run.windrun_buckets[0], 1.25f);
    EXPECT_FLOAT_EQ(run.windrun_buckets[225], 12.345f);
    EXPECT_FLOAT_EQ(run.windrun_buckets[359], 0.5f);
    EXPECT_EQ(run.live_bucket, 225);

    ASSERT_TRUE(read.extremesRead);
    EXPECT_FLOAT_EQ(read.records.minMax.min_temp, 8.25f);
    EXPECT_FLOAT_EQ(read.records.minMax.max_temp, 23.5f);
    EXPECT_FLOAT_EQ(read.records.minMax.max_pressure, 1016.0f);
}

// What the server's station does not measure crosses as the packet's own no-value
// forms: a clear flag for a current value, and today's extremes still at the
// starting marks (the minimum above the maximum) for a quantity no reading of the
// day held, solar radiation and UV among them.
TEST(ServerPacketRoundTrip, WhatTheStationDoesNotMeasureCrossesAsNoValue) {
    WeatherReading reading{};
    reading.ext_temperature_in_C = 12.0f;
    reading.got_ext_temperature = true;
    reading.rel_pressure_in_MB = 1008.0f;
    reading.got_rel_pressure = true;
    MinMaxStruct today{};
    today.min_temp = 9.0f;
    today.max_temp = 13.0f;
    today.min_int_temp = 10000.0f;
    today.max_int_temp = -10000.0f;
    today.max_solar_radiation = -10000.0f;
    today.max_uv = -10000.0f;

    const auto read = roundTrip(reading, WindRunData{}, today);
    ASSERT_EQ(read.outcome, PacketOutcome::Accepted);
    const auto& w = read.records.weather;
    EXPECT_EQ(w.got_ext_temperature, 1);
    EXPECT_EQ(w.got_int_temperature, 0);
    EXPECT_EQ(w.got_int_hum, 0);
    EXPECT_LT(w.solar_max, 0.0f);
    EXPECT_LT(w.uv_max, 0.0f);
    const auto& m = read.records.minMax;
    EXPECT_GT(m.min_int_temp, m.max_int_temp);
    EXPECT_LT(m.min_temp, m.max_temp);
}

}  // namespace
