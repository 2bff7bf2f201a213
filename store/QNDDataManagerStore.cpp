// Storing one reading for the current minute, synthesized samples, and the rain
// rate suggested by a conditions text.

#include <QString>
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/StationHistorySource.h"

namespace {

bool contains(const std::string& lowered, const char* word) {
    return lowered.find(word) != std::string::npos;
}

/// The minute a reading is stored as, taken at `time`: the quantities its source
/// gave (those it did not are left out), the rain rate and counter as worked out
/// (no counter: none is known), its extras and its conditions text.
SampleRecord minuteOf(const ReadingToStore& reading, float rainRate, std::optional<float> rainTotal,
                      double time) {
    SampleRecord minute;
    minute.core.validation = reading.validation;
    const std::uint16_t absent = reading.absent & kOptionalQuantities;
    const auto put = [&minute, absent](SampleField field, float value) {
        if ((absent & DMSample::bit(field)) == 0) minute.set(field, value);
    };
    put(SampleField::Temperature, reading.temperature);
    put(SampleField::DewPoint, reading.dewpoint);
    put(SampleField::WindChill, reading.windchill);
    put(SampleField::Humidity, reading.rh);
    put(SampleField::Pressure, reading.pressure);
    put(SampleField::WindSpeed, reading.windspeed);
    put(SampleField::WindDirection, reading.winddirection);
    put(SampleField::RainRate, rainRate);
    if (rainTotal) minute.set(SampleField::RainTotal, *rainTotal);
    put(SampleField::Gust, reading.windgust);
    put(SampleField::IndoorTemperature, reading.int_temperature);
    put(SampleField::IndoorHumidity, reading.int_humidity);
    put(SampleField::Solar, reading.solar_radiation);
    put(SampleField::UV, reading.uv);
    minute.extras = reading.extras;
    minute.core.time_of_sample = time;
    if (reading.conditions) minute.setConditions(*reading.conditions);
    return minute;
}

}  // namespace

float QNDDataManager::calc_precipitation(std::string_view conditions) {
    std::string text(conditions);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool light = contains(text, "light");
    const bool heavy = contains(text, "heavy");
    const auto byStrength = [&](float lightRate, float heavyRate, float otherRate) {
        return light ? lightRate : heavy ? heavyRate : otherRate;
    };
    if (!contains(text, "snow")) {
        if (contains(text, "drizzle")) return 0.4f;
        if (contains(text, "shower")) return byStrength(0.65f, 1.5f, 0.85f);
        if (contains(text, "rain")) return byStrength(1.2f, 2.8f, 2.2f);
        if (contains(text, "hail")) return 10.0f;
    } else {
        if (contains(text, "shower")) return byStrength(0.5f, 1.0f, 0.7f);
        return byStrength(0.8f, 2.5f, 1.6f);
    }
    if (contains(text, "blizzard")) return 3.5f;
    return 0.0f;
}

std::optional<float> QNDDataManager::rainCounterToStore(float given) {
    if (given >= 0.0f) return given;
    // Only the station's rain is counted from its counter: at the internet locations
    // (their rain comes from the rain rate) a counter none of their sources gives is
    // left out, never carried.
    if (location_ != 0) return std::nullopt;
    // A counter missing for a while carries the last known one, so that exports and
    // graphs keep the station's counter. One that was never known is left out: the
    // station has no rain gauge, or has not read it yet, and a 0 would read as a
    // gauge that measured nothing (and its next real counter as rain).
    for (int i = 1; i <= 19; ++i) {
        const float t = getSampleByIndex(i).total_rain_in_mm;
        if (t > 0.0f) return t;
    }
    if (last_rain_counter_ < 0.0f) {
        // After a start, the newest reading's counter. A 0 stored there is not taken:
        // older data hold one for a station without a rain gauge, and a minute of a
        // gauge at 0 left without its counter costs no rain (the totals pass over it).
        const DMSample newest = getSampleByIndex(getLastKnownGoodSampleIndex());
        if (newest.validation == kGoodSample && newest.has(SampleField::RainTotal) &&
            newest.total_rain_in_mm > 0.0f)
            last_rain_counter_ = newest.total_rain_in_mm;
    }
    if (last_rain_counter_ >= 0.0f) return last_rain_counter_;
    return std::nullopt;
}

StationPause QNDDataManager::pauseStation() {
    return StationPause(location_ == 0 ? history_ : nullptr);
}

