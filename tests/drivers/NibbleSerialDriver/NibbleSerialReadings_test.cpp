// The live side of the driver: decoding the station's memory, the sequence of one
// reading per cycle, the rules that accept or refuse each reading, and the channels.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "drivers/NibbleSerialDriver/nibbleserial_fixture.h"
#include "platform/Defaults.h"

namespace {

using namespace qnd::test;
using Sim = SerialStationSimProcess;

using NibbleReadings = NibbleDriverTest;

// This comes to 11.5168 km/h, the unit in which wind_current answers.
constexpr double kEastWind_kmh = 3.2 * 3.599;  // 3.2 m/s as the station reports it

// Nothing is set until the returned function is called, so a table can hold one setup per row and
// apply it when that row's turn comes. The name is captured as a bare pointer and must outlive the
// function, which string literals do.
std::function<bool(Sim&)> reading(const char* name, double value) {
    return [=](Sim& s) { return s.setReading(QString::fromLatin1(name), value); };
}
// The digits are given lowest address first, so the least significant comes first: "0059" at 0x346
// stands for 95.00, which the driver reads as 65.0 degrees, and "1059" stands for 95.01.
std::function<bool(Sim&)> poked(int address, const char* nibbles) {
    return [=](Sim& s) { return s.poke(address, QString::fromLatin1(nibbles)); };
}

// Each row calls one reader directly, without a cycle, so only decoding and range checks are at
// work. An answer out of range gives kSensorErrorMarker, except for the hourly rain, which gives
// kNoAnswerMarker; the cycle later counts the two differently.
TEST_F(NibbleReadings, ReadersDecodeTheStationsDigits) {
    using Reader = std::function<double(NibbleSerialDriver&)>;
    const Reader inside = [](NibbleSerialDriver& d) { return d.temperature_indoor(); };
    const Reader pressure = [](NibbleSerialDriver& d) { return d.rel_pressure(); };
    const Reader outsideHumidity = [](NibbleSerialDriver& d) {
        // Humidity is read as an int; the cast lets it share the table's one reader signature and
        // be compared with the same markers.
        return static_cast<double>(d.humidity_outdoor());
    };
    const Reader rain24h = [](NibbleSerialDriver& d) { return d.rain_24h(); };
    const Reader rainRate = [](NibbleSerialDriver& d) { return d.rain_1h(); };
    const struct {
        const char* what;
        std::function<bool(Sim&)> setup;
        Reader reader;
        double expected;
    } cases[] = {
        {"inside temperature", reading("inside_temp", 21.5), inside, 21.5},
        {"outside temperature below zero", reading("outside_temp", -12.34),
         [](NibbleSerialDriver& d) { return d.temperature_outdoor(); }, -12.34},
        {"wind chill at zero", reading("windchill", 0.0),
         [](NibbleSerialDriver& d) { return d.windchill(); }, 0.0},
        {"dew point", reading("dewpoint", 5.2), [](NibbleSerialDriver& d) { return d.dewpoint(); },
         5.2},
        {"temperature at the sensor's limit (00 95)", poked(0x346, "0059"), inside, 65.0},
        {"a hundredth beyond it (01 95)", poked(0x346, "1059"), inside, kSensorErrorMarker},
        {"pressure", reading("pressure", 1013.2), pressure, 1013.2},
        {"pressure below the station's range", reading("pressure", 899.9), pressure,
         kSensorErrorMarker},
        {"pressure above it", reading("pressure", 1100.1), pressure, kSensorErrorMarker},
        {"outside humidity", reading("outside_humidity", 99), outsideHumidity, 99.0},
        {"inside humidity", reading("inside_humidity", 45),
         [](NibbleSerialDriver& d) { return static_cast<double>(d.humidity_indoor()); }, 45.0},
        {"garbled humidity digits (FF)", poked(0x419, "FF"), outsideHumidity, kSensorErrorMarker},
        {"24-hour rain", reading("rain_24h", 2.5), rain24h, 2.5},
        {"24-hour rain beyond 2000 mm", reading("rain_24h", 2000.01), rain24h, kSensorErrorMarker},
        {"rain of the last hour", reading("rain_1h", 12.34), rainRate, 12.34},
        {"a rate beyond 200 mm reads as no answer", reading("rain_1h", 250.0), rainRate,
         kNoAnswerMarker},
        {"rain total, all six digits", reading("rain_total", 1234.56),
         [](NibbleSerialDriver& d) { return d.rain_total(); }, 1234.56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A setup that failed would leave the previous digits in the station's memory, and the row
        // would then judge the wrong value.
        ASSERT_TRUE(c.setup(sim)) << sim.lastError().toStdString();
        EXPECT_NEAR(c.reader(*driver), c.expected, 1e-9);
    }
}

TEST_F(NibbleReadings, ReadersOfASilentStationAnswerNoAnswer) {
    // The short limits go in before the reads, which would otherwise wait out the 2000 ms reply
    // timeout of answeringTiming.
    driver->setTiming(silentTiming());
    ASSERT_TRUE(sim.setSilent(true));
    EXPECT_EQ(driver->temperature_outdoor(), kNoAnswerMarker);
    // The marker is a floating-point value and this reader returns an int, so the marker is cast
    // the same way before comparing.
    EXPECT_EQ(driver->humidity_indoor(), static_cast<int>(kNoAnswerMarker));
    EXPECT_EQ(driver->rel_pressure(), kNoAnswerMarker);
    EXPECT_EQ(driver->rain_total(), kNoAnswerMarker);
}

// The order shows in both directions. With a multiplier of 2, a station figure of 250 mm is
// refused although 250 / 2 = 125 would be within the limit of 200. With 0.5, a figure of 150 mm is
// accepted although 150 / 0.5 = 300 lies beyond it. A missing multiplier and a stored zero both
// count as 1, so there is no division by zero.
TEST_F(NibbleReadings, RainIsDividedByTheCollectorMultiplierAfterTheRangeChecks) {
    const struct {
        std::optional<double> multiplier;  // unset: the setting is not stored
        double divisor;
    } cases[] = {{std::nullopt, 1.0}, {0.0, 1.0}, {2.0, 2.0}, {0.5, 0.5}};
    ASSERT_TRUE(sim.setReading(QStringLiteral("rain_24h"), 2.5));
    ASSERT_TRUE(sim.setReading(QStringLiteral("rain_total"), 1234.56));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.divisor);
        // The same driver serves all rows, so a changed setting has to take effect at the next
        // read without reconnecting.
        auto& settings = qnd::Defaults::standard();
        if (c.multiplier) {
            settings.setDouble(QStringLiteral("WS2300RainMultiplier"), *c.multiplier);
        } else {
            settings.removeObject(QStringLiteral("WS2300RainMultiplier"));
        }
        // Set anew for each row, because the row before left 250 mm in the station.
        ASSERT_TRUE(sim.setReading(QStringLiteral("rain_1h"), 150.0));
        EXPECT_NEAR(driver->rain_1h(), 150.0 / c.divisor, 1e-9);
        EXPECT_NEAR(driver->rain_24h(), 2.5 / c.divisor, 1e-9);
        EXPECT_NEAR(driver->rain_total(), 1234.56 / c.divisor, 1e-9);
        // The station's own figure is checked, whatever the multiplier makes of it.
        ASSERT_TRUE(sim.setReading(QStringLiteral("rain_1h"), 250.0));
        EXPECT_EQ(driver->rain_1h(), kNoAnswerMarker);
    }
}

