// Gap filling: copies of the newest minute into the minutes after it, then the
// minutes missing before it, from the station's archive where it has them and, across
// a short outage, by straight lines elsewhere. The station's archive is read aside (its
// download takes minutes) and merged when its answers are back.

#include <QObject>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/QueuedCall.h"
#include "store/ArchiveAnswers.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/StationHistorySource.h"

namespace {

// The longest gap between two readings that a straight line joins, in minutes. It
// smooths over a short outage; beyond that a straight line is weather nobody saw (the
// graphs already join readings up to an hour apart), so the minutes stay empty.
constexpr int kLongestStraightLineMinutes = 120;

// The quantities a fill draws straight lines for, with the archive field that gives
// their far end.
struct FilledQuantity {
    SampleField field;
    bool (*present)(const HistoricalReading&);
    float (*value)(const HistoricalReading&);
    bool stepFromOldValue;  ///< the step is taken only when the old value is not 0
};

// clang-format off
constexpr FilledQuantity kQuantities[] = {
    {SampleField::Temperature,
     [](const HistoricalReading& h) { return h.got_ext_temperature; },
     [](const HistoricalReading& h) { return h.ext_temperature_in_C; }, false},
    {SampleField::DewPoint,
     [](const HistoricalReading& h) { return h.got_dewpoint; },
     [](const HistoricalReading& h) { return h.dewpoint_in_C; }, false},
    {SampleField::WindChill,
     [](const HistoricalReading& h) { return h.got_windchill; },
     [](const HistoricalReading& h) { return h.windchill_in_C; }, true},
    {SampleField::Humidity,
     [](const HistoricalReading& h) { return h.got_ext_hum; },
     [](const HistoricalReading& h) { return static_cast<float>(h.ext_humidity); }, true},
    {SampleField::Pressure,
     [](const HistoricalReading& h) { return h.got_rel_pressure; },
     [](const HistoricalReading& h) { return h.rel_pressure_in_MB; }, false},
    {SampleField::WindSpeed,
     [](const HistoricalReading& h) { return h.got_windspeed; },
     [](const HistoricalReading& h) { return h.windspeed_in_KMH; }, false},
    {SampleField::RainRate,
     [](const HistoricalReading& h) { return h.got_precipitation_per_hour; },
     [](const HistoricalReading& h) { return h.precipitation_in_mm_per_hour; }, false},
    {SampleField::WindDirection,
     [](const HistoricalReading& h) { return h.got_winddirection; },
     [](const HistoricalReading& h) { return h.winddirection_in_degrees; }, false},
    {SampleField::Gust,
     [](const HistoricalReading& h) { return h.got_windspeed; },
     [](const HistoricalReading& h) { return h.windgust_in_KMH_15_mins; }, false},
    {SampleField::IndoorTemperature,
     [](const HistoricalReading& h) { return h.got_int_temperature; },
     [](const HistoricalReading& h) { return h.int_temperature_in_C; }, false},
    {SampleField::IndoorHumidity,
     [](const HistoricalReading& h) { return h.got_int_hum; },
     [](const HistoricalReading& h) { return static_cast<float>(h.int_humidity); }, false},
    {SampleField::Solar,
     [](const HistoricalReading& h) { return h.got_solar_radiation; },
     [](const HistoricalReading& h) { return h.solar_radiation_WM2; }, false},
    {SampleField::UV,
     [](const HistoricalReading& h) { return h.got_uv_index; },
     [](const HistoricalReading& h) { return h.uv_index; }, false},
};
// clang-format on
constexpr std::size_t kQuantityCount = std::size(kQuantities);
constexpr std::size_t kDirection = 7;
static_assert(kQuantities[kDirection].field == SampleField::WindDirection);

void takeArchiveSensors(const HistoricalReading& h, ExtraValues& extras) {
    const SensorValue* groups[5][4] = {{&h.Sm1, &h.Sm2, &h.Sm3, &h.Sm4},
                                       {&h.St1, &h.St2, &h.St3, &h.St4},
                                       {&h.Lw1, &h.Lw2, &h.Lw3, &h.Lw4},
                                       {&h.T1, &h.T2, &h.T3, &h.T4},
                                       {&h.H1, &h.H2, &h.H3, &h.H4}};
    const ExtraField firsts[5] = {ExtraField::Sm1, ExtraField::St1, ExtraField::Lw1, ExtraField::T1,
                                  ExtraField::H1};
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < 4; ++i) {
            if (groups[g][i]->valid) {
                extras.set(static_cast<ExtraField>(static_cast<int>(firsts[g]) + i),
                           groups[g][i]->value);
            }
        }
    }
}

}  // namespace

struct QNDDataManager::GapFill {
    explicit GapFill(StationPause paused) : pause(std::move(paused)) {}

