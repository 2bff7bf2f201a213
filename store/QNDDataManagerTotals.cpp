// Rain totals (from the station's counter at location 0, from the rain rate at the
// internet locations), wind run, and the wind-run rose.

#include <cmath>
#include <optional>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/RainCounterOrder.h"
#include "store/ReadingMinutes.h"

namespace {

constexpr float kCounterJump_mm = 50.0f;

bool hasData(const DMSample& s) {
    // An empty minute inside a cached month carries no reading: its zero counter
    // must not serve as a baseline.
    // Nor does a placeholder: no instrument gave its values.
    return s.validation != kVoidSample && s.validation != kNoSample &&
           s.validation != kPlaceholderSample;
}

double now() {
    return qnd::Clock::shared().now();
}

int secondsSinceMidnight() {
    const storecal::LocalFields f = storecal::localFields(now());
    return f.hour * 3600 + f.minute * 60 + f.second;
}

/// Whole degrees of a direction, or -1 when it has none in 0..359.
int wholeDegrees(float direction) {
    if (!(direction > -1.0f && direction < 360.0f)) return -1;
    return static_cast<int>(direction);
}

}  // namespace

std::optional<float> QNDDataManager::measuredRainOverPeriod(float hours, int startIndex,
                                                            bool use_invalid) {
    const int N = std::max(static_cast<int>(hours * 60.0f), 0);
    const int S = startIndex;
    const auto counts = [use_invalid](const DMSample& s) {
        return hasData(s) && (use_invalid || s.validation == kGoodSample);
    };
    float total = 0.0f;
    bool measured = false;
    if (location_ == 0) {
        raincounter::Rises counter(kCounterJump_mm);
        const auto follow = [&](const DMSample& s) -> std::optional<float> {
            // A minute without a counter of its own (an imported file that carried none)
            // is no baseline: its default would read as a reset, then as rain.
            if (!counts(s) || !s.has(SampleField::RainTotal)) return std::nullopt;
            measured = true;
            return counter.take(s.total_rain_in_mm);
        };
        raincounter::PassingOrderWalk passed(S + N + 1, S);
        walkIndexes(S + N + 1, S, [&](const WalkStep& step) {
            total += passed.take(step, follow).value_or(0.0f);
        });
    } else {
        // Each reading stands for the minutes since the one before it.
        ReadingMinutes readingMinutes;
        float rateMinutes = 0.0f;
        if (N > 0) {
            walkIndexes(S + N - 1, S, [&](const WalkStep& step) {
                const DMSample& s = *step.sample;
                if (counts(s)) {
                    const auto minutes = static_cast<float>(readingMinutes.take());
                    if (s.has(SampleField::RainRate)) {
                        rateMinutes += s.precipitation_mm * minutes;
                        measured = true;
                    }
                } else if (s.validation == kFillCopy) {
                    readingMinutes.fillCopy();
                } else {
                    readingMinutes.other();
                }
            });
        }
        total = rateMinutes / 60.0f;
    }
    if (!measured) return std::nullopt;
    return static_cast<float>(convert(std::max(total, 0.0f), DataType::RainRate));
}

float QNDDataManager::getTotalPrecipitationOverPeriod(float hours, int startIndex,
                                                      bool use_invalid) {
    return measuredRainOverPeriod(hours, startIndex, use_invalid).value_or(0.0f);
}

float QNDDataManager::get24HrRain() {
    return getTotalPrecipitationOverPeriod(24.0f, 0, false);
}

namespace {

// The minutes of today from the given wall-clock minute on, the minute at 00:00 left
// out: the counter it holds is the day's baseline (rain the station counts at midnight
// fell the day before). Counted on the day's slots, so a day the clock moves on has
// its own length.
float hoursOfTodayFrom(const QNDDataManager& dm, int minuteOfDay) {
    sampleindex::MonthSlot minute = sampleindex::placeOfInstant(now());
    minute.slot -= minute.slot % 1440 - minuteOfDay;
    return static_cast<float>(std::max(dm.indexOfMinute(minute) - 1, 0)) / 60.0f;
}

}  // namespace

std::optional<float> QNDDataManager::measuredDailyRain() {
    const float hours = hoursOfTodayFrom(*this, 0);
    if (hours < 1.0f) {
        // Too early in the day to count: a dry 0 where the gauge was read lately.
        if (!measuredRainOverPeriod(1.0f, 0, false)) return std::nullopt;
        return 0.0f;
    }
    return measuredRainOverPeriod(hours, 0, false);
}

