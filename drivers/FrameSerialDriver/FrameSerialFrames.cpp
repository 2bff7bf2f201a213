// The frame layer: bytes into frames, frames into the published reading.

#include "drivers/FrameSerialDriver/FrameSerialDriver.h"
#include "drivers/FrameSerialDriver/FrameSerialSettingKeys.h"
#include "drivers/FrameSerialDriver/WMRFrames.h"
#include "platform/Defaults.h"

namespace {

constexpr std::uint8_t kSyncByte = 0xFF;
// Turns m/s into km/h: 10 m/s becomes 36 km/h.
constexpr double kMsToKmh = 3.6;

// Both bounds are excluded, so exactly -150.0 or 100.0 is rejected. A NaN fails both comparisons
// and is rejected too.
bool inTemperatureWindow(double t) {
    return t > -150.0 && t < 100.0;
}

// Read from the settings at each rain frame. A stored 0 becomes 1, because decodeRain() divides by
// the result.
double rainMultiplier() {
    const double m = qnd::Defaults::standard().get(wmr::settings::kRainMultiplier);
    return m == 0.0 ? 1.0 : m;
}

}  // namespace

void FrameSerialDriver::collectByte(std::uint8_t byte) {
    if (sync != 2) {
        // Only two 0xFF in a row open a frame; any other byte in between starts the count again.
        // For FF FF 00, sync goes 0, 1, 2 and the 00 is then stored as the type byte. Once inside
        // a frame, 0xFF is ordinary data.
        sync = byte == kSyncByte ? sync + 1 : 0;
        return;
    }
    buff[static_cast<std::size_t>(windex)] = byte;
    // windex is still the index of the byte just stored, not the count of bytes, and the decoders
    // compare it with the index of the checksum. Incrementing it before this call would make them
    // run one byte too early.
    const int finished = decodeData(buff.data(), windex);
    ++windex;
    // Every frame ends well inside the buffer; a full buffer would mean a frame
    // that never ends, which the decoders do not make.
    if (finished != 0 || windex >= static_cast<int>(buff.size())) {
        // Reached by each finished frame, also one with a failed checksum or a type that is not
        // decoded. Both windex and sync must go back to 0, or the next frame's type byte would not
        // land in buff[0].
        updateTimeOfLastSample();
        windex = 0;
        sync = 0;
    }
}

int FrameSerialDriver::decodeData(const std::uint8_t* buffer, int length) {
    // Called again for each byte of a frame. buffer[0] does not change meanwhile, so the same
    // decoder is asked until it returns non-zero.
    switch (buffer[0]) {
        case wmr::kWind:
            return decodeWind(buffer, length);
        case wmr::kRain:
            return decodeRain(buffer, length);
        case wmr::kExtraThermoHygro:
            return decodeIndoorThermoHygro(buffer, length);
        case wmr::kOutdoorThermoHygro:
            return decodeOutdoorThermoHygro(buffer, length);
        case wmr::kExtraThermo:
            return decodeOutdoorThermo(buffer, length);
        case wmr::kOldIndoor:
            return decodeIndoorThermoHygroBaro();
        case wmr::kIndoorThermoHygroBaro:
            return decodeNewIndoorThermoHygroBaro(buffer, length);
        default:
            // The remaining bytes of such a frame are then skipped by collectByte() while it looks
            // for the next sync pair.
            return 1;  // not decoded: finished at its type byte
    }
}

// On a mismatch the decoders return 1 without touching readings or timers: the frame is over, but
// it does not count as a sign of life from its sensor.
bool FrameSerialDriver::frameIsGood(const std::uint8_t* buffer, int length) {
    if (wmr::checksumMatches(buffer, length)) return true;
    ++checksum_errors;
    return false;
}

// fail_counter is the sensor's own error count; null means that only the overall count of
// implausible data goes up.
void FrameSerialDriver::failed(std::int32_t* fail_counter) {
    ++hw_weather.implausible_data;
    if (fail_counter) ++*fail_counter;
}

bool FrameSerialDriver::takeTemperature(double t, float& field, bool& flag,
                                        std::int32_t* fail_counter) {
    if (inTemperatureWindow(t)) {
        field = static_cast<float>(t);
        flag = true;
        passed();
        return true;
    }
    // The field keeps its last accepted value and only the flag tells that it no longer holds, so
    // a reader must check the flag first.
    flag = false;
    failed(fail_counter);
    return false;
}

