/*
 * Keeps the latest station reading and serves it whole or as single converted quantities. On each
 * driver update one local reading is refreshed, stored under the mutex and then passed to the data
 * server, the panels and the adaptive-sampling check. Readers first take their own copy and do
 * flag tests and conversions on that, with no lock held. carries() and convertedOf() switch over
 * the same set of codes, so a code added to one needs its counterpart in the other.
 */
#include "core/sampling/RealTimeUpdates.h"

#include <QMutexLocker>

#include "core/sampling/AdaptiveSampling.h"
#include "core/sampling/RealTimeSinks.h"
#include "core/stationhost/StationHostController.h"
#include "core/stationhost/StationPlugInManager.h"
#include "drivers/api/StationPlugInManagerAPI.h"
#include "store/WeatherAlgorithms.h"

namespace {
// The heat index and cloud base calculations below are fed Fahrenheit, while the reading holds
// Celsius: 20 becomes 68.
float celsiusToFahrenheit(float c) {
    return c * 9.0f / 5.0f + 32.0f;
}
constexpr double kFeetToMetres = 0.3048;
}  // namespace

RealTimeUpdates::RealTimeUpdates(StationHostController* controller) : controller_(controller) {}

void RealTimeUpdates::setPanels(CurrentConditionsPanel* screen, CurrentConditionsPanel* web) {
    // Plain pointers, read by the driver thread without a lock, unlike the atomic server_.
    screen_ = screen;
    web_ = web;
}

void RealTimeUpdates::updateImmediateWeather() {
    // The only writer is this thread, so the copy taken here is still current
    // when the refreshed record is put back.
    WeatherReading reading = immediateWeather();
    // The host works on the local copy, so readers are not blocked meanwhile, and a field it
    // leaves alone keeps its previous value. Without a host the previous reading is passed on
    // again.
    if (host_) host_->getImmediateWeather(reading);
    {
        // Stored before the consumers are called, so one that reads the live copy back already
        // finds this reading. The lock covers the assignment alone.
        QMutexLocker lock(&mutex_);
        controller_hw_weather = reading;
    }
    // Loaded once, so the null test and the call use the same pointer even if setDataServer()
    // changes it in between.
    if (LiveDataServer* server = server_.load()) server->updateCurrentWeather(reading);
    if (screen_) screen_->updateData(reading);
    if (web_) web_->updateData(reading);
    if (sampling_) sampling_->handleAdaptiveSampling(reading);
}

void RealTimeUpdates::getImmediateHWWeather(WeatherReading& place) const {
    place = immediateWeather();
}

WeatherReading RealTimeUpdates::immediateWeather() const {
    // The returned copy is made before the lock is released, so it holds one complete refresh.
    QMutexLocker lock(&mutex_);
    return controller_hw_weather;
}

double RealTimeUpdates::convert(float value, DataTypeCode code) const {
    // Without a controller the value passes through in the reading's own unit.
    return controller_ ? controller_->convert(value, code) : value;
}

float RealTimeUpdates::getRealTimeDataConverted(DataTypeCode code) const {
    return convertedOf(immediateWeather(), code);
}

std::optional<float> RealTimeUpdates::measuredRealTimeDataConverted(DataTypeCode code) const {
    // One copy serves both the flag test and the conversion. Two separate reads could pair the
    // flag of one refresh with the value of the next.
    const WeatherReading w = immediateWeather();
    if (!carries(w, code)) return std::nullopt;
    return convertedOf(w, code);
}

bool RealTimeUpdates::carries(const WeatherReading& w, DataTypeCode code) {
    switch (code) {
        case DataType::Temperature:
            return w.got_ext_temperature;
        case DataType::Dewpoint:
            return w.got_dewpoint;
        case DataType::WindChill:
            return w.got_windchill;
        case DataType::Pressure:
            return w.got_rel_pressure;
        // The gusts come from the wind speed's sensor and carry no flag of their own.
        case DataType::WindSpeed:
        case DataType::Gust:
            return w.got_windspeed;
        case DataType::WindDirection:
        case DataType::AverageWindDirection:
            return w.got_winddirection;
        case DataType::AverageWindSpeed:
            return w.got_average_windspeed;
        case DataType::RainRate:
            return w.got_precipitation_per_hour;
        case DataType::Rain24Hours:
            return w.got_precipitation_per_24hour;
        case DataType::Humidity:
            return w.got_ext_hum;
        case DataType::IndoorHumidity:
            return w.got_int_hum;
        case DataType::IndoorTemperature:
            return w.got_int_temperature;
        case DataType::HeatIndex:
            return w.got_ext_temperature && w.got_ext_hum;
        case DataType::CloudBase:
            return w.got_ext_temperature && w.got_dewpoint;
        case DataType::SolarRadiation:
            return w.got_solar_radiation;
        case DataType::UVIndex:
            return w.got_uv_index;
        default:
            return false;
    }
}

