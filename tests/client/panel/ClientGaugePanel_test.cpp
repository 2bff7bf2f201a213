// The client panel: its values in the user's units, the animation's rate, the
// extremes it is seeded with, the midnight request, the wind-run rose and the whole
// panel drawn against a reference picture of our own.

#include "client/panel/ClientGaugePanel.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QTimeZone>

#include "client/ClientSettings.h"
#include "client/panel/ClientPanelLogic.h"
#include "client/panel/ClientWindRunDial.h"
#include "client/panel/client_panel_fixture.h"
#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeLook.h"
#include "support/FakeStationHost.h"
#include "support/ScopedTimeZone.h"

using namespace qnd::client;
using clientpaneltest::PanelRig;

namespace {

/// A panel whose every display value has reached its actual value.
PanelValues settled() {
    PanelValues v;
    v.external_temperature = v.external_temperature_display = 11.5f;
    v.external_windspeed = v.external_windspeed_display = 14.0f;
    v.external_windspeed_average = v.external_windspeed_average_display = 11.0f;
    v.external_winddirection = v.external_winddirection_display = 225.0f;
    v.external_winddirection_average = v.external_winddirection_average_display = 240.0f;
    v.solar = v.solar_display = v.solar_average_display = 300.0f;
    v.cloud_base = v.cloud_base_display = 1200.0f;
    v.external_humidity = 82;
    v.external_humidity_display = 82.0f;
    return v;
}

/// Seconds since 1970 of a UTC wall-clock time.
double utc(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<double>(
               QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc())
                   .toMSecsSinceEpoch()) /
           1000.0;
}