bool FrameSerialDriver::takeHumidity(int h, std::int32_t& field, bool& flag,
                                     std::int32_t* fail_counter) {
    // 100 still passes, 101 does not. As with temperatures, a rejected value leaves the old one in
    // the field and clears the flag.
    if (h <= 100) {
        field = h;
        flag = true;
        passed();
        return true;
    }
    flag = false;
    failed(fail_counter);
    return false;
}

int FrameSerialDriver::decodeWind(const std::uint8_t* buffer, int length) {
    // The index is dereferenced without a check, so each type decoded this way must have one in
    // the frame table.
    const int last = *wmr::checksumIndex(wmr::kWind);
    if (length < last) return 0;
    if (!frameIsGood(buffer, last)) return 1;
    // Restarted as soon as the checksum holds, before the values are judged: an implausible
    // reading still shows that the sensor is sending.
    WindTimer = now();
    WeatherReading& w = hw_weather;
    const wmr::WindFields f = wmr::windFields(buffer);

    const double gust = f.gust_ms * kMsToKmh;
    // The window is in km/h and excludes its ends: a gust of 50 m/s gives 180 and is rejected. The
    // published wind speed is the gust; the average goes to its own field.
    if (gust > -1.0 && gust < 180.0) {
        w.windspeed_in_KMH = static_cast<float>(gust);
        w.average_windspeed_in_KMH = static_cast<float>(f.average_ms * kMsToKmh);
        w.got_windspeed = true;
        w.got_average_windspeed = true;
        passed();
    } else {
        w.got_windspeed = false;
        failed(&windspeed_sensor_fails);
    }

    const double direction = f.direction_deg;
    // 0 and 360 both pass. A rejected direction counts on the same error counter as a rejected
    // speed, so one frame can add two.
    if (direction > -1.0 && direction < 361.0) {
        w.winddirection_in_degrees = static_cast<float>(direction);
        w.got_winddirection = true;
        first_wind_dir = false;
        passed();
    } else {
        w.got_winddirection = false;
        failed(&windspeed_sensor_fails);
        if (!qnd::Defaults::standard().get(wmr::settings::kDontSendWind)) {
            // Logs when the count is 0, then counts 1 to 299 and wraps, giving one line per 300
            // invalid directions. Valid directions in between do not reset the count.
            if (wind_error_count == 0 && myController) {
                myController->logString(
                    localised("Invalid wind direction! Check anemometer, wiring and batteries."));
            }
            wind_error_count = (wind_error_count + 1) % kWindErrorPacing;
        }
    }

    // Combines this frame's wind with the temperature of the last outside frame, so both flags
    // must hold.
    if (w.got_windspeed && w.got_ext_temperature && myController) {
        w.windchill_in_C =
            myController->calcWindChillInC(w.ext_temperature_in_C, w.windspeed_in_KMH);
        w.got_windchill = true;
    }
    updateGusts(w.got_windspeed);
    return 1;
}

int FrameSerialDriver::decodeRain(const std::uint8_t* buffer, int length) {
    const int last = *wmr::checksumIndex(wmr::kRain);
    if (length < last) return 0;
    if (!frameIsGood(buffer, last)) return 1;
    RainTimer = now();
    WeatherReading& w = hw_weather;
    const wmr::RainFields f = wmr::rainFields(buffer);
    const double multiplier = rainMultiplier();
    // A multiplier of 2 turns 10 mm into 5 mm. The windows below apply to the divided values: a
    // raw rate of 1200 mm/h passes as 600.
    const double total = f.total_mm / multiplier;
    const double rate = f.rate_mm_per_hour / multiplier;

    if (total > -0.5) {
        w.total_rain_in_mm = static_cast<float>(total);
        w.got_total_rain = true;
        passed();
    } else {
        w.got_total_rain = false;
        failed(nullptr);
    }

    if (rate > -1.0 && rate < 998.0) {
        w.precipitation_in_mm_per_hour = static_cast<float>(rate);
        w.got_precipitation_per_hour = true;
        // Only an accepted rate may reach the peak; an outlier must not be recorded there.
        updateRainRatePeak(static_cast<float>(rate));
        passed();
    } else {
        w.got_precipitation_per_hour = false;
        failed(&precipitation_in_mm_per_hour_sensor_fails);
    }
    return 1;
}

