// The driver around its frame layer: sensor timers, channels, names, the daily
// rain, the outside-sensor substitution, and cycles without a port.

#include <gtest/gtest.h>

#include "drivers/FrameSerialDriver/frameserial_fixture.h"
#include "platform/Defaults.h"

namespace {

using namespace qnd::test;

// Feeds hand-made frames straight into a driver that has no open port, and moves the fixture's
// clock by hand. Results are read in three places: w() is the published reading, channel() is what
// the host gets, and host.logs holds the lines the driver reported. Frames fill the reading and
// restart the sensor timers; the timers are only judged when checkTimeOuts or updateData is
// called, so a test that advances the clock must call one of them. Settings live in the shared
// Defaults store and take effect on a running driver.
const char* const kOutsideSilent =
    "FrameSerialDriver - No report from external temperature/hygro sensors received.";
const char* const kIndoorSilent =
    "FrameSerialDriver - No report from internal temp/hygro/baro sensors received.";
const char* const kRainSilent = "FrameSerialDriver - No report from rain sensor received.";
const char* const kWindSilent = "FrameSerialDriver - No report from wind sensor received.";
const char* const kOutsideBack =
    "FrameSerialDriver - External temperature/hygro sensor is now being received.";

// Direction 145; gust 12.2 m/s, which is 43.92 km/h; average 3.0 m/s, which is 10.8 km/h. The
// digits are packed two to a byte with the low ones first: 0x45 and the 1 of 0x21 give 145, 0x12
// and the 2 of 0x21 give 12.2.
const auto kWind = frameOf(0, {0x00, 0x45, 0x21, 0x12, 0x30, 0x00, 0x00});
// Rain rate 25 and total 1234, low digits first, as long as the rain multiplier is 1.
const auto kRain = frameOf(1, {0x00, 0x25, 0x00, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0});
const auto kOutside = frameOf(3, {0x00, 0x05, 0x02, 0x60, 0x00});  // 20.5 °C, 60 %
// 20.5 °C, 45 % and 1013.2 mbar. The pressure is a sum of two parts: the binary number 0x19A = 410
// and the decimal digits 603.2.
const auto kIndoor = frameOf(6, {0x00, 0x05, 0x02, 0x45, 0x00, 0x9A, 0x01, 0x20, 0x03, 0x06});
const auto kExtra3 = frameOf(2, {0x04, 0x53, 0x81, 0x72, 0x00});  // -15.3 °C, 72 %

// Counts entries equal to the whole line; a log entry that merely contains the text is not
// counted.
int countOf(const QStringList& logs, const char* line) {
    return static_cast<int>(logs.count(QString::fromLatin1(line)));
}

class FrameDriver : public FrameDriverTest {
protected:
    // One frame for each of the four timed sensor groups, so that all four timers start again from
    // the same clock time.
    void feedAll() {
        feed(kWind);
        feed(kRain);
        feed(kOutside);
        feed(kIndoor);
    }
};

TEST_F(FrameDriver, SilentSensorsExpireEvery180Seconds) {
    feedAll();
    host.logs.clear();
    // Exactly 180 s is still in time; a sensor expires only when the limit has been passed, as the
    // next step of half a second shows.
    clock.advance(180.0);
    driver->checkTimeOuts();
    EXPECT_TRUE(host.logs.isEmpty());
    EXPECT_TRUE(w().got_ext_temperature);

    clock.advance(0.5);
    driver->checkTimeOuts();
    for (const char* line : {kOutsideSilent, kIndoorSilent, kRainSilent, kWindSilent}) {
        EXPECT_EQ(countOf(host.logs, line), 1) << line;
    }
    // The order of the lines is part of the check: the outside sensor is reported first and the
    // wind sensor last.
    EXPECT_EQ(host.logs.indexOf(QString::fromLatin1(kOutsideSilent)), 0);
    EXPECT_EQ(host.logs.indexOf(QString::fromLatin1(kWindSilent)), 3);
    EXPECT_FALSE(w().got_ext_temperature);
    EXPECT_FALSE(w().got_ext_hum);
    EXPECT_FALSE(w().got_dewpoint);
    EXPECT_FALSE(w().got_windchill);
    EXPECT_FALSE(w().got_rel_pressure);
    EXPECT_FALSE(w().got_int_temperature);
    EXPECT_FALSE(w().got_int_hum);
    EXPECT_FALSE(w().got_total_rain);
    EXPECT_FALSE(w().got_precipitation_per_hour);
    EXPECT_FALSE(w().got_windspeed);
    EXPECT_FALSE(w().got_winddirection);
    // Eleven flags are checked above, but one expiry of all four groups adds nine to this count.
    EXPECT_EQ(w().implausible_data, 9u);
    EXPECT_EQ(driver->ext_temp_sensor_fails, 1);
    EXPECT_EQ(driver->ext_hum_sensor_fails, 1);
    EXPECT_EQ(driver->pressure_sensor_fails, 1);
    EXPECT_EQ(driver->precipitation_in_mm_per_hour_sensor_fails, 1);
    EXPECT_EQ(driver->windspeed_sensor_fails, 1);
    EXPECT_TRUE(driver->ExtTempMissing);

    // Reported again 180 seconds after the expiry, not before.
    host.logs.clear();
    // The timers start again at the expiry, so this is 180 s after the report at 180.5 s and still
    // quiet; one second more brings the next report.
    clock.advance(180.0);
    driver->checkTimeOuts();
    EXPECT_TRUE(host.logs.isEmpty());
    clock.advance(1.0);
    driver->checkTimeOuts();
    EXPECT_EQ(host.logs.size(), 4);
    // Nine more, although the flags were already down: each expiry counts its missing values
    // again.
    EXPECT_EQ(w().implausible_data, 18u);
}

TEST_F(FrameDriver, EachGoodFrameResetsOnlyItsOwnTimer) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> frame;
        const char* kept_quiet;
    };
    const Case cases[] = {
        {"wind", kWind, kWindSilent},
        {"rain", kRain, kRainSilent},
        {"outside", kOutside, kOutsideSilent},
        {"indoor", kIndoor, kIndoorSilent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver for each case, since the timers and the missing-sensor state of the last
        // one would carry over.
        freshDriver();
        host.logs.clear();
        // The good frame comes at 100 s and the check at 190 s. The three sensors not fed have
        // then been silent for 190 s and expire, while the fed one is only 90 s old.
        clock.advance(100.0);
        feed(c.frame);
        auto bad = c.frame;
        // The cast keeps the sum in one byte: 0xFF would wrap to 0x00, which is still a wrong
        // checksum.
        bad.back() = static_cast<std::uint8_t>(bad.back() + 1);
        clock.advance(90.0);
        feed(bad);  // a frame that fails its checksum resets nothing
        driver->checkTimeOuts();
        EXPECT_EQ(host.logs.size(), 3);
        EXPECT_EQ(countOf(host.logs, c.kept_quiet), 0);
    }
}

