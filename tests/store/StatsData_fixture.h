#pragma once
// Test helpers for what is computed from stored minutes: readings built field by
// field, and month files written from a short list of minutes (the month-file
// reader then puts fill copies between them, as it does for real months).

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "store/DataManager_fixture.h"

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

class StatsDataTest : public dmtest::DataManagerTest {
protected:
    /// Writes a month file holding exactly these minutes.
    static void writeMinutes(int location, int year, int month, const std::vector<At>& minutes) {
        const QString path = monthFile(location, year, month);
        QDir().mkpath(QFileInfo(path).path());
        MonthData data(storecal::daysInMonth(year, month) * 1440);
        data.month_start_date = storecal::localMidnight(year, month, 1);
        const storecal::MonthClock clock(year, month);
        for (const At& a : minutes) {
            SampleRecord r = a.record;
            r.core.time_of_sample = clock.instantOf(a.day, a.hour, a.minute);
            data.samples.set(slotOf(a.day, a.hour, a.minute), r);
        }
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
