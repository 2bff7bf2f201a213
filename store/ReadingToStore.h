#pragma once
// One sample as the sampling cycle hands it to a location's data manager: the
// cycle's working values (completed and clamped, in stored units), which of them
// the source did not give at all, the conditions text, the validation, and the
// extra sensors and rain and evapotranspiration totals of the station record the
// values came from.
//
// The cycle builds it from its SampleReading; stationExtras() takes the extras
// from that record. It is a template so that the store does not include the core's
// headers: any record with SampleReading's fields will do.
//
// Thread-safety: plain values.

#include <cstdint>
#include <optional>
#include <string>

#include "store/DMSample.h"

struct ReadingToStore {
    float temperature = 0.0f;        ///< deg C
    float dewpoint = 0.0f;           ///< deg C
    float windchill = 0.0f;          ///< deg C
    float rh = 0.0f;                 ///< percent
    float pressure = 0.0f;           ///< mB
    float windspeed = 0.0f;          ///< km/h
    float winddirection = 0.0f;      ///< degrees
    float precipitation = -1.0f;     ///< rain rate, mm/h; negative: estimated from the conditions
    float total_rain_in_mm = -1.0f;  ///< the station's rain counter, mm; negative: none given
    float windgust = 0.0f;           ///< km/h
    float int_temperature = 0.0f;    ///< deg C
    float int_humidity = 0.0f;       ///< percent
    float solar_radiation = 0.0f;    ///< W/m2
    float uv = 0.0f;                 ///< UV index
    std::optional<std::string> conditions;      ///< UTF-8; none: the minute keeps no text
    SampleValidation validation = kGoodSample;  ///< kGoodSample, or kSynthesizedSample
    /// DMSample::bit()s of the quantities the cycle filled in (the last known value or
    /// a default) because the source gave none: stored, but not read as measured.
    std::uint16_t filled = 0;
    /// DMSample::bit()s of the quantities the source did not give at all (a station
    /// without that sensor, a tool that does not report it): the minute is stored
    /// without them, so that no default reads as measured. Only the bits of
    /// kOptionalQuantities count.
    std::uint16_t absent = 0;
    bool save_data = true;  ///< append the minute to the month file
    /// The station record's extra sensors and totals (those whose flag is set).
    ExtraValues extras;
};

/// The quantities a caller may mark absent. Temperature, dew point and pressure are
/// never left out (missing ones are filled in from the last known values, and a
/// reading without all three is stored as a synthesized sample), nor is the rain rate
/// (estimated from the conditions). The rain counter is not marked here: its
/// absence is a negative total_rain_in_mm, and the store decides whether a known
/// counter carries over.
inline constexpr std::uint16_t kOptionalQuantities =
    DMSample::bit(SampleField::WindSpeed) | DMSample::bit(SampleField::WindDirection) |
    DMSample::bit(SampleField::WindChill) | DMSample::bit(SampleField::Humidity) |
    DMSample::bit(SampleField::Gust) | DMSample::bit(SampleField::IndoorTemperature) |
    DMSample::bit(SampleField::IndoorHumidity) | DMSample::bit(SampleField::Solar) |
    DMSample::bit(SampleField::UV);

/// The extra sensors and totals of a station record whose valid flags are set.
template <class StationRecord>
ExtraValues stationExtras(const StationRecord& r) {
    ExtraValues out;
    const auto take = [&out](ExtraField first, const auto& sensors) {
        int i = 0;
        for (const auto& s : sensors) {
            if (s.valid) out.set(static_cast<ExtraField>(static_cast<int>(first) + i), s.value);
            ++i;
        }
    };
    take(ExtraField::T1, r.T1toT8);
    take(ExtraField::H1, r.H1toH8);
    take(ExtraField::Lw1, r.Lw1toLw4);
    take(ExtraField::Lt1, r.Lt1toLt4);
    take(ExtraField::Sm1, r.Sm1toSm4);
    take(ExtraField::St1, r.St1toSt4);
    if (r.got_monthly_rain) out.set(ExtraField::MonthlyRain, r.monthly_rain);
    if (r.got_yearly_rain) out.set(ExtraField::YearlyRain, r.yearly_rain);
    if (r.got_daily_et) out.set(ExtraField::DailyEt, r.daily_et);
    if (r.got_monthly_et) out.set(ExtraField::MonthlyEt, r.monthly_et);
    if (r.got_yearly_et) out.set(ExtraField::YearlyEt, r.yearly_et);
    return out;
}
