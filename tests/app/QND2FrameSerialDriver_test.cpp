// End to end: the real QND2, offscreen in a scratch home, finds the WMR console
// simulator on its pseudo-terminal through the serial port setting, reads the
// frames it streams and stores a sample that holds the console's weather.
//
// The sampling schedule runs on the real clock, so this test waits for a real
// sample; it polls and stops as soon as one is stored.

#include <gtest/gtest.h>

#include "app/qnd2_fixture.h"
#include "peers/WmrConsoleSimProcess.h"
#include "store/DMSample.h"
#include "store/MonthFile.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

using QND2FrameSerialDriver = QND2Test;

TEST_F(QND2FrameSerialDriver, StoresTheConsolesWeather) {
    WmrConsoleSimProcess console;
    // A round every two seconds: well within the bytes the driver takes per second.
    ASSERT_TRUE(console.start(2000)) << console.lastError().toStdString();
    ASSERT_TRUE(console.setReading(QStringLiteral("outside_temp"), -3.6));
    ASSERT_TRUE(console.setReading(QStringLiteral("outside_humidity"), 87));
    ASSERT_TRUE(console.setReading(QStringLiteral("pressure"), 1021.7));
    ASSERT_TRUE(console.setReading(QStringLiteral("wind_average"), 2.5));
    ASSERT_TRUE(console.setReading(QStringLiteral("wind_gust"), 4.0));
    ASSERT_TRUE(console.setReading(QStringLiteral("wind_direction"), 225));

    const QString home = makeScratchFolder(QStringLiteral("qnd2-wmr-home"));
    SettingsList settings = quietSettings();
    for (auto& [key, value] : settings) {
        if (key == QLatin1String("stationDriverName1")) value = QStringLiteral("WMR 928/968");
        if (key == QLatin1String("stationIPAddress1")) value.clear();
    }
    settings.append({QStringLiteral("stationCommsPort1"), console.devicePath()});
    ASSERT_TRUE(writeSettings(home, settings));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    ASSERT_TRUE(pollUntil([&] { return output().contains(QLatin1String("QND is running...")); },
                          kStartUpLimit_ms))
        << "QND2 did not complete its start-up\n"
        << diagnosis();
    ASSERT_TRUE(pollUntil([&] { return storedLines(home) >= 1; }, kSamplesLimit_ms))
        << "the station location's month file gained no line\n"
        << diagnosis();

    int samples = 0;
    for (const MonthFileFound& file : monthFiles(home)) {
        SCOPED_TRACE(file.path.toStdString());
        const monthfile::ReadResult read =
            monthfile::readMonthFile(file.path, file.month, file.year, nullptr);
        ASSERT_EQ(read.status, monthfile::ReadStatus::Ok);
        const MonthSamples& month = read.month->samples;
        for (int slot = 0; slot < month.slotCount(); ++slot) {
            const DMSample& d = month.at(slot);
            if (d.validation == kNoSample || d.validation == kFillCopy) continue;
            ++samples;
            const SampleRecord r = month.record(slot);
            struct Expected {
                SampleField field;
                double value;
            };
            const Expected expected[] = {
                {SampleField::Temperature, -3.6},
                {SampleField::Humidity, 87.0},
                {SampleField::Pressure, 1021.7},
                {SampleField::WindSpeed, 9.0},
            };
            for (const Expected& e : expected) {
                SCOPED_TRACE(static_cast<int>(e.field));
                ASSERT_TRUE(r.has(e.field)) << diagnosis();
                EXPECT_NEAR(r.get(e.field), e.value, 0.06);
            }
            // The stored direction is the driver's integrated average, which turns a
            // hundredth of the way towards the console's direction every cycle from
            // where it started: well on its way by the first sample, if not there.
            ASSERT_TRUE(r.has(SampleField::WindDirection));
            EXPECT_NEAR(r.get(SampleField::WindDirection), 225.0, 45.0);
        }
    }
    EXPECT_GE(samples, 1);
}

}  // namespace
}  // namespace qnd::test
