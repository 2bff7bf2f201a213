// The LOOP packet: a known packet decoded to every channel through a whole cycle,
// the window and replacement of each field, and packets that fail their check.

#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>

#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"
#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "drivers/NetLoggerDriver/VantageCrc.h"
#include "drivers/NetLoggerDriver/VantageLoopPacket.h"
#include "platform/Defaults.h"

namespace {

using qnd::test::NetLoggerTest;
using qnd::test::Packet;
using qnd::test::RecordingHost;
using qnd::test::ScriptedConsole;

// The month sits in bits 12 to 15, the day in bits 7 to 11 and the years since 2000 in bits 0 to
// 6: 32768 + 3072 + 23 = 35863, or 0x8C17.
constexpr int kStormField = (8 << 12) | (24 << 7) | 23;  // 24 August 2023

/// A console with every sensor fitted, in known conditions.
Packet knownPacket() {
    // Offsets count from the packet's first letter, the L at 0. A new Packet has its optional
    // sensors at 255, which means absent, so those set below are the fitted ones.
    Packet p;
    // Pressure is in thousandths of an inch and a two-byte temperature in tenths of a degree
    // Fahrenheit. A one-byte temperature carries an offset of 90, so 150 is 60 F. Rain is counted
    // in tips, here of 0.01 inch: 12 tips give 3.048 mm. The word at 56 is ten times finer, so its
    // 50 comes out as 1.27 mm.
    p.u16(7, 29921)   // 29.921 inHg
        .u16(9, 700)  // 70.0 F inside
        .u8(11, 45)
        .u16(12, 605)  // 60.5 F outside
        .u8(14, 10)    // mph
        .u8(15, 8)
        .u16(16, 225)
        .u8(18, 150)  // 60 F: 15.56 C
        .u8(19, 160)
        .u8(25, 140)  // soil 50 F: 10 C
        .u8(29, 145)  // leaf 55 F
        .u8(33, 80)
        .u8(34, 60)
        .u16(41, 10)  // tips an hour
        .u8(43, 35)
        .u16(44, 500)
        .u16(46, 12)
        .u16(48, kStormField)
        .u16(50, 12)
        .u16(52, 100)
        .u16(54, 1000)
        .u16(56, 50)
        .u16(58, 150)
        .u16(60, 1200)
        .u8(62, 30)
        .u8(66, 5)
        .u8(86, 0)
        .u16(87, 811)  // 4.752 V
        .u8(90, 12);
    return p;
}

// Gives each test a driver already connected to a scripted console, which answers every "LOOP 1"
// with the known packet until the test calls serve() again.
class LoopOnScriptedConsole : public NetLoggerTest {
protected:
    void SetUp() override {
        // The base goes first because it clears the stored settings, which would otherwise remove
        // the address stored below.
        NetLoggerTest::SetUp();
        console_ = std::make_unique<ScriptedConsole>();
        // Both replies are scripted before driver() connects, so no request can arrive while the
        // console still has nothing to say.
        console_->answer("EEBRD 2D 1", QByteArray::fromHex("060a") + QByteArray(2, '\0'));
        serve(knownPacket().reply());
        qnd::Defaults::standard().setString(nlgr::settings::kAddress.name(), console_->address());
        driver(console_->address());
    }
    // Replaces the reply for later requests without touching the connection, so a test can change
    // the packet between two updates.
    void serve(const QByteArray& reply) { console_->answer("LOOP 1", reply); }