TEST(ClientPanelRate, ActivityAndFramesPerSecond) {
    struct Case {
        const char* what;
        void (*change)(PanelValues&);
        bool lost;
        float activity;
        float fps;
    };
    const Case cases[] = {
        {"settled", [](PanelValues&) {}, false, 0.0f, 2.0f},
        {"wind speed up by 1", [](PanelValues& v) { v.external_windspeed += 1.0f; }, false, 50.0f,
         5.0f},
        {"direction 10 degrees the short way round north",
         [](PanelValues& v) {
             v.external_winddirection = v.external_winddirection_display = 355.0f;
             v.external_winddirection = 5.0f;
         },
         false, 30.0f, 3.0f},
        {"a big jump is held at 30", [](PanelValues& v) { v.external_windspeed += 100.0f; }, false,
         5000.0f, 30.0f},
        {"the heat index adds nothing", [](PanelValues& v) { v.heat_index += 50.0f; }, false, 0.0f,
         2.0f},
        {"cloud base counts by its step", [](PanelValues& v) { v.cloud_base += 400.0f; }, false,
         500.0f, 30.0f},
        {"lost: 24 whatever moves", [](PanelValues& v) { v.external_windspeed += 1.0f; }, true,
         50.0f, 24.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelValues v = settled();
        c.change(v);
        const float activity = easeStep(v);
        EXPECT_NEAR(activity, c.activity, 0.01f);
        EXPECT_FLOAT_EQ(frameRate(activity, c.lost), c.fps);
    }
}

TEST(ClientPanelRate, TheNextTickIsArmedAtTheRateOnThePanelsClock) {
    PanelRig rig(QStringLiteral("client-rate"));
    EXPECT_FLOAT_EQ(rig.panel.frameRate(), 15.0f);
    // The first tick comes 1/15 s after creation; with nothing moving the next at 2 fps.
    const double start = rig.clock.now();
    rig.clock.advance(1.0 / 15.0 + 0.001);
    EXPECT_FLOAT_EQ(rig.panel.frameRate(), 2.0f);
    EXPECT_NEAR(rig.clock.nextFireTime(), start + 1.0 / 15.0 + 0.5, 1e-6);

    qnd::client::ClientWeather w;
    w.windspeed_in_KMH = 1.0f, w.got_windspeed = 1;
    rig.panel.updateData(w, WindRunData{});
    rig.clock.advance(0.5);
    EXPECT_NEAR(rig.panel.activity(), 50.0f, 0.01f);
    EXPECT_FLOAT_EQ(rig.panel.frameRate(), 5.0f);

    rig.panel.setLostConnection();
    rig.clock.advance(0.2);
    EXPECT_FLOAT_EQ(rig.panel.frameRate(), 24.0f);
}

TEST(ClientPanelData, ConvertedToTheUsersUnits) {
    struct Case {
        const char* what;
        PanelUnits units;
        float speed, temperature, pressure, rain, cloudBase_ft_factor;
    };
    const ClientWeather w = clientpaneltest::fullWeather();
    const Case cases[] = {
        {"metric, km/h, feet", {0, 0, 0}, 14.0f, 11.5f, 1013.2f, 0.4f, 1.0f},
        {"imperial, mph, metres",
         {1, 1, 1},
         14.0f * 0.6214f,
         52.7f,
         1013.2f * 0.02953f,
         0.4f / 25.4f,
         0.3048f},
        {"metric, knots", {0, 2, 0}, 14.0f * 0.5396f, 11.5f, 1013.2f, 0.4f, 1.0f},
        {"metric, m/s", {0, 3, 0}, 14.0f / 3.6f, 11.5f, 1013.2f, 0.4f, 1.0f},
    };
    PanelValues feet;
    takeWeather(feet, w, {0, 0, 0});
    ASSERT_GT(feet.cloud_base, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelValues v;
        takeWeather(v, w, c.units);
        EXPECT_NEAR(v.external_windspeed, c.speed, 1e-3f);
        EXPECT_NEAR(v.external_temperature, c.temperature, 1e-3f);
        EXPECT_NEAR(v.relative_pressure, c.pressure, 1e-3f);
        EXPECT_NEAR(v.external_precipitation_h, c.rain, 1e-4f);
        EXPECT_NEAR(v.cloud_base, feet.cloud_base * c.cloudBase_ft_factor, 0.01f);
        // Humidities are never converted; the heat index is in the temperature's unit.
        EXPECT_EQ(v.external_humidity, 82);
        EXPECT_NEAR(v.heat_index,
                    c.units.units == 1 ? feet.heat_index * 9 / 5 + 32 : feet.heat_index, 0.01f);
    }
}

TEST(ClientPanelData, AFieldWhoseFlagIsClearKeepsItsValue) {
    PanelValues v;
    takeWeather(v, clientpaneltest::fullWeather(), {0, 0, 0});
    // A version 2 style packet: no outdoor humidity, but indoor humidity present.
    ClientWeather w = clientpaneltest::fullWeather();
    w.got_ext_hum = 0;
    w.ext_humidity = 10;
    w.int_humidity = 30;
    const float heatIndex = v.heat_index;
    takeWeather(v, w, {0, 0, 0});
    EXPECT_EQ(v.external_humidity, 82);
    EXPECT_EQ(v.internal_humidity, 30);
    EXPECT_FLOAT_EQ(v.heat_index, heatIndex);
}

// A server whose station is like the table-page one: no inside sensors, no solar or
// UV sensor. The packet carries solar radiation and UV without a flag, with today's
// highest of each still at its starting mark: the client shows no value for them,
// not a 0, and takes them once the day's highest is a measured one.
TEST(ClientPanelData, WhatTheServersStationDoesNotMeasureShowsNoValue) {
    ClientWeather w = clientpaneltest::fullWeather();
    w.got_int_temperature = 0;
    w.got_int_hum = 0;
    w.solar = 0.0f;
    w.uv = 0.0f;
    w.solar_max = -10000.0f;
    w.uv_max = -10000.0f;
    PanelValues v;
    takeWeather(v, w, {0, 0, 0});
    struct Case {
        PanelQuantity quantity;
        bool shown;
    };
    const Case cases[] = {
        {PanelQuantity::OutsideTemperature, true},
        {PanelQuantity::OutsideHumidity, true},
        {PanelQuantity::IndoorTemperature, false},
        {PanelQuantity::IndoorHumidity, false},
        {PanelQuantity::Solar, false},
        {PanelQuantity::UV, false},
    };
    for (const Case& c : cases) EXPECT_EQ(v.has(c.quantity), c.shown) << int(c.quantity);
    EXPECT_GE(v.solar_max, 0.0f) << "no starting mark reaches the dial";

    w.solar = 420.0f;
    w.solar_max = 610.0f;
    w.uv = 3.0f;
    w.uv_max = 5.0f;
    takeWeather(v, w, {0, 0, 0});
    EXPECT_TRUE(v.has(PanelQuantity::Solar));
    EXPECT_TRUE(v.has(PanelQuantity::UV));
    EXPECT_EQ(v.solar, 420.0f);
    EXPECT_EQ(v.solar_max, 610.0f);
    EXPECT_EQ(v.uv, 3.0f);
}

TEST(ClientPanelData, TheWindRunIsConvertedOncePerPacket) {
    PanelRig rig(QStringLiteral("client-windrun"));
    rig.settings->set(setting::WSUnitsMenu, 1);
    WindRunData run;
    run.windrun_buckets[90] = 10.0f;
    run.windrun_max = 10.0f;
    run.live_windrun = 5.0f;
    // A re-seed packet hands the same record over twice.
    rig.panel.updateData(clientpaneltest::fullWeather(), run);
    rig.panel.updateData(clientpaneltest::fullWeather(), run);
    EXPECT_NEAR(rig.panel.windRun().windrun_max, 6.214f, 1e-4f);
    EXPECT_NEAR(rig.panel.windRun().windrun_buckets[90], 6.214f, 1e-4f);
    EXPECT_NEAR(rig.panel.windRun().live_windrun, 3.107f, 1e-4f);
    EXPECT_EQ(rig.panel.values().comms_count, 2);
}

TEST(ClientPanelMinMax, CloudBaseTopIsTheNextMultipleOf400Above) {
    const struct {
        float max, top;
    } cases[] = {{1200.0f, 1600.0f}, {1250.0f, 1600.0f}, {1199.0f, 1200.0f}, {0.0f, 400.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        PanelRig rig(QStringLiteral("client-cloudbase"));
        ClientMinMax m;
        m.min_cloudbase = 300.0f;
        m.max_cloudbase = c.max;
        rig.panel.setMinMax(m);
        EXPECT_FLOAT_EQ(rig.panel.cloudBaseState().max_cb, c.top);
        EXPECT_FLOAT_EQ(rig.panel.cloudBaseState().actual_max_cb, c.max);
    }
}

TEST(ClientPanelMidnight, OneRequestADayOnTheSecondCallAfterTheHourTurns) {
    // Two days of 10-second calls from 22:00, hour by hour.
    MidnightRule rule;
    std::vector<int> requests;
    for (int call = 0; call < 2 * 8640; ++call) {
        const int secondOfDay = (22 * 3600 + call * 10) % 86400;
        if (rule.tick(secondOfDay / 3600)) requests.push_back(call);
    }
    const int firstAtMidnight = 2 * 360;  // 22:00 + 2 h
    EXPECT_EQ(requests, (std::vector<int>{firstAtMidnight + 1, firstAtMidnight + 8640 + 1}));

    // Started after midnight, it makes none that day.
    MidnightRule late;
    int lateRequests = 0;
    for (int call = 0; call < 8000; ++call) {
        if (late.tick((30 + call * 10) / 3600)) ++lateRequests;
    }
    EXPECT_EQ(lateRequests, 0);
}

TEST(ClientPanelMidnight, ThePanelAsksOnItsClockTenToTwentySecondsAfterMidnight) {
    const qnd::test::ScopedTimeZone zone("UTC");
    PanelRig rig(QStringLiteral("client-midnight"), utc(2026, 3, 14, 23, 59, 0));
    std::vector<double> asked;
    rig.panel.setResetRequest([&] { asked.push_back(rig.clock.now()); });
    rig.clock.advanceTo(utc(2026, 3, 15, 0, 2, 0));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_GE(asked[0], utc(2026, 3, 15, 0, 0, 10));
    EXPECT_LE(asked[0], utc(2026, 3, 15, 0, 0, 20));

    PanelRig late(QStringLiteral("client-midnight-late"), utc(2026, 3, 15, 0, 0, 5));
    int lateAsked = 0;
    late.panel.setResetRequest([&] { ++lateAsked; });
    late.clock.advanceTo(utc(2026, 3, 15, 0, 2, 0));
    EXPECT_EQ(lateAsked, 0);
}

TEST(ClientWindRunRose, AnEmptyRecordDrawsNoSpokesAndNoVector) {
    const DialGeometry g = DialGeometry::of(QPointF(300, 260), 120);
    WindRunData run;
    run.live_windrun = 12.0f;  // blowing, but nothing recorded yet
    EXPECT_TRUE(ClientWindRunDial::spokes(g, run).empty());

    QImage image(720, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        GaugeCanvas canvas(painter, QRectF(0, 0, 720, 400));
        ClientWindRunDial::draw(canvas, QPointF(300, 260), 120, run, 0, GaugeLook());
    }
    // No red live vector anywhere: a red pixel has far more red than blue or green.
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80) ++red;
        }
    }
    EXPECT_EQ(red, 0);

    run.windrun_max = 20.0f;
    run.windrun_buckets[90] = 20.0f;
    const auto lines = ClientWindRunDial::spokes(g, run);
    ASSERT_EQ(lines.size(), 361u);
    EXPECT_DOUBLE_EQ(lines[90].length, 50.0);     // the longest 10 points inside the ring
    EXPECT_DOUBLE_EQ(lines.back().length, 30.0);  // the live vector, 12 of 20
}