void QNDDataManager::insert_reading(const ReadingToStore& reading) {
    // A gap fill waiting for the station's archive is a store still in progress: the
    // reading waits for its merge, so no minute is stored into a half-filled gap.
    if (holdBack(reading)) return;
    // The driver thread is paused before the monitor is taken, so that it is never
    // waited for while a reader it serves waits for the monitor.
    {
        StationPause paused = pauseStation();
        std::lock_guard lock(monitor_);
        if (!loadCurrentMonthData()) {
            host_.consoleTrace(
                QStringLiteral("DM %1: no month to store the reading in.").arg(location_));
        } else {
            // A placeholder is no reading: the current values stay those of the newest
            // reading, if there was one.
            const bool measured = isMeasuredSample(reading.validation);
            if (measured) {
                cur_.temperature = reading.temperature;
                cur_.dewpoint = reading.dewpoint;
                cur_.windchill = reading.windchill;
                cur_.rh = reading.rh;
                cur_.pressure = reading.pressure;
                cur_.windspeed = reading.windspeed;
                cur_.winddirection = reading.winddirection;
                cur_.windgust = reading.windgust;
                cur_.int_temp = reading.int_temperature;
                cur_.int_hum = reading.int_humidity;
                cur_.solar_radiation = reading.solar_radiation;
                cur_.uv_index = reading.uv;
                cur_.total_rain_in_mm = reading.total_rain_in_mm;
            }
            const float rainRate =
                reading.precipitation < 0.0f
                    ? calc_precipitation(reading.conditions ? *reading.conditions : std::string())
                    : reading.precipitation;
            if (measured) cur_.precipitation = rainRate;

            const std::optional<float> rainTotal = rainCounterToStore(reading.total_rain_in_mm);
            current_valid_state_ = reading.validation;

            // The minute's slot, its time and the time of the newest write are one
            // instant: read from a running clock each time, they could fall either side
            // of a minute's end, and a minute timed after its slot reads back as another
            // (in the hour the clock repeats, as the other pass).
            const double at = now();
            const int slot = storecal::slotOfInstant(at);
            if (slot >= held_->number_of_samples()) {
                host_.logEntry(QStringLiteral("index error in insert_reading(1)"));
            } else {
                if (reading.validation != kPlaceholderSample) last_good_sample_time_.store(at);
                if (reading.validation == kGoodSample)
                    held_->date_of_last_sample = last_good_sample_time_.load();

                const SampleRecord minute = minuteOf(reading, rainRate, rainTotal, at);
                if (measured) {
                    newest_carried_ =
                        static_cast<std::uint16_t>(minute.core.present & ~reading.filled &
                                                   ~DMSample::bit(SampleField::Conditions));
                    newest_reading_time_ = minute.core.time_of_sample;
                }

                const bool unsavedBefore = dirty_;
                // A minute already holding a stored reading ("Update Now" within the
                // minute, or a restart in it) may have its line in the file already.
                const bool slotHeldReading = isStoredSample(held_->samples.at(slot).validation);
                held_->samples.set(slot, minute);
                dirty_ = true;
                if (rainTotal) last_rain_counter_ = *rainTotal;

                sampleCacheWrite(minute, slot);
                // The newest reading stored before this one, counted from the origin
                // the cache write has just moved to now: getDateFromIndex() turns it
                // into that reading's own date, which the station's archive download
                // (inside the gap fill below) takes for the end of the stored history.
                // Counted before the move, it would read as now.
                last_known_historical_sample_ = newestGoodIndexFrom(1);
                const bool filled =
                    reading.validation == kGoodSample ? interpolateSamples() : false;
                if (reading.save_data && !filled) {
                    if (slotHeldReading) {
                        // A minute is stored once: the month is written whole, so its line
                        // is replaced rather than followed by a second one.
                        saveDataSet();
                    } else {
                        // The append writes this minute only: changes made before it and
                        // not yet written stay marked for the next whole-month write.
                        const bool otherChanges = unsavedBefore && dirty_;
                        if (updateDataSet(slot, slot) && otherChanges) dirty_ = true;
                    }
                }
            }
        }
    }
    // The station's annual extremes follow every stored reading, walked when first
    // read; the walk takes the monitor itself, month by month. A gap being filled from
    // the archive asks for them once its minutes are in.
    if (location_ == 0 && !catchUp_) initAnnualMinMax();
    // A gap the station's archive still owes is asked for once the driver's hold has
    // ended, with the first good reading after it (after a start: the first one).
    if (reading.validation == kGoodSample) retryOwedGap();
}

void QNDDataManager::insert_synth_data(bool save) {
    ReadingToStore r;
    bool placeholder = false;
    // A placeholder is no known value: the next given-up sample is a placeholder too.
    const int state = isCurrentEntryValid();
    if (state != kNoSample && state != kPlaceholderSample) {
        const CurrentValues v = currentValues();
        r.temperature = v.temperature;
        r.dewpoint = v.dewpoint;
        r.windchill = v.windchill;
        r.rh = v.rh;
        r.windspeed = v.windspeed;
        r.winddirection = v.winddirection;
        r.pressure = v.pressure;
        r.windgust = v.windgust;
        r.int_temperature = v.int_temp;
        r.int_humidity = v.int_hum;
        r.solar_radiation = v.solar_radiation;
        r.uv = v.uv_index;
        // What the newest reading did not give, its copy does not hold either.
        r.absent = static_cast<std::uint16_t>(kOptionalQuantities & ~newest_carried_.load());
        host_.logEntry(QStringLiteral("Suspect data, using last known data!"));
    } else {
        r.temperature = 10.0f;
        r.dewpoint = 10.0f;
        r.windchill = 10.0f;
        r.rh = 50.0f;
        r.windspeed = 0.0f;
        r.winddirection = 180.0f;
        r.pressure = 1000.0f;
        r.windgust = 0.0f;
        r.int_temperature = 10.0f;
        r.int_humidity = 50.0f;
        r.solar_radiation = 0.0f;
        r.uv = 0.0f;
        host_.logEntry(QStringLiteral("Suspect data, no previous data, setting to defaults!"));
        placeholder = true;
    }
    r.precipitation = -1.0f;
    // The rain counter is not known for a synthesized minute: it carries the last known
    // one, and has none where none was known.
    r.total_rain_in_mm = -1.0f;
    r.conditions = std::string("N/A");
    r.validation = placeholder ? kPlaceholderSample : kSynthesizedSample;
    r.save_data = save;
    insert_reading(r);
}
