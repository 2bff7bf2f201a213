// The animation step: how far each display value moves on one tick of the screen
// and of the web panel, directions turning the short way round, and north kept as
// 360.

#include "gauges/panel/GaugeEasing.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Field {
    const char* name;
    float PanelValues::*display;
    std::function<void(PanelValues&, float)> setTarget;
};

TEST(GaugeEasingTest, EachDisplayValueMovesItsShareOfTheWayOnATick) {
    // From 0 toward a target of 8: the share each value moves on one tick.
    struct Case {
        Field field;
        float screenShare;
        float webShare;
    };
    const auto plain = [](float PanelValues::*target) {
        return [target](PanelValues& v, float t) { v.*target = t; };
    };
    const auto whole = [](std::int32_t PanelValues::*target) {
        return [target](PanelValues& v, float t) { v.*target = static_cast<std::int32_t>(t); };
    };
    const std::vector<Case> cases = {
        {{"average wind speed", &PanelValues::external_windspeed_average_display,
          plain(&PanelValues::external_windspeed_average)},
         1.0f / 1600,
         1.0f / 80},
        {{"wind speed", &PanelValues::external_windspeed_display,
          plain(&PanelValues::external_windspeed)},
         1.0f / 40,
         1.0f / 2},
        {{"solar average", &PanelValues::solar_average_display, plain(&PanelValues::solar)},
         1.0f / 4800,
         1.0f / 120},
        {{"solar", &PanelValues::solar_display, plain(&PanelValues::solar)}, 1.0f / 120, 1.0f / 2},
        {{"outside temperature", &PanelValues::external_temperature_display,
          plain(&PanelValues::external_temperature)},
         1.0f / 40,
         1.0f / 2},
        {{"heat index", &PanelValues::heat_index_display, plain(&PanelValues::heat_index)},
         1.0f / 40,
         1.0f / 2},
        {{"cloud base", &PanelValues::cloud_base_display, plain(&PanelValues::cloud_base)},
         1.0f / 40,
         1.0f / 2},
        {{"outside humidity", &PanelValues::external_humidity_display,
          whole(&PanelValues::external_humidity)},
         1.0f / 40,
         1.0f / 2},
        {{"dew point", &PanelValues::external_dewpoint_display,
          plain(&PanelValues::external_dewpoint)},
         1.0f / 40,
         1.0f / 2},
        {{"indoor temperature", &PanelValues::internal_temperature_display,
          plain(&PanelValues::internal_temperature)},
         1.0f / 40,
         1.0f / 2},
        {{"indoor humidity", &PanelValues::internal_humidity_display,
          whole(&PanelValues::internal_humidity)},
         1.0f / 40,
         1.0f / 2},
        {{"wind chill", &PanelValues::external_windchill_display,
          plain(&PanelValues::external_windchill)},
         1.0f / 40,
         1.0f / 2},
        {{"rain rate", &PanelValues::external_precipitation_h_display,
          plain(&PanelValues::external_precipitation_h)},
         1.0f / 40,
         1.0f / 2},
        // The web panel shows today's rain as it is.
        {{"daily rain", &PanelValues::external_precipitation_24h_display,
          plain(&PanelValues::external_precipitation_24h)},
         1.0f / 40,
         1.0f},
        {{"UV", &PanelValues::uv_display, plain(&PanelValues::uv)}, 1.0f / 40, 1.0f / 2},
    };
    for (const Case& c : cases) {
        for (const bool web : {false, true}) {
            PanelValues v;
            c.field.setTarget(v, 8.0f);
            GaugeEasing::integrate(v, web);
            EXPECT_FLOAT_EQ(v.*c.field.display, 8.0f * (web ? c.webShare : c.screenShare))
                << c.field.name << (web ? " (web)" : " (screen)");
        }
    }
}

TEST(GaugeEasingTest, ValuesMoveTowardTargetsBelowAndStayOnTargetsReached) {
    struct Case {
        float display;
        float target;
        float k;
        float after;
    };
    const std::vector<Case> cases = {
        {9.0f, 10.0f, 40.0f, 9.025f},  // 1.0 below rises by 0.025 on the screen
        {9.0f, 10.0f, 2.0f, 9.5f},     // and by 0.5 on the web panel
        {10.0f, 6.0f, 40.0f, 9.9f},    // from above it falls the same way
        {-3.0f, -3.0f, 40.0f, -3.0f},  // on target it stays
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(GaugeEasing::toward(c.display, c.target, c.k), c.after)
            << c.display << " toward " << c.target;
    }
}

TEST(GaugeEasingTest, DirectionsTurnTheShortWayAndNorthIs360) {
    struct Case {
        float display;
        float target;
        float k;
        float after;
    };
    const std::vector<Case> cases = {
        {350.0f, 10.0f, 40.0f, 350.5f},  // through north, not the long way round
        {359.8f, 10.0f, 2.0f, 4.9f},     // past 360 it wraps to small values
        {10.0f, 350.0f, 40.0f, 9.5f},    // and the other way
        {2.0f, 358.0f, 2.0f, 360.0f},    // reaching exactly 0 is kept as 360
        {0.0f, 0.0f, 40.0f, 360.0f},     // a display at 0 becomes 360
        {90.0f, 270.0f, 2.0f, 360.0f},   // half a turn goes back through north (-180)
        {360.0f, 0.0f, 40.0f, 360.0f},   // north, drawn as 360, stays on a north wind
        {360.0f, 10.0f, 40.0f, 0.25f},   // and turns the short way off it
        {360.0f, 350.0f, 40.0f, 359.75f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GaugeEasing::angleToward(c.display, c.target, c.k), c.after, 1e-3)
            << c.display << " toward " << c.target;
    }
}

TEST(GaugeEasingTest, BothWindDirectionsTurnInOneStep) {
    PanelValues v;
    v.external_winddirection_display = 350.0f;
    v.external_winddirection = 10.0f;
    v.external_winddirection_average_display = 350.0f;
    v.external_winddirection_average = 10.0f;
    GaugeEasing::integrate(v, false);
    EXPECT_FLOAT_EQ(v.external_winddirection_display, 350.5f);
    EXPECT_FLOAT_EQ(v.external_winddirection_average_display, 350.0f + 20.0f / 1600.0f);
}

}  // namespace
