// The panel's data and updates: what a reading changes, today's extremes, the
// midnight reload, the full redraw, the solar gauges, and the animation on a
// driven clock with its two gates, on a one-CPU machine too.

#include "gauges/panel/currentConditionsView.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <semaphore>
#include <thread>
#include <vector>

#include "gauges/panel/GaugeEasing.h"
#include "gauges/panel/GaugesThread.h"
#include "gauges/panel/PanelLayout.h"
#include "gauges/panel_fixture.h"
#include "store/QNDDataManager.h"
#include "store/WeatherAlgorithms.h"
#include "support/GlobalPoolLimit.h"
#include "support/HangLimit.h"
#include "support/LoadedMachine.h"
#include "support/TestSupport.h"

namespace {

using paneltest::ClockScope;
using paneltest::fullReading;
using paneltest::PanelRig;
using Thermometer = currentConditionsView::Thermometer;

float fahrenheit(float c) {
    return c * 9.0f / 5.0f + 32.0f;
}

TEST(CurrentConditionsViewTest, AReadingTakesOnlyTheQuantitiesItCarries) {
    struct Case {
        const char* what;
        std::function<void(WeatherReading&)> reading;
        std::function<void(const PanelValues&)> expect;
    };
    const std::vector<Case> cases = {
        {"average speed flag without the speed flag takes no wind speed",
         [](WeatherReading& r) {
             r.windspeed_in_KMH = 30.0f;
             r.average_windspeed_in_KMH = 20.0f;
             r.windgust_in_KMH_10_mins = 40.0f;
             r.got_average_windspeed = true;
         },
         [](const PanelValues& v) {
             EXPECT_EQ(v.external_windspeed, 0.0f);
             EXPECT_EQ(v.external_windspeed_average, 0.0f);
             EXPECT_EQ(v.external_windspeed_gust, 0.0f);
             EXPECT_FALSE(v.has(PanelQuantity::WindSpeed));
         }},
        {"the speed flag takes speed, average and the 10-minute gust",
         [](WeatherReading& r) {
             r.windspeed_in_KMH = 30.0f;
             r.average_windspeed_in_KMH = 20.0f;
             r.windgust_in_KMH_10_mins = 40.0f;
             r.windgust_in_KMH_15_mins = 50.0f;
             r.got_windspeed = true;
         },
         [](const PanelValues& v) {
             EXPECT_EQ(v.external_windspeed, 30.0f);
             EXPECT_EQ(v.external_windspeed_average, 20.0f);
             EXPECT_EQ(v.external_windspeed_gust, 40.0f);
             EXPECT_TRUE(v.has(PanelQuantity::WindSpeed));
         }},
        {"solar and UV come without their flags",
         [](WeatherReading& r) {
             r.solar_radiation_WM2 = 420.0f;
             r.uv_index = 3.5f;
         },
         [](const PanelValues& v) {
             EXPECT_EQ(v.solar, 420.0f);
             EXPECT_EQ(v.uv, 3.5f);
             EXPECT_EQ(v.solar_max, 420.0f);
             // Taken, but no sensor said it measured them: nothing to show.
             EXPECT_FALSE(v.has(PanelQuantity::Solar));
             EXPECT_FALSE(v.has(PanelQuantity::UV));
         }},
        {"a dew point without an outside temperature leaves the cloud base",
         [](WeatherReading& r) {
             r.dewpoint_in_C = 7.0f;
             r.got_dewpoint = true;
             r.ext_temperature_in_C = 15.0f;
         },
         [](const PanelValues& v) {
             EXPECT_EQ(v.external_dewpoint, 7.0f);
             EXPECT_EQ(v.cloud_base, 0.0f);
             EXPECT_EQ(v.external_temperature, 0.0f);
             EXPECT_TRUE(v.has(PanelQuantity::Dewpoint));
             EXPECT_FALSE(v.has(PanelQuantity::CloudBase));
             EXPECT_FALSE(v.has(PanelQuantity::OutsideTemperature));
         }},
        {"dew point and outside temperature give the cloud base in feet",
         [](WeatherReading& r) {
             r.dewpoint_in_C = 7.0f;
             r.got_dewpoint = true;
             r.ext_temperature_in_C = 15.0f;
             r.got_ext_temperature = true;
         },
         [](const PanelValues& v) {
             EXPECT_FLOAT_EQ(v.cloud_base,
                             WeatherAlgorithms::calcCloudBase(fahrenheit(15.0f), fahrenheit(7.0f)));
             EXPECT_TRUE(v.has(PanelQuantity::CloudBase));
         }},
        {"the heat index needs the outside humidity too",
         [](WeatherReading& r) {
             r.ext_temperature_in_C = 32.0f;
             r.got_ext_temperature = true;
             r.ext_humidity = 60;
         },
         [](const PanelValues& v) {
             EXPECT_EQ(v.external_temperature, 32.0f);
             EXPECT_EQ(v.heat_index, 0.0f);
             EXPECT_EQ(v.external_humidity, 0);
             EXPECT_FALSE(v.has(PanelQuantity::HeatIndex));
             EXPECT_FALSE(v.has(PanelQuantity::OutsideHumidity));
         }},
        {"outside temperature and humidity give the heat index in degrees C",
         [](WeatherReading& r) {
             r.ext_temperature_in_C = 32.0f;
             r.got_ext_temperature = true;
             r.ext_humidity = 60;
             r.got_ext_hum = true;
         },
         [](const PanelValues& v) {
             const float hi = WeatherAlgorithms::calcHeatIndex(fahrenheit(32.0f), 60.0f);
             EXPECT_NEAR(v.heat_index, (hi - 32.0f) * 5.0f / 9.0f, 1e-4);
             EXPECT_GT(v.heat_index, 32.0f);
             EXPECT_TRUE(v.has(PanelQuantity::HeatIndex));
         }},
        {"directions are taken as they are, the average with the direction's flag",
         [](WeatherReading& r) {
             r.winddirection_in_degrees = 271.0f;
             r.average_winddirection = 265.0f;
             r.got_winddirection = true;
         },
         [](const PanelValues& v) {
             EXPECT_EQ(v.external_winddirection, 271.0f);
             EXPECT_EQ(v.external_winddirection_average, 265.0f);
         }},
        {"humidities, rain and wind chill by their flags",
         [](WeatherReading& r) {
             r.int_humidity = 44;
             r.got_int_hum = true;
             r.precipitation_in_mm_per_hour = 2.5f;
             r.got_precipitation_per_hour = true;
             r.precipitation_in_mm_24hour = 6.0f;
             r.got_precipitation_per_24hour = true;
             r.windchill_in_C = -3.0f;
             r.got_windchill = true;
             r.int_temperature_in_C = 19.5f;
         },
         [](const PanelValues& v) {
             EXPECT_EQ(v.internal_humidity, 44);
             EXPECT_EQ(v.external_precipitation_h, 2.5f);
             EXPECT_EQ(v.external_precipitation_24h, 6.0f);
             EXPECT_EQ(v.external_windchill, -3.0f);
             EXPECT_EQ(v.internal_temperature, 0.0f);
         }},
        {"a reading with no flag changes the counters, solar and UV only",
         [](WeatherReading& r) {
             r.good_comms = 17;
             r.bad_comms = 2;
             r.implausible_data = 3;
             r.ext_temperature_in_C = 50.0f;
             r.rel_pressure_in_MB = 950.0f;
         },
         [](const PanelValues& v) {
             EXPECT_EQ(v.comms_count, 1);
             EXPECT_EQ(v.good_comms, 17u);
             EXPECT_EQ(v.bad_comms, 2u);
             EXPECT_EQ(v.implausible_data, 3u);
             EXPECT_EQ(v.external_temperature, 0.0f);
             EXPECT_EQ(v.relative_pressure, 0.0f);
             // No instrument has a value to show.
             EXPECT_EQ(v.held, 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelRig rig(true, QStringLiteral("reading"));
        WeatherReading r;
        c.reading(r);
        rig.panel->updateData(r);
        c.expect(rig.panel->values());
    }
}

TEST(CurrentConditionsViewTest, ANewPanelCountsOneGoodReadAndOneError) {
    PanelRig rig(true, QStringLiteral("new"));
    const PanelValues v = rig.panel->values();
    EXPECT_EQ(v.good_comms, 1u);
    EXPECT_EQ(v.bad_comms, 1u);
    EXPECT_EQ(v.comms_count, 0);
}

TEST(CurrentConditionsViewTest, ConversionsAndCloudBaseUnits) {
    PanelRig rig(true, QStringLiteral("units"));
    rig.host.heightUnits = 0;  // metres
    rig.host.pressureUnits = 1;
    WeatherReading r;
    r.dewpoint_in_C = 7.0f;
    r.got_dewpoint = true;
    r.ext_temperature_in_C = 15.0f;
    r.got_ext_temperature = true;
    r.rel_pressure_in_MB = 1013.0f;
    r.got_rel_pressure = true;
    rig.panel->updateData(r);
    const PanelValues v = rig.panel->values();
    EXPECT_FLOAT_EQ(
        v.cloud_base,
        WeatherAlgorithms::calcCloudBase(fahrenheit(15.0f), fahrenheit(7.0f)) * 0.3048f);
    EXPECT_NEAR(v.relative_pressure, 1013.0 * 0.02953, 1e-4);
}

TEST(CurrentConditionsViewTest, SolarMaximumOnlyRisesUntilTodayIsReloaded) {
    PanelRig rig(true, QStringLiteral("solarmax"));
    WeatherReading r;
    r.solar_radiation_WM2 = 300.0f;
    rig.panel->updateData(r);
    r.solar_radiation_WM2 = 200.0f;
    rig.panel->updateData(r);
    EXPECT_EQ(rig.panel->values().solar_max, 300.0f);
    rig.host.today.max_solar_radiation = 50.0f;
    rig.panel->setMinMax(rig.host.today);
    EXPECT_EQ(rig.panel->values().solar_max, 50.0f);
}

TEST(CurrentConditionsViewTest, TheFirstPressureAfterTodaysExtremesChoosesTheBarometerRange) {
    struct Case {
        int units;
        float pressure_mb;
        float low, high;
    };
    const std::vector<Case> cases = {
        {1, 1012.5f, 29.3f, 29.7f},  // 29.9 inches of mercury
        {0, 1013.0f, 990.0f, 1010.0f},
    };
    for (const Case& c : cases) {
        PanelRig rig(true, QStringLiteral("baro"));
        rig.host.pressureUnits = c.units;
        rig.host.today.min_pressure = 900.0f;
        rig.host.today.max_pressure = 1100.0f;
        rig.panel->setMinMax(rig.host.today);
        WeatherReading r;
        r.rel_pressure_in_MB = c.pressure_mb;
        r.got_rel_pressure = true;
        rig.panel->updateData(r);
        BarometerDial::State s = rig.panel->barometerState();
        EXPECT_FLOAT_EQ(s.b_min, c.low) << c.pressure_mb;
        EXPECT_FLOAT_EQ(s.b_max, c.high) << c.pressure_mb;
        EXPECT_FALSE(s.reset_baro);
        EXPECT_EQ(s.pointer_min_press, 900.0f);
        EXPECT_EQ(s.pointer_max_press, 1100.0f);
        EXPECT_EQ(rig.panel->baroUnits(), c.units);

        // Later readings leave the range alone.
        r.rel_pressure_in_MB = c.units == 1 ? 1030.0f : 980.0f;
        rig.panel->updateData(r);
        s = rig.panel->barometerState();
        EXPECT_FLOAT_EQ(s.b_min, c.low);
        EXPECT_FLOAT_EQ(s.b_max, c.high);
    }
}

TEST(CurrentConditionsViewTest, TodaysExtremesSeedTheThermometersAndDials) {
    PanelRig rig(true, QStringLiteral("minmax"));
    MinMaxStruct& t = rig.host.today;
    t.min_temp = -2.0f, t.max_temp = 14.0f;
    t.min_int_temp = 18.0f, t.max_int_temp = 22.0f;
    t.min_rh = 40.0f, t.max_rh = 95.0f;
    t.min_int_hum = 30.0f, t.max_int_hum = 50.0f;
    t.min_dew = -5.0f, t.max_dew = 6.0f;
    t.min_windchill = -8.0f, t.max_windchill = 13.0f;
    t.min_heatindex = -2.0f, t.max_heatindex = 14.0f;
    t.min_precipitation = 0.0f, t.max_precipitation = 3.0f;
    t.min_cum_precipitation = 0.0f, t.max_cum_precipitation = 7.0f;
    t.max_uv = 4.0f, t.min_uv = 1.0f;
    t.min_cloudbase = 300.0f, t.max_cloudbase = 800.0f;
    rig.panel->updateData(fullReading());
    rig.panel->setMinMax(t);

    struct Case {
        Thermometer thermometer;
        float min, max;
        float top;  ///< the scale's top with Celsius and the registered settings
    };
    const std::vector<Case> cases = {
        {Thermometer::OutsideTemperature, -2.0f, 14.0f, 20.0f},
        {Thermometer::IndoorTemperature, 18.0f, 22.0f, 20.0f},
        {Thermometer::OutsideHumidity, 40.0f, 95.0f, 100.0f},
        {Thermometer::IndoorHumidity, 30.0f, 50.0f, 100.0f},
        {Thermometer::Dewpoint, -5.0f, 6.0f, 20.0f},
        {Thermometer::WindChill, -8.0f, 13.0f, 20.0f},
        {Thermometer::HeatIndex, -2.0f, 14.0f, 20.0f},
        {Thermometer::RainRate, 0.0f, 3.0f, 1.0f},
        {Thermometer::DailyRain, 0.0f, 7.0f, 1.0f},
        {Thermometer::UV, 1.0f, 4.0f, 10.0f},  // the day's lowest, not a made-up 0
    };
    for (const Case& c : cases) {
        const QMThermometer::State s = rig.panel->thermometerState(c.thermometer);
        EXPECT_EQ(s.min_measured_val, c.min) << static_cast<int>(c.thermometer);
        EXPECT_EQ(s.max_measured_val, c.max) << static_cast<int>(c.thermometer);
        EXPECT_EQ(s.max_val, c.top) << static_cast<int>(c.thermometer);
        EXPECT_EQ(s.min_val, 0.0f) << static_cast<int>(c.thermometer);
    }

    // The temperature-type values read 0 until the next reading; the rest stay.
    const PanelValues v = rig.panel->values();
    for (float value :
         {v.external_temperature, v.internal_temperature, v.heat_index, v.external_dewpoint,
          v.external_windchill, v.external_temperature_display, v.solar_display, v.uv_display}) {
        EXPECT_EQ(value, 0.0f);
    }
    EXPECT_EQ(v.external_humidity, 71);
    EXPECT_EQ(v.relative_pressure, 1013.2f);

    // The cloud-base top goes to the next multiple of 400; until the pointers have
    // settled, the bottom and both pointers are 0.
    const CloudBaseDial::State cb = rig.panel->cloudBaseState();
    EXPECT_EQ(cb.max_cb, 1200.0f);
    EXPECT_EQ(cb.min_cb, 0.0f);
    EXPECT_EQ(cb.pointer_min_cb, 0.0f);
    EXPECT_EQ(cb.pointer_max_cb, 0.0f);
    EXPECT_EQ(cb.actual_max_cb, 800.0f);

    const BarometerDial::State baro = rig.panel->barometerState();
    EXPECT_TRUE(baro.reset_baro);
    EXPECT_FALSE(baro.baro_running);

    // The program is asked to redraw everything.
    EXPECT_EQ(rig.host.redrawRequests.load(), 1);
}

TEST(CurrentConditionsViewTest, ThermometerScalesFollowTheTemperatureUnits) {
    struct Case {
        const char* temperatureUnits;
        const char* dewpointUnits;
        float temperatureTop, dewpointTop;
    };
    const std::vector<Case> cases = {
        {"0", "0", 20.0f, 20.0f},
        {"1", "1", 100.0f, 100.0f},
        {"1", "0", 100.0f, 20.0f},
    };
    for (const Case& c : cases) {
        PanelRig rig(true, QStringLiteral("scales"));
        rig.defaults->setString(QStringLiteral("temperatureUnitsMenu"),
                                QLatin1String(c.temperatureUnits));
        rig.defaults->setString(QStringLiteral("dewpointUnitsMenu"),
                                QLatin1String(c.dewpointUnits));
        rig.panel->initInstruments();
        EXPECT_EQ(rig.panel->thermometerState(Thermometer::OutsideTemperature).max_val,
                  c.temperatureTop);
        EXPECT_EQ(rig.panel->thermometerState(Thermometer::WindChill).max_val, c.temperatureTop);
        EXPECT_EQ(rig.panel->thermometerState(Thermometer::Dewpoint).max_val, c.dewpointTop);
    }
}

double localTime(int day, int hour, int minute, int second) {
    return static_cast<double>(
        QDateTime(QDate(2024, 1, day), QTime(hour, minute, second)).toSecsSinceEpoch());
}

TEST(CurrentConditionsViewTest, TodaysExtremesReloadAfterMidnightThenEvery40Minutes) {
    // The panel's 10-second timer starts when it is made: at 23:59:45 it fires at
    // 23:59:55, 00:00:05 (the hour wrapped), and reloads at 00:00:15.
    ClockScope time(localTime(14, 23, 59, 45));
    PanelRig rig(true, QStringLiteral("midnight"));
    struct Step {
        double at;
        int reloads;
    };
    const std::vector<Step> steps = {
        {localTime(15, 0, 0, 14), 0},  {localTime(15, 0, 0, 15), 1},  {localTime(15, 0, 40, 14), 1},
        {localTime(15, 0, 40, 15), 2}, {localTime(15, 1, 20, 15), 3},
    };
    for (const Step& s : steps) {
        time.clock().advanceTo(s.at);
        EXPECT_EQ(rig.host.minMaxRequests.load(), s.reloads)
            << QDateTime::fromSecsSinceEpoch(static_cast<qint64>(s.at)).toString().toStdString();
    }
}

TEST(CurrentConditionsViewTest, WithoutMidnightTodaysExtremesAreNeverReloaded) {
    ClockScope time(localTime(15, 10, 0, 0));
    PanelRig rig(true, QStringLiteral("nomidnight"));
    time.clock().advanceTo(localTime(15, 23, 59, 59));
    EXPECT_EQ(rig.host.minMaxRequests.load(), 0);
}

TEST(CurrentConditionsViewTest, AFullRedrawNudgesRainColumnsThatAreOffZero) {
    struct Case {
        float rain;
        float displayAfter;
    };
    const std::vector<Case> cases = {{0.05f, 0.05f}, {0.1f, 0.1f}, {0.5f, 0.49f}, {3.0f, 2.99f}};
    for (const Case& c : cases) {
        PanelRig rig(true, QStringLiteral("redraw"));
        WeatherReading r;
        r.precipitation_in_mm_24hour = c.rain;
        r.got_precipitation_per_24hour = true;
        rig.panel->updateData(r);
        rig.panel->integrationTick();  // the web panel shows today's rain at once
        ASSERT_EQ(rig.panel->values().external_precipitation_24h_display, c.rain);
        rig.panel->force_redraw(0);
        EXPECT_FLOAT_EQ(rig.panel->values().external_precipitation_24h_display, c.displayAfter)
            << c.rain;
        EXPECT_EQ(rig.panel->drawCount(), 1);  // drawn at once, from frame 0
        EXPECT_TRUE(rig.webDriver.running);    // the driver's gate is open again
    }
}

/// Today's extremes as the store gives them for a day without any sample: every
/// minimum 10000, every maximum -10000 (the cloud base minimum a million).
MinMaxStruct noDataToday() {
    MinMaxStruct today;
    QNDDataManager::initMinMaxStruct(today);
    return today;
}

TEST(CurrentConditionsViewTest, TodaysExtremesSeedTheMarkersAndTheBarometerRange) {
    struct Case {
        const char* what;
        MinMaxStruct today;
        float markerMin, markerMax;      // outside temperature
        float humidityMin, humidityMax;  // outside humidity
        float rangeLow, rangeHigh;       // barometer
        float pressureMin, pressureMax;  // barometer min/max pointers
    };
    MinMaxStruct day = noDataToday();
    day.min_temp = 15.0f, day.max_temp = 19.0f;
    day.min_rh = 40.0f, day.max_rh = 90.0f;
    day.min_pressure = 1008.0f, day.max_pressure = 1015.0f;
    const std::vector<Case> cases = {
        // Without data the markers follow the reading and the range holds it alone.
        {"a day without samples", noDataToday(), 17.7f, 17.7f, 52.0f, 52.0f, 986.0f, 1014.0f,
         1013.2f, 1013.2f},
        {"a day with samples", day, 15.0f, 19.0f, 40.0f, 90.0f, 984.0f, 1016.0f, 1008.0f, 1015.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelRig rig(true, QStringLiteral("extremes"));
        rig.panel->setMinMax(c.today);
        WeatherReading r;
        r.ext_temperature_in_C = 17.7f;
        r.got_ext_temperature = true;
        r.ext_humidity = 52;
        r.got_ext_hum = true;
        r.rel_pressure_in_MB = 1013.2f;
        r.got_rel_pressure = true;
        rig.panel->updateData(r);
        for (int i = 0; i < 600; ++i) rig.panel->integrationTick();

        const QMThermometer::State t = rig.panel->thermometerState(Thermometer::OutsideTemperature);
        EXPECT_TRUE(t.enable_min_max);
        EXPECT_NEAR(t.min_measured_val, c.markerMin, 0.01f);
        EXPECT_NEAR(t.max_measured_val, c.markerMax, 0.01f);
        EXPECT_EQ(t.min_val, 0.0f);  // the scale stays 0..20
        EXPECT_EQ(t.max_val, 20.0f);
        const QMThermometer::State h = rig.panel->thermometerState(Thermometer::OutsideHumidity);
        EXPECT_NEAR(h.min_measured_val, c.humidityMin, 0.01f);
        EXPECT_NEAR(h.max_measured_val, c.humidityMax, 0.01f);

        const BarometerDial::State b = rig.panel->barometerState();
        EXPECT_FLOAT_EQ(b.b_min, c.rangeLow);
        EXPECT_FLOAT_EQ(b.b_max, c.rangeHigh);
        EXPECT_FLOAT_EQ(b.pointer_min_press, c.pressureMin);
        EXPECT_FLOAT_EQ(b.pointer_max_press, c.pressureMax);
    }
}

TEST(CurrentConditionsViewTest, TheWindRunDialFollowsTheStore) {
    PanelRig rig(true, QStringLiteral("windrun"));
    const QSize size = rig.panel->frameSize();
    const QRectF dial =
        PanelLayout::pictureRect(PanelLayout::GaugePicture::WindRun, false, QSizeF(size));
    const QRect onImage(QPoint(static_cast<int>(dial.x()),
                               size.height() - static_cast<int>(dial.y() + dial.height())),
                        dial.size().toSize());
    // Each rose the store gives is on screen within one slow-redraw period.
    for (const float run : {5.0f, 1.3f, 2.4f}) {
        SCOPED_TRACE(run);
        rig.host.windRun = WindRunData{};
        rig.host.windRun.windrun_buckets[200] = run;
        rig.host.windRun.windrun_buckets[210] = run / 2.0f;
        rig.host.windRun.windrun_max = run;
        rig.panel->updateData(fullReading());
        for (int i = 0; i < PanelLayout::kSlowRedrawFrames; ++i) rig.panel->integrationTick();
        const QImage shown = rig.panel->image().copy(onImage).convertToFormat(QImage::Format_RGB32);
        const QImage fresh = rig.panel->renderPicture(dial).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, fresh);
    }
}

TEST(CurrentConditionsViewTest, ShowingTheSolarGaugesResizesThePanel) {
    PanelRig rig(true, QStringLiteral("solar"));
    EXPECT_FALSE(rig.panel->showSolar());
    EXPECT_EQ(rig.panel->frameSize(), QSize(720, 400));
    int notices = 0;
    rig.panel->setFrameListener([&] { ++notices; });
    rig.panel->setShowSolar(true);
    EXPECT_EQ(rig.panel->frameSize(), QSize(860, 400));
    EXPECT_EQ(rig.panel->image().size(), QSize(860, 400));
    EXPECT_EQ(notices, 1);
    rig.panel->integrationTick();
    EXPECT_EQ(rig.panel->drawCount(), 1);  // cleared, so drawn from frame 0
    rig.panel->setFrameListener({});

    PanelRig shown(true, QStringLiteral("solarshown"), true);
    EXPECT_TRUE(shown.panel->showSolar());
    EXPECT_EQ(shown.panel->frameSize(), QSize(860, 400));
}

TEST(CurrentConditionsViewTest, TheWebPanelIsDrivenByTheCustomWebPagesThread) {
    PanelRig rig(true, QStringLiteral("webdriver"));
    EXPECT_TRUE(rig.panel->isWebGauges());
    EXPECT_EQ(rig.webDriver.bound, rig.panel.get());
    EXPECT_EQ(rig.panel->gaugeDriver(), &rig.webDriver);
}

// ---- the animation, on a driven clock ----

class PanelAnimationTest : public ::testing::Test {
protected:
    ClockScope time{1.7e9};
    PanelRig rig{false, QStringLiteral("animation")};

    GaugesThread& driver() { return *static_cast<GaugesThread*>(rig.panel->gaugeDriver()); }
};

TEST_F(PanelAnimationTest, EachTickMovesTheDisplayValuesOneStep) {
    ASSERT_NE(rig.panel->gaugeDriver(), nullptr);
    EXPECT_FALSE(rig.panel->isWebGauges());
    WeatherReading r;
    r.ext_temperature_in_C = 10.0f;
    r.got_ext_temperature = true;
    r.winddirection_in_degrees = 90.0f;
    r.got_winddirection = true;
    rig.panel->updateData(r);

    PanelValues expected = rig.panel->values();
    for (int ticks = 1; ticks <= 5; ++ticks) {
        time.tick();
        GaugeEasing::integrate(expected, false);
        const PanelValues v = rig.panel->values();
        EXPECT_EQ(v.external_temperature_display, expected.external_temperature_display) << ticks;
        EXPECT_EQ(v.external_winddirection_display, expected.external_winddirection_display)
            << ticks;
        EXPECT_EQ(rig.panel->drawCount(), ticks);
    }
    EXPECT_NEAR(rig.panel->values().external_temperature_display,
                10.0 * (1.0 - std::pow(39.0 / 40.0, 5.0)), 1e-5);
    EXPECT_TRUE(driver().isRunning());

    // 40 ticks a second.
    time.tick(40);
    EXPECT_EQ(rig.panel->drawCount(), 45);
}

TEST_F(PanelAnimationTest, WithTheDriversGateClosedNothingMoves) {
    WeatherReading r;
    r.ext_temperature_in_C = 10.0f;
    r.got_ext_temperature = true;
    rig.panel->updateData(r);
    driver().stopUpdate();
    time.tick(10);
    EXPECT_EQ(rig.panel->values().external_temperature_display, 0.0f);
    EXPECT_EQ(rig.panel->values().external_temperature, 10.0f);  // the reading was taken
    EXPECT_EQ(rig.panel->drawCount(), 0);
    EXPECT_FALSE(driver().isRunning());
    driver().startUpdate();
    time.tick();
    EXPECT_EQ(rig.panel->values().external_temperature_display, 0.25f);
}

TEST_F(PanelAnimationTest, WithThePanelsGateClosedValuesMoveButNothingIsDrawn) {
    WeatherReading r;
    r.ext_temperature_in_C = 10.0f;
    r.got_ext_temperature = true;
    rig.panel->updateData(r);
    rig.panel->stopGaugesTimer();
    EXPECT_FALSE(rig.panel->gaugesCanRun());
    const QImage before = rig.panel->image();
    time.tick(3);
    EXPECT_GT(rig.panel->values().external_temperature_display, 0.7f);
    EXPECT_EQ(rig.panel->drawCount(), 0);
    EXPECT_EQ(rig.panel->image(), before);
    rig.panel->startGaugesTimer();
    time.tick();
    EXPECT_EQ(rig.panel->drawCount(), 1);
    EXPECT_NE(rig.panel->image(), before);
}

TEST_F(PanelAnimationTest, AFullRedrawLeavesTheDriverRunning) {
    rig.panel->force_redraw(0);
    EXPECT_EQ(rig.panel->drawCount(), 1);
    time.tick(2);
    EXPECT_EQ(rig.panel->drawCount(), 3);
}

// ---- on a one-CPU machine ----

/// Qt's global pool at one thread, as on a one-CPU machine. A full redraw on the main
/// thread holds the drawing lock while Qt's raster engine hands pieces of its
/// painting to that pool, and a tick waits for the lock meanwhile: nothing the tick
/// holds may keep the pool from running those pieces.
class PanelOnOneCpuTest : public PanelAnimationTest {
protected:
    static constexpr std::chrono::milliseconds kLimit{qnd::test::kLoadedMachineLimit_ms};

    qnd::test::GlobalPoolLimit oneThread{1};
};

TEST_F(PanelOnOneCpuTest, AFullRedrawAndATickWaitingForItsDrawingLockBothEnd) {
    // A day's wind from every direction: the wind-run dial strokes a long spoke for
    // each degree, lines that Qt's raster engine hands to the pool in pieces.
    for (float& run : rig.host.windRun.windrun_buckets) run = 12.0f;
    rig.host.windRun.windrun_max = 12.0f;
    WeatherReading r;
    r.ext_temperature_in_C = 10.0f;
    r.got_ext_temperature = true;
    rig.panel->updateData(r);

    // The pool's only thread is kept busy until the full redraw holds the drawing
    // lock, or until the tick has taken its step off the pool: a tick handed to the
    // pool waits in its queue till then, so the full redraw holds the lock first and
    // the tick then waits for it on the pool's only thread.
    std::binary_semaphore busy{0};
    std::binary_semaphore letGo{0};
    std::atomic<bool> letGone{false};
    const auto releasePool = [&] {
        if (!letGone.exchange(true)) letGo.release();
    };
    QThreadPool::globalInstance()->start([&] {
        busy.release();
        letGo.acquire();
    });
    const auto stepTaken = [&] { return rig.panel->values().external_temperature_display != 0.0f; };
    const std::thread::id mainThread = std::this_thread::get_id();
    rig.host.duringNextDrawing([&] {
        releasePool();
        if (std::this_thread::get_id() != mainThread) return;  // the tick drew first
        // The full redraw holds the lock: the tick takes its step, then waits for the
        // lock while the painting goes on.
        while (!stepTaken()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    {
        const qnd::test::HangLimit limit(
            kLimit, "a full redraw and a tick waiting for its drawing lock wait for each other");
        busy.acquire();
        std::thread ticker([&] { time.tick(); });
        std::thread watcher([&] {
            while (!letGone.load() && !stepTaken()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            releasePool();
        });
        // The tick passes the driver's gate before the full redraw closes it.
        while (!driver().isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rig.panel->force_redraw(0);
        ticker.join();
        watcher.join();
    }
    // Both ended, the tick's step taken; the driver goes on ticking and drawing.
    EXPECT_EQ(rig.panel->values().external_temperature_display, 0.25f);
    const int drawn = rig.panel->drawCount();
    EXPECT_GE(drawn, 1);
    time.tick();
    EXPECT_EQ(rig.panel->drawCount(), drawn + 1);
}

// ---- resting between readings ----

/// The animation's rest and wake-up, watched through the frames the panel paints
/// (the listener is the hook a window repaints through) and the driver's timer.
class PanelRestTest : public PanelAnimationTest {
protected:
    PanelRestTest() {
        rig.panel->setFrameListener([this] { ++frames; });
    }
    ~PanelRestTest() override { rig.panel->setFrameListener({}); }

    /// Ticks until the driver has come to rest; false when it still runs after
    /// `limit` ticks.
    bool tickUntilResting(int limit) {
        for (int i = 0; i < limit; i += 10) {
            time.tick(10);
            if (rig.panel->animationSettled()) {
                return qnd::test::waitUntil([&] { return !driver().isAnimating(); });
            }
        }
        return false;
    }
    void take(float temperature) {
        WeatherReading r;
        r.ext_temperature_in_C = temperature;
        r.got_ext_temperature = true;
        rig.panel->updateData(r);
    }

    std::atomic<int> frames{0};
};

TEST_F(PanelRestTest, SettledValuesStopTheTicksUntilANewReadingArrives) {
    take(10.0f);
    ASSERT_TRUE(tickUntilResting(2000));
    EXPECT_NEAR(rig.panel->values().external_temperature_display, 10.0f, 0.003f);

    // At rest nothing ticks: no frame, no step, however long.
    const int painted = frames.load();
    const int count = rig.panel->drawCount();
    time.tick(400);
    EXPECT_EQ(frames.load(), painted);
    EXPECT_EQ(rig.panel->drawCount(), count);
    EXPECT_FALSE(driver().isAnimating());

    // A new value wakes the driver, and the thermometer moves and is drawn again.
    take(12.0f);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return driver().isAnimating(); }));
    time.tick(10);
    EXPECT_GT(frames.load(), painted);
    EXPECT_GT(rig.panel->values().external_temperature_display, 10.1f);
    EXPECT_TRUE(tickUntilResting(2000));
}

TEST_F(PanelRestTest, AReadingThatChangesNothingPaintsOnlyTheSlowRedraws) {
    take(10.0f);
    ASSERT_TRUE(tickUntilResting(2000));
    const int painted = frames.load();
    // The same value again: one slow-redraw period of frames (wind run, footer), in
    // which no instrument moves, taken in long strides, then rest.
    take(10.0f);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return driver().isAnimating(); }));
    EXPECT_TRUE(
        tickUntilResting(PanelLayout::kSlowRedrawFrames * GaugesThread::kRestingSteps + 80));
    EXPECT_LE(frames.load() - painted, 2);
}

TEST_F(PanelRestTest, AValueMovingTooSlowlyToSeeIsDrawnOnlyWhenItsLookChanges) {
    // The average direction eases 1/1600 of the way a tick: 10 degrees away, its
    // text (one decimal) changes about every 16 ticks.
    WeatherReading r;
    r.winddirection_in_degrees = 0.0f;
    r.average_winddirection = 10.0f;
    r.got_winddirection = true;
    rig.panel->updateData(r);
    time.tick(40);  // the first frames: everything, and the main direction's turn
    const float from = rig.panel->values().external_winddirection_average_display;
    const int painted = frames.load();
    time.tick(400);
    const float to = rig.panel->values().external_winddirection_average_display;
    const int tenths = static_cast<int>(std::lround(std::fabs(to - from) * 10.0f));
    EXPECT_GT(tenths, 10);
    EXPECT_GE(frames.load() - painted, tenths / 2);
    // And the slow redraws: the wind run and the footer, each every 60th frame.
    EXPECT_LE(frames.load() - painted, tenths + 2 * (400 / 60 + 1));
}

// A thermometer whose first reading equals where its column rests (no rain) shows
// that value at once: the reading, not the movement, makes it drawn again.
TEST_F(PanelRestTest, AQuantitysFirstReadingIsShownWhereItsValueDoesNotMove) {
    take(10.0f);
    ASSERT_TRUE(tickUntilResting(2000));
    const QRectF area = PanelLayout::thermometerArea(
        PanelLayout::thermometerPoint(Thermometer::RainRate, rig.panel->showSolar()));
    const QSize size = rig.panel->frameSize();
    const QRect onImage =
        QRectF(area.x(), size.height() - area.y() - area.height(), area.width(), area.height())
            .toAlignedRect();
    const QImage before = rig.panel->image().copy(onImage);
    WeatherReading r;
    r.ext_temperature_in_C = 10.0f;
    r.got_ext_temperature = true;
    r.precipitation_in_mm_per_hour = 0.0f;
    r.got_precipitation_per_hour = true;
    rig.panel->updateData(r);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return driver().isAnimating(); }));
    time.tick(10);
    EXPECT_NE(rig.panel->image().copy(onImage), before);
}

TEST_F(PanelRestTest, AHiddenPanelPaintsNothingAndItsDriverRestsUntilShown) {
    take(10.0f);
    time.tick(5);
    rig.panel->setOnScreen(false);
    ASSERT_TRUE(tickUntilResting(100));
    const int painted = frames.load();
    const float shown = rig.panel->values().external_temperature_display;

    // Readings arrive and are taken, but do not wake the driver of a hidden panel.
    take(15.0f);
    time.tick(200);
    EXPECT_EQ(frames.load(), painted);
    EXPECT_FALSE(driver().isAnimating());
    EXPECT_EQ(rig.panel->values().external_temperature, 15.0f);
    EXPECT_EQ(rig.panel->values().external_temperature_display, shown);

    // Shown again: a full frame at once, then the values ease on.
    rig.panel->setOnScreen(true);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return driver().isAnimating(); }));
    time.tick();
    EXPECT_GT(frames.load(), painted);
    EXPECT_EQ(rig.panel->drawCount(), 1);
    time.tick(10);
    EXPECT_GT(rig.panel->values().external_temperature_display, shown);
}

}  // namespace