// A frame is read again when its first byte is not zero or when it is the updating pattern 00FF00,
// up to fifteen reads in all. Three such frames therefore cost four reads, while fifteen use up
// the limit, and the last one is decoded as it stands: no valid speed, and direction 0. In the
// final row a single read is enough, because 00FF24 is not the updating pattern; its speed is
// refused but its direction still counts.
TEST_F(NibbleReadings, WindFramesAreReadAgainUntilOneIsValid) {
    const struct {
        const char* what;
        // No row has more transient reads than expected reads, so each row uses up its own and
        // none spill into the next.
        int transient_reads;  // reads that see the nibbles below instead of the station's frame
        const char* nibbles;
        int reads;
        double speed_kmh;
        double direction;
    } cases[] = {
        {"a valid frame at once", 0, "", 1, kEastWind_kmh, 90.0},
        {"the updating frame three times", 3, "00FF00", 4, kEastWind_kmh, 90.0},
        {"a first byte that is not zero", 2, "100000", 3, kEastWind_kmh, 90.0},
        {"updating all fifteen times: the last is decoded", 15, "00FF00", 15, kSensorErrorMarker,
         0.0},
        {"FF with another low nibble is a real frame", 1, "00FF24", 1, kSensorErrorMarker, 90.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim.setWind(3.2, 90.0));
        if (c.transient_reads > 0) {
            ASSERT_TRUE(sim.setTransient(0x527, c.transient_reads, QString::fromLatin1(c.nibbles)));
        }
        // Drops the bytes of earlier traffic, so that the counts below cover this one call.
        received();
        // No row expects -1, so a direction left unwritten would fail.
        double direction = -1.0;
        EXPECT_NEAR(driver->wind_current(0.0, &direction), c.speed_kmh, 1e-9);
        EXPECT_EQ(direction, c.direction);
        const QByteArray wire = received();
        EXPECT_EQ(presenceBytesIn(wire), c.reads);
        // Each repeat sends the presence byte and the full address again, so the address appears
        // once per read.
        EXPECT_EQ(addressesOf(wire), std::vector<int>(static_cast<std::size_t>(c.reads), 0x527));
    }
}