float RealTimeUpdates::convertedOf(const WeatherReading& w, DataTypeCode code) const {
    double result = 0.0;
    switch (code) {
        case DataType::Temperature:
            result = convert(w.ext_temperature_in_C, code);
            break;
        case DataType::Dewpoint:
            result = convert(w.dewpoint_in_C, code);
            break;
        case DataType::WindChill:
            result = convert(w.windchill_in_C, code);
            break;
        case DataType::Pressure:
            result = convert(w.rel_pressure_in_MB, code);
            break;
        case DataType::WindSpeed:
            result = convert(w.windspeed_in_KMH, code);
            break;
        case DataType::WindDirection:
            result = convert(w.winddirection_in_degrees, code);
            break;
        case DataType::RainRate:
            result = convert(w.precipitation_in_mm_per_hour, code);
            break;
        case DataType::Humidity:
            // Humidity bypasses convert() and is returned as the plain number in the reading.
            result = static_cast<float>(w.ext_humidity);
            break;
        case DataType::IndoorHumidity:
            result = static_cast<float>(w.int_humidity);
            break;
        case DataType::IndoorTemperature:
            result = convert(w.int_temperature_in_C, code);
            break;
        case DataType::Gust:
            result = convert(w.windgust_in_KMH_10_mins, code);
            break;
        case DataType::Rain24Hours: {
            // The station's own daily total comes first, then the store's figure, and with neither
            // the result stays 0.0. measuredRealTimeDataConverted() does not reach the store's
            // figure, because carries() requires the same flag.
            if (w.got_precipitation_per_24hour) {
                result = convert(w.precipitation_in_mm_24hour, code);
            } else if (QNDDataManagerAPI* store =
                           controller_ ? controller_->stationDataManager() : nullptr) {
                result = store->getDailyRain();  // already in the user's unit
            }
            break;
        }
        case DataType::HeatIndex: {
            // The result is taken as Fahrenheit and brought back to Celsius before conversion: 104
            // gives 72 × 5/9 = 40. It is converted under the Temperature code, so it comes out in
            // the same unit as the temperature.
            const float hi = WeatherAlgorithms::calcHeatIndex(
                celsiusToFahrenheit(w.ext_temperature_in_C), static_cast<float>(w.ext_humidity));
            result = convert(static_cast<float>((hi - 32.0f) * 0.5555555555555556),
                             DataType::Temperature);
            break;
        }
        case DataType::CloudBase: {
            result = WeatherAlgorithms::calcCloudBase(celsiusToFahrenheit(w.ext_temperature_in_C),
                                                      celsiusToFahrenheit(w.dewpoint_in_C));
            QNDDataManagerAPI* store = controller_ ? controller_->stationDataManager() : nullptr;
            // The cloud base is in feet and is scaled here instead of through convert(): with unit
            // setting 0, 1000 becomes 304.8. Without a store it stays in feet.
            if (store && store->get_units(DataType::CloudBase) == 0) result *= kFeetToMetres;
            break;
        }
        case DataType::SolarRadiation:
            result = convert(w.solar_radiation_WM2, code);
            break;
        case DataType::UVIndex:
            result = convert(w.uv_index, code);
            break;
        case DataType::AverageWindDirection:
            result = convert(w.average_winddirection, code);
            break;
        case DataType::AverageWindSpeed:
            result = convert(w.average_windspeed_in_KMH, code);
            break;
        default:
            // The result stays 0.0, which a caller cannot tell from a real zero;
            // measuredRealTimeDataConverted() returns no value for such codes.
            break;
    }
    // The arithmetic above is gathered in double and narrowed to float once, here.
    return static_cast<float>(result);
}
