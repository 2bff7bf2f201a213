// The frame layer fed hand-made frames: sync, lengths, checksums, the fields of
// every frame type with their windows, and what each frame leaves in the reading.

#include <gtest/gtest.h>

#include "drivers/FrameSerialDriver/WMRFrames.h"
#include "drivers/FrameSerialDriver/frameserial_fixture.h"
#include "platform/Defaults.h"

namespace {

using namespace qnd::test;

// The published example: direction 145, gust 12.2 m/s, average 3.0 m/s.
const std::vector<std::uint8_t> kWindFrame = {0xFF, 0xFF, 0x00, 0x00, 0x45, 0x21,
                                              0x12, 0x30, 0x00, 0x00, 0xA6};

using FrameLayer = FrameDriverTest;

TEST_F(FrameLayer, TheBuiltFramesCarryThePublishedChecksum) {
    // frameOf puts two sync bytes and the type in front and the checksum behind. The checksum is
    // the low byte of the sum of all bytes before it, sync bytes included: the sum here is 0x2A6,
    // so the last byte is 0xA6. The other tests build their frames on this.
    EXPECT_EQ(frameOf(0, {0x00, 0x45, 0x21, 0x12, 0x30, 0x00, 0x00}), kWindFrame);
}

TEST_F(FrameLayer, WindFrameGivesDirectionGustAndAverage) {
    feed(kWindFrame);
    EXPECT_FLOAT_EQ(w().winddirection_in_degrees, 145.0f);
    EXPECT_TRUE(w().got_winddirection);
    EXPECT_NEAR(w().windspeed_in_KMH, 43.92f, 1e-4);
    EXPECT_TRUE(w().got_windspeed);
    EXPECT_NEAR(w().average_windspeed_in_KMH, 10.8f, 1e-4);
    EXPECT_TRUE(w().got_average_windspeed);
    // Three flags are set by this frame, but the count of good values rises by two only.
    EXPECT_EQ(w().good_comms, 2u);
    EXPECT_EQ(driver->checksumErrors(), 0);
    EXPECT_DOUBLE_EQ(driver->getTimeOfLastUpdate(), kStart);
    // The gust windows took the gust.
    EXPECT_NEAR(w().windgust_in_KMH_1_mins, 43.92f, 1e-4);
}

TEST_F(FrameLayer, ABadChecksumCountsAndChangesNothingElse) {
    std::vector<std::uint8_t> bad = kWindFrame;
    // One more than the right checksum 0xA6, with all other bytes intact.
    bad.back() = 0xA7;
    clock.advance(5.0);
    feed(bad);
    EXPECT_EQ(driver->checksumErrors(), 1);
    EXPECT_EQ(channel(30).value, 1.0f);
    EXPECT_FALSE(w().got_windspeed);
    EXPECT_FALSE(w().got_winddirection);
    EXPECT_EQ(w().windspeed_in_KMH, 0.0f);
    EXPECT_EQ(w().good_comms, 0u);
    // A failed checksum has its own counter, also shown on channel 30; it does not count as
    // implausible data.
    EXPECT_EQ(w().implausible_data, 0u);
    // The stamp moves even though nothing was decoded, so it tells when a frame last ended, not
    // when values last changed.
    EXPECT_DOUBLE_EQ(driver->getTimeOfLastUpdate(), kStart + 5.0);
    // The collector is ready for the next frame.
    feed(kWindFrame);
    EXPECT_TRUE(w().got_windspeed);
}

TEST_F(FrameLayer, EveryTypeFinishesAtItsLength) {
    struct Case {
        std::uint8_t type;
        int checksum_index;
    };
    // The index counts from the type byte as 0, without the sync bytes. A wind frame has its type,
    // seven data bytes and the checksum, which therefore sits at index 8.
    const Case cases[] = {{0, 8}, {1, 13}, {2, 6}, {3, 6}, {4, 4}, {6, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::uint8_t> buffer(16, 0);
        buffer[0] = c.type;
        for (int i = 0; i < c.checksum_index; ++i)
            EXPECT_EQ(driver->decodeData(buffer.data(), i), 0);
        // A result other than 0 says that the frame has ended, not that it is good: for type 0 the
        // sum would be 0xFE, while the checksum byte in this buffer is 0.
        EXPECT_NE(driver->decodeData(buffer.data(), c.checksum_index), 0);
        EXPECT_EQ(wmr::checksumIndex(c.type), c.checksum_index);
    }
    for (std::uint8_t type : {5, 7, 9, 15, 0xFF}) {
        SCOPED_TRACE(type);
        // One byte only, because a type that is not decoded must end the frame without a look at
        // anything behind it.
        const std::uint8_t buffer[1] = {type};
        EXPECT_NE(driver->decodeData(buffer, 0), 0);
    }
}

TEST_F(FrameLayer, AnUndecodedTypeFinishesAtItsTypeByteAndStampsTheUpdate) {
    clock.advance(7.0);
    feed({0xFF, 0xFF, 0x09});
    // Both back at 0 means that the collector is looking for two sync bytes again.
    EXPECT_EQ(driver->sync, 0);
    EXPECT_EQ(driver->windex, 0);
    EXPECT_DOUBLE_EQ(driver->getTimeOfLastUpdate(), kStart + 7.0);
    // Its remaining bytes are dropped; the next frame decodes.
    feed({0x12, 0x34, 0x56});
    feed(kWindFrame);
    EXPECT_TRUE(w().got_windspeed);
    EXPECT_EQ(driver->checksumErrors(), 0);
}

TEST_F(FrameLayer, SyncIsFoundAgainAfterGarbage) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> garbage;
    };
    const Case cases[] = {
        {"plain bytes", {0x12, 0x34, 0x00, 0x56}},
        {"single sync bytes", {0xFF, 0x12, 0xFF, 0x00, 0xFF, 0x7F}},
        {"a cut frame", {0xFF, 0xFF, 0x00, 0x00, 0x45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDriver();
        feed(c.garbage);
        // A cut frame swallows the start of the next as its own bytes (and fails its
        // checksum); the frame after that one decodes.
        feed(kWindFrame);
        // In the cut case the old frame still lacks six bytes and takes them from the first wind
        // frame, with 0x21 as its checksum. The five bytes left over hold no sync pair, so this
        // second frame is found from its start.
        feed(kWindFrame);
        EXPECT_TRUE(w().got_windspeed);
        EXPECT_FLOAT_EQ(w().winddirection_in_degrees, 145.0f);
    }
}

TEST_F(FrameLayer, AThirdSyncByteIsTheTypeOfAFrameNotDecoded) {
    feed({0xFF, 0xFF, 0xFF});
    EXPECT_EQ(driver->sync, 0);
    EXPECT_EQ(driver->windex, 0);
    // If the third 0xFF had been taken for one more sync byte, this 0x00 would begin a wind frame
    // and swallow the real one behind it.
    feed({0x00});
    feed(kWindFrame);
    EXPECT_TRUE(w().got_windspeed);
}

TEST_F(FrameLayer, TemperaturesThroughTheOutsideFrame) {
    struct Case {
        std::uint8_t b2, b3;
        float value;
        bool valid;
    };
    // The first byte holds the units and tenths, the second the tens in its low four bits, the
    // hundreds in bits 4 and 5 and the sign in bit 7. So 0x53 0x81 is 5.3 + 10 with a minus sign,
    // -15.3, and 0x99 0x94 is -(9.9 + 40 + 100) = -149.9.
    const Case cases[] = {
        {0x53, 0x81, -15.3f, true},   // sign bit
        {0x53, 0x12, 125.3f, false},  // hundreds from bits 4 and 5: above the window
        {0x05, 0x02, 20.5f, true},    {0x99, 0x09, 99.9f, true},
        {0x53, 0x41, 15.3f, true},     // bit 6 is not part of the number
        {0x00, 0x95, -150.0f, false},  // -150.0 is outside the open window
        {0x99, 0x94, -149.9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.b2) << " " << int(c.b3));
        freshDriver();
        feed(frameOf(3, {0x00, c.b2, c.b3, 0x45, 0x00}));
        EXPECT_EQ(w().got_ext_temperature, c.valid);
        if (c.valid) {
            EXPECT_NEAR(w().ext_temperature_in_C, c.value, 1e-4);
        }
        EXPECT_EQ(driver->ext_temp_sensor_fails, c.valid ? 0 : 1);
        // The field function gives the number even where the window rejects it; the window is
        // applied later. The + 2 skips the sync bytes, so that the type is at index 0.
        EXPECT_NEAR(wmr::temperatureField(frameOf(3, {0x00, c.b2, c.b3, 0x45, 0x00}).data() + 2),
                    c.value, 1e-4);
    }
}

TEST_F(FrameLayer, OutsideFrameGivesHumidityAndDewPoint) {
    feed(frameOf(3, {0x00, 0x05, 0x02, 0x60, 0x00}));
    EXPECT_EQ(w().ext_humidity, 60);
    EXPECT_TRUE(w().got_ext_hum);
    // The host's dew point of 60 % at 20.5 °C (the fake's: t - (100 - h) / 5).
    EXPECT_NEAR(w().dewpoint_in_C, 12.5f, 1e-4);
    EXPECT_TRUE(w().got_dewpoint);
    EXPECT_EQ(w().good_comms, 2u);
    // Humidity digits above 100 fail and leave the dew point as it was.
    feed(frameOf(3, {0x00, 0x00, 0x01, 0xA5, 0x00}));
    // The digits A and 5 make 10 * 10 + 5 = 105 %.
    EXPECT_FALSE(w().got_ext_hum);
    EXPECT_EQ(w().ext_humidity, 60);
    EXPECT_EQ(driver->ext_hum_sensor_fails, 1);
    // This frame's temperature, 10.0 °C, is valid. Combined with the old humidity of 60 it would
    // give a dew point of 2.0, so the unchanged 12.5 shows that both values of a frame are needed.
    EXPECT_NEAR(w().dewpoint_in_C, 12.5f, 1e-4);
}

TEST_F(FrameLayer, ExtraSensorsFromTheirChannelBits) {
    struct Case {
        std::uint8_t type;
        std::uint8_t b1;
        int sensor;  // 0..2
    };
    // The lowest set bit among the first three picks the sensor: 0x03 gives the first, 0x0C the
    // third and 0xF2 the second. With none of them set, as in 0x00, it is the first.
    const Case cases[] = {
        {4, 0x01, 0}, {4, 0x02, 1}, {4, 0x04, 2}, {4, 0x03, 0}, {4, 0x0C, 2}, {4, 0x00, 0},
        {2, 0x01, 0}, {2, 0x02, 1}, {2, 0x04, 2}, {2, 0x07, 0}, {2, 0xF2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " b1=" << std::hex << int(c.b1));
        freshDriver();
        if (c.type == 4) {
            feed(frameOf(4, {c.b1, 0x53, 0x81}));
        } else {
            feed(frameOf(2, {c.b1, 0x53, 0x81, 0x72, 0x00}));
        }
        // All three sensors are looked at, so a value stored for the wrong one is noticed as well.
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(w().T1toT8[n].valid, n == c.sensor) << n;
            EXPECT_EQ(w().H1toH8[n].valid, c.type == 2 && n == c.sensor) << n;
        }
        EXPECT_NEAR(w().T1toT8[c.sensor].value, -15.3f, 1e-4);
        if (c.type == 2) {
            EXPECT_FLOAT_EQ(w().H1toH8[c.sensor].value, 72.0f);
        }
    }
}

