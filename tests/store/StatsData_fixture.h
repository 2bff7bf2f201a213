#pragma once
// Test helpers for what is computed from stored minutes: readings built field by
// field, and month files written from a short list of minutes (the month-file
// reader then puts fill copies between them, as it does for real months).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ClockChanges.h"
#include "store/DataManager_fixture.h"
#include "store/SampleIndex.h"

namespace statstest {

/// A station reading with plain values; change fields with set() or the helpers.
inline SampleRecord rec(float temperature, float counter_mm = 20.0f,
                        std::int32_t validation = kGoodSample) {
    SampleRecord r;
    r.core.validation = validation;
    r.set(SampleField::Temperature, temperature);
    r.set(SampleField::DewPoint, temperature - 5.0f);
    r.set(SampleField::WindChill, temperature);
    r.set(SampleField::Humidity, 70.0f);
    r.set(SampleField::Pressure, 1010.0f);
    r.set(SampleField::WindSpeed, 6.0f);
    r.set(SampleField::WindDirection, 90.0f);
    r.set(SampleField::RainRate, 0.0f);
    r.set(SampleField::RainTotal, counter_mm);
    r.set(SampleField::Gust, 10.0f);
    r.set(SampleField::IndoorTemperature, 21.0f);
    r.set(SampleField::IndoorHumidity, 45.0f);
    r.set(SampleField::Solar, 100.0f);
    r.set(SampleField::UV, 1.0f);
    return r;
}

inline SampleRecord with(SampleRecord r, SampleField field, float value) {
    r.set(field, value);
    return r;
}

/// One minute of a month: day (1-based), hour, minute and what it holds.
struct At {
    int day;
    int hour;
    int minute;
    SampleRecord record;
};

/// Which pass of the minutes the clock repeats (01:00-01:59 on 31 October 2027 in
/// London) each slot holds: as a run through the change leaves them, the second pass
/// where a reading was stored in it, the first where the store stopped before it came
/// round again.
struct RepeatedHourMix {
    const char* name;
    /// The pass the k-th of the n repeated slots holds.
    bool (*secondPass)(int k, int n);
};

inline std::vector<RepeatedHourMix> repeatedHourMixes() {
    return {
        {"all of the first pass", [](int, int) { return false; }},
        {"all of the second pass", [](int, int) { return true; }},
        {"the second pass, then the first from half-way", [](int k, int n) { return k < n / 2; }},
        {"the first pass, then the second from half-way", [](int k, int n) { return k >= n / 2; }},
    };
}

/// A day on which the clock moves, in the zone of a station that runs through it.
struct ClockChangeDay {
    const char* name;
    const char* zone;
    int year;
    int month;
    int day;
    /// The clock moves back: it repeats minutes.
    bool autumn;
    /// The minutes it rains again after the day's midnight, from 00:01.
    int rainAfter;
};

/// Autumn days, on which the clock repeats an hour (half an hour at Lord Howe), and
/// spring days, on which it skips one. 31 October 2027 and 31 March 2024 end London's
/// months.
inline std::vector<ClockChangeDay> clockChangeDays() {
    return {
        {"London, autumn", "Europe/London", 2027, 10, 31, true, 0},
        {"New York, autumn", "America/New_York", 2027, 11, 7, true, 0},
        {"Lord Howe, autumn", "Australia/Lord_Howe", 2027, 4, 4, true, 0},
        {"London, spring", "Europe/London", 2024, 3, 31, false, 30},
        {"New York, spring", "America/New_York", 2027, 3, 14, false, 30},
        {"Lord Howe, spring", "Australia/Lord_Howe", 2027, 10, 3, false, 30},
    };
}

class StatsDataTest : public dmtest::DataManagerTest {
protected:
    /// Writes a month file holding exactly these minutes.
    static void writeMinutes(int location, int year, int month, const std::vector<At>& minutes) {
        const storecal::MonthClock clock(year, month);
        writeMonthWith(location, year, month, [&](MonthSamples& samples) {
            for (const At& a : minutes) {
                SampleRecord r = a.record;
                r.core.time_of_sample = clock.instantOf(a.day, a.hour, a.minute);
                samples.set(slotOf(a.day, a.hour, a.minute), r);
            }
        });
    }

    /// The station's minutes around 31 October 2027 in London (the zone is set for the
    /// rest of the test): a reading every minute from 00:00 on the 30th to 01:15 on
    /// 1 November, the rain counter rising 0.01 mm with every minute that passed, the
    /// repeated hour's twice (repeatedHourCounter).
    void writeRepeatedHourDays(const RepeatedHourMix& mix) {
        zone_.reset();
        zone_ = std::make_unique<storetest::ScopedTimeZone>("Europe/London");
        const auto minutes = [&](int month, int firstDay, int count) {
            std::vector<std::pair<double, SampleRecord>> out;
            for (int k = 0; k < count; ++k) {
                const double t =
                    repeatedHourTaken(mix, month, firstDay + k / 1440, k % 1440 / 60, k % 60);
                out.emplace_back(t, rec(10.0f, repeatedHourCounter(t)));
            }
            return out;
        };
        writeTakenAt(0, 2027, 10, minutes(10, 30, 2 * 1440));
        writeTakenAt(0, 2027, 11, minutes(11, 1, 76));
    }
    /// When the minute that slot holds was taken (2027).
    static double repeatedHourTaken(const RepeatedHourMix& mix, int month, int day, int hour,
                                    int minute) {
        const double first = at(2027, month, day, hour, minute);
        if (month == 10 && day == 31 && hour == 1 && mix.secondPass(minute, 60))
            return *qnd::laterPassOf(first);
        return first;
    }
    /// The counter of writeRepeatedHourDays at a minute taken at `t`.
    static float repeatedHourCounter(double t) {
        const double minutesPassed = std::round((t - at(2027, 10, 30, 0, 0)) / 60.0);
        return static_cast<float>(minutesPassed / 100.0);
    }