    int m = 0;               ///< the missing minutes, indexes m down to 1
    DMSample old;            ///< the sample before the gap
    DMSample newest;         ///< the reading after it
    SampleRecord oldRecord;  ///< the same with its totals
    double lastGood = 0.0;   ///< the time of the new reading
    ArchiveRequest request;
    /// The station driver thread stays paused until the minutes are in.
    StationPause pause;
    /// The store that asked went on before the merge: what it left undone waits for it.
    bool aside = false;
    std::vector<ReadingToStore> heldBack;
    std::vector<std::function<void()>> afterwards;
};

bool QNDDataManager::interpolateSamples() {
    std::lock_guard lock(monitor_);
    StationPause paused = pauseStation();

    // Copies of the newest minute into the minutes after it, so that a read of the
    // near future finds the latest values. Minutes that already hold a stored sample
    // (the hour the clock repeats when it moves back) keep it. The minutes are those
    // that pass, not the slots that follow: across the hour the clock skips, the
    // copies go on after it, as the month read back from its file has them.
    const double t0 = now();
    const int s0 = getSampleDictIndex(t0);
    const int n0 = held_ ? held_->number_of_samples() : 0;
    const storecal::LocalFields month0 = storecal::localFields(t0);
    const SampleRecord newest = getSampleRecordByIndex(0);
    for (int k = 1; k <= 30; ++k) {
        const double at = t0 + 60.0 * k;
        const storecal::LocalFields f = storecal::localFields(at);
        if (f.month != month0.month || f.year != month0.year) break;
        const int slot = storecal::slotOfInstant(at);
        // The clock moved back: these slots are behind the newest reading.
        if (slot <= s0) continue;
        if (slot >= n0) break;
        if (isStoredSample(held_->samples.at(slot).validation)) continue;
        SampleRecord copy = newest;
        copy.core.validation = kFillCopy;
        copy.core.time_of_sample = newest.core.time_of_sample + 60.0 * k;
        held_->samples.set(slot, copy);
    }

    // The previous sample and the gap to it.
    int gap = 1;
    DMSample old;
    for (;; ++gap) {
        // The look-back ends at the void sample past the oldest cached minute.
        if (gap > kVoidSampleIndexLimit) {
            old = voidSample();
            break;
        }
        old = getSampleByIndex(gap);
        const std::int32_t v = old.validation;
        // A placeholder is no end for a straight line: its values were never measured.
        if (v == kNoSample || v == kFillCopy || v == kPlaceholderSample ||
            (location_ == 0 && v == kSynthesizedSample))
            continue;
        break;
    }
    // Indexes count wall-clock minutes: across the spring change they count the hour
    // the clock skipped. The gap is the real time between the two samples when that
    // is shorter, so that no minutes are invented over readings already stored.
    const int oldIndex = gap;
    const double lastGood = last_good_sample_time_.load();
    if (old.validation != kVoidSample && old.time_of_sample > 0.0) {
        const double realGap = std::floor(lastGood / 60.0) - std::floor(old.time_of_sample / 60.0);
        if (realGap >= 1.0 && realGap < gap) gap = static_cast<int>(realGap);
    }
    int threshold = 32;
    if (location_ == 0) {
        const int period = history_ ? history_->getSampleTimeInMinutes() : 10;
        threshold = std::clamp(period + 5, 10, 30);
    }
    if (gap < threshold || old.validation == kVoidSample) return false;
    // Said only when the station's archive is asked: with no earlier sample (the
    // look-back ran into the void) nothing is downloaded, whatever the gap.
    if (location_ == 0 && history_ && gap > threshold)
        host_.consoleTrace(QStringLiteral("DM: Want %1 historical minutes.").arg(gap));
    auto fill = std::make_shared<GapFill>(std::move(paused));
    fill->m = gap - 1;
    fill->old = old;
    fill->newest = getSampleByIndex(0);
    fill->oldRecord = getSampleRecordByIndex(oldIndex);
    fill->lastGood = lastGood;
    if (location_ != 0 || history_ == nullptr) {
        fillGap(*fill, nullptr);
        layOutAfterGap();
        return true;
    }

    // The station's archive, from the first missing minute on: its far end, then each
    // minute. Read aside; the merge waits for the answers, readings stored meanwhile
    // wait for the merge.
    // The minutes filled count back from the newest reading's time, so the archive is
    // asked from the first of them: an index of the gap would name another minute
    // where the clock moved in it.
    const int m = fill->m;
    const double firstMinute = std::floor((lastGood - 60.0 * m) / 60.0) * 60.0;
    fill->request = ArchiveRequest{firstMinute, t0, firstMinute, m + 1};
    catchUp_ = fill;
    if (!turns_) turns_ = std::make_unique<QObject>();
    auto answers = std::make_shared<ArchiveAnswers>();
    StationHistorySource* archive = history_;
    const std::weak_ptr<GapFill> waiting = fill;
    try {
        history_->readArchiveAside([archive, request = fill->request,
                                    answers] { *answers = readArchive(*archive, request); },
                                   [this, waiting, answers] {
                                       if (const std::shared_ptr<GapFill> f = waiting.lock())
                                           finishCatchUp(f, *answers);
                                   });
    } catch (...) {
        catchUp_.reset();
        throw;
    }
    if (catchUp_ == fill) fill->aside = true;
    return true;
}

