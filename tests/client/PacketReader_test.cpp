// The client's reading of the data server's reply: which replies it takes, what it
// keeps from one reply to the next, the unit conversions of the extremes and when the
// panel's markers are re-seeded.

#include "client/PacketReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "support/ScopedTimeZone.h"

namespace qnd::client {
namespace {

// A reply as the data server lays it out: every field followed by a comma, floats
// with six decimals, the wind-run marker after the head.
struct TestPacket {
    int version = 3;
    float temperature_C = 0;
    float indoor_C = 0;
    float pressure_mb = 0;
    int liveBucket = 0;
    float windrunMax_km = 0;
    float bucket_km = 0;  ///< every one of the 360 buckets
    std::vector<float> extremes = std::vector<float>(26, 0.0f);
    float solar = 0, solarMax = 0, uv = 0, uvMax = 0;

    std::string bytes() const {
        std::string s = cformatStd("%i,%lu,%lu,%lu,", version, 0ul, 0ul, 0ul);
        s += cformatStd("%f,%i,%i,%i,", double(temperature_C), 1, 0, 1);  // outdoor
        s += cformatStd("%f,%i,%i,%i,", double(indoor_C), 1, 0, 1);       // indoor
        s += cformatStd("%f,%i,%f,%i,", 0.0, 1, double(pressure_mb), 1);
        for (int i = 0; i < 5; ++i) s += cformatStd("%f,%i,", 0.0, 0);
        s += cformatStd("%f,%f,%f,", 0.0, 0.0, 0.0);
        s += "\nW:";
        s += cformatStd("%i,%f,%f,", liveBucket, double(windrunMax_km), 0.0);
        for (int i = 0; i < kWindRunBuckets; ++i) s += cformatStd("%f,", double(bucket_km));
        for (float e : extremes) s += cformatStd("%f,", double(e));
        if (version >= 3) {
            s += cformatStd("%f,%f,%f,%f,", double(solar), double(solarMax), double(uv),
                            double(uvMax));
        }
        return s;
    }
};

constexpr int kMaxPressureIndex = 13;
constexpr int kMaxCumRainIndex = 19;

// One-digit values take as many bytes as zeros do.
TestPacket withSmallExtremesAndSun() {
    TestPacket p;
    for (int i = 0; i < 26; ++i) p.extremes[i] = float(i % 9 + 1);
    p.solar = 6;
    p.solarMax = 8;
    p.uv = 4;
    p.uvMax = 5;
    return p;
}

TestPacket withExtremesAndSun() {
    TestPacket p = withSmallExtremesAndSun();
    p.extremes[kMaxPressureIndex] = 1013.25f;
    p.extremes[kMaxCumRainIndex] = 25.4f;
    return p;
}

// A day with wind: every bucket holds 12.345 km, so the reply passes 4000 bytes.
TestPacket windyDay() {
    TestPacket p = withSmallExtremesAndSun();
    p.bucket_km = 12.345f;
    return p;
}

constexpr DisplayUnits kMetric{.imperial = false, .cloudBaseMetres = false};
constexpr LocalMinute kNoon{.dayOfMonth = 14, .hour = 12, .minute = 0};

// Records as an earlier reply left them, so that what a reply keeps shows.
ClientRecords earlierRecords() {
    ClientRecords r;
    r.weather.solar = 111;
    r.weather.uv_max = 7;
    r.weather.ext_temperature_in_C = -4;
    r.minMax.max_pressure = 999;
    r.minMax.valid = false;
    r.windRun.windrun_buckets[5] = 3;
    r.packets_rxd = 41;
    r.reseed.old_day = 14;
    return r;
}

TEST(PacketReader, TestRepliesAreAsLongAsTheServersOwn) {
    // The length cases below mean something only when the helper writes what the
    // server writes: 3675 bytes when every value is zero.
    EXPECT_EQ(TestPacket{}.bytes().size(), 3675u);
    EXPECT_EQ(windyDay().bytes().size(), 4035u);
}

struct ReplyCase {
    const char* name;
    std::string bytes;
    PacketOutcome outcome;
    const char* message;  ///< the status message, empty when accepted
    bool extremesRead;
    float solar;        ///< after the reply (earlier records had 111)
    float maxPressure;  ///< after the reply (earlier records had 999), metric
};

std::vector<ReplyCase> replyCases() {
    const std::string full = withExtremesAndSun().bytes();
    TestPacket v1 = withExtremesAndSun();
    v1.version = 1;
    TestPacket v2 = withExtremesAndSun();
    v2.version = 2;
    std::string noMarker = full;
    noMarker.replace(noMarker.find("\nW:"), 3, "\nX:");
    std::string cutAfterMarker = full.substr(0, full.find("W:") + 2 + 700);
    cutAfterMarker.resize(3100, ' ');  // long enough to be read, cut inside the buckets
    return {
        {"3099 bytes are dropped", full.substr(0, 3099), PacketOutcome::Dropped,
         "The server's reply of 3099 bytes is too short", false, 111, 999},
        {"3100 bytes are read", full.substr(0, 3100), PacketOutcome::Accepted, "", false, 111, 999},
        {"a whole version 3 reply", full, PacketOutcome::Accepted, "", true, 6, 1013.25f},
        {"version 1 is corrupt", v1.bytes(), PacketOutcome::Corrupt, "Corrupt packet", false, 111,
         999},
        {"an unreadable version is corrupt", "x" + full.substr(1), PacketOutcome::Corrupt,
         "Corrupt packet", false, 111, 999},
        {"version 2 keeps solar and UV", v2.bytes(), PacketOutcome::Accepted, "", true, 111,
         1013.25f},
        {"no marker", noMarker, PacketOutcome::NoWindRun, "No windrun data", false, 111, 999},
        {"cut after the marker", cutAfterMarker, PacketOutcome::Accepted, "", false, 111, 999},
        {"4035 bytes of 12.345 km buckets", windyDay().bytes(), PacketOutcome::Accepted, "", true,
         6, 5},
    };
}

TEST(PacketReader, TakesOnlyWholeReadableReplies) {
    for (const ReplyCase& c : replyCases()) {
        SCOPED_TRACE(c.name);
        const ClientRecords before = earlierRecords();
        const PacketReading r = readPacket(QByteArrayView(c.bytes), before, kMetric, kNoon);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.status.ok(), c.outcome == PacketOutcome::Accepted);
        EXPECT_EQ(r.status.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(r.extremesRead, c.extremesRead);
        // The panel's markers are re-seeded only from a complete set of extremes.
        EXPECT_EQ(r.reseed, c.extremesRead);
        EXPECT_EQ(r.records.packets_rxd,
                  before.packets_rxd + (c.outcome == PacketOutcome::Accepted ? 1 : 0));
        EXPECT_FLOAT_EQ(r.records.weather.solar, c.solar);
        EXPECT_FLOAT_EQ(r.records.minMax.max_pressure, c.maxPressure);
        // Every reply starts the wind run afresh, even one that is dropped.
        EXPECT_EQ(r.records.windRun.windrun_buckets[5],
                  c.bytes.find("12.345") == std::string::npos ? 0.0f : 12.345f);
    }
}

TEST(PacketReader, ALongReplyIsReadToItsEnd) {
    const std::string bytes = windyDay().bytes();
    // The sun's four fields, at the end, lie across and beyond byte 4000.
    ASSERT_LT(bytes.size() - 4 * 9, 4000u);
    ASSERT_GT(bytes.size() - 3 * 9, 4000u);
    const PacketReading r = readPacket(QByteArrayView(bytes), {}, kMetric, kNoon);
    ASSERT_TRUE(r.extremesRead);
    EXPECT_FLOAT_EQ(r.records.windRun.windrun_buckets[359], 12.345f);
    EXPECT_FLOAT_EQ(r.records.minMax.min_temp, 1);
    EXPECT_FLOAT_EQ(r.records.minMax.max_int_hum, 8);
    EXPECT_FLOAT_EQ(r.records.weather.solar, 6);
    EXPECT_FLOAT_EQ(r.records.weather.solar_max, 8);
    EXPECT_FLOAT_EQ(r.records.weather.uv, 4);
    EXPECT_FLOAT_EQ(r.records.weather.uv_max, 5);
}

TEST(PacketReader, AReplyCutAfterTheMarkerShowsWhatItHolds) {
    TestPacket p = withExtremesAndSun();
    p.liveBucket = 213;
    p.bucket_km = 1.5f;
    p.temperature_C = 17.25f;
    std::string bytes = p.bytes();
    bytes.resize(kMinPacketBytes);  // the shortest reply that is read, cut in the buckets
    // Each bucket takes 9 bytes ("1.500000,") after the marker, the live bucket and
    // the two runs.
    const std::size_t firstBucket = bytes.find("W:") + 2 + 4 + 9 + 9;
    const std::size_t whole = (bytes.size() - firstBucket) / 9;
    ASSERT_GT(whole, 10u);
    ASSERT_LT(whole, std::size_t(kWindRunBuckets));
    const ClientRecords before = earlierRecords();
    const PacketReading r = readPacket(QByteArrayView(bytes), before, kMetric, kNoon);
    ASSERT_EQ(r.outcome, PacketOutcome::Accepted);
    EXPECT_FLOAT_EQ(r.records.weather.ext_temperature_in_C, 17.25f);
    EXPECT_EQ(r.records.windRun.live_bucket, 213);
    EXPECT_FLOAT_EQ(r.records.windRun.windrun_buckets[whole - 1], 1.5f);
    EXPECT_FLOAT_EQ(r.records.windRun.windrun_buckets[whole], 0.0f);
    EXPECT_FLOAT_EQ(r.records.minMax.max_pressure, 999);
    EXPECT_FALSE(r.records.minMax.valid);
    EXPECT_FALSE(r.reseed);
}

TEST(PacketReader, KeepsTheHeadReadBeforeABadField) {
    TestPacket p = withExtremesAndSun();
    p.temperature_C = 5.5f;
    p.indoor_C = 21;
    p.pressure_mb = 1020;
    std::string bytes = p.bytes();
    // The indoor humidity (field 11) is damaged: it and every head field after it keep
    // their earlier values; the rest of the reply is still read.
    std::size_t at = 0;
    for (int commas = 0; commas < 10; ++commas) at = bytes.find(',', at) + 1;
    bytes.replace(at, 1, "z");
    ClientRecords before = earlierRecords();
    before.weather.int_humidity = 33;
    before.weather.rel_pressure_in_MB = 990;
    const PacketReading r = readPacket(QByteArrayView(bytes), before, kMetric, kNoon);
    ASSERT_EQ(r.outcome, PacketOutcome::Accepted);
    EXPECT_FLOAT_EQ(r.records.weather.ext_temperature_in_C, 5.5f);
    EXPECT_FLOAT_EQ(r.records.weather.int_temperature_in_C, 21);
    EXPECT_EQ(r.records.weather.int_humidity, before.weather.int_humidity);
    EXPECT_FLOAT_EQ(r.records.weather.rel_pressure_in_MB, 990);
    EXPECT_TRUE(r.extremesRead);
}

struct FieldCase {
    const char* name;
    QByteArray data;
    qsizetype pos;
    std::optional<qsizetype> next;  ///< nothing: the field cannot be read
    double value;                   ///< the value afterwards (each reader starts at -1)
};

TEST(PacketReader, FieldReadersFollowTheCConversions) {
    const QByteArray longField = QByteArray(98, ' ') + "7,";
    const QByteArray tooLong = QByteArray(99, ' ') + "7,";
    const std::vector<FieldCase> ints = {
        {"decimal", "42,9,", 0, 3, 42},
        {"second field", "42,9,", 3, 5, 9},
        {"hex as %i reads it", "0x1A,", 0, 5, 26},
        {"octal as %i reads it", "010,", 0, 4, 8},
        {"negative", "-3,", 0, 3, -3},
        {"leading blanks", "  5,", 0, 4, 5},
        {"not a number", "abc,", 0, std::nullopt, -1},
        {"no comma", "12", 0, std::nullopt, -1},
        {"at the end", "12,", 3, std::nullopt, -1},
        {"99 characters before the comma", longField, 0, 100, 7},
        {"100 characters before the comma", tooLong, 0, std::nullopt, -1},
    };
    for (const FieldCase& c : ints) {
        SCOPED_TRACE(c.name);
        int v = -1;
        EXPECT_EQ(readIntField(QByteArrayView(c.data), c.pos, v), c.next);
        EXPECT_EQ(v, int(c.value));
    }
    // A comma beyond the end of the data read so far does not count.
    int cut = -1;
    EXPECT_EQ(readIntField(QByteArrayView("123,").first(3), 0, cut), std::nullopt);
    EXPECT_EQ(cut, -1);

    const std::vector<FieldCase> floats = {
        {"six decimals", "12.500000,", 0, 10, 12.5},
        {"negative", "-0.250000,", 0, 10, -0.25},
        {"whole", "7,", 0, 2, 7},
        {"not a number", ",", 0, std::nullopt, -1},
    };
    for (const FieldCase& c : floats) {
        SCOPED_TRACE(c.name);
        float v = -1;
        EXPECT_EQ(readFloatField(QByteArrayView(c.data), c.pos, v), c.next);
        EXPECT_FLOAT_EQ(v, float(c.value));
    }

    // The server's counters are unsigned: the largest one is not read as negative.
    quint32 count = 0;
    EXPECT_EQ(readUnsignedField(QByteArrayView("4294967295,"), 0, count), 11);
    EXPECT_EQ(count, 4294967295u);
}

TEST(PacketReader, ConvertsTheExtremesToTheUsersUnits) {
    struct ConversionCase {
        const char* name;
        float value;
        float expected;
        float tolerance;
        float (*convert)(float);
    };
    const ConversionCase cases[] = {
        {"1013.25 mb", 1013.25f, 29.92f, 0.005f, millibarsToInchesHg},
        {"25.4 mm", 25.4f, 1.0f, 1e-6f, millimetresToInches},
        {"0 C", 0.0f, 32.0f, 1e-6f, celsiusToFahrenheit},
        {"-40 C", -40.0f, -40.0f, 1e-5f, celsiusToFahrenheit},
        {"1000 ft", 1000.0f, 304.8f, 1e-3f, feetToMetres},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.convert(c.value), c.expected, c.tolerance);
    }