// The two results carry different markers: the speed says there was no answer, the direction says
// sensor error. A cycle that meets a silent station here therefore counts one bad read and one
// implausible reading, as the wind row of the acceptance table expects.
TEST_F(NibbleReadings, AnUnansweredWindReadHasNeitherSpeedNorDirection) {
    driver->setTiming(silentTiming());
    ASSERT_TRUE(sim.setSilent(true));
    double direction = 0.0;
    EXPECT_EQ(driver->wind_current(0.0, &direction), kNoAnswerMarker);
    EXPECT_EQ(direction, kSensorErrorMarker);
}

TEST_F(NibbleReadings, EachCycleReadsTheQuantityOfItsState) {
    // Indexed by state, with -1 where the cycle sends no address. Wind (0x527) and wind chill
    // (0x3A0) come three times per pass, at states 2, 8, 13 and 3, 9, 14; the other addresses come
    // once. A state added to the driver needs an entry here, since the loop runs to kLastState.
    const int expected[] = {0x346, 0x373, 0x527, 0x3A0, 0x5E2, -1,    0x4B4, 0x3CE, 0x527,
                            0x3A0, 0x419, 0x3FB, -1,    0x527, 0x3A0, 0x497, 0x4D2};
    ASSERT_EQ(driver->sequentialState(), 0);
    for (int state = 0; state <= NibbleSerialDriver::kLastState; ++state) {
        SCOPED_TRACE(state);
        driver->updateData();
        const std::vector<int> addresses = addressesOf(received());
        if (expected[state] < 0) {
            EXPECT_TRUE(addresses.empty());
        } else {
            EXPECT_EQ(addresses, std::vector<int>{expected[state]});
        }
    }
    // After the last state the sequence wraps to the first, so the next pass starts with the
    // inside temperature again.
    EXPECT_EQ(driver->sequentialState(), 0);
}

struct JudgeCase {
    const char* what;
    int state;
    std::function<bool(Sim&)> setup;  // after the driver reached the state; nullptr: silence
    int channel;
    // Left unset where the row makes no claim about the value; the status is checked in any case.
    std::optional<float> value;
    bool status;
    // These are the changes in channels 22, 23 and 25 over the single judged cycle.
    int good, bad, implausible;  // growth of the counters
    int channel_errors;          // growth of the channel's sensor error count
};