/// The pixels of the dials' blue rings in the panel's picture.
int bluePixels(const QImage& image) {
    int blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qBlue(p) > 180 && qRed(p) < 80) ++blue;
        }
    }
    return blue;
}

TEST(ClientPanelDrawing, ShowsOnlyTheLostConnectionText) {
    PanelRig rig(QStringLiteral("client-lost"));
    rig.panel.updateData(clientpaneltest::fullWeather(), WindRunData{});
    rig.panel.force_redraw();
    EXPECT_GT(bluePixels(rig.panel.image()), 0);  // the rings
    rig.panel.setLostConnection();
    rig.clock.advance(1.0);
    EXPECT_EQ(bluePixels(rig.panel.image()), 0);
}

// Gauges from before would pass for what the server says now: while its replies
// cannot be read, the panel shows a text of its own in their place, not the
// searching one, and the gauges come back with the next readable reply.
TEST(ClientPanelDrawing, WhileRepliesAreUnreadableShowsItsOwnTextInPlaceOfTheGauges) {
    PanelRig searching(QStringLiteral("client-searching"));
    searching.clock.advance(1.0);
    PanelRig rig(QStringLiteral("client-unreadable"));
    rig.panel.updateData(clientpaneltest::fullWeather(), WindRunData{});
    rig.panel.force_redraw();
    ASSERT_GT(bluePixels(rig.panel.image()), 0);

    rig.panel.setRepliesUnreadable(true);
    rig.clock.advance(1.0);
    EXPECT_EQ(bluePixels(rig.panel.image()), 0);
    EXPECT_NE(rig.panel.image(), searching.panel.image());

    rig.panel.setRepliesUnreadable(false);
    rig.clock.advance(1.0);
    EXPECT_GT(bluePixels(rig.panel.image()), 0);
}