int FrameSerialDriver::decodeIndoorThermoHygro(const std::uint8_t* buffer, int length) {
    const int last = *wmr::checksumIndex(wmr::kExtraThermoHygro);
    if (length < last) return 0;
    if (!frameIsGood(buffer, last)) return 1;
    // Selects the slot in both T1toT8 and H1toH8, so it must stay within the bounds of both
    // arrays.
    const int n = wmr::extraSensorIndex(buffer);
    SensorValue& t = hw_weather.T1toT8[n];
    takeTemperature(wmr::temperatureField(buffer), t.value, t.valid, nullptr);
    SensorValue& h = hw_weather.H1toH8[n];
    const int humidity = wmr::humidityField(buffer);
    // Same limit as takeHumidity(), written out because this slot holds a float and not an
    // integer.
    if (humidity <= 100) {
        h.value = static_cast<float>(humidity);
        h.valid = true;
        passed();
    } else {
        h.valid = false;
        failed(nullptr);
    }
    return 1;
}

int FrameSerialDriver::decodeOutdoorThermoHygro(const std::uint8_t* buffer, int length) {
    const int last = *wmr::checksumIndex(wmr::kOutdoorThermoHygro);
    if (length < last) return 0;
    if (!frameIsGood(buffer, last)) return 1;
    ExtTempHygroTimer = now();
    // The flag is cleared along with the log line, so the return of the sensor is reported once
    // per outage and not at each frame.
    if (ExtTempMissing) {
        if (myController) {
            myController->logString(mainLocalised(
                "FrameSerialDriver - External temperature/hygro sensor is now being received."));
        }
        ExtTempMissing = false;
    }
    WeatherReading& w = hw_weather;
    takeTemperature(wmr::temperatureField(buffer), w.ext_temperature_in_C, w.got_ext_temperature,
                    &ext_temp_sensor_fails);
    if (takeHumidity(wmr::humidityField(buffer), w.ext_humidity, w.got_ext_hum,
                     &ext_hum_sensor_fails)) {
        ExtTempHygroTimer = now();
    }
    // Both flags were just set from this frame, so the dew point never mixes values of two
    // different frames.
    if (w.got_ext_temperature && w.got_ext_hum && myController) {
        w.dewpoint_in_C = myController->calcDewpointInC(static_cast<float>(w.ext_humidity),
                                                        w.ext_temperature_in_C);
        w.got_dewpoint = true;
    }
    return 1;
}

int FrameSerialDriver::decodeOutdoorThermo(const std::uint8_t* buffer, int length) {
    const int last = *wmr::checksumIndex(wmr::kExtraThermo);
    if (length < last) return 0;
    if (!frameIsGood(buffer, last)) return 1;
    // Carries a temperature only; the humidity slot of the same sensor is left as it is.
    SensorValue& t = hw_weather.T1toT8[wmr::extraSensorIndex(buffer)];
    takeTemperature(wmr::temperatureField(buffer), t.value, t.valid, nullptr);
    return 1;
}

// Ends the frame at its type byte without reading any value, which is why it needs neither buffer
// nor length.
int FrameSerialDriver::decodeIndoorThermoHygroBaro() {
    return 1;
}

int FrameSerialDriver::decodeNewIndoorThermoHygroBaro(const std::uint8_t* buffer, int length) {
    const int last = *wmr::checksumIndex(wmr::kIndoorThermoHygroBaro);
    if (length < last) return 0;
    if (!frameIsGood(buffer, last)) return 1;
    IntTempHygroBaroTimer = now();
    WeatherReading& w = hw_weather;
    takeTemperature(wmr::temperatureField(buffer), w.int_temperature_in_C, w.got_int_temperature,
                    nullptr);
    takeHumidity(wmr::humidityField(buffer), w.int_humidity, w.got_int_hum, nullptr);
    const double p = wmr::pressureField(buffer);
    // Temperature, humidity and pressure are judged separately, so one rejected value does not
    // hold back the others. Exactly 800 or 1200 is rejected.
    if (p > 800.0 && p < 1200.0) {
        w.rel_pressure_in_MB = static_cast<float>(p);
        w.got_rel_pressure = true;
        passed();
    } else {
        w.got_rel_pressure = false;
        failed(&pressure_sensor_fails);
    }
    return 1;
}