void QNDDataManager::finishCatchUp(const std::shared_ptr<GapFill>& fill,
                                   const ArchiveAnswers& archive) {
    std::lock_guard lock(monitor_);
    fillGap(*fill, &archive);
    if (!fill->aside) {
        // Within the store that asked, which goes on from here.
        layOutAfterGap();
        catchUp_.reset();
        return;
    }
    // The cache is laid out again at the next turn of the event loop: whoever waits
    // to be answered on this thread waits for one of the two, not for both.
    qnd::queueCall(turns_.get(), [this, waiting = std::weak_ptr<GapFill>(fill)] {
        if (const std::shared_ptr<GapFill> f = waiting.lock()) endCatchUp(*f);
    });
}

void QNDDataManager::endCatchUp(GapFill& fill) {
    {
        std::lock_guard lock(monitor_);
        layOutAfterGap();
    }
    const std::shared_ptr<GapFill> done = std::exchange(catchUp_, nullptr);
    // The store returned before the merge: its last step, then the readings and the
    // work that waited, in the order they came.
    if (location_ == 0) initAnnualMinMax();
    for (const ReadingToStore& r : fill.heldBack) insert_reading(r);
    if (catchUp_) {
        // A held-back reading found another gap: what waited waits for that one too.
        for (auto& then : fill.afterwards) catchUp_->afterwards.push_back(std::move(then));
        return;
    }
    for (const auto& then : fill.afterwards) then();
}

bool QNDDataManager::holdBack(const ReadingToStore& reading) {
    if (!catchUp_) return false;
    catchUp_->heldBack.push_back(reading);
    return true;
}

void QNDDataManager::whenCaughtUp(std::function<void()> then) {
    if (catchUp_) {
        catchUp_->afterwards.push_back(std::move(then));
    } else {
        then();
    }
}

