// Gap filling: copies of the newest minute into the minutes after it, then the
// minutes missing before it, from the station's archive where it has them and, across
// a short outage, by straight lines elsewhere. Asking the station's archive (read
// aside: its download takes minutes) is QNDDataManagerCatchUp.cpp's.

#include "store/QNDDataManagerGapFill.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ClockChanges.h"
#include "store/ArchiveAnswers.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/SampleIndex.h"
#include "store/StationHistorySource.h"

namespace {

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

// The running totals of a fill, minute by minute on from the stored minute before it.
class RunningTotals {
public:
    /// `firstAnswer`: the archive's answer for the first minute after the start, when
    /// it has one.
    RunningTotals(const SampleRecord& start, const DMSample& startCore,
                  const HistoricalReading* firstAnswer)
        : firstAnswer_(firstAnswer) {
        const auto extraOf = [&start](ExtraField f) {
            return start.extras.has(f) ? start.extras.get(f) : 0.0f;
        };
        monthRain_ = extraOf(ExtraField::MonthlyRain);
        yearRain_ = extraOf(ExtraField::YearlyRain);
        dayEt_ = extraOf(ExtraField::DailyEt);
        monthEt_ = extraOf(ExtraField::MonthlyEt);
        yearEt_ = extraOf(ExtraField::YearlyEt);
        etForMonth_ = dayEt_;
        etForYear_ = dayEt_;
        // The station's rain counter as last known: minutes without a counter of
        // their own carry it, so no rain appears where none was measured. Unknown
        // while the start held none: the archive's first counter is then the start,
        // not rain.
        counter_ = startCore.total_rain_in_mm;
        counterKnown_ = startCore.has(SampleField::RainTotal);
    }

    /// A minute at `f` begins; `lastHour` is the hour of the minute before it. At
    /// midnight the day's ET goes into the year's, and the day (and the month, the
    /// year) start again.
    void beginMinute(const storecal::LocalFields& f, int& lastHour) {
        if (f.hour == 0 && lastHour == 23) {
            yearEt_ += etForYear_;
            if (f.day == 1) {
                if (f.month == 1) {
                    yearRain_ = monthRain_ = monthEt_ = dayEt_ = yearEt_ = 0.0f;
                } else {
                    dayEt_ = monthRain_ = monthEt_ = 0.0f;
                }
            } else {
                monthEt_ += etForMonth_;
                dayEt_ = 0.0f;
            }
            etForMonth_ = etForYear_ = 0.0f;
        }
        lastHour = f.hour;
    }

    /// The archive's running total as a minute ends. It is taken whatever its flag
    /// says: the drivers answer a minute without setting it. A negative total is a
    /// driver's "not known": the minute carries the last. `laterPass`: the minute is
    /// the second pass of one the clock repeated.
    void takeCounter(const HistoricalReading* rain, bool laterPass) {
        if (!rain || rain->total_rain_in_mm < 0.0f) return;
        const float now_mm = rain->total_rain_in_mm;
        // Within the hour the clock repeats, a counter below the running one is the
        // first pass's record again (a console that logged the hour once answers both
        // passes with the same records), whose rain is counted already: no reset.
        if (laterPass && counterKnown_ && now_mm < counter_) return;
        // An archive whose records close periods longer than a minute answers the
        // first minutes after the start with the record of the period under way at
        // it, logged before the start and blind to the rain the start holds: below
        // the running counter it is behind, not reset, and the minutes keep the
        // start's counter until a record logged since brings its own. The answers
        // keep one copy of a record for the run of minutes it answers, so the same
        // answer is the same record.
        if (rain == firstAnswer_ && counterKnown_ && now_mm < counter_) return;
        // A counter that fell has started again (a day's total after midnight, a
        // station reset): all it holds has fallen since.
        const float delta = !counterKnown_ ? 0.0f : now_mm >= counter_ ? now_mm - counter_ : now_mm;
        monthRain_ += delta;
        yearRain_ += delta;
        counter_ = now_mm;
        counterKnown_ = true;
    }

