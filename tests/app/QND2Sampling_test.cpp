// End to end: the real QND2, offscreen in a scratch home, reads the console
// simulator over loopback and samples every minute; the station location's month
// file must gain lines that hold the simulator's weather in the store's units
// (°C, mb, km/h, mm). The weather model is the simulator's own, so every stored
// value has a known range: the readings around the line's minute, as the console
// puts them on the wire, within the rounding of the file.
//
// The sampling schedule runs on the real clock, so this test waits for a real
// sample: the first comes about 10 s after start-up completes. It polls and stops
// as soon as it is there; the later ones, 30 to 90 s apart on the minute grid,
// are not waited for (the grid is the clock service's own tests' business).

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "app/qnd2_fixture.h"
#include "peers/console_sim/Settings.h"
#include "peers/console_sim/WeatherModel.h"
#include "store/DMSample.h"
#include "store/MonthFile.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

// The first sample after start-up; any later one already stored is checked too.
constexpr int kSamplesWanted = 1;
// A line's reading was taken within its minute or just before it (the sampling
// tick, a readiness retry); the window around the minute is wider than that.
constexpr qint64 kWindow_s = 120;

// The simulator's settings, given to it and to the test's copy of its weather
// model alike. Rain is switched off, so the rain columns must read 0, and the
// console's archive is empty, so every line in the month file is a live sample.
const SettingsList kSimulatorSettings = {
    {QStringLiteral("seed"), QStringLiteral("7")},
    {QStringLiteral("rain_peak_mm_per_hour"), QStringLiteral("0")},
    {QStringLiteral("archive_records"), QStringLiteral("0")},
    {QStringLiteral("loop_interval_ms"), QStringLiteral("2000")},
};

// The console's units on the wire, read back as the driver reads them.
double tenthsFahrenheit(double c) {
    return (std::lround((c * 9.0 / 5.0 + 32.0) * 10.0) / 10.0 - 32.0) * 5.0 / 9.0;
}
double wholeFahrenheit(double c) {
    return (static_cast<double>(std::lround(c * 9.0 / 5.0 + 32.0)) - 32.0) * 5.0 / 9.0;
}
double thousandthsInHg(double mb) {
    return static_cast<double>(std::lround(mb / 33.8637526 * 1000.0)) / 1000.0 * 33.8637526;
}
double wholeMph(double kmh) {
    return static_cast<double>(std::lround(kmh / 1.609344)) * 1.609344;
}
double whole(double v) {
    return static_cast<double>(std::lround(v));
}

// What the console sent for each column, in the units the store keeps.
using consolesim::WeatherSample;
double outsideTemp(const WeatherSample& w) {
    return tenthsFahrenheit(w.outside_temp_c);
}
double outsideHumidity(const WeatherSample& w) {
    return whole(w.outside_humidity);
}
double pressure(const WeatherSample& w) {
    return thousandthsInHg(w.pressure_mb);
}
double averageWind(const WeatherSample& w) {
    return wholeMph(w.wind_avg_kmh);
}
double wind(const WeatherSample& w) {
    return wholeMph(w.wind_kmh);
}
double windDirection(const WeatherSample& w) {
    return w.wind_dir_deg % 360;
}
double insideTemp(const WeatherSample& w) {
    return tenthsFahrenheit(w.inside_temp_c);
}
double insideHumidity(const WeatherSample& w) {
    return whole(w.inside_humidity);
}
double solar(const WeatherSample& w) {
    return w.solar_wm2;
}
double uv(const WeatherSample& w) {
    return w.uv_index;
}
double noRain(const WeatherSample&) {
    return 0.0;
}
double extraTemp1(const WeatherSample& w) {
    return wholeFahrenheit(w.extra_temp_c[0]);
}
double extraHumidity1(const WeatherSample& w) {
    return whole(w.extra_humidity[0]);
}
double soilTemp1(const WeatherSample& w) {
    return wholeFahrenheit(w.soil_temp_c[0]);
}
double leafTemp1(const WeatherSample& w) {
    return wholeFahrenheit(w.leaf_temp_c[0]);
}
double soilMoisture1(const WeatherSample& w) {
    return whole(w.soil_moisture[0]);
}
double leafWetness1(const WeatherSample& w) {
    return whole(w.leaf_wetness[0]);
}