TEST_F(FrameDriver, AReturningOutsideSensorIsAnnouncedOnce) {
    // No frame has been fed yet. The timers run from the driver's start, so a sensor that never
    // reported counts as silent too.
    clock.advance(181.0);
    driver->checkTimeOuts();
    ASSERT_TRUE(driver->ExtTempMissing);
    host.logs.clear();
    feed(kOutside);
    // The first frame has already cleared ExtTempMissing, so this second one must not announce the
    // sensor again.
    feed(kOutside);
    EXPECT_EQ(countOf(host.logs, kOutsideBack), 1);
    EXPECT_FALSE(driver->ExtTempMissing);
    EXPECT_TRUE(w().got_ext_temperature);
}

TEST_F(FrameDriver, TheUpdateCycleRunsTheTimers) {
    clock.advance(181.0);
    driver->updateData();  // no port: no bytes, but the timers run
    EXPECT_EQ(countOf(host.logs, kRainSilent), 1);
}

TEST_F(FrameDriver, ChannelsReadThePublishedReading) {
    feedAll();
    // The channel byte 0x04 stands for the third extra sensor, whose values appear on channels 24
    // and 27.
    feed(kExtra3);
    struct Case {
        int channel;
        float value;
        std::uint8_t status;
    };
    // Channel 4 is the fake's dew point, 20.5 - (100 - 60) / 5 = 12.5. Channel 28 adds up the good
    // values of the five frames: two each from wind, rain, outside and extra sensor, three from
    // the indoor frame, 11 in all. Channels 22 and 25 belong to an extra sensor that never
    // reported, so their status is 0. Channel 7 is left out because its value comes from the host.
    const Case cases[] = {
        {0, 20.5f, 1},   {1, 60.0f, 1},   {2, 20.5f, 1},   {3, 45.0f, 1},  {4, 12.5f, 1},
        {5, 1013.2f, 1}, {6, 25.0f, 1},   {8, 1234.0f, 1}, {9, 43.92f, 1}, {10, 145.0f, 1},
        {13, 10.8f, 1},  {14, 43.92f, 1}, {24, -15.3f, 1}, {27, 72.0f, 1}, {22, 0.0f, 0},
        {25, 0.0f, 0},   {28, 11.0f, 1},  {29, 0.0f, 1},   {30, 0.0f, 1},  {31, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        const ChannelData d = channel(c.channel);
        EXPECT_NEAR(d.value, c.value, 1e-3);
        EXPECT_EQ(d.status, c.status);
    }
}

TEST_F(FrameDriver, ChannelsOutOfRange) {
    // The valid channels are 0 to 31, so 32 is the first one past the end.
    for (int n : {32, -1, 100}) {
        SCOPED_TRACE(n);
        host.logs.clear();
        const ChannelData d = channel(n);
        EXPECT_EQ(d.value, -10000.0f);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.sensor_error_count, 0);
        EXPECT_EQ(driver->getChannelType(n), ChannelType::OutOfRange);
        EXPECT_TRUE(driver->getChannelName(n).isEmpty());
        // The whole list is compared: one line for the value, then one for the type, and none from
        // getChannelName.
        EXPECT_EQ(host.logs,
                  QStringList({QStringLiteral("FrameSerialDriver driver - Get channel value hit "
                                              "default!"),
                               QStringLiteral("FrameSerialDriver driver - Get channel type hit "
                                              "default!")}));
    }
}