// Three outcomes are told apart. An unanswered read adds to the bad count. An implausible reading
// adds to the sensor errors, both overall and for its channel. A reading that is only refused
// clears the status and counts nowhere. Wind yields two readings from one frame, so a good frame
// adds 2 to the good count, and one with too high a speed adds 1 good and 1 implausible.
TEST_F(NibbleReadings, EachReadingIsAcceptedOrRefusedByItsQuantitysRules) {
    const JudgeCase cases[] = {
        {"inside temperature", 0, reading("inside_temp", 21.5), 2, 21.5f, true, 1, 0, 0, 0},
        {"inside temperature beyond the sensor", 0, poked(0x346, "1059"), 2, {}, false, 0, 0, 1, 1},
        {"inside temperature unanswered", 0, nullptr, 2, {}, false, 0, 1, 0, 0},
        {"outside temperature", 1, reading("outside_temp", -12.34), 0, -12.34f, true, 1, 0, 0, 0},
        {"wind: speed and direction", 2, [](Sim& s) { return s.setWind(3.2, 90.0); }, 9,
         static_cast<float>(kEastWind_kmh), true, 2, 0, 0, 0},
        {"wind too strong: the direction still counts",
         2,
         [](Sim& s) { return s.setWind(60.0, 180.0); },
         9,
         {},
         false,
         1,
         0,
         1,
         1},
        {"wind unanswered: no speed, and no direction", 2, nullptr, 10, {}, false, 0, 1, 1, 1},
        {"wind chill beyond the sensor is only refused",
         3,
         poked(0x3A0, "1059"),
         12,
         {},
         false,
         0,
         0,
         0,
         0},
        {"wind chill unanswered", 3, nullptr, 12, {}, false, 0, 1, 0, 0},
        {"pressure", 4, reading("pressure", 1013.2), 5, 1013.2f, true, 1, 0, 0, 0},
        {"pressure outside the station's range",
         4,
         reading("pressure", 850.0),
         5,
         {},
         false,
         0,
         0,
         1,
         1},
        {"rain rate", 6, reading("rain_1h", 12.34), 6, 12.34f, true, 1, 0, 0, 0},
        {"a rain rate beyond any storm is a comms error",
         6,
         reading("rain_1h", 250.0),
         6,
         {},
         false,
         0,
         1,
         0,
         0},
        {"dew point beyond the sensor is only refused",
         7,
         poked(0x3CE, "1059"),
         4,
         {},
         false,
         0,
         0,
         0,
         0},
        {"outside humidity", 10, reading("outside_humidity", 70), 1, 70.0f, true, 1, 0, 0, 0},
        {"outside humidity garbled", 10, poked(0x419, "FF"), 1, {}, false, 0, 0, 1, 1},
        {"inside humidity garbled is only refused",
         11,
         poked(0x3FB, "FF"),
         3,
         {},
         false,
         0,
         0,
         0,
         0},
        {"inside humidity", 11, reading("inside_humidity", 45), 3, 45.0f, true, 1, 0, 0, 0},
        {"24-hour rain only says the station reports rain",
         15,
         reading("rain_24h", 2.5),
         7,
         {},
         true,
         1,
         0,
         0,
         0},
        {"24-hour rain beyond 2000 mm is only refused",
         15,
         reading("rain_24h", 2500.0),
         7,
         {},
         false,
         0,
         0,
         0,
         0},
        {"rain total", 16, reading("rain_total", 1234.56), 8, 1234.56f, true, 1, 0, 0, 0},
        {"rain total unanswered twice", 16, nullptr, 8, {}, false, 0, 1, 0, 0},
    };
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new driver starts at state 0 with no accepted values, and it is still in its first
        // pass, where a jump between readings is not refused. The rows can therefore use values
        // far apart.
        freshDriver();
        // The driver is brought to the state before the setup, so the cycles on the way meet an
        // answering station and only the judged cycle sees the row's own condition.
        cycleTo(c.state);
        if (c.setup) {
            ASSERT_TRUE(c.setup(sim)) << sim.lastError().toStdString();
        } else {
            // The timing set here goes with this driver; the next freshDriver starts again with
            // answeringTiming.
            driver->setTiming(silentTiming());
            ASSERT_TRUE(sim.setSilent(true));
        }
        // Differences are compared because the counters need not be zero here: the simulator keeps
        // values from earlier rows, such as the inside temperature of 65.01, and the cycles on the
        // way may already have counted them.
        const float good = channel(22).value;
        const float bad = channel(23).value;
        const float implausible = channel(25).value;
        const int errors = channel(c.channel).sensor_error_count;
        driver->updateData();
        const ChannelData got = channel(c.channel);
        if (c.value) {
            EXPECT_NEAR(got.value, *c.value, 1e-3);
        }
        EXPECT_EQ(got.status, c.status ? 1 : 0);
        // The counters are published as floats, but whole numbers this small are exact, so
        // equality is fine.
        EXPECT_EQ(channel(22).value - good, c.good);
        EXPECT_EQ(channel(23).value - bad, c.bad);
        EXPECT_EQ(channel(25).value - implausible, c.implausible);
        EXPECT_EQ(got.sensor_error_count - errors, c.channel_errors);
        // The station must speak again before the next row, whose freshDriver has to connect to
        // it.
        ASSERT_TRUE(sim.setSilent(false));
    }
}

// Reading the peak also clears it, so the second call returns zero although no cycle ran in
// between.
TEST_F(NibbleReadings, AnAcceptedRainRateIsTheHostsNextPeak) {
    ASSERT_TRUE(sim.setReading(QStringLiteral("rain_1h"), 12.34));
    readState(6);
    EXPECT_NEAR(driver->getAndResetHighestRainRate(), 12.34f, 1e-4);
    EXPECT_EQ(driver->getAndResetHighestRainRate(), 0.0f);
}