    struct UnitsCase {
        const char* name;
        DisplayUnits units;
        float maxTemp, maxPressure, maxCumRain, maxCloudBase, maxRh, maxGust;
    };
    // Extremes 1 to 9 over and over; max pressure 1013.25, max rain total 25.4.
    const UnitsCase unitCases[] = {
        {"metric, feet", kMetric, 2, 1013.25f, 25.4f, 1, 3, 4},
        {"imperial, feet", {true, false}, 2 * 9 / 5.0f + 32, 29.92f, 1.0f, 1, 3, 4},
        {"metric, metres", {false, true}, 2, 1013.25f, 25.4f, 0.3048f, 3, 4},
    };
    const std::string bytes = withExtremesAndSun().bytes();
    for (const UnitsCase& c : unitCases) {
        SCOPED_TRACE(c.name);
        const PacketReading r = readPacket(QByteArrayView(bytes), {}, c.units, kNoon);
        ASSERT_TRUE(r.extremesRead);
        const ClientMinMax& m = r.records.minMax;
        EXPECT_NEAR(m.max_temp, c.maxTemp, 1e-4);
        EXPECT_NEAR(m.max_pressure, c.maxPressure, 0.005);
        EXPECT_NEAR(m.max_cum_precipitation, c.maxCumRain, 1e-5);
        EXPECT_NEAR(m.max_cloudbase, c.maxCloudBase, 1e-4);
        EXPECT_FLOAT_EQ(m.max_rh, c.maxRh);
        EXPECT_FLOAT_EQ(m.max_windgust, c.maxGust);
    }
}

// Polls a reply every 2 seconds on a driven clock, as the client does, and notes the
// local times at which the panel was re-seeded.
TEST(PacketReader, ReseedsOnANewDayAndOnceAtFivePastMidnight) {
    test::ScopedTimeZone zone("QMT-3");  // three hours east of UTC: local time counts
    // 2026-12-14 23:58:00 local.
    ManualClock clock(1797292680.0 - 3 * 3600);
    ASSERT_EQ(LocalMinute::of(clock).hour, 23);
    ASSERT_EQ(LocalMinute::of(clock).minute, 58);

    const std::string bytes = withExtremesAndSun().bytes();
    ClientRecords records;
    std::vector<std::string> reseeds;
    auto tick = clock.startTimer(0, 2, [&] {
        const LocalMinute now = LocalMinute::of(clock);
        const PacketReading r = readPacket(QByteArrayView(bytes), records, kMetric, now);
        records = r.records;
        if (r.reseed) {
            const time_t t = time_t(clock.now());
            struct tm local {};
            localtime_r(&t, &local);
            reseeds.push_back(cformatStd("%02d %02d:%02d:%02d", local.tm_mday, local.tm_hour,
                                         local.tm_min, local.tm_sec));
        }
    });
    // A day and ten minutes of polling; the panel's own midnight request is not made.
    clock.advance(24 * 3600 + 10 * 60);
    EXPECT_EQ(reseeds, (std::vector<std::string>{"14 23:58:00", "15 00:00:00", "15 00:05:00",
                                                 "16 00:00:00", "16 00:05:00"}));
    EXPECT_TRUE(records.minMax.valid);

    // A request from the panel (valid cleared) re-seeds on the next reply, once.
    reseeds.clear();
    records.minMax.valid = false;
    clock.advance(4);
    EXPECT_EQ(reseeds.size(), 1u);
}

}  // namespace
}  // namespace qnd::client
