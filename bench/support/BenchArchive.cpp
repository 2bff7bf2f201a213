/*
 * Synthetic weather is computed from sine curves and stored month by month through a
 * QNDDataManager, which ManagerLocation and BenchHost then present to the graph code. Both writers
 * walk forwards in time, compute one record per step and hand it to the manager, starting a new
 * month whenever the local month changes. The rain counter is a running total that the writer owns
 * and passes by reference into each computed record, so records have to be made in time order.
 * Nothing is random: a record depends on its time, minute number, step length and the counter
 * alone.
 */
#include "bench/support/BenchArchive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"

namespace bench {

// Prints to standard error and returns; the process is not ended here.
void QuietHost::fatalStop(const QString& title, const QString& message) {
    std::fprintf(stderr, "fatal stop: %s %s\n", qPrintable(title), qPrintable(message));
}

// Wind direction goes through the plain getter, the other quantities through their converted ones.
// A quantity without a case gives 0.
float ManagerLocation::valueAt(GraphQuantity q, int i) {
    switch (q) {
        case GraphQuantity::Temperature:
            return m_.getTemperatureAtIndexConverted(i);
        case GraphQuantity::Dewpoint:
            return m_.getDewpointAtIndexConverted(i);
        case GraphQuantity::Windchill:
            return m_.getWindchillAtIndexConverted(i);
        case GraphQuantity::Pressure:
            return m_.getPressureAtIndexConverted(i);
        case GraphQuantity::Windspeed:
            return m_.getWindspeedAtIndexConverted(i);
        case GraphQuantity::Gust:
            return m_.getGustAtIndexConverted(i);
        case GraphQuantity::RainRate:
            return m_.getPrecipitationAtIndexConverted(i);
        case GraphQuantity::WindDirection:
            return m_.getWinddirectionAtIndex(i);
        case GraphQuantity::Humidity:
            return m_.getRHAtIndexConverted(i);
        case GraphQuantity::IndoorHumidity:
            return m_.getIntRHAtIndexConverted(i);
        case GraphQuantity::IndoorTemperature:
            return m_.getIntTemperatureAtIndexConverted(i);
        case GraphQuantity::HeatIndex:
            return m_.getHeatIndexAtIndexConverted(i);
        case GraphQuantity::CloudBase:
            return m_.getCloudBaseAtIndexConverted(i);
        case GraphQuantity::SolarRadiation:
            return m_.getSolarRadiationAtIndexConverted(i);
        case GraphQuantity::UVIndex:
            return m_.getUVAtIndexConverted(i);
        case GraphQuantity::TotalRain:
            return m_.getTotalRainInMMAtIndexConverted(i);
    }
    return 0.0f;
}

int ManagerLocation::isEntryValid(int i) {
    return m_.isEntryValid(i);
}

// The manager reads ranges by data type code, so the quantity is translated first, unlike in
// valueAt, which picks a getter per quantity.
void ManagerLocation::readMinutes(GraphQuantity q, int first, int count, int step, float* values,
                                  int* validations) {
    m_.readIndexRange(codeOf(q), first, count, step, values, validations,
                      QNDDataManager::Absent::AsNoSample);
}

int ManagerLocation::indexModDay(int i) {
    return m_.getIndexModDay(i);
}

std::vector<raincounter::RepeatedRun> ManagerLocation::repeatedRuns(int oldest, int newest) {
    return m_.repeatedRunsBetween(oldest, newest);
}

// A time of zero or below counts as no sample and becomes an empty optional, so callers need no
// sentinel check.
std::optional<double> ManagerLocation::dateOfLastSample() {
    const double t = m_.get_date_of_last_sample();
    return t > 0.0 ? std::optional<double>(t) : std::nullopt;
}

int ManagerLocation::units(DataTypeCode code) {
    return m_.get_units(code);
}

MinMaxStruct ManagerLocation::buildGraphExtremes(float hours, int start, bool adjust) {
    return m_.initMinMaxOverPeriodInHours(hours, start, false, adjust);
}

namespace {

// Picks one end of a record's range for axisRange. Code 6 ignores the record and gives 360 as the
// minimum and 0 as the maximum. Codes without a case, such as 13, give a minimum of 100000 above a
// maximum of -10000, the same inverted pair axisRange returns when there is no record.
float entry(const MinMaxStruct& m, DataTypeCode code, bool max) {
    switch (code) {
        case 1:
            return max ? m.max_temp : m.min_temp;
        case 2:
            return max ? m.max_dew : m.min_dew;
        case 3:
            return max ? m.max_windchill : m.min_windchill;
        case 4:
            return max ? m.max_pressure : m.min_pressure;
        case 5:
            return max ? m.max_windspeed : m.min_windspeed;
        case 6:
            return max ? 0.0f : 360.0f;
        case 7:
            return max ? m.max_precipitation : m.min_precipitation;
        case 8:
            return max ? m.max_cum_precipitation : m.min_cum_precipitation;
        case 9:
            return max ? m.max_rh : m.min_rh;
        case 10:
            return max ? m.max_int_hum : m.min_int_hum;
        case 11:
            return max ? m.max_int_temp : m.min_int_temp;
        case 12:
            return max ? m.max_windgust : m.min_windgust;
        case 15:
            return max ? m.max_heatindex : m.min_heatindex;
        case 16:
            return max ? m.max_cloudbase : m.min_cloudbase;
        case 17:
            return max ? m.max_solar_radiation : m.min_solar_radiation;
        case 18:
            return max ? m.max_uv : m.min_uv;
        default:
            return max ? -10000.0f : 100000.0f;
    }
}

/// One deterministic minute of the archive; the rain counter grows by the rain of
/// `stepMinutes` minutes at the minute's rate.
SampleRecord minuteAt(double t, long minute, float& counter, int stepMinutes = 1) {
    const double day = 86400.0;
    // The phase runs from 0 to 2 pi over each 86400 seconds of t, so 43200 seconds into such a day
    // it is pi.
    const double phase = std::fmod(t, day) / day * 2.0 * M_PI;
    SampleRecord r;
    r.core.time_of_sample = t;
    r.core.validation = kGoodSample;
    // The daily swing of 7 and the slow drift of 3 keep the temperature between -2 and 18; the dew
    // point stays 2 to 6 below it.
    const float temperature =
        static_cast<float>(8.0 + 7.0 * std::sin(phase - 2.0) + 3.0 * std::sin(minute / 9000.0));
    r.set(SampleField::Temperature, temperature);
    r.set(SampleField::DewPoint, temperature - 4.0f - 2.0f * static_cast<float>(std::cos(phase)));
    r.set(SampleField::WindChill, temperature - 1.5f);
    r.set(SampleField::Pressure, static_cast<float>(1013.0 + 12.0 * std::sin(minute / 5000.0) +
                                                    0.4 * std::sin(minute / 97.0)));
    const float wind =
        static_cast<float>(12.0 + 8.0 * std::sin(minute / 700.0) + 3.0 * std::sin(minute * 0.37));
    r.set(SampleField::WindSpeed, std::max(0.0f, wind));
    // The gust is at least 1.4 times the wind, so it never falls below the wind speed stored in
    // the same record.
    r.set(
        SampleField::Gust,
        std::max(0.0f, wind * 1.4f + 4.0f * static_cast<float>(std::abs(std::sin(minute * 1.3)))));
    // The direction swings between 110 and 290. Adding 360 before the remainder keeps the result
    // in 0 to 360 even if the curve were changed to dip below zero.
    r.set(SampleField::WindDirection,
          static_cast<float>(std::fmod(200.0 + 90.0 * std::sin(minute / 3000.0) + 360.0, 360.0)));
    // Uses the temperature's daily phase with the sign reversed, so humidity is lowest, at 50,
    // when the daily temperature curve peaks.
    r.set(SampleField::Humidity, static_cast<float>(70.0 - 20.0 * std::sin(phase - 2.0)));
    // A shower of two hours every third day in the afternoon.
    const long dayIndex = minute / 1440;
    // The minute number counts from the start of the archive, so the day index and minute of day
    // do too. Both bounds are exclusive: rain falls in minutes 901 to 1019.
    const long minuteOfDay = minute % 1440;
    const float rate = dayIndex % 3 == 0 && minuteOfDay > 900 && minuteOfDay < 1020
                           ? static_cast<float>(3.0 + 2.0 * std::sin(minute / 7.0))
                           : 0.0f;
    // The rate is per hour: a rate of 3 over a 5-minute step adds 3 * 5 / 60 = 0.25 to the
    // counter.
    counter += rate * static_cast<float>(stepMinutes) / 60.0f;
    r.set(SampleField::RainRate, rate);
    r.set(SampleField::RainTotal, counter);
    r.set(SampleField::IndoorTemperature, 20.0f + 0.5f * static_cast<float>(std::sin(phase)));
    r.set(SampleField::IndoorHumidity, 45.0f);
    // The sine is positive only for the middle half of the phase, from pi/2 to 3 pi/2, and peaks
    // at 700 when the phase is pi. The clamp makes the rest of the day exactly 0, which the day
    // test in fiveMinuteReadingAt relies on.
    r.set(SampleField::Solar,
          static_cast<float>(std::max(0.0, 700.0 * std::sin(phase - M_PI / 2.0))));
    r.set(SampleField::UV, static_cast<float>(std::max(0.0, 5.0 * std::sin(phase - M_PI / 2.0))));
    return r;
}

/// One deterministic 5-minute reading: the minute archive's curves with a season
/// on top (coldest in mid-January), cloud that dims the sun, and a conditions text.
SampleRecord fiveMinuteReadingAt(double t, long minute, float& counter) {
    // A step of 5 makes the counter grow by five minutes of rain, as the caller asks for only
    // every fifth minute.
    SampleRecord r = minuteAt(t, minute, counter, 5);
    const double yearPhase = std::fmod(t / 86400.0 - 15.0, 365.25) / 365.25 * 2.0 * M_PI;
    // The offset runs from -9 in winter to +9 half a year later. It goes onto temperature, dew
    // point and wind chill alike, so the gaps between them stay as minuteAt made them.
    const auto season = static_cast<float>(-9.0 * std::cos(yearPhase));
    for (SampleField f : {SampleField::Temperature, SampleField::DewPoint, SampleField::WindChill})
        r.set(f, r.get(f) + season);
    // Cloud cover 0..1, changing over hours; rain means overcast.
    const bool raining = r.get(SampleField::RainRate) > 0.0f;
    // The two waves together reach from -0.15 to 1.15, hence the clamp.
    const double cloud =
        raining ? 1.0
                : std::clamp(0.5 + 0.45 * std::sin(minute / 410.0) + 0.2 * std::sin(minute / 53.0),
                             0.0, 1.0);
    // Full cloud still lets a quarter through, so 700 becomes 175. The factor never reaches 0, so
    // dimming cannot turn day into night for the test below.
    const auto sun = static_cast<float>(1.0 - 0.75 * cloud);
    r.set(SampleField::Solar, r.get(SampleField::Solar) * sun);
    r.set(SampleField::UV, r.get(SampleField::UV) * sun);
    const bool day = r.get(SampleField::Solar) > 0.0f;
    const char* text = raining        ? "Rain"
                       : cloud > 0.8  ? "Overcast"
                       : cloud > 0.45 ? (day ? "Partly cloudy" : "Cloudy")
                       : day          ? "Sunny"
                                      : "Clear";
    r.setConditions(text);
    // A console's resolution, which the month file keeps: a month read back from its
    // file holds the very values written, so statistics rebuilt from the files are
    // the ones written beside them.
    struct Resolution {
        SampleField field;
        double step;
    };
    constexpr Resolution kResolutions[] = {
        {SampleField::Temperature, 0.1},
        {SampleField::DewPoint, 0.1},
        {SampleField::WindChill, 0.1},
        {SampleField::Pressure, 0.1},
        {SampleField::WindSpeed, 0.1},
        {SampleField::Gust, 0.1},
        {SampleField::WindDirection, 1},
        {SampleField::Humidity, 1},
        {SampleField::RainRate, 0.1},
        {SampleField::RainTotal, 0.2},
        {SampleField::IndoorTemperature, 0.1},
        {SampleField::IndoorHumidity, 1},
        {SampleField::Solar, 1},
        {SampleField::UV, 0.1},
    };
    // Rounding comes last, so the conditions text is chosen from the unrounded sun and rain. Only
    // the record is rounded, not the caller's counter, so errors do not add up: a counter of
    // 250.25 is stored as about 250.2 and goes on from 250.25.
    for (const Resolution& q : kResolutions)
        r.set(q.field, static_cast<float>(std::round(r.get(q.field) / q.step) * q.step));
    return r;
}

}  // namespace

AxisPair BenchHost::axisRange(DataTypeCode code, AxisScope, bool, int location,
                              const GraphExtremes& e) {
    // A location outside 0 to 2 uses the nearest record instead of indexing out of range.
    const auto& record = e.records[static_cast<size_t>(std::clamp(location, 0, 2))];
    if (!record) return {100000.0f, -10000.0f};
    float lo = entry(*record, code, false);
    float hi = entry(*record, code, true);
    if (code == 6) return {lo, hi};
    // Without this, a constant value of 20 would round to 20 at both ends and leave an axis of no
    // height; with it the range becomes 20 to 30.
    if (lo == hi) hi = lo + 1.0f;
    // Rounding is outward below zero as well: -3.2 to 17.5 becomes -10 to 20.
    return {std::floor(lo / 10.0f) * 10.0f, std::ceil(hi / 10.0f) * 10.0f};
}

// Sorts its own copy, so the caller's order is kept. The list must not be empty. With an even
// count the median is the mean of the middle two: 1, 2, 4, 9 gives 3.
Figures figuresOf(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    return {runs.front(), n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2.0};
}

void writeMinuteArchive(QNDDataManager& dm, double now, int days) {
    dm.setLocationForTest();
    // Rounded down to a whole minute, so the archive may start up to a minute earlier than the
    // requested span.
    const double first = std::floor((now - days * 86400.0) / 60.0) * 60.0;
    float counter = 250.0f;
    // -1 means no month has been started, so the first pass has nothing to save.
    int heldMonth = -1;
    long minute = 0;
    for (double t = first; t <= now; t += 60.0, ++minute) {
        const storecal::LocalFields f = storecal::localFields(t);
        if (f.month != heldMonth) {
            // The finished month is saved before the next one is started. The last month sees no
            // such change, so it needs the save after the loop.
            if (heldMonth >= 0) (void)dm.saveDataSet();
            (void)dm.initialiseMonth(storecal::localMidnight(f.year, f.month, 1), false);
            heldMonth = f.month;
        }
        (void)dm.setSampleByDate(t, minuteAt(t, minute, counter));
    }
    (void)dm.saveDataSet();
}

void writeFiveMinuteArchive(QNDDataManager& dm, double now, int years) {
    dm.setLocationForTest();
    constexpr double kStep = 300.0;
    // Rounded up to a multiple of 300 seconds, so the first reading is never earlier than the
    // requested span: a start of 1000 becomes 1200.
    const double first = std::ceil((now - years * 365.0 * 86400.0) / kStep) * kStep;
    float counter = 250.0f;
    int heldYear = -1;
    int heldMonth = -1;
    for (double t = first; t <= now; t += kStep) {
        const storecal::LocalFields f = storecal::localFields(t);
        if (f.month != heldMonth || f.year != heldYear) {
            if (heldMonth >= 0) (void)dm.saveDataSet();
            (void)dm.initialiseMonth(storecal::localMidnight(f.year, f.month, 1), false);
            heldYear = f.year;
            heldMonth = f.month;
        }
        // Minutes since the first reading, so successive readings get 0, 5, 10 and so on.
        const auto minute = static_cast<long>((t - first) / 60.0);
        SampleRecord reading = fiveMinuteReadingAt(t, minute, counter);
        (void)dm.setSampleByDate(t, reading);
        // The minutes up to the next reading hold copies of this one, as the program
        // leaves them between the readings of its sampling period: they are not
        // written to the month file, but the hourly statistics count each reading
        // for the minutes it stands for.
        reading.core.validation = kFillCopy;
        for (int k = 1; k < 5; ++k) {
            const double copyAt = t + 60.0 * k;
            // Copies stop at the present and at the month's end, because the month being filled is
            // that of the reading.
            if (copyAt > now || storecal::localFields(copyAt).month != f.month) break;
            reading.core.time_of_sample = copyAt;
            (void)dm.setSampleByDate(copyAt, reading);
        }
    }
    (void)dm.saveDataSet();
}

}  // namespace bench