TEST_F(NibbleReadings, TheSpikeRuleStartsWithTheSecondPass) {
    // The first pass takes the wind chill's jump of 25 degrees between its readings.
    ASSERT_TRUE(sim.setReading(QStringLiteral("windchill"), 0.0));
    // Set before cycling to state 3, because the inside temperature is read on the way, at state
    // 0. This 20.0 is the value the later jumps are measured from.
    ASSERT_TRUE(sim.setReading(QStringLiteral("inside_temp"), 20.0));
    readState(3);
    ASSERT_TRUE(sim.setReading(QStringLiteral("windchill"), 25.0));
    // State 9 reads the wind chill a second time within the same pass, so the jump from 0 to 25
    // comes before the spike rule applies.
    readState(9);
    EXPECT_NEAR(channel(12).value, 25.0f, 1e-4);
    EXPECT_EQ(channel(12).status, 1);
    cycleTo(0);  // the first pass is over

    const struct {
        const char* what;
        const char* name;
        double value;
        int state;
        int channel;
        // For a refused reading this is the last accepted value: the channel keeps it and only the
        // status drops to 0.
        float published;
        bool status;
        int implausible;  // growth of the sensor error count
    } steps[] = {
        {"a jump of 11 degrees is a sensor error", "inside_temp", 31.0, 0, 2, 20.0f, false, 1},
        {"still measured from the last accepted value", "inside_temp", 31.0, 0, 2, 20.0f, false, 1},
        {"within 10 degrees", "inside_temp", 29.9, 0, 2, 29.9f, true, 0},
        {"from the new value on", "inside_temp", 39.8, 0, 2, 39.8f, true, 0},
        {"a wind chill spike is only refused", "windchill", 40.0, 3, 12, 25.0f, false, 0},
    };
    // The steps build on each other and must keep their order. 31.0 is 11 from the accepted 20.0
    // and is refused twice, which shows that a refused value does not become the new base. 29.9 is
    // 9.9 away and is accepted, and 39.8 is then 9.9 from 29.9, although it is 19.8 from the first
    // value.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(sim.setReading(QString::fromLatin1(s.name), s.value));
        // Taken before the cycling, so the growth covers every cycle up to the judged one; the
        // other quantities read on the way must not add sensor errors either.
        const float implausible = channel(25).value;
        readState(s.state);
        EXPECT_NEAR(channel(s.channel).value, s.published, 1e-4);
        EXPECT_EQ(channel(s.channel).status, s.status ? 1 : 0);
        EXPECT_EQ(channel(25).value - implausible, s.implausible);
    }
}

// Channels are asked for by number, so the position in this table is part of what is checked:
// moving or inserting a channel shifts the ones after it.
TEST_F(NibbleReadings, ChannelsHaveTheirFixedNamesAndTypes) {
    const struct {
        const char* name;
        ChannelType type;
    } expected[] = {
        {"Ext. temperature", ChannelType::OutsideTemperature},
        {"Ext. humidity", ChannelType::OutsideHumidity},
        {"Int. temperature", ChannelType::InsideTemperature},
        {"Int. humidity", ChannelType::InsideHumidity},
        {"Dew Point", ChannelType::DewPoint},
        {"Pressure", ChannelType::Pressure},
        {"Precipitation per hour", ChannelType::RainRate},
        {"Precipitation daily", ChannelType::RainToday},
        {"Precipitation total", ChannelType::RainTotal},
        {"Wind speed", ChannelType::WindSpeed},
        {"Wind direction", ChannelType::WindDirection},
        {"Average wind direction", ChannelType::AverageWindDirection},
        {"Wind chill", ChannelType::WindChill},
        {"Wind speed (10 Min. average)", ChannelType::AverageWindSpeed},
        {"Wind gust (1 Min)", ChannelType::Gust1Minute},
        {"Wind gust (5 Mins)", ChannelType::Gust5Minutes},
        {"Wind gust (10 Mins)", ChannelType::Gust10Minutes},
        {"Wind gust (15 Mins)", ChannelType::Gust15Minutes},
        {"Wind gust direction (1 Min)", ChannelType::GustDirection1Minute},
        {"Wind gust direction (5 Mins)", ChannelType::GustDirection5Minutes},
        {"Wind gust direction (10 Mins)", ChannelType::GustDirection10Minutes},
        {"Wind gust direction (15 Mins)", ChannelType::GustDirection15Minutes},
        {"Comms Count", ChannelType::GoodComms},
        {"Comms Errors (Timeout)", ChannelType::CommsTimeouts},
        {"Comms Errors (Error Check Fail)", ChannelType::CommsFailedChecks},
        {"Sensor Errors", ChannelType::ImplausibleReadings},
    };
    ASSERT_EQ(driver->getNumberOfChannels(), std::size(expected));
    for (int n = 0; n < static_cast<int>(std::size(expected)); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(driver->getChannelName(n), QString::fromLatin1(expected[n].name));
        EXPECT_EQ(driver->getChannelType(n), expected[n].type);
    }
    // The four counters are valid from the start; no cycle has run yet in this test.
    for (int n : {22, 23, 24, 25}) EXPECT_EQ(channel(n).status, 1);

    // Connecting the driver may already have logged something, and the comparison below is with
    // the whole list.
    host.logs.clear();
    // The first numbers on either side of the valid range 0 to 25.
    for (int n : {-1, 26}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(driver->getChannelName(n).isEmpty());
        EXPECT_EQ(driver->getChannelType(n), ChannelType::OutOfRange);
        const ChannelData none = channel(n);
        EXPECT_EQ(none.value, kNoChannelValue);
        EXPECT_EQ(none.status, 0);
        EXPECT_EQ(none.sensor_error_count, 0);
    }
    // There are two lines for each bad number, one for the type and one for the value; asking for
    // the name logs nothing.
    EXPECT_EQ(host.logs, (QStringList{
                             "NibbleSerialDriver driver - Get channel type hit default!",
                             "NibbleSerialDriver driver - Get channel value hit default!",
                             "NibbleSerialDriver driver - Get channel type hit default!",
                             "NibbleSerialDriver driver - Get channel value hit default!",
                         }));
}

