#pragma once
// Test helpers for what is computed from stored minutes: readings built field by
// field, and month files written from a short list of minutes (the month-file
// reader then puts fill copies between them, as it does for real months).

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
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

/// Which pass of 01:00-01:59 on 31 October 2027 in London, where the clock repeats that
/// hour, each slot holds: as a run through the change leaves them, the second pass where
/// a reading was stored in it, the first where the store stopped before it came round
/// again.
struct RepeatedHourMix {
    const char* name;
    bool (*secondPass)(int minute);  // the pass slot 01:mm holds
};

inline std::vector<RepeatedHourMix> repeatedHourMixes() {
    return {
        {"all of the first pass", [](int) { return false; }},
        {"all of the second pass", [](int) { return true; }},
        {"the second pass, then the first from 01:30", [](int m) { return m < 30; }},
        {"the first pass, then the second from 01:30", [](int m) { return m >= 30; }},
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
        if (month == 10 && day == 31 && hour == 1 && mix.secondPass(minute))
            return *qnd::laterPassOf(first);
        return first;
    }
    /// The counter of writeRepeatedHourDays at a minute taken at `t`.
    static float repeatedHourCounter(double t) {
        const double minutesPassed = std::round((t - at(2027, 10, 30, 0, 0)) / 60.0);
        return static_cast<float>(minutesPassed / 100.0);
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