// One column of a line: where the store keeps it, what the console sent for it,
// and how far the file's rounding (and single precision) may move it.
struct Column {
    const char* key;
    std::variant<SampleField, ExtraField> field;
    double (*sent)(const WeatherSample&);
    double rounding;
    /// The highest value since the driver connected may stand here (a gust).
    bool peakSinceStart = false;
};

const Column kColumns[] = {
    {"T", SampleField::Temperature, outsideTemp, 0.006},
    {"H", SampleField::Humidity, outsideHumidity, 0.0},
    {"Pr", SampleField::Pressure, pressure, 0.0006},
    // The station location stores the console's 10-minute average wind.
    {"W", SampleField::WindSpeed, averageWind, 0.006},
    {"Wg", SampleField::Gust, wind, 0.006, true},
    {"Wd", SampleField::WindDirection, windDirection, 0.0},
    {"Ti", SampleField::IndoorTemperature, insideTemp, 0.006},
    {"Hi", SampleField::IndoorHumidity, insideHumidity, 0.0},
    {"S", SampleField::Solar, solar, 0.0},
    {"U", SampleField::UV, uv, 0.06},
    {"Ph", SampleField::RainRate, noRain, 0.0},
    {"P", SampleField::RainTotal, noRain, 0.0},
    {"T1", ExtraField::T1, extraTemp1, 0.06},
    {"H1", ExtraField::H1, extraHumidity1, 0.06},
    {"St1", ExtraField::St1, soilTemp1, 0.06},
    {"Lt1", ExtraField::Lt1, leafTemp1, 0.06},
    {"Sm1", ExtraField::Sm1, soilMoisture1, 0.06},
    {"Lw1", ExtraField::Lw1, leafWetness1, 0.06},
    {"Pm", ExtraField::MonthlyRain, noRain, 0.0},
    {"Py", ExtraField::YearlyRain, noRain, 0.0},
};

bool holds(const SampleRecord& r, SampleField f) {
    return r.has(f);
}
bool holds(const SampleRecord& r, ExtraField f) {
    return r.extras.has(f);
}
double valueOf(const SampleRecord& r, SampleField f) {
    return r.get(f);
}
double valueOf(const SampleRecord& r, ExtraField f) {
    return r.extras.get(f);
}

/// Dew point from temperature and humidity (Magnus form, over water).
double dewPoint(double t, double rh) {
    const double gamma = std::log(rh / 100.0) + 17.27 * t / (237.7 + t);
    return 237.7 * gamma / (17.27 - gamma);
}

/// Wall-clock fields carried as UTC: how the console counts its time.
QDateTime naive(const QDateTime& local) {
    return QDateTime(local.date(), local.time(), QTimeZone::utc());
}

using QND2Sampling = QND2Test;