    // The base's TearDown() drops the driver before this member is destroyed, so the console
    // outlives its client.
    std::unique_ptr<ScriptedConsole> console_;
};

TEST_F(LoopOnScriptedConsole, KnownPacketReachesEveryChannel) {
    driver_->updateData();
    driver_->updateData();  // the average direction follows one cycle behind

    // 28.5 * 5 / 9 = 15.83 C.
    const float outside = static_cast<float>((60.5 - 32.0) * 5.0 / 9.0);
    // Byte 15 holds the average wind, 8 mph or 12.87 km/h, while byte 14 holds the current wind of
    // 10 mph.
    const float average_kmh = 8 * 1.609344f;
    struct Row {
        int channel;
        float value;
        int status;
        float tolerance = 0.001f;
    };
    // Sensors that are not fitted show as value 0 with status 0. The simple host formulas take a
    // fifth of the missing humidity off the temperature for the dew point, (100 - 80) / 5 = 4, and
    // a tenth of the average wind in km/h for the wind chill, 15.83 - 1.29 = 14.55 C.
    const Row rows[] = {
        {0, outside, 1},
        {1, 80.0f, 1},
        {2, static_cast<float>((70.0 - 32.0) * 5.0 / 9.0), 1},
        {3, 45.0f, 1},
        {4, outside - 4.0f, 1},  // the host's dew point of 80 %
        {5, 1013.2373f, 1, 0.01f},
        {6, 2.54f, 1},
        {7, 3.048f, 1},
        {8, 3.048f, 1},
        {9, 10 * 1.609344f, 1},
        {10, 225.0f, 1},
        {11, 225.0f, 1},
        {12, outside - average_kmh / 10.0f, 1},  // the host's wind chill
        {13, average_kmh, 1},
        {14, 10 * 1.609344f, 1},
        {15, 10 * 1.609344f, 1},
        {16, 10 * 1.609344f, 1},
        {17, 10 * 1.609344f, 1},
        {18, 0.0f, 1},  // gust directions come with the windows' ends
        {19, 0.0f, 1},
        {20, 0.0f, 1},
        {21, 0.0f, 1},
        {22, 500.0f, 1},
        {23, 3.5f, 1},
        {24, static_cast<float>(28.0 * 5.0 / 9.0), 1},
        {25, static_cast<float>(38.0 * 5.0 / 9.0), 1},
        {26, 0.0f, 0},
        {30, 0.0f, 0},
        {31, 60.0f, 1},
        {32, 0.0f, 0},
        {37, 0.0f, 0},
        {38, 30.0f, 1},
        {39, 0.0f, 0},
        {41, 0.0f, 0},
        {42, 5.0f, 1},
        {43, 0.0f, 0},
        {45, 0.0f, 0},
        {46, 10.0f, 1},
        {47, 0.0f, 0},
        {49, 0.0f, 0},
        {50, static_cast<float>(23.0 * 5.0 / 9.0), 1},
        {51, 0.0f, 0},
        {53, 0.0f, 0},
        {54, 25.4f, 1},
        {55, 254.0f, 1},
        {56, 1.27f, 1},
        {57, 38.1f, 1},
        {58, 304.8f, 1, 0.01f},
        {59, 2.0f, 1},  // good packets
        {60, 0.0f, 1},
        {61, 0.0f, 1},
        {62, 0.0f, 1},
    };
    for (const Row& r : rows) {
        const ChannelData d = driver_->getChannelData(r.channel);
        EXPECT_NEAR(d.value, r.value, r.tolerance) << "channel " << r.channel;
        EXPECT_EQ(d.status, r.status) << "channel " << r.channel;
        // Holds for the absent sensors too: not being fitted is no sensor error.
        EXPECT_EQ(d.sensor_error_count, 0) << "channel " << r.channel;
    }
    EXPECT_EQ(driver_->getForecastString().value().toStdString(),
              "Increasing clouds and warmer. Precipitation possible within 24 to 48 hours.");
    EXPECT_NEAR(driver_->getRainStormValue().value(), 3.048f, 0.001f);
    EXPECT_EQ(driver_->getRainStormStartDate().value(), QDateTime(QDate(2023, 8, 24), QTime(0, 0)));
    // An exact comparison works because the manual clock moves only when told to.
    EXPECT_EQ(driver_->getTimeOfLastUpdate(), clock_.now());
    // Starts at 1 so that the 0 expected below proves the call wrote it.
    std::uint8_t battery = 1;
    float volts = 0.0f;
    driver_->getStationVoltages(&battery, &volts);
    EXPECT_EQ(battery, 0);
    EXPECT_NEAR(volts, 811 * 300.0 / 512.0 / 100.0, 1e-4);
}

TEST_F(LoopOnScriptedConsole, PacketWithOneByteChangedIsRefusedAndCounted) {
    driver_->updateData();
    // The time and values of the one good packet, which must survive all the refused ones.
    const double stamped = driver_->getTimeOfLastUpdate();
    const float outside = value(0);
    const float pressure = value(5);
    // Without this step a refused packet that renewed the time stamp would go unnoticed.
    clock_.advance(1.0);
    int refused = 0;
    // A byte of a field, of the unread header, of the trailer and of the CRC.
    for (const int at : {3, 12, 90, 96, 98}) {
        // The temperature and pressure differ from the first packet, 90.0 F and 30.500 inHg, and
        // are sealed with a matching CRC before the damage. A packet let through would therefore
        // show on channels 0 and 5.
        QByteArray reply = knownPacket().u16(12, 900).u16(7, 30500).reply();
        // The 1 skips the acknowledge byte. The packet has 97 bytes and 2 of CRC, so position 98
        // is the very last. The XOR flips a single bit, which changes the byte whatever its value,
        // and a CRC detects every single-bit error.
        reply[1 + at] = static_cast<char>(reply.at(1 + at) ^ 0x20);
        serve(reply);
        driver_->updateData();
        ++refused;
        // The count adds up over the loop, so each damaged packet has to raise it by exactly one.
        EXPECT_EQ(value(61), refused) << "byte " << at;
        EXPECT_EQ(value(0), outside) << "byte " << at;
        EXPECT_EQ(value(5), pressure) << "byte " << at;
        EXPECT_EQ(value(59), 1.0f) << "byte " << at;
        EXPECT_EQ(driver_->getTimeOfLastUpdate(), stamped) << "byte " << at;
    }
    // A refused packet is not a timeout.
    EXPECT_EQ(value(60), 0.0f);
}

TEST_F(LoopOnScriptedConsole, ShortReplyFailsItsCheck) {
    // The rest of the reply never comes: those reads give up soon.
    driver_->setLinkTimings(nlgr::LinkTimings{0.03, 5, 2.0});
    // Sixty bytes are the acknowledge and the first 59 of the packet's 99.
    serve(knownPacket().reply().left(60));
    driver_->updateData();
    // A reply that breaks off counts as a failed check, not as a good packet.
    EXPECT_EQ(value(61), 1.0f);
    EXPECT_EQ(value(59), 0.0f);
}

// --- Field by field ------------------------------------------------------------------------

struct Decoded {
    WeatherReading raw;
    vantage::LoopStatus status;
};

// Runs both decoders straight on the sealed bytes, with no driver or link between and no
// acknowledge in front. The collector sets the size of a rain tip: 0 for 0.01 inch, 1 for 0.2 mm.
Decoded decode(const Packet& packet, std::int32_t collector = 0) {
    // Supplies the dew point and wind chill formulas that the decoder asks its host for.
    RecordingHost host;
    Decoded d;
    const QByteArray bytes = packet.sealed();
    d.status = vantage::decodeLoopStatus(bytes.constData(), collector);
    vantage::decodeLoopReadings(bytes.constData(), collector, host, d.raw);
    return d;
}

TEST(LoopFields, WindowsAndReplacements) {
    struct Row {
        const char* what;
        Packet packet;
        std::int32_t collector;
        std::function<float(const WeatherReading&)> value;
        std::function<bool(const WeatherReading&)> flag;
        // For a refused value this is the replacement that takes its place, such as 10 C for a
        // temperature.
        float expected;
        bool valid;
        unsigned counted;  // values outside their window
    };
    const auto pressure = [](const WeatherReading& w) { return w.rel_pressure_in_MB; };
    const auto pressureOk = [](const WeatherReading& w) { return w.got_rel_pressure; };
    const auto direction = [](const WeatherReading& w) { return w.winddirection_in_degrees; };
    const auto directionOk = [](const WeatherReading& w) { return w.got_winddirection; };
    const auto t1 = [](const WeatherReading& w) { return w.T1toT8[0].value; };
    const auto t1Ok = [](const WeatherReading& w) { return w.T1toT8[0].valid; };
    const auto rate = [](const WeatherReading& w) { return w.precipitation_in_mm_per_hour; };
    const auto rateOk = [](const WeatherReading& w) { return w.got_precipitation_per_hour; };
    const auto today = [](const WeatherReading& w) { return w.precipitation_in_mm_24hour; };
    const auto todayOk = [](const WeatherReading& w) { return w.got_precipitation_per_24hour; };
    const auto outside = [](const WeatherReading& w) { return w.ext_temperature_in_C; };
    const auto outsideOk = [](const WeatherReading& w) { return w.got_ext_temperature; };
    const auto inside = [](const WeatherReading& w) { return w.int_temperature_in_C; };
    const auto insideOk = [](const WeatherReading& w) { return w.got_int_temperature; };
    // The cast gives the humidity the float type that Row::value returns.
    const auto humidity = [](const WeatherReading& w) { return float(w.ext_humidity); };
    const auto humidityOk = [](const WeatherReading& w) { return w.got_ext_hum; };
    const auto uv = [](const WeatherReading& w) { return w.uv_index; };
    const auto uvOk = [](const WeatherReading& w) { return w.got_uv_index; };
    const auto solar = [](const WeatherReading& w) { return w.solar_radiation_WM2; };
    const auto solarOk = [](const WeatherReading& w) { return w.got_solar_radiation; };
    const auto speed = [](const WeatherReading& w) { return w.windspeed_in_KMH; };
    const auto speedOk = [](const WeatherReading& w) { return w.got_windspeed; };
    const auto month = [](const WeatherReading& w) { return w.monthly_rain; };
    const auto monthOk = [](const WeatherReading& w) { return w.got_monthly_rain; };

    // A packet in range everywhere, changed in one field per row.
    const auto base = [] {
        // Each call builds a new packet, because the setters change the one they are called on.
        // The fields must all lie inside their windows, or the counts below would include faults
        // of the base itself.
        return Packet().u16(7, 29921).u16(9, 700).u16(12, 605).u8(33, 50).u8(11, 40).u16(16, 90);
    };
    // Pairs of rows mark a window's edge: 3999 tips give 1015.746 mm an hour, 4000 are refused.
    // The -402 is stored as 0xFE6E and read back signed, as -40.2 F or -40.1 C, whereas the
    // monthly 65535 is read unsigned, 65535 * 0.254 = 16645.89 mm. An absent extra sensor is not
    // counted as implausible, but the absent UV and solar sensors are.
    const Row rows[] = {
        {"barometer 29.921 inHg", base(), 0, pressure, pressureOk, 1013.24f, true, 0},
        {"barometer 25.000 inHg", base().u16(7, 25000), 0, pressure, pressureOk, 1000.0f, false, 1},
        {"north as 360", base().u16(16, 360), 0, direction, directionOk, 0.0f, true, 0},
        {"no direction", base().u16(16, 32767), 0, direction, directionOk, 0.0f, false, 1},
        {"extra temperature 150", base().u8(18, 150), 0, t1, t1Ok, 15.556f, true, 0},
        {"no extra sensor", base(), 0, t1, t1Ok, 0.0f, false, 0},
        {"rain rate 3999 tips", base().u16(41, 3999), 0, rate, rateOk, 1015.746f, true, 0},
        {"rain rate 4000 tips", base().u16(41, 4000), 0, rate, rateOk, 0.0f, false, 1},
        {"12 tips of 0.2 mm", base().u16(50, 12), 1, today, todayOk, 2.4f, true, 0},
        {"12 tips of 0.01 in", base().u16(50, 12), 0, today, todayOk, 3.048f, true, 0},
        {"outside -40.1 C", base().u16(12, -402), 0, outside, outsideOk, 10.0f, false, 1},
        {"outside 65 C", base().u16(12, 1490), 0, outside, outsideOk, 65.0f, true, 0},
        {"inside below 0 C", base().u16(9, 310), 0, inside, insideOk, 10.0f, false, 1},
        {"humidity 101", base().u8(33, 101), 0, humidity, humidityOk, 50.0f, false, 1},
        {"no UV sensor", base().u8(43, 255), 0, uv, uvOk, -1.0f, false, 1},
        {"no solar sensor", base().u16(44, 32767), 0, solar, solarOk, -1.0f, false, 1},
        {"wind 176 mph", base().u8(14, 176), 0, speed, speedOk, 0.0f, false, 1},
        {"month rain, the most tips", base().u16(52, 65535), 0, month, monthOk, 16645.89f, true, 0},
    };
    for (const Row& r : rows) {
        const Decoded d = decode(r.packet, r.collector);
        EXPECT_NEAR(r.value(d.raw), r.expected, 0.01f) << r.what;
        EXPECT_EQ(r.flag(d.raw), r.valid) << r.what;
        // The count covers the whole packet, so it also shows that no unchanged field was refused.
        EXPECT_EQ(d.raw.implausible_data, r.counted) << r.what;
    }
}

TEST(LoopFields, DewPointAndWindChillNeedTheirInputs) {
    // 50.0 F is 10 C. A humidity of 90 % takes off (100 - 90) / 5 = 2, and 10 mph, or 16.09 km/h,
    // takes off 1.61.
    const Decoded good = decode(Packet().u16(12, 500).u8(33, 90).u8(15, 10));
    EXPECT_TRUE(good.raw.got_dewpoint);
    EXPECT_NEAR(good.raw.dewpoint_in_C, 10.0f - 2.0f, 1e-4);
    EXPECT_TRUE(good.raw.got_windchill);
    EXPECT_NEAR(good.raw.windchill_in_C, 10.0f - 1.609344f, 1e-4);

    // 200.0 F is 93.3 C, outside the window, so both derived values lose their input although the
    // humidity is good.
    const Decoded no_temperature = decode(Packet().u16(12, 2000).u8(33, 90));
    EXPECT_FALSE(no_temperature.raw.got_dewpoint);
    EXPECT_FALSE(no_temperature.raw.got_windchill);
    // The wind chill falls back to the same 10 C that replaces a refused outside temperature.
    EXPECT_EQ(no_temperature.raw.windchill_in_C, 10.0f);
}

TEST(LoopFields, StormStartDate) {
    double seconds = 0;
    // Asserted because the seconds mean nothing unless the date was decoded. The offset added
    // below turns them into Unix time, and both sides of the comparison are midnight in local
    // time.
    ASSERT_TRUE(vantage::stormStartSeconds(kStormField, &seconds));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(
                  static_cast<qint64>(seconds + vantage::kReferenceDateOffset_s)),
              QDateTime(QDate(2023, 8, 24), QTime(0, 0)));
    // The console's "no storm" names month 15: no date at all.
    EXPECT_FALSE(vantage::stormStartSeconds(0xFFFF, &seconds));
    const vantage::LoopStatus none = decode(Packet().u16(46, 0).u16(48, 0xFFFF)).status;
    EXPECT_FALSE(none.has_storm_start);
    EXPECT_EQ(none.storm_rain_mm, 0.0f);
    // A storm count of 8000 tips or more is no storm either.
    EXPECT_EQ(decode(Packet().u16(46, 8000)).status.storm_rain_mm, 0.0f);
}

}  // namespace