TEST_F(FrameDriver, DailyRainFromTheHostInMillimetres) {
    struct Case {
        float rain;
        int unit;
        float mm;
    };
    FixedRainDataManager data;
    host.data_manager = &data;
    // Unit 1 is converted from inches, 0.5 * 25.4 = 12.7; unit 0 is passed on unchanged. The last
    // case shows that a day without rain is a valid reading with status 1.
    for (const Case& c : {Case{0.5f, 1, 12.7f}, Case{3.0f, 0, 3.0f}, Case{0.0f, 1, 0.0f}}) {
        SCOPED_TRACE(c.rain);
        data.daily_rain = c.rain;
        data.rain_unit = c.unit;
        const ChannelData d = channel(7);
        EXPECT_NEAR(d.value, c.mm, 1e-5);
        EXPECT_EQ(d.status, 1);
        EXPECT_EQ(driver->getChannelType(7), ChannelType::RainToday);
    }
    // Without the host's data manager the day's rain is missing, not a valid 0.
    host.data_manager = nullptr;
    EXPECT_EQ(channel(7).status, 0);
}

TEST_F(FrameDriver, ExtraSensorNamesComeFromTheSettings) {
    // The first three names belong to channels 22 to 24 and the last three to 25 to 27. The
    // spelling of the humidity names is that of the registered defaults and has to match them
    // letter for letter.
    const QStringList registered = {QStringLiteral("Temperature1"), QStringLiteral("Temperature2"),
                                    QStringLiteral("Temperature3"), QStringLiteral("Humidty1"),
                                    QStringLiteral("Humidty2"),     QStringLiteral("Humidty3")};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(driver->getChannelName(22 + i), registered[i]);
    // Set after the driver has started: the name is looked up when it is asked for, and the
    // channel's type does not change with it.
    qnd::Defaults::standard().setString(QStringLiteral("FrameSerialDriverChan2TempName"),
                                        QStringLiteral("Greenhouse"));
    EXPECT_EQ(driver->getChannelName(23), QStringLiteral("Greenhouse"));
    EXPECT_EQ(driver->getChannelType(23), ChannelType::ExtraTemperature2);
    EXPECT_EQ(driver->getChannelName(0), QStringLiteral("Ext. temperature"));
    EXPECT_EQ(driver->getChannelName(31), QStringLiteral("Sensor Errors"));
}