void QNDDataManager::fillGap(GapFill& fill, const ArchiveAnswers* archive) {
    const int m = fill.m;
    const DMSample& old = fill.old;
    const SampleRecord& oldRecord = fill.oldRecord;
    const double lastGood = fill.lastGood;

    // The far end of the straight lines.
    const DMSample& far = fill.newest;
    const bool archiveFar = archive && archive->farEndFound;
    if (archiveFar) {
        history_->setUpdateMinMaxAfterHistorical();
        history_->reset_AS_lockout();
    }
    float running[kQuantityCount];
    float step[kQuantityCount];
    // A straight line needs both of its ends: a quantity either end does not hold (a
    // minute imported without it) is left out of the minutes between.
    bool drawn[kQuantityCount];
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        const FilledQuantity& fq = kQuantities[q];
        const bool farHolds = archiveFar && fq.present(archive->farEnd) ? true : far.has(fq.field);
        drawn[q] = old.has(fq.field) && farHolds;
        const float o = old.get(fq.field);
        const float v = archiveFar && fq.present(archive->farEnd) ? fq.value(archive->farEnd)
                                                                  : far.get(fq.field);
        const bool moves = fq.stepFromOldValue ? o != 0.0f : v - o != 0.0f;
        step[q] = moves ? (v - o) / static_cast<float>(m) : 0.0f;
        running[q] = o;
    }

    // The gap runs from the old sample's minute to the new reading's.
    const bool drawLines = m + 1 <= kLongestStraightLineMinutes;
    const auto logLeftEmpty = [this](int minutes) {
        host_.logEntry(QStringLiteral("Location %1:  %2 minutes without readings left empty: too "
                                      "long a gap to draw a straight line across.")
                           .arg(location_ + 1)
                           .arg(minutes));
    };
    if (location_ != 0 && !drawLines) {
        logLeftEmpty(m);
    } else if (location_ != 0) {
        host_.logEntry(
            (m == 1 ? QStringLiteral("Location %1:  Inserted %2 interpolated sample to data set.")
                    : QStringLiteral("Location %1:  Inserted %2 interpolated samples to data set."))
                .arg(location_ + 1)
                .arg(m));
    }

    // Running totals, from the old sample.
    const auto extraOf = [&oldRecord](ExtraField f) {
        return oldRecord.extras.has(f) ? oldRecord.extras.get(f) : 0.0f;
    };
    float monthRain = extraOf(ExtraField::MonthlyRain);
    float yearRain = extraOf(ExtraField::YearlyRain);
    float dayEt = extraOf(ExtraField::DailyEt);
    float monthEt = extraOf(ExtraField::MonthlyEt);
    float yearEt = extraOf(ExtraField::YearlyEt);
    float etForMonth = dayEt;
    float etForYear = dayEt;
    // The station's rain counter as last known: minutes without a counter of their
    // own carry it, so no rain appears where none was measured. Unknown while the old
    // minute held none: the archive's first counter is then the start, not rain.
    float counter = old.total_rain_in_mm;
    bool counterKnown = old.has(SampleField::RainTotal);

    // Each minute's values are the archive's as its minute starts; its rain counter is
    // the archive's as the minute ends, so that a record's rain lands in the last
    // minute of the period it closes: the rain the station records at midnight stays
    // in the day it fell in. One answer serves as one minute's end and the next one's
    // start.
    const HistoricalReading* atStart = archive ? archive->minute(0) : nullptr;
    int leftEmpty = 0;

    for (int j = 1; j <= m; ++j) {
        for (std::size_t q = 0; q < kQuantityCount; ++q) running[q] += step[q];
        const double t = lastGood - 60.0 * (m - j + 1);
        const storecal::LocalFields f = storecal::localFields(t);
        if (f.hour == 0 && old_sample_hour_ == 23) {
            yearEt += etForYear;
            if (f.day == 1) {
                if (f.month == 1) {
                    yearRain = monthRain = monthEt = dayEt = yearEt = 0.0f;
                } else {
                    dayEt = monthRain = monthEt = 0.0f;
                }
            } else {
                monthEt += etForMonth;
                dayEt = 0.0f;
            }
            etForMonth = etForYear = 0.0f;
        }
        old_sample_hour_ = f.hour;
        float& direction = running[kDirection];
        if (direction > 360.0f) direction -= 360.0f;

        const HistoricalReading* atEnd = archive ? archive->minute(j) : nullptr;
        const bool fromArchive = atStart != nullptr;
        // The archive's running total is taken whatever its flag says: the drivers
        // answer a minute without setting it. A negative total is a driver's "not
        // known": the minute carries the last.
        const HistoricalReading* rain = atEnd ? atEnd : atStart;
        if (rain && rain->total_rain_in_mm >= 0.0f) {
            // A counter that fell has started again (a day's total after midnight, a
            // station reset): all it holds has fallen since.
            const float now_mm = rain->total_rain_in_mm;
            const float delta = !counterKnown       ? 0.0f
                                : now_mm >= counter ? now_mm - counter
                                                    : now_mm;
            monthRain += delta;
            yearRain += delta;
            counter = now_mm;
            counterKnown = true;
        }

        SampleRecord minute;
        minute.core.validation = kGoodSample;
        if (fromArchive) {
            // What the archive's record does not give is left out, never made up.
            for (const FilledQuantity& fq : kQuantities) {
                if (fq.present(*atStart)) minute.set(fq.field, fq.value(*atStart));
            }
            takeArchiveSensors(*atStart, minute.extras);
            if (atStart->et_1hour > 0.0f && f.minute == 0) {
                dayEt += atStart->et_1hour;
                etForMonth += atStart->et_1hour;
                etForYear += atStart->et_1hour;
            }
            if (counterKnown) minute.set(SampleField::RainTotal, counter);
            minute.extras.set(ExtraField::MonthlyRain, monthRain);
            minute.extras.set(ExtraField::YearlyRain, yearRain);
            minute.extras.set(ExtraField::DailyEt, dayEt);
            minute.extras.set(ExtraField::MonthlyEt, monthEt);
            minute.extras.set(ExtraField::YearlyEt, yearEt);
        } else if (drawLines) {
            for (std::size_t q = 0; q < kQuantityCount; ++q) {
                if (drawn[q]) minute.set(kQuantities[q].field, running[q]);
            }
            if (counterKnown) minute.set(SampleField::RainTotal, counter);
        }
        // A minute left empty still ran the totals above, so the archive's minutes after
        // it carry the same totals as if it had been drawn.
        if (fromArchive || drawLines) {
            minute.core.time_of_sample = t;
            setSampleByDate(t, minute);
        } else {
            ++leftEmpty;
        }
        atStart = atEnd;
    }

    if (location_ == 0 && leftEmpty > 0) logLeftEmpty(leftEmpty);
    fill.pause.resume();
    host_.logEntry(QStringLiteral("Location %1:  Saving data set.").arg(location_ + 1));
    saveDataSet();
}

void QNDDataManager::layOutAfterGap() {
    sampleCacheInit();
    if (history_) history_->closeHistoricalProgress();
}
