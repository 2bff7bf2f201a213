// End to end: the real QND2, offscreen in a scratch home, reads a web station's
// table page from a station on loopback (in this test's process, answering while
// the test waits) and stores a sample; the station location's month file must
// hold what the station served, in the store's units (°C, %, mb, km/h, degrees).

#include <gtest/gtest.h>

#include <string>

#include "app/qnd2_fixture.h"
#include "peers/TablePageServer.h"
#include "store/DMSample.h"
#include "store/MonthFile.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

using QND2TablePageDriver = QND2Test;

// Keeps only the last 12000 characters, so a failure message shows the end of the program's
// output; a shorter text comes back whole.
std::string tail(const QString& text) {
    return text.right(12000).toStdString();
}

TEST_F(QND2TablePageDriver, StoresTheWebStationsReadings) {
    TablePageServer station;
    ASSERT_TRUE(station.isListening());
    station.setValue(QStringLiteral("AirTemp_C"), QStringLiteral("12.3"));
    station.setValue(QStringLiteral("RH"), QStringLiteral("71"));
    // Served in kilopascals, while the store holds millibars: 100.85 kPa must come back as 1008.5
    // mb.
    station.setValue(QStringLiteral("Barometer_KPa"), QStringLiteral("100.85"));
    station.setValue(QStringLiteral("WindSpeed_ms"), QStringLiteral("5"));
    station.setValue(QStringLiteral("WindDirect_deg"), QStringLiteral("270"));
    station.setValue(QStringLiteral("RainYearly_mm"), QStringLiteral("2412.6"));

    SettingsList settings = quietSettings();
    // The pairs are bound by reference, so the assignments change the list itself. Only keys
    // already in the list are replaced; none is added.
    for (auto& [key, value] : settings) {
        if (key == QLatin1String("stationDriverName1"))
            value = QStringLiteral("TablePageDriver (Web)");
        if (key == QLatin1String("stationIPAddress1")) value = station.address();
    }
    const QString home = makeScratchFolder(QStringLiteral("qnd2-home"));
    ASSERT_TRUE(writeSettings(home, settings));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    // Start-up is awaited apart from the first sample, each with its own limit, so a timeout tells
    // which of the two stages failed.
    ASSERT_TRUE(pollUntil([&] { return output().contains(QLatin1String("QND is running...")); },
                          kStartUpLimit_ms))
        << "QND2 did not complete its start-up\n"
        << tail(output());
    ASSERT_TRUE(pollUntil([&] { return storedLines(home) >= 1; }, kSamplesLimit_ms))
        << "the station location's month file gained no line\n"
        << tail(output());
    // More than one request shows that the driver came back to the station after its first read.
    EXPECT_GT(station.requests().size(), 1);
    EXPECT_TRUE(output().contains(QLatin1String("TablePageDriver Driver Running.")));

    int samples = 0;
    for (const MonthFileFound& file : monthFiles(home)) {
        SCOPED_TRACE(file.path.toStdString());
        const monthfile::ReadResult read =
            monthfile::readMonthFile(file.path, file.month, file.year, nullptr);
        // Must stop the test here on failure, because the next line dereferences the month that
        // was read.
        ASSERT_EQ(read.status, monthfile::ReadStatus::Ok);
        const MonthSamples& month = read.month->samples;
        for (int slot = 0; slot < month.slotCount(); ++slot) {
            const DMSample& d = month.at(slot);
            // Slots without a sample, and slots filled by a copy, hold no reading of their own to
            // compare.
            if (d.validation == kNoSample || d.validation == kFillCopy) continue;
            ++samples;
            EXPECT_EQ(d.validation, kGoodSample);
            const SampleRecord r = month.record(slot);
            // The served values in the store's units: 5 m/s × 3.6 = 18 km/h. The gust is expected
            // to equal the average because the served wind speed stays constant.
            const struct {
                const char* name;
                SampleField field;
                double sent;
            } columns[] = {
                {"temperature", SampleField::Temperature, 12.3},
                {"humidity", SampleField::Humidity, 71.0},
                {"pressure", SampleField::Pressure, 1008.5},
                {"average wind", SampleField::WindSpeed, 18.0},
                {"gust", SampleField::Gust, 18.0},
                {"wind direction", SampleField::WindDirection, 270.0},
            };
            for (const auto& c : columns) {
                SCOPED_TRACE(c.name);
                ASSERT_TRUE(r.has(c.field));
                // The tolerance is a little over half a tenth, so a value rounded to one decimal
                // still passes: 12.3 accepts about 12.24 to 12.36.
                EXPECT_NEAR(r.get(c.field), c.sent, 0.06);
            }
            // The test sets no dew point on the station, so only its presence is checked, not its
            // value.
            ASSERT_TRUE(r.has(SampleField::DewPoint));
        }
    }
    // Without this count the test would pass with every slot skipped and nothing compared.
    EXPECT_GE(samples, 1);
}

}  // namespace
}  // namespace qnd::test