    /// An archive minute: its values as the minute starts, the hour's ET at the top of
    /// the hour, and the totals.
    SampleRecord archiveMinute(const HistoricalReading& atStart, int minuteOfHour) {
        SampleRecord minute;
        minute.core.validation = kGoodSample;
        // What the archive's record does not give is left out, never made up.
        for (const FilledQuantity& fq : kQuantities) {
            if (fq.present(atStart)) minute.set(fq.field, fq.value(atStart));
        }
        takeArchiveSensors(atStart, minute.extras);
        if (atStart.et_1hour > 0.0f && minuteOfHour == 0) {
            dayEt_ += atStart.et_1hour;
            etForMonth_ += atStart.et_1hour;
            etForYear_ += atStart.et_1hour;
        }
        stampCounter(minute);
        minute.extras.set(ExtraField::MonthlyRain, monthRain_);
        minute.extras.set(ExtraField::YearlyRain, yearRain_);
        minute.extras.set(ExtraField::DailyEt, dayEt_);
        minute.extras.set(ExtraField::MonthlyEt, monthEt_);
        minute.extras.set(ExtraField::YearlyEt, yearEt_);
        return minute;
    }

    void stampCounter(SampleRecord& minute) const {
        if (counterKnown_) minute.set(SampleField::RainTotal, counter_);
    }

private:
    float monthRain_ = 0.0f, yearRain_ = 0.0f, dayEt_ = 0.0f, monthEt_ = 0.0f, yearEt_ = 0.0f;
    float etForMonth_ = 0.0f, etForYear_ = 0.0f;
    float counter_ = 0.0f;
    bool counterKnown_ = false;
    const HistoricalReading* firstAnswer_ = nullptr;
};

// The straight lines of a fill: each quantity's step per minute and running value, and
// whether it has both ends to be drawn at all.
struct StraightLines {
    float running[kQuantityCount];
    float step[kQuantityCount];
    // A straight line needs both of its ends: a quantity either end does not hold (a
    // minute imported without it) is left out of the minutes between.
    bool drawn[kQuantityCount];

    StraightLines(const DMSample& old, const DMSample& far, const HistoricalReading* archiveFar,
                  int m) {
        for (std::size_t q = 0; q < kQuantityCount; ++q) {
            const FilledQuantity& fq = kQuantities[q];
            const bool fromArchive = archiveFar && fq.present(*archiveFar);
            drawn[q] = old.has(fq.field) && (fromArchive || far.has(fq.field));
            const float o = old.get(fq.field);
            const float v = fromArchive ? fq.value(*archiveFar) : far.get(fq.field);
            const bool moves = fq.stepFromOldValue ? o != 0.0f : v - o != 0.0f;
            step[q] = moves ? (v - o) / static_cast<float>(m) : 0.0f;
            running[q] = o;
        }
    }
    void advance() {
        for (std::size_t q = 0; q < kQuantityCount; ++q) running[q] += step[q];
        float& direction = running[kDirection];
        if (direction > 360.0f) direction -= 360.0f;
    }
    void stamp(SampleRecord& minute) const {
        for (std::size_t q = 0; q < kQuantityCount; ++q) {
            if (drawn[q]) minute.set(kQuantities[q].field, running[q]);
        }
    }
};

// Where the clock moves back, a minute of the hour it repeats shares its slot with the
// same minute of the second pass. Of the fill's minute `j` at `t` (of `m`): true when
// its later pass takes the slot, as a reading stored live in the second pass replaces
// the first's: the new reading itself, or a later minute of the fill that holds the
// archive's record, or one drawn where the first holds none. A minute the console
// logged is never given up for a straight line, nor for a minute left empty. A gap the
// archive owed ends at no new reading: past its end, what the slot holds decides.
bool laterPassTakesSlot(double t, int j, int m, const ArchiveAnswers* archive,
                        bool firstFromArchive, bool owed) {
    const std::optional<double> later = qnd::laterPassOf(t);
    if (!later) return false;
    const int k = j + static_cast<int>(std::lround((*later - t) / 60.0));
    if (k > m) return !owed && k == m + 1;
    const bool laterFromArchive = archive && archive->minute(k - 1) != nullptr;
    return laterFromArchive || !firstFromArchive;
}

bool isLaterPass(double t) {
    return qnd::earlierPassOf(t).has_value();
}

}  // namespace

double QNDDataManager::GapFill::minuteOf(double t) {
    return std::floor(t / 60.0) * 60.0;
}

