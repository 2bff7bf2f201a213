/*
 * Checks wind speed, pressure, dew point, temperature and wind chill in place against a lower and
 * an upper bound, and leaves the other working values untouched.
 */
#include "core/sampling/SamplingWorkingValues.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text) {
    // A free function has no class context of its own, so it is named here; a text without a
    // translation comes back unchanged.
    return QCoreApplication::translate("SamplingCycle", text);
}

}  // namespace

// `log` must hold a callable: an empty one throws at the first replacement.
void fixUpData(SamplingWorkingValues& v, const std::function<void(const QString&)>& log) {
    // Each test is the negation of the range it guards, so that a value that is not
    // a number is replaced by the first test of its quantity.
    const auto clamp = [&log](float& value, bool inRange, float replacement, const char* text) {
        if (inRange) return;
        value = replacement;
        log(tr(text));
    };
    // NaN fails here, is logged as too high and becomes 0, which passes the next test, so a
    // quantity logs at most once.
    clamp(v.windspeed, v.windspeed <= 350.0f, 0.0f,
          "Received wind speed greater than 350km/h, setting to default value");
    clamp(v.windspeed, v.windspeed >= 0.0f, 0.0f,
          "Received wind speed less than 0km/h, setting to default value");
    clamp(v.pressure, v.pressure >= 600.0f, 1000.0f,
          "Received pressure less than 600 mb, setting to default value");
    clamp(v.pressure, v.pressure <= 2000.0f, 1000.0f,
          "Received pressure greater than 2000 mb, setting to default value");
    clamp(v.dewpoint, v.dewpoint <= 100.0f, 10.0f,
          "Received dew point greater than 100°C, setting to default value");
    clamp(v.dewpoint, v.dewpoint >= -100.0f, 10.0f,
          "Received dew point less than -100°C, setting to default value");
    clamp(v.temperature, v.temperature <= 100.0f, 10.0f,
          "Received temperature greater than 100°C, setting to default value");
    clamp(v.temperature, v.temperature >= -100.0f, 10.0f,
          "Received temperature less than -100°C, setting to default value");
    // Not worked out again after a replacement above: a temperature of 150 becomes 10, while a
    // wind chill of -20 stays.
    clamp(v.windchill, v.windchill <= 100.0f, 10.0f,
          "Received windchill greater than 100°C, setting to default value");
    clamp(v.windchill, v.windchill >= -100.0f, 10.0f,
          "Received windchill less than -100°C, setting to default value");
}