// The client draws up to 15 frames a second for months: a frame that leaves its
// painter unhappy floods the console with a warning each time.
TEST(ClientPanelDrawing, FramesDrawWithoutPainterWarnings) {
    PanelRig rig(QStringLiteral("client-quiet"));
    qnd::test::ConsoleCapture console;
    rig.clock.advance(1.0);  // looking for the server
    rig.panel.updateData(clientpaneltest::fullWeather(), WindRunData{});
    rig.panel.force_redraw();
    rig.clock.advance(1.0);  // the gauges
    rig.panel.setLostConnection();
    rig.clock.advance(1.0);  // the lost-connection text
    EXPECT_EQ(console.lines, QStringList()) << console.lines.join(QLatin1Char('\n')).toStdString();
}

TEST(ClientPanelDrawing, SettledPanelMatchesItsReference) {
    QLocale saved;
    QLocale::setDefault(QLocale::c());
    PanelRig rig(QStringLiteral("client-reference"));
    ClientMinMax m;
    m.min_temp = 6.1f, m.max_temp = 13.4f;
    m.min_dew = 4.0f, m.max_dew = 8.2f;
    m.min_windchill = 3.5f, m.max_windchill = 13.4f;
    m.min_heatindex = 6.1f, m.max_heatindex = 13.4f;
    m.min_rh = 64.0f, m.max_rh = 93.0f;
    m.min_int_temp = 19.0f, m.max_int_temp = 21.5f;
    m.min_int_hum = 40.0f, m.max_int_hum = 48.0f;
    m.min_precipitation = 0.0f, m.max_precipitation = 0.8f;
    m.min_cum_precipitation = 0.0f, m.max_cum_precipitation = 0.6f;
    m.min_pressure = 1009.8f, m.max_pressure = 1014.0f;
    m.min_cloudbase = 1500.0f, m.max_cloudbase = 2600.0f;
    WindRunData run;
    for (int degree = 180; degree < 300; ++degree) {
        run.windrun_buckets[degree] = 0.3f * static_cast<float>(300 - degree);
    }
    run.windrun_max = 36.0f;
    run.live_bucket = 225;
    run.live_windrun = 14.0f;
    rig.panel.setMinMax(m);
    // The slow averages rest where they start, so that a few hundred ticks settle
    // every value.
    ClientWeather w = clientpaneltest::fullWeather();
    w.average_windspeed_in_KMH = 0.0f;
    w.average_winddirection = 0.0f;
    rig.panel.updateData(w, run);
    // Settle without the clock: ticks by hand, then one full frame.
    for (int i = 0; i < 1500; ++i) rig.panel.integrationTick();
    rig.panel.force_redraw();
    EXPECT_TRUE(clientpaneltest::matchesReference(rig.panel.image(), QStringLiteral("panel")));
    QLocale::setDefault(saved);
}

}  // namespace