float QNDDataManager::getDailyRain() {
    const float hours = hoursOfTodayFrom(*this, 0);
    if (hours < 1.0f) return 0.0f;
    return getTotalPrecipitationOverPeriod(hours, 0, false);
}

float QNDDataManager::getDailyRain1HourAgoConverted() {
    const storecal::LocalFields f = storecal::localFields(now());
    if (f.hour < 1) return 0.0f;
    const float hours = hoursOfTodayFrom(*this, 60);
    if (hours < 1.0f) return 0.0f;
    return getTotalPrecipitationOverPeriod(hours, 60, false);
}

float QNDDataManager::getDailyRainWithCurrent(float currentCounter_mm) {
    const float daily = getDailyRain();
    const DMSample newest = getSampleByIndex(0);
    if (!hasData(newest) || !newest.has(SampleField::RainTotal)) return daily;
    // The counter's rise since the newest stored minute. A counter that fell was
    // reset: the stored totals know nothing of it yet, and today's rain never
    // shrinks.
    const float rise = static_cast<float>(convert(currentCounter_mm, DataType::RainRate) -
                                          convert(newest.total_rain_in_mm, DataType::RainRate));
    return std::max(daily + std::max(rise, 0.0f), 0.0f);
}

float QNDDataManager::getLastKnownRawRainInMM() {
    int limit = 0;
    {
        std::lock_guard lock(monitor_);
        limit = cache_.initted ? cache_.start_index : 0;
    }
    for (int i = 1; i < limit; ++i) {
        const DMSample s = getSampleByIndex(i);
        if (s.validation == kGoodSample && s.has(SampleField::RainTotal)) return s.total_rain_in_mm;
    }
    return 0.0f;
}

std::optional<float> QNDDataManager::measuredWindRunOverPeriod(float hours, int startIndex,
                                                               bool use_invalid) {
    const int N = std::max(static_cast<int>(hours * 60.0f), 0);
    float km = 0.0f;
    bool measured = false;
    if (N > 0) {
        // Fill copies count: they stand in the minutes between two readings.
        walkIndexes(startIndex + N - 1, startIndex, [&](const WalkStep& step) {
            const DMSample& s = *step.sample;
            if (!hasData(s) || !s.has(SampleField::WindSpeed)) return;
            if (use_invalid || s.validation == kGoodSample || s.validation == kFillCopy) {
                km += s.windspeed_kmh / 60.0f;
                measured = true;
            }
        });
    }
    if (!measured) return std::nullopt;
    return static_cast<float>(convert(km, DataType::WindRun));
}

float QNDDataManager::getWindRunOverPeriodConverted(float hours, int startIndex, bool use_invalid) {
    return measuredWindRunOverPeriod(hours, startIndex, use_invalid).value_or(0.0f);
}

std::optional<float> QNDDataManager::measuredDailyWindRun() {
    const float hours = static_cast<float>(secondsSinceMidnight() / 60) * 0.016666668f;
    return measuredWindRunOverPeriod(hours, 0, false);
}

float QNDDataManager::getDailyWindRun() {
    return measuredDailyWindRun().value_or(0.0f);
}

int QNDDataManager::getSampleOfDay() {
    const storecal::LocalFields f = storecal::localFields(now());
    return f.hour * 60 + f.minute;
}

void QNDDataManager::getWindRunData(WindRunData& out, int oldest, int newest) {
    for (float& b : out.windrun_buckets) b = 0.0f;
    float runningMax = 0.0f;
    float lastDirection = 0.0f;
    walkIndexes(oldest, newest, [&](const WalkStep& step) {
        const DMSample& s = *step.sample;
        // Only a minute that holds both the direction and the speed ran the wind.
        if (!hasData(s) || !s.has(SampleField::WindDirection)) return;
        lastDirection = s.winddirection_degrees;
        if (!s.has(SampleField::WindSpeed)) return;
        const int b = wholeDegrees(s.winddirection_degrees);
        const float km = s.windspeed_kmh / 60.0f;
        if (b >= 0 && km > 0.0f) {
            float& bucket = out.windrun_buckets[b];
            bucket += km;
            if (bucket > runningMax) runningMax = bucket;
        }
    });
    if (defaults_.get(qnd::setting::LiveWindVectorCB)) {
        float speed = 0.0f;
        float direction = 0.0f;
        if (host_.liveWind(&speed, &direction)) {
            out.live_windrun = speed;
            if (speed > runningMax) runningMax = speed;
            lastDirection = direction;
        }
    }
    out.windrun_max = runningMax;
    out.live_bucket = std::max(wholeDegrees(lastDirection), 0);
}