TEST_F(FrameLayer, ExtraSensorValuesOutsideTheirWindowsFail) {
    // A good frame first, so that there are valid flags to fall and an old value to keep.
    feed(frameOf(2, {0x04, 0x53, 0x81, 0x55, 0x00}));
    ASSERT_TRUE(w().T1toT8[2].valid);
    // The temperature reads 125.3 °C and the humidity digits B and 0 make 110 %, both above their
    // windows.
    feed(frameOf(2, {0x04, 0x53, 0x12, 0xB0, 0x00}));
    EXPECT_FALSE(w().T1toT8[2].valid);
    EXPECT_FALSE(w().H1toH8[2].valid);
    EXPECT_NEAR(w().T1toT8[2].value, -15.3f, 1e-4);  // the old value stays
    EXPECT_EQ(w().implausible_data, 2u);
}

TEST_F(FrameLayer, IndoorFrameWithBarometer) {
    struct Case {
        std::uint8_t b6, b7, b8, b9, b10;
        double pressure;
        bool valid;
    };
    // The pressure adds a binary number, b6 plus bit 0 of b7 as 256, to decimal digits from b8 to
    // b10. In the first case 0x19A = 410 and the digits 603.2 make 1013.2; in the last 0x20 = 32
    // and 999.9 make 1031.9. In the 1200.0 case b10 = 0x12 counts as 12 hundreds.
    const Case cases[] = {
        {0x9A, 0x01, 0x20, 0x03, 0x06, 1013.2, true},
        {0x9A, 0x01, 0x20, 0x03, 0x02, 613.2, false},   // not above 800
        {0x9A, 0xFF, 0x2F, 0x03, 0x06, 1013.2, true},   // unused bits of b7 and b8
        {0x00, 0x00, 0x00, 0x00, 0x12, 1200.0, false},  // not below 1200
        {0x20, 0x00, 0x90, 0x99, 0x09, 1031.9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressure);
        freshDriver();
        const auto f = frameOf(6, {0x00, 0x05, 0x02, 0x45, 0x00, c.b6, c.b7, c.b8, c.b9, c.b10});
        EXPECT_NEAR(wmr::pressureField(f.data() + 2), c.pressure, 1e-6);
        feed(f);
        EXPECT_EQ(w().got_rel_pressure, c.valid);
        if (c.valid) {
            EXPECT_NEAR(w().rel_pressure_in_MB, c.pressure, 1e-3);
        }
        EXPECT_EQ(driver->pressure_sensor_fails, c.valid ? 0 : 1);
        // Checked for the rejected pressures too: one bad field does not spoil the others of its
        // frame.
        EXPECT_NEAR(w().int_temperature_in_C, 20.5f, 1e-4);
        EXPECT_TRUE(w().got_int_temperature);
        EXPECT_EQ(w().int_humidity, 45);
        EXPECT_TRUE(w().got_int_hum);
    }
}