bool QNDDataManager::interpolateSamples() {
    std::lock_guard lock(monitor_);
    StationPause paused = pauseStation();
    const std::shared_ptr<GapFill> fill = findGap(paused);
    if (!fill) return false;
    if (location_ != 0 || history_ == nullptr) {
        const FillCount count = fillGap(*fill, nullptr);
        if (location_ == 0 && count.leftEmpty > 0) logLeftEmpty(count.leftEmpty);
        saveAfterGap(*fill);
        layOutAfterGap();
        return true;
    }
    // The station's archive, from the first missing minute on: its far end, then each
    // minute. Read aside; the merge waits for the answers, readings stored meanwhile
    // wait for the merge.
    startCatchUp(fill);
    return true;
}

std::shared_ptr<QNDDataManager::GapFill> QNDDataManager::findGap(StationPause& paused) {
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
        if (endsAGap(old.validation)) break;
    }
    const double lastGood = last_good_sample_time_.load();
    PreviousReading previous{gap, old, {}};
    if (old.validation != kVoidSample) takeNewerFromRepeatedHour(previous, lastGood);
    old = previous.sample;
    // Indexes count wall-clock minutes: across the spring change they count the hour
    // the clock skipped, across the autumn change the hour it repeats only once. The
    // gap is the real time between the two readings wherever the old one's time names
    // its own minute; elsewhere (a time that does not) only when that is shorter, so
    // that no minutes are invented over readings already stored.
    if (old.validation != kVoidSample && old.time_of_sample > 0.0) {
        const double realGap = std::floor(lastGood / 60.0) - std::floor(old.time_of_sample / 60.0);
        const bool ownMinute =
            placeOfIndex(previous.index) == sampleindex::placeOfInstant(old.time_of_sample);
        if (realGap >= 1.0 && realGap < kVoidSampleIndexLimit &&
            (ownMinute ? realGap != gap : realGap < gap))
            gap = static_cast<int>(realGap);
    }
    const int threshold = location_ == 0 ? stationGapThreshold() : 32;
    if (gap < threshold || old.validation == kVoidSample) return nullptr;
    // Said only when the station's archive is asked: with no earlier sample (the
    // look-back ran into the void) nothing is downloaded, whatever the gap.
    if (location_ == 0 && history_ && gap > threshold)
        host_.consoleTrace(QStringLiteral("DM: Want %1 historical minutes.").arg(gap));
    auto fill = std::make_shared<GapFill>(std::move(paused));
    fill->m = gap - 1;
    fill->old = old;
    fill->newest = getSampleByIndex(0);
    fill->oldRecord = previous.record ? *previous.record : getSampleRecordByIndex(previous.index);
    fill->lastGood = lastGood;
    return fill;
}

int QNDDataManager::stationGapThreshold() const {
    const int period = history_ ? history_->getSampleTimeInMinutes() : 10;
    return std::clamp(period + 5, 10, 30);
}

bool QNDDataManager::endsAGap(std::int32_t validation) const {
    // A placeholder is no end for a straight line: its values were never measured.
    // Nor, at the station, is a synthesized copy of an earlier reading.
    return !(validation == kNoSample || validation == kFillCopy ||
             validation == kPlaceholderSample ||
             (location_ == 0 && validation == kSynthesizedSample));
}