    /// The station's minutes of the month of a day on which the clock moves (the zone is
    /// set for the rest of the test), as a store running through it keeps them: a
    /// reading every ten minutes from the 1st, and one every minute that passes from
    /// 00:00 the day before up to 00:30 the day after, the slots the clock repeats
    /// holding the passes `mix` says. The rain counter (clockChangeCounter) rises
    /// 0.01 mm with every minute that passes on the day.
    void writeClockChangeMonth(const ClockChangeDay& d, const RepeatedHourMix& mix) {
        zone_.reset();
        zone_ = std::make_unique<storetest::ScopedTimeZone>(d.zone);
        std::map<std::pair<int, int>, std::vector<std::pair<double, SampleRecord>>> months;
        const auto take = [&](double t) {
            const sampleindex::MonthSlot place = sampleindex::placeOfInstant(t);
            for (const storecal::SlotRun& run : storecal::repeatedSlots(place.year, place.month)) {
                if (place.slot < run.first || place.slot >= run.end) continue;
                const bool second = qnd::earlierPassOf(t).has_value();
                if (second != mix.secondPass(place.slot - run.first, run.end - run.first)) return;
            }
            months[{place.year, place.month}].emplace_back(t, rec(10.0f, clockChangeCounter(d, t)));
        };
        const double everyMinute = at(d.year, d.month, d.day - 1, 0, 0);
        for (double t = at(d.year, d.month, 1, 0, 0); t < everyMinute; t += 600.0) take(t);
        for (double t = everyMinute; t <= clockChangeStatsTaken(d); t += 60.0) take(t);
        for (const auto& [month, minutes] : months)
            writeTakenAt(0, month.first, month.second, minutes);
    }
    /// When the statistics of writeClockChangeMonth are taken: 00:30 the day after.
    static double clockChangeStatsTaken(const ClockChangeDay& d) {
        const storecal::LocalFields next =
            storecal::localFields(storecal::localMidnight(d.year, d.month, d.day + 1));
        return at(next.year, next.month, next.day, 0, 30);
    }
    /// The counter of writeClockChangeMonth at a minute taken at `t`: 0 up to the day,
    /// then 0.01 mm more with every minute that passes up to its last, and again with
    /// each of the first `rainAfter` minutes after its midnight.
    static float clockChangeCounter(const ClockChangeDay& d, double t) {
        const double start = storecal::localMidnight(d.year, d.month, d.day);
        const double end = storecal::localMidnight(d.year, d.month, d.day + 1);
        const double onTheDay =
            std::clamp(std::round((t - start) / 60.0), 0.0, std::round((end - start) / 60.0) - 1.0);
        const double after =
            std::clamp(std::round((t - end) / 60.0), 0.0, static_cast<double>(d.rainAfter));
        return static_cast<float>((onTheDay + after) / 100.0);
    }

    /// Writes a month file holding minutes taken at these instants, each in the slot
    /// of its wall-clock minute (either pass of one the clock repeats).
    static void writeTakenAt(int location, int year, int month,
                             const std::vector<std::pair<double, SampleRecord>>& minutes) {
        writeMonthWith(location, year, month, [&](MonthSamples& samples) {
            for (const auto& [t, record] : minutes) {
                SampleRecord r = record;
                r.core.time_of_sample = t;
                samples.set(sampleindex::placeOfInstant(t).slot, r);
            }
        });
    }

    /// Writes a month file holding exactly what `put` puts into the month.
    template <class Put>
    static void writeMonthWith(int location, int year, int month, Put put) {
        const QString path = monthFile(location, year, month);
        QDir().mkpath(QFileInfo(path).path());
        MonthData data(storecal::daysInMonth(year, month) * 1440);
        data.month_start_date = storecal::localMidnight(year, month, 1);
        put(data.samples);
        ASSERT_TRUE(monthfile::writeWholeMonth(path, data).ok());
        // The cache set-up makes the hourly statistics of the new month again.
        QFile::remove(path + QStringLiteral(".hrs"));
    }

    /// Readings every `step` minutes from (day, hour, minute) for `count` readings,
    /// each made by `make(k)`.
    template <class Make>
    static std::vector<At> every(int step, int day, int hour, int minute, int count, Make make) {
        std::vector<At> out;
        int t = (day - 1) * 1440 + hour * 60 + minute;
        for (int k = 0; k < count; ++k, t += step)
            out.push_back(At{t / 1440 + 1, t % 1440 / 60, t % 60, make(k)});
        return out;
    }

    void setUnits(QNDDataManager& dm, std::initializer_list<std::pair<const char*, int>> choices) {
        for (const auto& [key, value] : choices)
            defaults_->setInteger(QString::fromLatin1(key), value);
        dm.set_units();
    }
};

}  // namespace statstest