TEST_F(QND2Sampling, StoresTheSimulatorsWeatherInTheStationLocationsMonthFile) {
    consolesim::Settings model;
    for (const auto& [key, value] : kSimulatorSettings)
        ASSERT_EQ(consolesim::applySetting(model, key, value), QString());
    ASSERT_TRUE(startSimulator(kSimulatorSettings)) << sim_.errorText().toStdString();
    const QDateTime startedLocal = QDateTime::currentDateTime();

    const QString home = makeScratchFolder(QStringLiteral("qnd2-home"));
    ASSERT_TRUE(writeSettings(home, quietSettings()));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    ASSERT_TRUE(pollUntil([&] { return output().contains(QLatin1String("QND is running...")); },
                          kStartUpLimit_ms))
        << "QND2 did not complete its start-up\n"
        << diagnosis();
    ASSERT_TRUE(
        pollUntil([&] { return sim_.stat(QStringLiteral("loop_packets")) > 0; }, kStartUpLimit_ms))
        << "QND2 never asked the console for its live readings\n"
        << diagnosis();

    ASSERT_TRUE(pollUntil([&] { return storedLines(home) >= kSamplesWanted; }, kSamplesLimit_ms))
        << "the station location's month file gained no line within " << kSamplesLimit_ms / 1000
        << " s\n"
        << diagnosis();

    // Console time is the local wall clock, as QND2 sets it; the simulator says by
    // how much it is off.
    const QDateTime consoleNow = sim_.clock();
    ASSERT_TRUE(consoleNow.isValid()) << sim_.errorText().toStdString();
    const qint64 consoleOffset_s = naive(QDateTime::currentDateTime()).secsTo(consoleNow);
    const qint64 consoleStart_s =
        consolesim::toConsoleSeconds(naive(startedLocal)) + consoleOffset_s;
    const qint64 consoleEnd_s =
        consolesim::toConsoleSeconds(naive(QDateTime::currentDateTime())) + consoleOffset_s;

    int samples = 0;
    for (const MonthFileFound& file : monthFiles(home)) {
        SCOPED_TRACE(file.path.toStdString());
        const std::string text = readFile(file.path).toStdString();
        ASSERT_TRUE(text.starts_with(monthfile::header())) << "the file does not open with the "
                                                              "month file's header";
        const monthfile::ReadResult read =
            monthfile::readMonthFile(file.path, file.month, file.year, nullptr);
        ASSERT_EQ(read.status, monthfile::ReadStatus::Ok);
        const MonthSamples& month = read.month->samples;
        for (int slot = 0; slot < month.slotCount(); ++slot) {
            const DMSample& d = month.at(slot);
            if (d.validation == kNoSample || d.validation == kFillCopy) continue;
            ++samples;
            const QDateTime minute(QDate(file.year, file.month, slot / 1440 + 1),
                                   QTime((slot % 1440) / 60, slot % 60), QTimeZone::utc());
            const qint64 at_s = consolesim::toConsoleSeconds(minute) + consoleOffset_s;
            SCOPED_TRACE("line of " +
                         minute.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString());
            EXPECT_EQ(d.validation, kGoodSample);
            // Only minutes this run sampled: nothing from before it, nothing ahead.
            EXPECT_GE(at_s, consoleStart_s - 60);
            EXPECT_LE(at_s, consoleEnd_s);

            const SampleRecord r = month.record(slot);
            for (const Column& c : kColumns) {
                SCOPED_TRACE(c.key);
                ASSERT_TRUE(std::visit([&](auto f) { return holds(r, f); }, c.field))
                    << "the line has no " << c.key;
                const double stored = std::visit([&](auto f) { return valueOf(r, f); }, c.field);
                double low = std::numeric_limits<double>::infinity();
                double high = -low;
                for (qint64 t = at_s - kWindow_s; t <= at_s + kWindow_s; ++t) {
                    const double v = c.sent(consolesim::weatherAt(model, t));
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
                if (c.peakSinceStart) {
                    for (qint64 t = consoleStart_s; t < at_s - kWindow_s; ++t)
                        high = std::max(high, c.sent(consolesim::weatherAt(model, t)));
                }
                EXPECT_GE(stored, low - c.rounding - 1e-4)
                    << "the console sent " << low << " to " << high;
                EXPECT_LE(stored, high + c.rounding + 1e-4)
                    << "the console sent " << low << " to " << high;
            }
            // The dew point is worked out from the line's own temperature and humidity.
            ASSERT_TRUE(r.has(SampleField::DewPoint));
            EXPECT_NEAR(r.get(SampleField::DewPoint),
                        dewPoint(r.get(SampleField::Temperature), r.get(SampleField::Humidity)),
                        0.1);
        }
    }
    EXPECT_GE(samples, kSamplesWanted);
}

}  // namespace
}  // namespace qnd::test
