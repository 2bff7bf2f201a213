#include "client/panel/client_panel_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>
#include <cstdlib>

#include "support/ReferenceImage.h"
#include "support/TestSupport.h"

namespace clientpaneltest {

std::unique_ptr<qnd::Defaults> clientDefaults(const QString& name, bool showSolar) {
    auto defaults = std::make_unique<qnd::Defaults>(qnd::test::makeScratchFolder(name) +
                                                    QStringLiteral("/QNDClient.conf"));
    defaults->registerDefaults(QVariantMap{
        {QStringLiteral("UnitsMenu"), QStringLiteral("0")},
        {QStringLiteral("WSUnitsMenu"), QStringLiteral("0")},
        {QStringLiteral("HeightUnitsMenu"), QStringLiteral("0")},
        {QStringLiteral("ShadowsCB"), QStringLiteral("1")},
        {QStringLiteral("ThermoBlueCB"), QStringLiteral("YES")},
        {QStringLiteral("ShowSolar"), showSolar ? QStringLiteral("YES") : QStringLiteral("NO")},
        {QStringLiteral("tempGaugeMaxF"), QStringLiteral("100")},
        {QStringLiteral("tempGaugeMaxC"), QStringLiteral("20")},
    });
    return defaults;
}

qnd::client::ClientWeather fullWeather() {
    qnd::client::ClientWeather w;
    w.ext_temperature_in_C = 11.5f, w.got_ext_temperature = 1;
    w.ext_humidity = 82, w.got_ext_hum = 1;
    w.int_temperature_in_C = 20.5f, w.got_int_temperature = 1;
    w.int_humidity = 45, w.got_int_hum = 1;
    w.dewpoint_in_C = 8.5f, w.got_dewpoint = 1;
    w.rel_pressure_in_MB = 1013.2f, w.got_rel_pressure = 1;
    w.precipitation_in_mm_per_hour = 0.4f, w.got_precipitation_per_hour = 1;
    w.precipitation_in_mm_24hour = 0.6f, w.got_precipitation_per_24hour = 1;
    w.windspeed_in_KMH = 14.0f, w.got_windspeed = 1;
    w.winddirection_in_degrees = 225.0f, w.got_winddirection = 1;
    w.windchill_in_C = 9.8f, w.got_windchill = 1;
    w.average_windspeed_in_KMH = 11.0f;
    w.windspeed_gust_15_minutes_KMH = 23.0f;
    w.average_winddirection = 240.0f;
    w.good_comms = 1200, w.bad_comms = 3, w.implausible_data = 1;
    return w;
}

PanelRig::PanelRig(const QString& name, double start_s, bool showSolar)
    : settings(clientDefaults(name, showSolar)), clock(start_s), panel(*settings, clock) {}

::testing::AssertionResult matchesReference(const QImage& image, const QString& name) {
    return qnd::test::matchesReferenceImage(image, QStringLiteral("tests/client/panel/reference"),
                                            name, QStringLiteral("client-actual-"));
}

}  // namespace clientpaneltest
