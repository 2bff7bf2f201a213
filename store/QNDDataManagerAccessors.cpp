// One value of one quantity: the current value, the value of a stored minute, the
// value an hour (or three) ago by the clock, in stored or display units, by name or
// by quantity code; and the change over the last hour.

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>

#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/SampleIndex.h"
#include "store/SamplePresence.h"
#include "store/WeatherAlgorithms.h"

namespace {

// Narrows a double to the float these accessors return. The explicit cast marks the loss of
// precision as intended wherever a converted value is handed out.
float f(double v) {
    return static_cast<float>(v);
}

// Celsius to Fahrenheit, for the heat index and cloud base formulas: 20 becomes 68, 0 becomes 32.
float toFahrenheit(float c) {
    return c * 9.0f / 5.0f + 32.0f;
}

// An out-of-range humidity is replaced by 50, not moved to the nearest bound: 100.5 gives 50,
// while 0 and 100 themselves pass. The NaN test has to be explicit, since NaN compares false with
// both bounds and would slip through.
float clampedRH(float rh) {
    if (std::isnan(rh) || rh > 100.0f || rh < 0.0f) return 50.0f;
    return rh;
}

/// The quantity codes a minute can hold a value of (see holdsValue()).
bool isMinuteQuantity(DataTypeCode code) {
    // Keep this list in step with the cases of holdsValue(). getHourDelta() asks for presence only
    // for codes found here, so a quantity added there alone would get its change computed from a
    // default.
    static constexpr DataTypeCode kCodes[] = {
        DataType::Temperature,   DataType::Dewpoint,  DataType::WindChill,
        DataType::Pressure,      DataType::WindSpeed, DataType::Gust,
        DataType::RainRate,      DataType::RainTotal, DataType::IndoorTemperature,
        DataType::WindDirection, DataType::Humidity,  DataType::IndoorHumidity,
        DataType::HeatIndex,     DataType::CloudBase, DataType::SolarRadiation,
        DataType::UVIndex,
    };
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

/// The field a quantity shown as stored (in its own unit or converted) is kept in.
float DMSample::*storedField(DataTypeCode code) {
    // The default answers with the UV field, so an unlisted code would silently read UV. Pass only
    // the codes listed here or UVIndex, as readIndexRange() does. Gust and total rain are left out
    // because they are converted under another quantity's code.
    switch (code) {
        case DataType::Temperature:
            return &DMSample::temperature_C;
        case DataType::Dewpoint:
            return &DMSample::dewpoint_C;
        case DataType::WindChill:
            return &DMSample::windchill_C;
        case DataType::Pressure:
            return &DMSample::pressure_mB;
        case DataType::WindSpeed:
            return &DMSample::windspeed_kmh;
        case DataType::RainRate:
            return &DMSample::precipitation_mm;
        case DataType::IndoorTemperature:
            return &DMSample::int_temp;
        case DataType::WindDirection:
            return &DMSample::winddirection_degrees;
        case DataType::SolarRadiation:
            return &DMSample::solar_radiation_WM2;
        default:
            return &DMSample::uv_index;
    }
}

}  // namespace

// Takes Celsius and gives Celsius back, though the formula works in Fahrenheit in between: a
// result of 104 becomes (104 - 32) * 5/9 = 40. Callers then convert to the display unit like any
// stored temperature. Only temperature_C and rh are read.
float QNDDataManager::heatIndexOf(const DMSample& s) const {
    const float hi = WeatherAlgorithms::calcHeatIndex(toFahrenheit(s.temperature_C), s.rh);
    return f((hi - 32.0f) * 0.5555555555555556);
}

// The result is not in a display unit yet; callers that show it pass it through convert() under
// the CloudBase code.
float QNDDataManager::cloudBaseFeetOf(const DMSample& s) {
    return WeatherAlgorithms::calcCloudBase(toFahrenheit(s.temperature_C),
                                            toFahrenheit(s.dewpoint_C));
}

// ---- current values ----

float QNDDataManager::get_current_temperature_converted() const {
    // Each current value is loaded on its own and no lock is taken here, so two getters called one
    // after the other may answer from different readings.
    return f(convert(cur_.temperature.load(), DataType::Temperature));
}
float QNDDataManager::get_current_dewpoint_converted() const {
    return f(convert(cur_.dewpoint.load(), DataType::Dewpoint));
}
float QNDDataManager::get_current_windchill_converted() const {
    return f(convert(cur_.windchill.load(), DataType::WindChill));
}
float QNDDataManager::get_current_pressure_converted() const {
    return f(convert(cur_.pressure.load(), DataType::Pressure));
}
float QNDDataManager::get_current_windspeed_converted() const {
    return f(convert(cur_.windspeed.load(), DataType::WindSpeed));
}
float QNDDataManager::get_current_gust_converted() const {
    return f(convert(cur_.windgust.load(), DataType::Gust));
}
float QNDDataManager::get_current_rain_rate_converted() const {
    return f(convert(cur_.precipitation.load(), DataType::RainRate));
}
// Converted under the Temperature code, so the indoor value follows the unit chosen for the
// outdoor one.
float QNDDataManager::get_current_internal_temperature_converted() const {
    return f(convert(cur_.int_temp.load(), DataType::Temperature));
}
// Wraps the two current values in a temporary sample so that heatIndexOf() serves both current and
// stored readings. Its other fields stay at their defaults, which is harmless only as long as
// heatIndexOf() reads nothing but temperature and humidity.
float QNDDataManager::get_current_heat_index_converted() const {
    DMSample s;
    s.temperature_C = cur_.temperature.load();
    s.rh = get_current_rh();
    return f(convert(heatIndexOf(s), DataType::HeatIndex));
}
// Unlike its neighbours this does not read cur_: it works from the stored minute at index 0, the
// newest one.
float QNDDataManager::get_current_cloud_base_converted() {
    return getCloudBaseAtIndexConverted(0);
}

// In this group a `which` of 0 means the stored unit, and any other value means the display unit.
float QNDDataManager::get_current_temperature_in_units(int which) const {
    return which == 0 ? cur_.temperature.load() : get_current_temperature_converted();
}
float QNDDataManager::get_current_dewpoint_in_units(int which) const {
    return which == 0 ? cur_.dewpoint.load() : get_current_dewpoint_converted();
}
float QNDDataManager::get_current_windchill_in_units(int which) const {
    return which == 0 ? cur_.windchill.load() : get_current_windchill_converted();
}
float QNDDataManager::get_current_pressure_in_units(int which) const {
    return which == 0 ? cur_.pressure.load() : get_current_pressure_converted();
}
float QNDDataManager::get_current_windspeed_in_units(int which) const {
    return which == 0 ? cur_.windspeed.load() : get_current_windspeed_converted();
}
// Converts under the WindSpeed code, as the gust getters for stored minutes do, while
// get_current_gust_converted() uses the Gust code.
float QNDDataManager::get_current_gust_in_units(int which) const {
    return which == 0 ? cur_.windgust.load()
                      : f(convert(cur_.windgust.load(), DataType::WindSpeed));
}
float QNDDataManager::get_current_int_temperature_in_units(int which) const {
    return which == 0 ? cur_.int_temp.load() : get_current_internal_temperature_converted();
}

// ---- stored minutes ----

float QNDDataManager::getTemperatureAtIndexConverted(int index) {
    // Indexes count minutes back from the newest, which is 0, so a larger index is an older
    // minute. These getters do not check that the minute holds the quantity; valueAtIndex() does
    // and can answer that there is none.
    return f(convert(getSampleByIndex(index).temperature_C, DataType::Temperature));
}
float QNDDataManager::getDewpointAtIndexConverted(int index) {
    return f(convert(getSampleByIndex(index).dewpoint_C, DataType::Dewpoint));
}
float QNDDataManager::getWindchillAtIndexConverted(int index) {
    return f(convert(getSampleByIndex(index).windchill_C, DataType::WindChill));
}
float QNDDataManager::getPressureAtIndexConverted(int index) {
    return f(convert(getSampleByIndex(index).pressure_mB, DataType::Pressure));
}
float QNDDataManager::getWindspeedAtIndexConverted(int index) {
    return f(convert(getSampleByIndex(index).windspeed_kmh, DataType::WindSpeed));
}
// A gust is shown in the wind speed unit, so the conversion goes by WindSpeed.
float QNDDataManager::getGustAtIndexConverted(int index) {
    return f(convert(getSampleByIndex(index).windgust, DataType::WindSpeed));
}
float QNDDataManager::getPrecipitationAtIndexConverted(int index) {
    return f(convert(getSampleByIndex(index).precipitation_mm, DataType::RainRate));
}
// The rain total shares the unit setting of the rain rate, hence the RainRate code.
float QNDDataManager::getTotalRainInMMAtIndexConverted(int index) {
    return f(convert(getSampleByIndex(index).total_rain_in_mm, DataType::RainRate));
}
float QNDDataManager::getIntTemperatureAtIndexConverted(int index) {
    return f(convert(getSampleByIndex(index).int_temp, DataType::Temperature));
}
float QNDDataManager::getWinddirectionAtIndex(int index) {
    return getSampleByIndex(index).winddirection_degrees;
}
// A stored humidity outside 0 to 100 comes back as 50, see clampedRH().
float QNDDataManager::getRHAtIndexConverted(int index) {
    return clampedRH(getSampleByIndex(index).rh);
}
float QNDDataManager::getIntRHAtIndexConverted(int index) {
    return clampedRH(getSampleByIndex(index).int_rh);
}
float QNDDataManager::getSolarRadiationAtIndexConverted(int index) {
    return getSampleByIndex(index).solar_radiation_WM2;
}
float QNDDataManager::getUVAtIndexConverted(int index) {
    return getSampleByIndex(index).uv_index;
}
float QNDDataManager::getHeatIndexAtIndexConverted(int index) {
    return f(convert(heatIndexOf(getSampleByIndex(index)), DataType::HeatIndex));
}
// Gives the unconverted height; the next method turns it into the display unit.
float QNDDataManager::getCloudBaseAtIndex(int index) {
    return cloudBaseFeetOf(getSampleByIndex(index));
}
float QNDDataManager::getCloudBaseAtIndexConverted(int index) {
    return f(convert(getCloudBaseAtIndex(index), DataType::CloudBase));
}

// Gives the same results as the getters by index, but from a sample already in hand, which saves a
// second lookup. It does not test presence, and an unknown code gives 0, which looks like a real
// reading. Ask holdsValue() first where that matters.
float QNDDataManager::displayValueOf(const DMSample& s, DataTypeCode code) const {
    switch (code) {
        case DataType::Temperature:
            return f(convert(s.temperature_C, DataType::Temperature));
        case DataType::Dewpoint:
            return f(convert(s.dewpoint_C, DataType::Dewpoint));
        case DataType::WindChill:
            return f(convert(s.windchill_C, DataType::WindChill));
        case DataType::Pressure:
            return f(convert(s.pressure_mB, DataType::Pressure));
        case DataType::WindSpeed:
            return f(convert(s.windspeed_kmh, DataType::WindSpeed));
        case DataType::Gust:
            return f(convert(s.windgust, DataType::WindSpeed));
        case DataType::RainRate:
            return f(convert(s.precipitation_mm, DataType::RainRate));
        case DataType::RainTotal:
            return f(convert(s.total_rain_in_mm, DataType::RainRate));
        case DataType::IndoorTemperature:
            return f(convert(s.int_temp, DataType::Temperature));
        case DataType::WindDirection:
            return s.winddirection_degrees;
        case DataType::Humidity:
            return clampedRH(s.rh);
        case DataType::IndoorHumidity:
            return clampedRH(s.int_rh);
        case DataType::SolarRadiation:
            return s.solar_radiation_WM2;
        case DataType::UVIndex:
            return s.uv_index;
        case DataType::HeatIndex:
            return f(convert(heatIndexOf(s), DataType::HeatIndex));
        case DataType::CloudBase:
            return f(convert(cloudBaseFeetOf(s), DataType::CloudBase));
        default:
            return 0.0f;
    }
}

// Finds the stretches of minutes whose wall-clock time occurs twice in their month, limited to the
// indexes from newest to oldest, both included. As indexes grow into the past, oldest must be the
// larger number; otherwise the result is empty. Runs come month by month, the latest month first,
// and within a month in order of time.
std::vector<raincounter::RepeatedRun> QNDDataManager::repeatedRunsBetween(int oldest, int newest) {
    std::vector<raincounter::RepeatedRun> runs;
    // No index lies below 0, so a negative bound is raised first: 5 and -3 search 0 to 5, while -1
    // and -3 leave nothing to search.
    newest = std::max(newest, 0);
    if (oldest < newest) return runs;
    // Held from taking the origin to the last sample read, because the indexes worked out from `o`
    // are used to fetch samples further down.
    std::lock_guard lock(monitor_);
    const sampleindex::Origin o = indexOrigin();
    // From the month of the newest index back to the oldest's.
    std::optional<sampleindex::MonthSlot> month = sampleindex::placeOfIndex(o, newest);
    // Ends when the origin has no range for a month, or when the whole month is older than the
    // window.
    while (month) {
        const std::optional<sampleindex::IndexRange> range =
            sampleindex::rangeOfMonth(o, month->year, month->month);
        // The newest index of a month is its smallest. Once that exceeds `oldest`, this month and
        // those before it lie outside the window.
        if (!range || range->newest > oldest) break;
        for (const storecal::SlotRun& repeated :
             storecal::repeatedSlots(month->year, month->month)) {
            raincounter::RepeatedRun run;
            for (int slot = repeated.first; slot < repeated.end; ++slot) {
                // Slots run forward in time while indexes run backward, so successive slots give
                // falling indexes. A slot without an index, or with one outside the window, is
                // skipped.
                const std::optional<int> index =
                    sampleindex::indexOfPlace(o, {month->year, month->month, slot});
                if (!index || *index > oldest || *index < newest) continue;
                // A run must cover consecutive indexes, because only its oldest index is kept and
                // the rest follow from position. If the last minute added was 118, the next must
                // be 117; with 116 the run is closed and a new one starts.
                if (!run.laterPass.empty() && *index != run.newest() - 1) {
                    runs.push_back(std::move(run));
                    // A moved-from run has unspecified contents, so it is reset before it is
                    // filled again.
                    run = {};
                }
                if (run.laterPass.empty()) run.oldest = *index;
                // One flag per minute: entry k belongs to index oldest - k. It records whether the
                // stored sample's own time falls in the second pass through that clock time.
                run.laterPass.push_back(
                    storecal::holdsLaterPass(getSampleByIndex(*index).time_of_sample, slot));
            }
            // Hands over the run still open at the end of this repeated stretch. A stretch wholly
            // outside the window leaves an empty run, which is dropped.
            if (!run.laterPass.empty()) runs.push_back(std::move(run));
        }
        // One month back, with January going to December of the year before. The slot is set to 0
        // because the loop reads only year and month.
        month = month->month == 1 ? sampleindex::MonthSlot{month->year - 1, 12, 0}
                                  : sampleindex::MonthSlot{month->year, month->month - 1, 0};
    }
    return runs;
}

// Fills entry k of both arrays from index first + k * step, so first 10, count 3, step 5 reads 10,
// 15 and 20. Either array may be null and is then not written; one that is given needs room for
// `count` entries. It gains speed by locating a month once and then stepping through its slots,
// instead of looking up each index afresh.
void QNDDataManager::readIndexRange(DataTypeCode code, int first, int count, int step,
                                    float* values, int* validations, Absent absent) {
    if (count <= 0) return;
    step = std::max(step, 1);
    static const DMSample kVoid = voidSample();
    // Worked out in 64 bits so the comparison with `top` below is made on the true index before
    // narrowing: k = 2,000,000 with step 1440 is 2,880,000,000, beyond the range of int.
    const auto indexOf = [&](int k) {
        return static_cast<long long>(first) + static_cast<long long>(k) * step;
    };
    // Covers the whole walk, since it keeps a pointer to a month record and a reference to its
    // samples from one minute to the next.
    std::lock_guard lock(monitor_);
    // The quantity and its unit are settled once per call: the walk below is made
    // for each, so a minute costs a load and a store rather than two switches.
    const auto walk = [&](auto value) {
        const bool absentIsEmpty = absent == Absent::AsNoSample;
        const auto put = [&](int k, const DMSample& s) {
            if (values) values[k] = value(s);
            if (!validations) return;
            const std::int32_t v = s.validation;
            // With AsNoSample, a stored or fill-copied minute that lacks this quantity is reported
            // as kNoSample; other states pass through unchanged. The value is still written, so
            // the caller must consult the validation before using it.
            validations[k] = absentIsEmpty && (isStoredSample(v) || v == kFillCopy) &&
                                     !samplepresence::holds(s, code)
                                 ? kNoSample
                                 : v;
        };
        int k = 0;
        while (k < count) {
            const int index = static_cast<int>(indexOf(k));
            const std::optional<DMSampleCache::Place> place = cache_.locate(index);
            CacheMonthRecord* rec = place ? &cache_.month(place->year, place->month) : nullptr;
            // A month's samples are loaded when first needed. If that fails the record is dropped,
            // and the minute takes the fallback below.
            if (rec && !rec->samples && !initCacheData(place->year, place->month)) rec = nullptr;
            if (!rec || !rec->samples || !MonthSamples::validSlot(place->slot)) {
                // What getSampleByIndex() answers for a minute no cached month holds.
                if (index <= kVoidSampleIndexLimit) {
                    put(k, kVoid);
                } else {
                    put(k, getSample(getDateFromIndex(index)));
                }
                // The fallback answers one minute only; the next index is located anew, as it may
                // fall in a cached month again.
                ++k;
                continue;
            }
            // The rest of the month's run: each later minute one slot further back, up
            // to the largest index the month (inside its year and the cache) answers.
            const MonthSamples& month = *rec->samples;
            // start_index marks the oldest end of a span, so the smallest of the three is the
            // furthest index for which month, year and cache all still answer.
            const long long top =
                std::min({rec->start_index, cache_.start_index,
                          cache_.years[static_cast<std::size_t>(place->year)].start_index});
            // The located minute is written before the inner loop tests anything. That guarantees
            // progress: even if the loop stops at once, the outer one continues with the next k.
            put(k++, month.at(place->slot));
            for (; k < count && indexOf(k) <= top; ++k) {
                const int i = static_cast<int>(indexOf(k));
                // The month that reaches index 0 counts its slots from start_index itself, the
                // others from one less. With start_index 100 and end_index 0, index 100 is slot 0
                // and index 0 is slot 100. With start_index 500 in an older month, index 499 is
                // slot 0, and 500 would be -1, which is raised to 0.
                const int slot = std::max(
                    rec->end_index == 0 ? rec->start_index - i : rec->start_index - 1 - i, 0);
                // Leaves the run rather than reading past the month; the outer loop then locates
                // this same k again.
                if (!MonthSamples::validSlot(slot)) break;
                put(k, month.at(slot));
            }
        }
    };
    // Chooses once between copying the field and converting it. `unit` is separate from the
    // quantity because some quantities are shown in another's unit.
    const auto stored = [&](float DMSample::*field, DataTypeCode unit) {
        if (units_.keepsStoredUnit(unit)) {
            walk([field](const DMSample& s) { return s.*field; });
        } else {
            walk([this, field, unit](const DMSample& s) { return f(convert(s.*field, unit)); });
        }
    };
    // Only validations are wanted. put() skips the value function when there is no values array,
    // so this lambda serves just to give walk() its type.
    if (!values) return walk([](const DMSample&) { return 0.0f; });
    switch (code) {
        case DataType::Temperature:
        case DataType::Dewpoint:
        case DataType::WindChill:
        case DataType::Pressure:
        case DataType::WindSpeed:
        case DataType::RainRate:
        case DataType::IndoorTemperature:
            return stored(storedField(code), code);
        case DataType::Gust:
            // Gust and total rain borrow the wind speed and rain rate units, matching
            // displayValueOf(). Change both places together, or a range and a single minute would
            // show different numbers.
            return stored(&DMSample::windgust, DataType::WindSpeed);
        case DataType::RainTotal:
            return stored(&DMSample::total_rain_in_mm, DataType::RainRate);
        case DataType::WindDirection:
        case DataType::SolarRadiation:
        case DataType::UVIndex:
            // Direction, solar radiation and UV are handed out as stored, with no unit to apply.
            return walk([field = storedField(code)](const DMSample& s) { return s.*field; });
        case DataType::Humidity:
            return walk([](const DMSample& s) { return clampedRH(s.rh); });
        case DataType::IndoorHumidity:
            return walk([](const DMSample& s) { return clampedRH(s.int_rh); });
        // Heat index and cloud base are computed per minute here. A code displayValueOf() does not
        // know fills the values with 0.
        default:
            return walk([this, code](const DMSample& s) { return displayValueOf(s, code); });
    }
}

// Makes the same test as readIndexRange() with AsNoSample, but on the full record. It accepts
// samples by isStoredSample(), where holdsValue() asks isMeasuredSample(), so the two need not
// agree on a minute.
bool QNDDataManager::holdsQuantityAtIndex(DataTypeCode code, int index) {
    const SampleRecord r = getSampleRecordByIndex(index);
    const std::int32_t v = r.core.validation;
    return (isStoredSample(v) || v == kFillCopy) && samplepresence::holds(r, code);
}

// ---- an hour (or three) ago, by the clock ----

float QNDDataManager::getTemperature1HourAgoConverted() {
    // The getters in this group do not report whether a reading was found or held the quantity.
    // holdsValueInPastMinutes() with 60 tells that for those that read by the clock.
    return f(convert(getSampleInPastMinutes(60).temperature_C, DataType::Temperature));
}
float QNDDataManager::getDewpoint1HourAgoConverted() {
    return f(convert(getSampleInPastMinutes(60).dewpoint_C, DataType::Dewpoint));
}
float QNDDataManager::getWindchill1HourAgoConverted() {
    return f(convert(getSampleInPastMinutes(60).windchill_C, DataType::WindChill));
}
float QNDDataManager::getPressure1HourAgoConverted() {
    return f(convert(getSampleInPastMinutes(60).pressure_mB, DataType::Pressure));
}
float QNDDataManager::getWindspeed1HourAgoConverted() {
    return f(convert(getSampleInPastMinutes(60).windspeed_kmh, DataType::WindSpeed));
}
float QNDDataManager::getWindGust1HourAgoConverted() {
    return f(convert(getSampleInPastMinutes(60).windgust, DataType::Gust));
}
float QNDDataManager::getPrecipitation1HourAgoConverted() {
    return f(convert(getSampleInPastMinutes(60).precipitation_mm, DataType::RainRate));
}
float QNDDataManager::getInternalTemperature1HourAgoConverted() {
    return f(convert(getSampleInPastMinutes(60).int_temp, DataType::IndoorTemperature));
}
float QNDDataManager::getWindDirection1HourAgoConverted() {
    return getSampleInPastMinutes(60).winddirection_degrees;
}
// Returns the humidity as stored, without the replacement by 50 that the getter by index applies.
float QNDDataManager::getRH1HourAgoConverted() {
    return getSampleInPastMinutes(60).rh;
}
float QNDDataManager::getInternalRH1HourAgoConverted() {
    return getSampleInPastMinutes(60).int_rh;
}
float QNDDataManager::getSolarRadiation1HourAgoConverted() {
    return f(convert(getSampleInPastMinutes(60).solar_radiation_WM2, DataType::SolarRadiation));
}
float QNDDataManager::getUV1HourAgoConverted() {
    return f(convert(getSampleInPastMinutes(60).uv_index, DataType::UVIndex));
}
float QNDDataManager::getHeatIndex1HourAgoConverted() {
    return f(convert(heatIndexOf(getSampleInPastMinutes(60)), DataType::HeatIndex));
}
// Goes by index 60 rather than by the clock. getHourDelta() tests presence on that same index, so
// the two must change together.
float QNDDataManager::getCloudBase1HourAgoConverted() {
    return getCloudBaseAtIndexConverted(60);
}
// In the stored unit, millibars; the next method gives the display unit.
float QNDDataManager::getPressure3HoursAgo() {
    return getSampleInPastMinutes(180).pressure_mB;
}
float QNDDataManager::getPressure3HoursAgoConverted() {
    return f(convert(getSampleInPastMinutes(180).pressure_mB, DataType::Pressure));
}

// ---- by quantity code ----

float QNDDataManager::getCurrentValueConverted(DataTypeCode code) {
    // Serves eight quantities. Any other code leaves a trace on the host and yields 0, which a
    // caller cannot tell from a real 0.
    switch (code) {
        case DataType::Temperature:
            return get_current_temperature_converted();
        case DataType::Dewpoint:
            return get_current_dewpoint_converted();
        case DataType::WindChill:
            return get_current_windchill_converted();
        case DataType::Pressure:
            return get_current_pressure_converted();
        case DataType::WindSpeed:
            return get_current_windspeed_converted();
        case DataType::RainRate:
            return get_current_rain_rate_converted();
        case DataType::WindDirection:
            return get_current_winddirection();
        case DataType::Humidity:
            return get_current_rh();
        default:
            host_.consoleTrace(
                QStringLiteral("Reached end of get_current_value_converted decode chain!"));
            return 0.0f;
    }
}

// Solar radiation, UV, heat index and cloud base are not served here and give 0 without a trace;
// displayValueOf() covers them.
float QNDDataManager::get_data_converted_at_index(DataTypeCode code, int index) {
    switch (code) {
        case DataType::Temperature:
            return getTemperatureAtIndexConverted(index);
        case DataType::Dewpoint:
            return getDewpointAtIndexConverted(index);
        case DataType::WindChill:
            return getWindchillAtIndexConverted(index);
        case DataType::Pressure:
            return getPressureAtIndexConverted(index);
        case DataType::WindSpeed:
            return getWindspeedAtIndexConverted(index);
        case DataType::WindDirection:
            return getWinddirectionAtIndex(index);
        case DataType::RainRate:
            return getPrecipitationAtIndexConverted(index);
        case DataType::RainTotal:
            return getTotalRainInMMAtIndexConverted(index);
        case DataType::Humidity:
            return getRHAtIndexConverted(index);
        case DataType::IndoorHumidity:
            return getIntRHAtIndexConverted(index);
        case DataType::IndoorTemperature:
            return getIntTemperatureAtIndexConverted(index);
        case DataType::Gust:
            return getGustAtIndexConverted(index);
        default:
            return 0.0f;
    }
}

// Serves the additional sensors and the rain and ET totals, which live in the record's extras. The
// field is found by arithmetic: the third code of a range is first + 2 and reads the range's first
// field + 2. Codes and ExtraField members must therefore keep the same order without gaps, or a
// neighbouring sensor's value would be returned.
float QNDDataManager::getDataAtIndexConverted(DataTypeCode code, int index) {
    const struct {
        DataTypeCode first, last;
        ExtraField field;
        bool temperature;
    } ranges[] = {
        {DataType::LeafWetness1, DataType::LeafWetness4, ExtraField::Lw1, false},
        {DataType::SoilMoisture1, DataType::SoilMoisture4, ExtraField::Sm1, false},
        {DataType::ExtraHumidity1, DataType::ExtraHumidity8, ExtraField::H1, false},
        {DataType::ExtraTemperature1, DataType::ExtraTemperature8, ExtraField::T1, true},
        {DataType::SoilTemperature1, DataType::SoilTemperature4, ExtraField::St1, true},
        {DataType::LeafTemperature1, DataType::LeafTemperature4, ExtraField::Lt1, true},
    };
    for (const auto& r : ranges) {
        if (code < r.first || code > r.last) continue;
        const auto field = static_cast<ExtraField>(static_cast<int>(r.field) + (code - r.first));
        const float v = getSampleRecordByIndex(index).extras.get(field);
        // Only the temperature ranges have a display unit; wetness, moisture and humidity go out
        // as stored.
        return r.temperature ? f(convert(v, DataType::Temperature)) : v;
    }
    // The same arithmetic from MonthlyRain onward. These amounts are all converted as rain, under
    // the RainRate code. A code in neither the table nor this range gives 0.
    if (code >= DataType::RainMonth && code <= DataType::ETYear) {
        const auto field = static_cast<ExtraField>(static_cast<int>(ExtraField::MonthlyRain) +
                                                   (code - DataType::RainMonth));
        return f(convert(getSampleRecordByIndex(index).extras.get(field), DataType::RainRate));
    }
    return 0.0f;
}

namespace {

// The string table holds a strftime pattern under this key.
QByteArray minutePattern() {
    // Without a translation, translate() returns the key itself, which is a valid pattern too.
    // UTF-8 bytes are needed because the formatters take a char string.
    return QCoreApplication::translate("QNDDataManager", "%d-%b-%Y at %H:%M").toUtf8();
}

}  // namespace

// The pattern is a temporary, but it lives to the end of the full expression, so the pointer stays
// valid during the call.
QString QNDDataManager::minuteText(const sampleindex::MonthSlot& minute) {
    return QString::fromStdString(sampleindex::minuteText(minutePattern().constData(), minute));
}

QString QNDDataManager::minuteTextAt(double t) {
    const storecal::LocalFields f = storecal::localFields(t);
    // Builds the slot, the count of minutes since the month began: the 3rd at 02:05 is 2 * 1440 +
    // 2 * 60 + 5 = 3005. Note that `f` is the local fields here and hides the cast helper f().
    return minuteText({f.year, f.month, (f.day - 1) * 1440 + f.hour * 60 + f.minute});
}

QString QNDDataManager::getDateAtIndexAsString(int index) const {
    // The minute's own wall-clock time, which names it even where the clock skipped it.
    if (const std::optional<sampleindex::MonthSlot> minute = placeOfIndex(index))
        return minuteText(*minute);
    // Reached when the index has no place in the calendar. floor() rounds toward the earlier
    // second also before 1970, where a plain cast would turn -0.5 into 0.
    const std::time_t t = static_cast<std::time_t>(std::floor(getDateFromIndex(index)));
    std::tm local{};
    // The reentrant form writes to our own struct instead of a buffer shared between threads.
    localtime_r(&t, &local);
    char buffer[256];
    // strftime() returns 0 if the text does not fit, leaving the buffer contents unspecified.
    // Building the string from exactly `n` bytes gives an empty text in that case.
    const std::size_t n = std::strftime(buffer, sizeof buffer, minutePattern().constData(), &local);
    return QString::fromUtf8(buffer, static_cast<qsizetype>(n));
}

QString QNDDataManager::get_conditions_at_index(int index) {
    const SampleRecord r = getSampleRecordByIndex(index);
    if (r.conditions.empty()) return QStringLiteral("N/A");
    return QString::fromStdString(r.conditions);
}

// Tells a real reading from a field left at its default. The sample as a whole must be measured or
// a fill copy, and then the quantity's own presence flag decides. Unknown codes count as not held.
bool QNDDataManager::holdsValue(const DMSample& s, DataTypeCode code) {
    if (!isMeasuredSample(s.validation) && s.validation != kFillCopy) return false;
    switch (code) {
        case DataType::Temperature:
            return s.has(SampleField::Temperature);
        case DataType::Dewpoint:
            return s.has(SampleField::DewPoint);
        case DataType::WindChill:
            return s.has(SampleField::WindChill);
        case DataType::Pressure:
            return s.has(SampleField::Pressure);
        case DataType::WindSpeed:
            return s.has(SampleField::WindSpeed);
        case DataType::Gust:
            return s.has(SampleField::Gust);
        case DataType::RainRate:
            return s.has(SampleField::RainRate);
        case DataType::RainTotal:
            return s.has(SampleField::RainTotal);
        case DataType::IndoorTemperature:
            return s.has(SampleField::IndoorTemperature);
        case DataType::WindDirection:
            return s.has(SampleField::WindDirection);
        case DataType::Humidity:
            return s.has(SampleField::Humidity);
        case DataType::IndoorHumidity:
            return s.has(SampleField::IndoorHumidity);
        case DataType::SolarRadiation:
            return s.has(SampleField::Solar);
        case DataType::UVIndex:
            return s.has(SampleField::UV);
        case DataType::HeatIndex:
            // Heat index and cloud base are not stored, so they exist only if both of their inputs
            // do.
            return s.has(SampleField::Temperature) && s.has(SampleField::Humidity);
        case DataType::CloudBase:
            return s.has(SampleField::Temperature) && s.has(SampleField::DewPoint);
        default:
            return false;
    }
}

// An empty result means there is no reading, which keeps it apart from a true 0. Test and value
// use the same copy of the sample, so they cannot refer to different minutes.
std::optional<float> QNDDataManager::valueAtIndex(DataTypeCode code, int index) {
    const DMSample s = getSampleByIndex(index);
    if (!holdsValue(s, code)) return std::nullopt;
    switch (code) {
        case DataType::Gust:
            return f(convert(s.windgust, DataType::WindSpeed));
        case DataType::RainTotal:
            return f(convert(s.total_rain_in_mm, DataType::RainRate));
        default:
            return displayValueOf(s, code);
    }
}

bool QNDDataManager::holdsValueInPastMinutes(DataTypeCode code, int minutes) {
    return holdsValue(getSampleInPastMinutes(minutes), code);
}

// Current value minus the value an hour ago, in display units, so a positive result is a rise.
// Large numbers serve as markers and must be tested before display: 10000000 means no change can
// be given, -10000000 is the answer for wind direction. An unknown code gives 0.
float QNDDataManager::getHourDelta(DataTypeCode code) {
    if (!isDataValid1HourAgo()) return 10000000.0f;
    // A quantity the minute an hour ago does not hold has no change: its default would
    // make one up. The cloud base an hour ago is read by index, as its getter does.
    // Nor has one the newest reading did not carry: its default would stand for now.
    if (code != DataType::WindDirection && isMinuteQuantity(code)) {
        const DMSample then =
            code == DataType::CloudBase ? getSampleByIndex(60) : getSampleInPastMinutes(60);
        if (!holdsValue(then, code) || !currentHoldsValue(code)) return 10000000.0f;
    }
    switch (code) {
        case DataType::Temperature:
            // Both sides are converted before subtracting, so the unit's offset cancels out: 25
            // and 20 degrees C are 77 and 68 F, a change of 9. Converting the difference of 5
            // instead would give 41.
            return get_current_temperature_converted() - getTemperature1HourAgoConverted();
        case DataType::IndoorTemperature:
            return get_current_internal_temperature_converted() -
                   getInternalTemperature1HourAgoConverted();
        case DataType::Dewpoint:
            return get_current_dewpoint_converted() - getDewpoint1HourAgoConverted();
        case DataType::WindChill:
            return get_current_windchill_converted() - getWindchill1HourAgoConverted();
        case DataType::Humidity:
            return get_current_rh() - getRH1HourAgoConverted();
        case DataType::IndoorHumidity:
            return get_current_int_humidity() - getInternalRH1HourAgoConverted();
        case DataType::Pressure:
            return get_current_pressure_converted() - getPressure1HourAgoConverted();
        case DataType::WindSpeed:
            return get_current_windspeed_converted() - getWindspeed1HourAgoConverted();
        case DataType::Gust:
            return get_current_gust_converted() - getWindGust1HourAgoConverted();
        case DataType::RainRate:
            return get_current_rain_rate_converted() - getPrecipitation1HourAgoConverted();
        case DataType::HeatIndex:
            return get_current_heat_index_converted() - getHeatIndex1HourAgoConverted();
        case DataType::SolarRadiation:
            return get_current_solar_radiation() - getSolarRadiation1HourAgoConverted();
        case DataType::UVIndex:
            return get_current_uv_index() - getUV1HourAgoConverted();
        case DataType::CloudBase:
            // Both sides come from stored minutes, index 0 and index 60.
            return get_current_cloud_base_converted() - getCloudBase1HourAgoConverted();
        case DataType::WindDirection:
            // Reached only when the data of an hour ago is valid; otherwise the check at the top
            // has already returned the positive marker.
            return -10000000.0f;
        default:
            host_.consoleTrace(QStringLiteral(
                "Custom Web Pages: Unknown data type when processing DELTA1 tag - check web "
                "page template."));
            return 0.0f;
    }
}