TEST_F(FrameLayer, RainRateAndTotalWithTheMultiplier) {
    struct Case {
        const char* multiplier;  // the setting's text; null: the registered default
        std::uint8_t b2, b3, b4, b5;
        float rate;
        bool rate_valid;
        float total;
    };
    // The raw numbers are divided by the multiplier: with "2" a rate of 24 becomes 12 and a total
    // of 1234 becomes 617, and with "0.5" 9999 becomes 19998. The window for the rate is applied
    // after the division, which is why 999 fails undivided and passes as 499.5.
    const Case cases[] = {
        {nullptr, 0x99, 0x09, 0x34, 0x12, 999.0f, false, 1234.0f},
        {nullptr, 0x97, 0x09, 0x34, 0x12, 997.0f, true, 1234.0f},
        {"1", 0x25, 0x01, 0x00, 0x00, 125.0f, true, 0.0f},
        {"2", 0x24, 0x00, 0x34, 0x12, 12.0f, true, 617.0f},
        {"2", 0x99, 0x09, 0x99, 0x99, 499.5f, true, 4999.5f},  // 999 halved passes
        {"0", 0x24, 0x00, 0x34, 0x12, 24.0f, true, 1234.0f},   // 0 counts as 1
        {"0.5", 0x24, 0x00, 0x99, 0x99, 48.0f, true, 19998.0f},
        {"1", 0x00, 0xF0, 0x00, 0x00, 0.0f, true, 0.0f},  // b3's high nibble is not used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.multiplier ? c.multiplier : "default") << " rate " << c.rate);
        freshDriver();
        if (c.multiplier) {
            qnd::Defaults::standard().setString(QStringLiteral("FrameSerialDriverRainMultiplier"),
                                                QString::fromLatin1(c.multiplier));
        } else {
            // With the stored value gone, the registered default of 1 applies.
            qnd::Defaults::standard().removeObject(
                QStringLiteral("FrameSerialDriverRainMultiplier"));
        }
        feed(frameOf(1, {0x00, c.b2, c.b3, c.b4, c.b5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
        EXPECT_EQ(w().got_precipitation_per_hour, c.rate_valid);
        if (c.rate_valid) {
            EXPECT_FLOAT_EQ(w().precipitation_in_mm_per_hour, c.rate);
        }
        EXPECT_EQ(driver->precipitation_in_mm_per_hour_sensor_fails, c.rate_valid ? 0 : 1);
        EXPECT_TRUE(w().got_total_rain);
        EXPECT_FLOAT_EQ(w().total_rain_in_mm, c.total);
        // A rejected rate must not enter the maximum, which then stays at 0.
        EXPECT_FLOAT_EQ(driver->getAndResetHighestRainRate(), c.rate_valid ? c.rate : 0.0f);
    }
}

TEST_F(FrameLayer, WindOutsideItsWindows) {
    // 50.0 m/s is 180 km/h: not below the limit. The average keeps its old value.
    feed(kWindFrame);
    // The average in this frame is 99.9 m/s, or 359.64 km/h, and is rejected together with the
    // gust. The direction is still the valid 145.
    feed(frameOf(0, {0x00, 0x45, 0x01, 0x50, 0x99, 0x09, 0x00}));
    EXPECT_FALSE(w().got_windspeed);
    EXPECT_NEAR(w().windspeed_in_KMH, 43.92f, 1e-4);
    EXPECT_NEAR(w().average_windspeed_in_KMH, 10.8f, 1e-4);
    EXPECT_TRUE(w().got_winddirection);
    // Only one fail for the frame, although the gust and the average are both out of range.
    EXPECT_EQ(driver->windspeed_sensor_fails, 1);
}

TEST_F(FrameLayer, InvalidDirectionsAreLoggedOnceEveryThreeHundred) {
    const char* kLine = "Invalid wind direction! Check anemometer, wiring and batteries.";
    const auto bad = frameOf(0, {0x00, 0x99, 0x23, 0x12, 0x30, 0x00, 0x00});  // 399 degrees
    // One frame more than a full run of three hundred, which makes two log lines in all.
    for (int i = 0; i < 301; ++i) feed(bad);
    EXPECT_FALSE(w().got_winddirection);
    EXPECT_TRUE(w().got_windspeed);
    // A bad direction is counted on the wind speed's fail counter, even though the speed in the
    // same frame was accepted.
    EXPECT_EQ(driver->windspeed_sensor_fails, 301);
    EXPECT_EQ(host.logs.count(QString::fromLatin1(kLine)), 2);

    // With wind not reported to CWOP, nothing is logged.
    qnd::Defaults::standard().setString(QStringLiteral("CWOPDontSendWind"), QStringLiteral("YES"));
    // A new driver starts the run again, so the missing line is due to the setting and not to a
    // place in the middle of a run.
    freshDriver();
    host.logs.clear();
    feed(bad);
    EXPECT_FALSE(w().got_winddirection);
    EXPECT_FALSE(host.logs.contains(QString::fromLatin1(kLine)));
}

TEST_F(FrameLayer, WindChillNeedsTheOutsideTemperature) {
    feed(kWindFrame);
    EXPECT_FALSE(w().got_windchill);
    feed(frameOf(3, {0x00, 0x05, 0x02, 0x60, 0x00}));  // 20.5 °C
    // The wind is fed again because the first wind frame came before any outside temperature was
    // known and could give no wind chill.
    feed(kWindFrame);
    EXPECT_TRUE(w().got_windchill);
    // The fake's wind chill: t - speed / 10.
    EXPECT_NEAR(w().windchill_in_C, 20.5f - 4.392f, 1e-4);
}

}  // namespace