TEST_F(FrameDriver, RegistersItsDefaults) {
    // These are the registered defaults, not the values in force, so a setting stored by the user
    // does not show here.
    const QVariantMap registered = qnd::Defaults::standard().registeredDefaults();
    const QList<QPair<const char*, const char*>> expected = {
        {"FrameSerialDriverRainMultiplier", "1"},
        {"FrameSerialDriverChan1TempName", "Temperature1"},
        {"FrameSerialDriverChan2TempName", "Temperature2"},
        {"FrameSerialDriverChan3TempName", "Temperature3"},
        {"FrameSerialDriverChan1HumName", "Humidty1"},
        {"FrameSerialDriverChan2HumName", "Humidty2"},
        {"FrameSerialDriverChan3HumName", "Humidty3"},
        {"FrameSerialDriverChan3IsExt", "NO"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(registered.value(QString::fromLatin1(key)).toString(), QString::fromLatin1(value))
            << key;
    }
    EXPECT_EQ(driver->getName(), QStringLiteral("WMR 928/968"));
    EXPECT_EQ(driver->getNumberOfChannels(), 32u);
    EXPECT_EQ(driver->driverVersion(), 101u);
    EXPECT_FLOAT_EQ(driver->getUpdateRateInSeconds(), 0.01f);
    EXPECT_FALSE(driver->isIPBased());
    EXPECT_TRUE(host.logs.contains(QStringLiteral("FrameSerialDriver driver initialising.")));
}

TEST_F(FrameDriver, ExtraSensor3StandsInForTheOutsideSensorOnACopy) {
    feed(kOutside);
    feed(kExtra3);
    // Extra sensor 3 is not fed again after this step, and its values are still used below: the
    // expiry of the outside sensor does not touch them.
    clock.advance(181.0);
    driver->checkTimeOuts();  // the outside sensor's fail counters are 1 now
    feed(kOutside);           // ... and its values back
    qnd::Defaults::standard().setString(QStringLiteral("FrameSerialDriverChan3IsExt"),
                                        QStringLiteral("YES"));

    // The setting is read when the channel is, so no new frame is needed for the substitution to
    // start.
    const ChannelData t = channel(0);
    EXPECT_NEAR(t.value, -15.3f, 1e-4);
    EXPECT_EQ(t.status, 1);
    // The outside sensor's own count is 1 at this point; the substituted value does not carry it.
    EXPECT_EQ(t.sensor_error_count, 0);
    const ChannelData h = channel(1);
    EXPECT_FLOAT_EQ(h.value, 72.0f);
    EXPECT_EQ(h.status, 1);
    EXPECT_EQ(h.sensor_error_count, 0);
    const ChannelData dew = channel(4);
    // Worked out again from the substituted pair, 28 being 100 - 72: -15.3 - 5.6 = -20.9.
    EXPECT_NEAR(dew.value, -15.3f - 28.0f / 5.0f, 1e-4);
    EXPECT_EQ(dew.status, 1);

    // The published reading and the counters are the console's own still.
    EXPECT_NEAR(w().ext_temperature_in_C, 20.5f, 1e-4);
    EXPECT_EQ(w().ext_humidity, 60);
    EXPECT_NEAR(w().dewpoint_in_C, 12.5f, 1e-4);
    EXPECT_EQ(driver->ext_temp_sensor_fails, 1);
    EXPECT_EQ(driver->ext_hum_sensor_fails, 1);
    qnd::Defaults::standard().setString(QStringLiteral("FrameSerialDriverChan3IsExt"),
                                        QStringLiteral("NO"));
    // Switching the setting off brings back the outside sensor's value and its fail count at the
    // next read.
    EXPECT_NEAR(channel(0).value, 20.5f, 1e-4);
    EXPECT_EQ(channel(0).sensor_error_count, 1);
}

TEST_F(FrameDriver, TheStandInFollowsExtraSensor3WhileTheOutsideTimerRuns) {
    qnd::Defaults::standard().setString(QStringLiteral("FrameSerialDriverChan3IsExt"),
                                        QStringLiteral("YES"));
    feed(kExtra3);
    clock.advance(181.0);
    driver->updateData();
    // The outside sensor is still reported as silent, although the channel goes on showing a valid
    // value from extra sensor 3.
    EXPECT_EQ(countOf(host.logs, kOutsideSilent), 1);
    EXPECT_EQ(channel(0).status, 1);
    EXPECT_NEAR(channel(0).value, -15.3f, 1e-4);
    clock.advance(181.0);
    driver->updateData();
    EXPECT_EQ(countOf(host.logs, kOutsideSilent), 2);
    // Extra sensor 3 without its humidity: no dew point is made up.
    freshDriver();
    // A type 4 frame has a temperature but no humidity, so channel 0 is filled while the humidity
    // and the dew point stay invalid.
    feed(frameOf(4, {0x04, 0x53, 0x81}));
    EXPECT_EQ(channel(0).status, 1);
    EXPECT_EQ(channel(1).status, 0);
    EXPECT_EQ(channel(4).status, 0);
}

TEST_F(FrameDriver, WithoutAPortEveryCycleClearsTheFlags) {
    feedAll();
    // Kept for comparison: clearing the flags without a port must count neither as good nor as bad
    // communication.
    const std::uint32_t good = w().good_comms;
    driver->updateData();
    EXPECT_FALSE(w().got_ext_temperature);
    EXPECT_FALSE(w().got_ext_hum);
    EXPECT_FALSE(w().got_dewpoint);
    EXPECT_FALSE(w().got_rel_pressure);
    EXPECT_FALSE(w().got_precipitation_per_hour);
    EXPECT_FALSE(w().got_total_rain);
    EXPECT_FALSE(w().got_windspeed);
    EXPECT_FALSE(w().got_winddirection);
    EXPECT_FALSE(w().got_int_hum);
    EXPECT_TRUE(w().got_int_temperature);  // kept until its own timer runs out
    EXPECT_EQ(w().good_comms, good);
    EXPECT_EQ(w().bad_comms, 0u);

    // A wake that finds no console leaves no port: the next cycles clear again.
    qnd::Defaults::standard().setString(QStringLiteral("stationCommsPort1"),
                                        QStringLiteral("/nonexistent/tty"));
    // awake tries to find the console again through the stored port, so the bad path has to be set
    // before this pair of calls.
    driver->sleep();
    driver->awake();
    EXPECT_LT(driver->portDescriptor(), 0);
    feedAll();
    driver->updateData();
    EXPECT_FALSE(w().got_ext_temperature);
    EXPECT_FALSE(w().got_windspeed);
    // The settings are shared, so the unusable path is taken out again.
    qnd::Defaults::standard().removeObject(QStringLiteral("stationCommsPort1"));
}

}  // namespace