class FakeDataManager final : public QNDDataManagerAPI {
public:
    float rain = 0.0f;
    std::int32_t units = 0;
    float getDailyRain() override { return rain; }
    // Any code other than 7 gets -1, which is neither of the two unit values used below, so a
    // query with the wrong code does not pass for a valid unit.
    std::int32_t get_units(std::int32_t code) override { return code == 7 ? units : -1; }
};

// The value comes from the host's data manager and the status from the station. Rain kept in
// inches is converted, as in 0.5 x 25.4 = 12.7 mm. The station's own 2.5 mm matches none of the
// expected values, so publishing it by mistake would fail.
TEST_F(NibbleReadings, TodaysRainIsTheHostsInMillimetres) {
    FakeDataManager data;
    const struct {
        const char* what;
        bool has_data;
        float rain;
        int units;
        float value;
    } cases[] = {
        {"rain kept in millimetres", true, 3.2f, 0, 3.2f},
        {"rain kept in inches", true, 0.5f, 1, 12.7f},
        {"no data manager: nothing to say", false, 0.0f, 0, kNoChannelValue},
    };
    ASSERT_TRUE(sim.setReading(QStringLiteral("rain_24h"), 2.5));
    readState(15);
    // No cycle runs between the rows, so the channel has to ask the data manager at the time it is
    // read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data.rain = c.rain;
        data.units = c.units;
        host.data_manager = c.has_data ? &data : nullptr;
        EXPECT_NEAR(channel(7).value, c.value, 1e-4);
        EXPECT_EQ(channel(7).status, 1);  // the station's 24-hour reading was good
    }
    // The data manager is local to this test while the host belongs to the fixture, so the host
    // must not keep a pointer to it.
    host.data_manager = nullptr;
}

TEST_F(NibbleReadings, ACycleWithoutAPortCountsOneBadReadAndStaysInItsState) {
    ASSERT_TRUE(sim.setReading(QStringLiteral("outside_temp"), 12.0));
    readState(1);
    ASSERT_EQ(channel(0).status, 1);
    // From here on the driver has no port, while the simulator keeps running and would record
    // anything sent.
    driver->sleep();
    received();
    const float bad = channel(23).value;
    const int state = driver->sequentialState();
    driver->updateData();
    EXPECT_EQ(channel(23).value - bad, 1.0f);
    // The next state reads the wind, yet the outside temperature loses its status too: a cycle
    // without a port does not leave an earlier good reading marked as current.
    EXPECT_EQ(channel(0).status, 0);
    // Staying in the state means that the quantity due is not skipped.
    EXPECT_EQ(driver->sequentialState(), state);
    EXPECT_TRUE(received().isEmpty());
}

}  // namespace
