/*
 * Decodes the console's LOOP packet by fixed byte positions into metric values. decodeLoopStatus()
 * takes the console's own state and the storm, decodeLoopReadings() the weather; both turn tip
 * counts into millimetres by the collector type. Readings are converted, then stored with a flag
 * that tells whether they can be used. Neither function checks length or CRC, so the caller must
 * pass a whole packet: the status reads up to byte 90. Dew point and wind chill use fields stored
 * earlier in the same call, so the order matters.
 */
#include "drivers/NetLoggerDriver/VantageLoopPacket.h"

#include <QDateTime>

#include "drivers/api/StationPlugInManagerAPI.h"

namespace vantage {

namespace {

constexpr std::uint8_t kNoSensor = 255;
constexpr std::uint16_t kNoDirection = 32767;
constexpr float kMphToKmh = 1.609344f;
constexpr double kInHgToMb = 33.8637526;

float tenthsFahrenheitToCelsius(int tenths) {
    // 725 tenths are 72.5 °F, stored as 22.5 °C. Dividing by 10.0 keeps the tenth that integer
    // division would lose.
    return static_cast<float>((tenths / 10.0 - 32.0) * 5.0 / 9.0);
}

/// Optional temperatures travel as whole degrees Fahrenheit plus 90.
float offsetFahrenheitToCelsius(std::uint8_t b) {
    // The offset lets an unsigned byte hold temperatures below zero: 50 means -40 °F, which is -40
    // °C.
    return static_cast<float>(((b - 90) - 32) * 5.0 / 9.0);
}

/// A value and its flag from a window; outside it the replacement is stored and
/// the record counts a sensor error.
void windowed(float value, bool inside, float replacement, float& field, bool& flag,
              WeatherReading& raw) {
    flag = inside;
    field = inside ? value : replacement;
    if (!inside) ++raw.implausible_data;
}

void windowed(std::int32_t value, bool inside, std::int32_t replacement, std::int32_t& field,
              bool& flag, WeatherReading& raw) {
    flag = inside;
    field = inside ? value : replacement;
    if (!inside) ++raw.implausible_data;
}

/// A total with an upper bound: the value is kept either way, the flag says
/// whether it lies inside, and nothing is counted.
void bounded(float value, float most, float& field, bool& flag) {
    field = value;
    flag = value <= most;
}

void optionalSensor(std::uint8_t b, float value, SensorValue& into) {
    // 255 means no sensor, which is no error, so nothing is counted. Callers convert the byte
    // before this test, and the meaningless result is dropped here.
    if (b == kNoSensor) {
        into = SensorValue{0.0f, false};
    } else {
        into = SensorValue{value, true};
    }
}

}  // namespace

std::uint8_t get_byte(const char* bytes, int pos) {
    // char may be signed: without the cast 0xFF would widen to -1, not 255.
    return static_cast<std::uint8_t>(bytes[pos]);
}

std::uint16_t get_double_byte(const char* bytes, int pos) {
    // Low byte first, unlike the CRC: D5 02 reads as 0x02D5, 725.
    return static_cast<std::uint16_t>(get_byte(bytes, pos) | (get_byte(bytes, pos + 1) << 8));
}

std::int16_t get_signed_double_byte(const char* bytes, int pos) {
    return static_cast<std::int16_t>(get_double_byte(bytes, pos));
}

float rainMillimetres(unsigned tips, std::int32_t collector) {
    // Type 0 counts 0.01 inch a tip, any other 0.2 mm: 10 tips are 2.54 or 2 mm.
    return collector == 0 ? static_cast<float>(tips * 25.4 / 100.0)
                          : static_cast<float>(tips * 20.0 / 100.0);
}

bool stormStartSeconds(std::uint16_t field, double* seconds) {
    // Month in the top 4 bits, day in the next 5, years since 2000 in the low 7: 0x6798 is 15 June
    // 2024. A field of 0 or 0xFFFF gives month 0 or 15, which the date check refuses.
    const int month = field >> 12;
    const int day = (field >> 7) & 0x1F;
    const int year = 2000 + (field & 0x7F);
    const QDate date(year, month, day);
    if (!date.isValid()) return false;
    const QDateTime midnight(date, QTime(0, 0));
    if (!midnight.isValid()) return false;
    *seconds = static_cast<double>(midnight.toSecsSinceEpoch()) - kReferenceDateOffset_s;
    return true;
}

LoopStatus decodeLoopStatus(const char* p, std::int32_t collector) {
    LoopStatus s;
    s.forecast_rule = get_byte(p, 90);
    s.transmitter_battery = get_byte(p, 86);
    s.console_volts = static_cast<float>(get_double_byte(p, 87) * 300.0 / 512.0 / 100.0);
    const std::uint16_t storm = get_double_byte(p, 46);
    s.storm_rain_mm = storm < 8000 ? rainMillimetres(storm, collector) : 0.0f;
    s.has_storm_start = stormStartSeconds(get_double_byte(p, 48), &s.storm_start_s);
    return s;
}

void decodeLoopReadings(const char* p, std::int32_t collector, StationPlugInManagerAPI& formulas,
                        WeatherReading& w) {
    const float inside_c = tenthsFahrenheitToCelsius(get_double_byte(p, 9));
    windowed(inside_c, inside_c >= 0.0f && inside_c <= 60.0f, 10.0f, w.int_temperature_in_C,
             w.got_int_temperature, w);
    // Read as signed, since outside can fall below 0 °F: 0xFF9C is -100 tenths, -10 °F or about
    // -23.3 °C.
    const float outside_c = tenthsFahrenheitToCelsius(get_signed_double_byte(p, 12));
    windowed(outside_c, outside_c >= -40.0f && outside_c <= 65.0f, 10.0f, w.ext_temperature_in_C,
             w.got_ext_temperature, w);
    const std::int32_t outside_rh = get_byte(p, 33);
    windowed(outside_rh, outside_rh <= 100, 50, w.ext_humidity, w.got_ext_hum, w);
    const std::int32_t inside_rh = get_byte(p, 11);
    windowed(inside_rh, inside_rh <= 100, 50, w.int_humidity, w.got_int_hum, w);

    // Dew point: only from a temperature and a humidity that both passed.
    if (w.got_ext_temperature && w.got_ext_hum) {
        w.dewpoint_in_C =
            formulas.calcDewpointInC(static_cast<float>(w.ext_humidity), w.ext_temperature_in_C);
        w.got_dewpoint = true;
    } else {
        // The dew point field keeps its old value, and no error is counted: the failed input was
        // counted already.
        w.got_dewpoint = false;
    }

    // The field holds thousandths of an inch of mercury: 29920 is 29.92 inches, about 1013.2 mB.
    const float pressure_mb = static_cast<float>(get_double_byte(p, 7) / 1000.0 * kInHgToMb);
    windowed(pressure_mb, pressure_mb >= 880.0f && pressure_mb <= 1080.0f, 1000.0f,
             w.rel_pressure_in_MB, w.got_rel_pressure, w);

    const std::uint16_t rate_tips = get_double_byte(p, 41);
    // The limit applies to raw tips, so the highest rate let through depends on the collector:
    // 3999 tips are 1015.7 or 799.8 mm/h.
    windowed(rainMillimetres(rate_tips, collector), rate_tips < 4000, 0.0f,
             w.precipitation_in_mm_per_hour, w.got_precipitation_per_hour, w);

    // Rain today is also the driver's rain total.
    const float today_mm = rainMillimetres(get_double_byte(p, 50), collector);
    w.precipitation_in_mm_24hour = today_mm;
    w.total_rain_in_mm = today_mm;
    w.got_precipitation_per_24hour = today_mm <= 16000.0f;
    w.got_total_rain = w.got_precipitation_per_24hour;
    if (!w.got_precipitation_per_24hour) ++w.implausible_data;

    // The byte is in mph and can exceed the window: 175 gives 281.6 km/h and passes, 176 gives
    // 283.2 and is stored as 0.
    const float speed = get_byte(p, 14) * kMphToKmh;
    windowed(speed, speed >= 0.0f && speed <= 282.0f, 0.0f, w.windspeed_in_KMH, w.got_windspeed, w);
    const float average = get_byte(p, 15) * kMphToKmh;
    windowed(average, average >= 0.0f && average <= 282.0f, 0.0f, w.average_windspeed_in_KMH,
             w.got_average_windspeed, w);

    const std::uint16_t direction = get_double_byte(p, 16);
    if (direction == kNoDirection) {
        windowed(0.0f, false, 0.0f, w.winddirection_in_degrees, w.got_winddirection, w);
    } else {
        // The console reports north as 360.
        w.winddirection_in_degrees =
            static_cast<float>(direction >= 360 ? direction - 360 : direction);
        w.got_winddirection = true;
    }

    if (w.got_ext_temperature) {
        // Needs the average wind stored above; if that failed its window, the chill is worked out
        // with 0 km/h.
        w.windchill_in_C =
            formulas.calcWindChillInC(w.ext_temperature_in_C, w.average_windspeed_in_KMH);
        w.got_windchill = true;
    } else {
        w.windchill_in_C = 10.0f;
        w.got_windchill = false;
    }

    // -1 stands in for a bad value because 0 is a real reading at night.
    const float solar = get_double_byte(p, 44);
    windowed(solar, solar >= 0.0f && solar <= 1800.0f, -1.0f, w.solar_radiation_WM2,
             w.got_solar_radiation, w);
    const float uv = get_byte(p, 43) / 10.0f;
    windowed(uv, uv >= 0.0f && uv <= 16.0f, -1.0f, w.uv_index, w.got_uv_index, w);

    // Bytes 18 to 32 are three runs of offset temperatures: 7 here, then 4 and 4 below.
    for (int i = 0; i < 7; ++i) {
        const std::uint8_t t = get_byte(p, 18 + i);
        optionalSensor(t, offsetFahrenheitToCelsius(t), w.T1toT8[i]);
    }
    for (int i = 0; i < 7; ++i) {
        const std::uint8_t h = get_byte(p, 34 + i);
        optionalSensor(h, h, w.H1toH8[i]);
    }
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t m = get_byte(p, 62 + i);
        optionalSensor(m, m, w.Sm1toSm4[i]);
    }
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t l = get_byte(p, 66 + i);
        optionalSensor(l, l, w.Lw1toLw4[i]);
    }
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t t = get_byte(p, 25 + i);
        optionalSensor(t, offsetFahrenheitToCelsius(t), w.St1toSt4[i]);
    }
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t t = get_byte(p, 29 + i);
        optionalSensor(t, offsetFahrenheitToCelsius(t), w.Lt1toLt4[i]);
    }

    bounded(rainMillimetres(get_double_byte(p, 52), collector), 32000.0f, w.monthly_rain,
            w.got_monthly_rain);
    bounded(rainMillimetres(get_double_byte(p, 54), collector), 32000.0f, w.yearly_rain,
            w.got_yearly_rain);
    // Daily evapotranspiration comes in thousandths of an inch, the monthly and yearly sums in
    // hundredths: a count of 100 is 2.54 mm here, 25.4 mm there.
    bounded(static_cast<float>(get_double_byte(p, 56) * 25.4 / 1000.0), 2000.0f, w.daily_et,
            w.got_daily_et);
    bounded(static_cast<float>(get_double_byte(p, 58) * 25.4 / 100.0), 20000.0f, w.monthly_et,
            w.got_monthly_et);
    bounded(static_cast<float>(get_double_byte(p, 60) * 25.4 / 100.0), 32000.0f, w.yearly_et,
            w.got_yearly_et);
}

}  // namespace vantage