void QNDDataManager::takeNewerFromRepeatedHour(PreviousReading& previous, double lastGood) {
    // The slots between the old reading's and the new one's hold no reading: that is
    // how the old one was found. But where the clock moves back, the hour it repeats
    // holds readings of both of its passes, so the newest reading before the new one may
    // sit in a slot before the old one's (of the second pass), or after the new one's
    // (of the first, when the new reading is of the second).
    const std::optional<sampleindex::MonthSlot> from = placeOfIndex(previous.index);
    const std::optional<sampleindex::MonthSlot> to = placeOfIndex(0);
    if (!from || !to || *to < *from) return;
    const double newMinute = std::floor(lastGood / 60.0);
    const auto holds = [](const storecal::SlotRun& run, int year, int month,
                          const sampleindex::MonthSlot& end) {
        return end.year == year && end.month == month && end.slot >= run.first &&
               end.slot < run.end;
    };
    const auto scan = [&](int year, int month) {
        for (const storecal::SlotRun& run : storecal::repeatedSlots(year, month)) {
            if (!holds(run, year, month, *from) && !holds(run, year, month, *to)) continue;
            const std::optional<MonthSamples> samples = storedMonth(year, month);
            if (!samples) return;
            for (int slot = run.first; slot < run.end && slot < samples->slotCount(); ++slot) {
                const sampleindex::MonthSlot place{year, month, slot};
                if (place == *to) continue;
                const DMSample s = samples->at(slot);
                if (!endsAGap(s.validation) || s.validation == kVoidSample) continue;
                if (s.time_of_sample <= previous.sample.time_of_sample ||
                    std::floor(s.time_of_sample / 60.0) >= newMinute)
                    continue;
                previous = {indexOfMinute(place), s, samples->record(slot)};
            }
        }
    };
    scan(from->year, from->month);
    if (from->year != to->year || from->month != to->month) scan(to->year, to->month);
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

QNDDataManager::FillCount QNDDataManager::fillGap(GapFill& fill, const ArchiveAnswers* archive) {
    const int m = fill.m;
    const double lastGood = fill.lastGood;

    // The far end of the straight lines.
    const bool archiveThere = archive && archive->newestAnswered;
    if (archiveThere) {
        history_->setUpdateMinMaxAfterHistorical();
        history_->reset_AS_lockout();
    }
    // Where the station's archive gave none of the gap's minutes, the copies of an
    // earlier reading stored in the gap are all that is known of them: they stay, and
    // the straight lines start from the newest of them, as from a reading. Minutes 1 to
    // `copiesUpTo` are left as they are.
    SampleRecord newestCopy;
    int copiesUpTo = 0;
    if (location_ == 0 && !fill.owed && !answersAnyMissingMinute(archive, m))
        copiesUpTo = newestCopyInGap(fill, newestCopy);
    const DMSample& lineStart = copiesUpTo > 0 ? newestCopy.core : fill.old;
    StraightLines lines(lineStart, fill.newest, archiveThere ? archive->farEnd() : nullptr,
                        std::max(m - copiesUpTo, 1));

    // The gap runs from the old sample's minute (or the newest copy's) to the new
    // reading's. After a copy, fewer minutes than the sampling period accounts for are
    // the copy's own, as after a reading. A gap the archive owed had its lines drawn
    // (or not) when it was first filled.
    const int lineMinutes = m - copiesUpTo + 1;
    if (copiesUpTo > 0 && lineMinutes < stationGapThreshold()) copiesUpTo = m;
    const bool drawLines =
        !fill.owed && lineMinutes <= GapFill::kLongestStraightLineMinutes && copiesUpTo < m;
    if (location_ != 0 && !drawLines) {
        logLeftEmpty(m);
    } else if (location_ != 0) {
        host_.logEntry(
            (m == 1 ? QStringLiteral("Location %1:  Inserted %2 interpolated sample to data set.")
                    : QStringLiteral("Location %1:  Inserted %2 interpolated samples to data set."))
                .arg(location_ + 1)
                .arg(m));
    }

    RunningTotals totals(fill.oldRecord, fill.old, archive ? archive->minute(0) : nullptr);
    // The hour the last fill ended in tells it that it crossed midnight; a gap asked
    // for again starts from its own old sample.
    int ownHour = storecal::localFields(fill.firstMissing() - 60.0).hour;
    int& lastHour = fill.owed ? ownHour : old_sample_hour_;

    // Each minute's values are the archive's as its minute starts; its rain counter is
    // the archive's as the minute ends, so that a record's rain lands in the last
    // minute of the period it closes: the rain the station records at midnight stays
    // in the day it fell in. One answer serves as one minute's end and the next one's
    // start.
    const HistoricalReading* atStart = archive ? archive->minute(0) : nullptr;
    FillCount count;
    for (int j = 1; j <= m; ++j) {
        if (j > copiesUpTo) lines.advance();
        const double t = lastGood - 60.0 * (m - j + 1);
        const storecal::LocalFields f = storecal::localFields(t);
        totals.beginMinute(f, lastHour);
        const HistoricalReading* atEnd = archive ? archive->minute(j) : nullptr;
        // The counter is that of the minute after (or, without it, of this one).
        totals.takeCounter(atEnd ? atEnd : atStart, isLaterPass(atEnd ? t + 60.0 : t));
        if (j <= copiesUpTo) {
            ++count.copies;
            atStart = atEnd;
            continue;
        }

        // A minute left as it is still runs the totals above, so the archive's minutes
        // after it carry the same totals as if it had been drawn.
        SampleRecord minute;
        int* counted = &count.leftEmpty;
        if (atStart) {
            minute = totals.archiveMinute(*atStart, f.minute);
            counted = &count.fromArchive;
        } else if (drawLines) {
            minute.core.validation = kGoodSample;
            lines.stamp(minute);
            totals.stampCounter(minute);
            counted = &count.drawn;
        }
        if (minute.core.validation == kGoodSample) {
            if (laterPassTakesSlot(t, j, m, archive, atStart != nullptr, fill.owed)) {
                // Counted as its later pass's.
            } else if (keepsItsReading(fill, t, !atStart)) {
                counted = &count.kept;
            } else {
                minute.core.time_of_sample = t;
                if (!setSampleByDate(t, minute)) counted = &count.leftEmpty;
            }
        }
        ++*counted;
        atStart = atEnd;
    }
    return count;
}

bool QNDDataManager::answersAnyMissingMinute(const ArchiveAnswers* archive, int m) {
    if (!archive) return false;
    for (int j = 0; j < m; ++j) {
        if (archive->minute(j) != nullptr) return true;
    }
    return false;
}

int QNDDataManager::newestCopyInGap(const GapFill& fill, SampleRecord& copy) {
    for (int j = fill.m; j >= 1; --j) {
        const double t = fill.lastGood - 60.0 * (fill.m - j + 1);
        const DMSample held = readHeldSlot(t);
        // Of its own minute: in the hour the clock repeats, the slot may hold the other
        // pass's.
        if (held.validation != kSynthesizedSample ||
            GapFill::minuteOf(held.time_of_sample) != GapFill::minuteOf(t))
            continue;
        copy = held_->samples.record(storecal::slotOfInstant(t));
        return j;
    }
    return 0;
}

bool QNDDataManager::keepsItsReading(const GapFill& fill, double t, bool drawn) {
    // A synthesized copy or a placeholder in the gap is no reading, and gives way.
    const DMSample held = readHeldSlot(t);
    if (held.validation != kGoodSample) return false;
    // A gap the archive owed is asked again for its own minutes, to leave them as a
    // first fill that had read the archive would have: what that fill gave them gives
    // way. Where the clock moves back, a slot of the repeated hour may hold a reading
    // stored since, of the second pass after the gap: it stays. One of the first pass
    // from before the gap gives way to the second, as it would have then.
    if (fill.owed) return GapFill::minuteOf(held.time_of_sample) > fill.lastMissing();
    // Of the repeated hour's other pass, a later reading stays, as does any reading
    // where only a line was drawn.
    return drawn || held.time_of_sample >= GapFill::minuteOf(t);
}

int QNDDataManager::storeMinutesSince(GapFill& fill, const ArchiveAnswers& since) {
    const double first = fill.job ? fill.job->sinceMinute() : 0.0;
    RunningTotals totals(fill.sinceBase, fill.sinceBase.core, since.minute(0));
    int lastHour = storecal::localFields(first - 60.0).hour;
    int stored = 0;
    for (int k = 0; k < since.minutesAnswered(); ++k) {
        const HistoricalReading* atStart = since.minute(k);
        const HistoricalReading* atEnd = since.minute(k + 1);
        const double t = first + 60.0 * k;
        const storecal::LocalFields f = storecal::localFields(t);
        totals.beginMinute(f, lastHour);
        totals.takeCounter(atEnd ? atEnd : atStart, isLaterPass(atEnd ? t + 60.0 : t));
        // A minute a reading of its own holds keeps it: the reading is the station's.
        // One of an earlier pass of the hour the clock repeats gives way, as it does to
        // a reading of this one.
        if (!atStart) continue;
        const DMSample held = readHeldSlot(t);
        if (isStoredSample(held.validation) && held.time_of_sample >= GapFill::minuteOf(t))
            continue;
        SampleRecord minute = totals.archiveMinute(*atStart, f.minute);
        minute.core.time_of_sample = t;
        if (setSampleByDate(t, minute)) ++stored;
    }
    return stored;
}

void QNDDataManager::saveAfterGap(GapFill& fill) {
    fill.pause.resume();
    host_.logEntry(QStringLiteral("Location %1:  Saving data set.").arg(location_ + 1));
    saveDataSet();
}

void QNDDataManager::logLeftEmpty(int minutes) {
    host_.logEntry(QStringLiteral("Location %1:  %2 minutes without readings left empty: too "
                                  "long a gap to draw a straight line across.")
                       .arg(location_ + 1)
                       .arg(minutes));
}

void QNDDataManager::layOutAfterGap() {
    sampleCacheInit();
    if (history_) history_->closeHistoricalProgress();
}
