// The simulated weather as the driver will decode it: over days of console time every
// LOOP packet and archive record stays inside the windows the driver accepts, the
// rain counters only grow, and the storm date names the day the shower began. A
// simulator that drifted out of those windows would make the driver's tests fail for
// the wrong reason.

#include "ConsoleFrames.h"

#include <gtest/gtest.h>

#include <QDate>
#include <cstdint>

#include "Crc16.h"
#include "Settings.h"
#include "WeatherModel.h"

namespace {

using namespace consolesim;

int u8(const QByteArray& b, int at) {
    return static_cast<quint8>(b.at(at));
}
int u16(const QByteArray& b, int at) {
    return u8(b, at) | (u8(b, at + 1) << 8);
}
int s16(const QByteArray& b, int at) {
    return static_cast<std::int16_t>(u16(b, at));
}
double celsius(int tenthsF) {
    return (tenthsF / 10.0 - 32.0) * 5.0 / 9.0;
}

struct ScenarioCase {
    const char* name;
    const char* collector;
    char layout;
};

void PrintTo(const ScenarioCase& c, std::ostream* os) {
    *os << c.name;
}

class ConsoleFramesTest : public ::testing::TestWithParam<ScenarioCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(applySetting(settings_, QStringLiteral("rain_collector"),
                               QLatin1String(GetParam().collector)),
                  QString());
        settings_.record_layout = GetParam().layout;
        settings_.seed = 11;
    }
    Settings settings_;
    const qint64 start_ = toConsoleSeconds(QDateTime(QDate(2023, 12, 30), QTime(0, 0)));
};

TEST_P(ConsoleFramesTest, LoopPacketsStayInsideTheDriversWindows) {
    int yearRainBefore = -1;
    qint64 wetPackets = 0;
    // Three days in steps of 7 minutes, across a New Year.
    for (qint64 t = start_; t < start_ + 3 * 86400; t += 7 * 60) {
        const QByteArray p = loopPacket(settings_, t, 0);
        SCOPED_TRACE(fromConsoleSeconds(t).toString(Qt::ISODate).toStdString());
        ASSERT_EQ(p.size(), kLoopPacketSize);
        ASSERT_EQ(crc16(p), 0);
        const double baro = u16(p, 7) / 1000.0 * 33.8637526;
        EXPECT_GE(baro, 880.0);
        EXPECT_LE(baro, 1080.0);
        EXPECT_GE(celsius(u16(p, 9)), 0.0);
        EXPECT_LE(celsius(u16(p, 9)), 60.0);
        EXPECT_LE(u8(p, 11), 100);
        EXPECT_GT(celsius(s16(p, 12)), -40.0);
        EXPECT_LE(celsius(s16(p, 12)), 65.0);
        EXPECT_LE(u8(p, 14) * 1.609344, 282.0);
        EXPECT_GE(u16(p, 16), 1);
        EXPECT_LE(u16(p, 16), 360);
        EXPECT_LE(u8(p, 33), 100);
        EXPECT_LT(u16(p, 41), 4000);
        EXPECT_LE(u8(p, 43), 160);
        EXPECT_LE(u16(p, 44), 1800);
        // The rain of the year only grows, except when a new year begins.
        const int yearRain = u16(p, 54);
        if (yearRainBefore >= 0 && fromConsoleSeconds(t).date().dayOfYear() != 1) {
            EXPECT_GE(yearRain, yearRainBefore);
        }
        yearRainBefore = yearRain;
        EXPECT_LE(u16(p, 50), u16(p, 52));
        // While it rains a storm is on, and it began on this day or the one before.
        const int stamp = u16(p, 48);
        if (u16(p, 41) > 0) {
            ++wetPackets;
            EXPECT_NE(stamp, 0xFFFF);
        }
        if (stamp == 0xFFFF) {
            EXPECT_EQ(u16(p, 46), 0);
        } else {
            const QDate began(2000 + (stamp & 0x7F), stamp >> 12, (stamp >> 7) & 0x1F);
            ASSERT_TRUE(began.isValid());
            EXPECT_GE(began.daysTo(fromConsoleSeconds(t).date()), 0);
            EXPECT_LE(began.daysTo(fromConsoleSeconds(t).date()), 1);
        }
    }
    EXPECT_GT(wetPackets, 0);  // the scenario does rain
}

TEST_P(ConsoleFramesTest, ArchiveRecordsStayInsideTheDriversWindows) {
    const int period_s = 30 * 60;
    qint64 rainTipsTotal = 0;
    for (qint64 t = start_; t < start_ + 3 * 86400; t += period_s) {
        const QByteArray r = archiveRecord(settings_, t, period_s);
        SCOPED_TRACE(fromConsoleSeconds(t).toString(Qt::ISODate).toStdString());
        ASSERT_EQ(r.size(), kRecordSize);
        EXPECT_EQ(u16(r, 0), dateStamp(t));
        EXPECT_EQ(u16(r, 2), timeStamp(t));
        EXPECT_EQ(fromStamps(dateStamp(t), timeStamp(t)), t);
        EXPECT_GT(celsius(s16(r, 4)), -40.0);
        EXPECT_LE(celsius(s16(r, 4)), 65.0);
        const double baro = u16(r, 14) / 1000.0 * 33.8637526;
        EXPECT_GE(baro, 880.0);
        EXPECT_LE(baro, 1080.0);
        EXPECT_LE(u16(r, 16), 1900);
        EXPECT_LE(u8(r, 23), 100);
        EXPECT_LE(u8(r, 24) * 1.609344, 282.0);
        EXPECT_TRUE(u8(r, 27) <= 15 || u8(r, 27) == 255);
        EXPECT_LE(u8(r, 28), 200);
        EXPECT_EQ(u8(r, 42) == 0, GetParam().layout == 'B');
        rainTipsTotal += u16(r, 10);
    }
    // The records' rain adds up to what the counters say fell over the same time.
    EXPECT_EQ(rainTipsTotal, rainTips(settings_, start_ + 3 * 86400 - period_s) -
                                 rainTips(settings_, start_ - period_s));
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ConsoleFramesTest,
    ::testing::Values(ScenarioCase{"InchCollectorLayoutB", "0.01in", 'B'},
                      ScenarioCase{"MillimetreCollectorLayoutA", "0.2mm", 'A'}),
    [](const ::testing::TestParamInfo<ScenarioCase>& c) { return std::string(c.param.name); });

}  // namespace
