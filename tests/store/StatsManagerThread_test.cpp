// The hourly statistics of a location in memory: loading and its failures, which
// hour record a sample index names, and the period queries over hour records.

#include "store/StatsManagerThread.h"

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include "store/StatsData_fixture.h"
#include "store/WeatherAlgorithms.h"

namespace {

/// One hour line of a statistics file; channels not given hold no value.
struct HourLine {
    int day;
    int hour;
    std::map<int, HourStats> channels;
};

HourStats value(float max, int maxMinute, float min, int minMinute, float average) {
    return {max, maxMinute, min, minMinute, average};
}
HourStats flat(float v) {
    return {v, 0, v, 0, v};
}
HourStats sum(float v) {
    return {v, 0, 0.0f, 0, 0.0f};
}

std::string hrsText(const std::vector<HourLine>& lines, const char* version = "V:1") {
    std::string out = std::string(version) + "\n";
    for (const HourLine& l : lines) {
        out += std::to_string(l.day) + "\t" + std::to_string(l.hour) + "\t";
        for (int c = 0; c < kHourChannelCount; ++c) {
            const auto it = l.channels.find(c);
            const HourStats s = it != l.channels.end() ? it->second
                                : c < kHourRain        ? HourStats{0.0f, -1, 0.0f, -1, 0.0f}
                                                       : HourStats{};
            out += std::to_string(s.max) + "\t" + std::to_string(s.max_minute) + "\t" +
                   std::to_string(s.min) + "\t" + std::to_string(s.min_minute) + "\t" +
                   std::to_string(s.average) + "\t";
        }
        out += "\n";
    }
    return out;
}

/// An hour with a temperature (so it has data) and the given channels.
HourLine hour(int day, int h, std::map<int, HourStats> channels = {}) {
    channels.emplace(kHourTemperature, flat(10.0f));
    return HourLine{day, h, std::move(channels)};
}

class StatsThreadTest : public statstest::StatsDataTest {
protected:
    /// Location 1 set up at `now`, with these statistics files (month offset 0 is the
    /// current month, 1 the one before, ...).
    void setUp(double now, const std::vector<std::pair<int, std::string>>& files) {
        dm_ = startAt(1, now);
        const storecal::LocalFields f = storecal::localFields(now);
        for (const auto& [back, text] : files) {
            int index = f.year * 12 + (f.month - 1) - back;
            writeHrs(index / 12, index % 12 + 1, text);
        }
        stats_ = std::make_unique<StatsManagerThread>(1, dm_.get(), host_, *defaults_);
    }
    static QString hrsPath(int year, int month) {
        return monthFile(1, year, month) + QStringLiteral(".hrs");
    }
    static void writeHrs(int year, int month, const std::string& text) {
        ASSERT_TRUE(qnd::test::writeFile(hrsPath(year, month), QByteArray::fromStdString(text)));
    }

    std::unique_ptr<QNDDataManager> dm_;
    std::unique_ptr<StatsManagerThread> stats_;
};

TEST_F(StatsThreadTest, ALocationNotInUseLoadsNothing) {
    dm_ = startAt(1, at(2024, 5, 3, 12, 30));
    writeHrs(2024, 5, hrsText({hour(3, 12)}));
    setInUse(1, false);
    StatsManagerThread stats(1, dm_.get(), host_, *defaults_);
    EXPECT_TRUE(host_.console.contains(
        QStringLiteral("Location not in use, SM1 not initialising. Good bye.")));
    EXPECT_FALSE(stats.getStatsAtIndex(0).has_value());
    EXPECT_FALSE(
        stats.findHighestOrLowestOverRange(0, 600, DataType::Temperature, true).value.has_value());
}

TEST_F(StatsThreadTest, TheHistoryEndsAtTheFirstMissingMonth) {
    dm_ = startAt(1, at(2024, 5, 3, 12, 30));
    QFile::remove(hrsPath(2024, 5));
    writeHrs(2024, 4, hrsText({hour(30, 23)}));
    StatsManagerThread stats(1, dm_.get(), host_, *defaults_);
    EXPECT_EQ(stats.history()->at(0), nullptr);
    EXPECT_EQ(stats.history()->at(1), nullptr);
    EXPECT_FALSE(stats.getTotalPrecipitationOverPeriod(24.0f * 40, 0, false).has_value());
    EXPECT_TRUE(host_.console.filter(QStringLiteral("Stats(1) took")).size() == 1);
}

TEST_F(StatsThreadTest, AFileThatCannotBeTrustedIsEmptiedAndTheUserTold) {
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"version 2", hrsText({hour(3, 12)}, "V:2"), true},
        {"a letter in a number", "V:1\n3\t1x\t", true},
        {"trailing blanks", hrsText({hour(3, 12)}) + "   \n  ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.alertTitles.clear();
        host_.fatalTitles.clear();
        setUp(at(2024, 5, 3, 12, 30), {{0, c.text}});
        if (c.refused) {
            ASSERT_EQ(host_.fatalTitles.size(), 1);
            EXPECT_EQ(host_.fatalTitles[0], QStringLiteral("Corrupt Data Detected!"));
            EXPECT_TRUE(host_.fatalMessages.last().contains(
                QStringLiteral("couldn't read the file. Please restart QND to rebuild the file.")));
            EXPECT_EQ(QFileInfo(hrsPath(2024, 5)).size(), 0);
            EXPECT_EQ(qnd::test::readFile(hrsPath(2024, 5) + QStringLiteral(".bad")).toStdString(),
                      c.text);
        } else {
            EXPECT_TRUE(host_.fatalTitles.isEmpty());
            EXPECT_TRUE(stats_->getStatsAtIndex(0).has_value());
        }
    }
    // An empty file at start-up cannot be read at all.
    host_.fatalMessages.clear();
    setUp(at(2024, 5, 3, 12, 30), {{0, ""}});
    ASSERT_EQ(host_.fatalMessages.size(), 1);
    EXPECT_TRUE(host_.fatalMessages[0].contains(
        QStringLiteral("Please quit and restore your QND data from a backup.")));
}

TEST_F(StatsThreadTest, WhichHourASampleIndexNames) {
    // The newest reading at 00:30 on 1 August; July has 31 days. An index names the
    // hour of the minute it names in the data manager, counted back from that reading
    // (index 30 is 00:00, index 31 23:59 on 31 July), and keeps naming it while the
    // clock runs on without a reading.
    std::vector<HourLine> july;
    for (int h = 20; h < 24; ++h) july.push_back(hour(31, h, {{kHourPressure, flat(1000.0f + h)}}));
    setUp(at(2024, 8, 1, 0, 30),
          {{0, hrsText({hour(1, 0, {{kHourPressure, flat(999.0f)}})})}, {1, hrsText(july)}});
    struct Case {
        int index;
        float pressure;  // marks the hour
    };
    const std::vector<Case> cases = {{0, 999.0f},   {30, 999.0f},  {31, 1023.0f},
                                     {90, 1023.0f}, {91, 1022.0f}, {270, 1020.0f}};
    for (const double now : {at(2024, 8, 1, 0, 30), at(2024, 8, 1, 1, 10)}) {
        clock_.setNow(now);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.index);
            const std::optional<HourRecord> r = stats_->getStatsAtIndex(c.index);
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ((*r)[kHourPressure].max, c.pressure);
        }
        EXPECT_FALSE(stats_->getStatsAtIndex(2 * 44640).has_value());  // older than July
    }
}

// A period reaching months back takes each hour once, wherever in its hour the newest
// reading lies: the data manager names the first minute of every month before the
// current one by two indexes, and a walk stepping 60 indexes at a time from a reading
// at :59 took the first hour of such a month twice.
TEST_F(StatsThreadTest, APeriodMonthsBackTakesEachHourOnce) {
    for (const int minute : {0, 30, 59}) {
        SCOPED_TRACE(minute);
        setUp(at(2024, 8, 3, 12, minute), {{0, hrsText({hour(3, 12, {{kHourRain, sum(1.0f)}})})},
                                           {1, hrsText({hour(31, 23, {{kHourRain, sum(1.0f)}}),
                                                        hour(1, 0, {{kHourRain, sum(1.0f)}})})},
                                           {2, hrsText({hour(30, 23, {{kHourRain, sum(1.0f)}}),
                                                        hour(1, 0, {{kHourRain, sum(1.0f)}})})}});
        // Back to 12:xx on 1 June, 63 days: every marked hour but 1 June's first.
        EXPECT_FLOAT_EQ(stats_->getTotalPrecipitationOverPeriod(63 * 24.0f, 0, false).value_or(-1),
                        4.0f);
    }
}

TEST_F(StatsThreadTest, TotalsOfADayAddTheCurrentHourAndTheDayBefore) {
    std::vector<HourLine> lines;
    for (int k = 0; k <= 25; ++k) {
        const int t = 2 * 24 + 12 - k;  // May 3 12:00 and back
        lines.push_back(hour(t / 24 + 1, t % 24,
                             {{kHourRain, sum(1.0f)},
                              {kHourWindRun, sum(2.0f)},
                              {kHourBrightSunshine, sum(0.5f)},
                              {kHourWindSpeed, value(9.0f, 0, 1.0f, 5, 7.0f)}}));
    }
    setUp(at(2024, 5, 3, 12, 30), {{0, hrsText(lines)}});
    EXPECT_FLOAT_EQ(stats_->getTotalPrecipitationOverPeriod(24.0f, 0, false).value_or(-1), 25.0f);
    EXPECT_FLOAT_EQ(stats_->getWindRunOverPeriodConverted(24.0f, 0, false).value_or(-1), 50.0f);
    EXPECT_FLOAT_EQ(stats_->getTotalSunShineHoursOverPeriod(24.0f, 0, false).value_or(-1), 12.5f);
    setUnits(*dm_, {{"precipitationUnitsMenu", 1}});
    EXPECT_NEAR(stats_->getTotalPrecipitationOverPeriod(24.0f, 0, false).value_or(-1),
                25.0f / 25.4f, 1e-5);
}

TEST_F(StatsThreadTest, HighestAndLowestWithTheirTimes) {
    setUp(at(2024, 5, 3, 12, 30),
          {{0, hrsText({hour(3, 10,
                             {{kHourTemperature, value(20.0f, 15, 5.0f, 40, 12.0f)},
                              {kHourGust, value(30.0f, 3, 2.0f, 4, 10.0f)}}),
                        hour(3, 8, {{kHourTemperature, value(20.0f, 5, 6.0f, 1, 12.0f)}}),
                        hour(3, 6, {{kHourTemperature, value(9.0f, 0, 2.0f, 59, 5.0f)}})})}});
    struct Case {
        const char* name;
        DataTypeCode code;
        bool highest;
        float value;
        double date;
    };
    const std::vector<Case> cases = {
        {"highest: of equal values the newer hour", DataType::Temperature, true, 20.0f,
         at(2024, 5, 3, 10, 15)},
        {"lowest", DataType::Temperature, false, 2.0f, at(2024, 5, 3, 6, 59)},
        {"gust", DataType::Gust, true, 30.0f, at(2024, 5, 3, 10, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExtremeResult r = stats_->findHighestOrLowestOverRange(0, 600, c.code, c.highest);
        EXPECT_EQ(r.value, c.value);
        ASSERT_TRUE(r.date.has_value());
        EXPECT_EQ(*r.date, c.date);
    }
    // No data, or no channel: the no-data value and no date, for lows too.
    for (const auto& [code, highest] :
         std::vector<std::pair<DataTypeCode, bool>>{{DataType::RainTotal, true},
                                                    {DataType::Humidity, false},
                                                    {DataType::Humidity, true}}) {
        const ExtremeResult r = stats_->findHighestOrLowestOverRange(0, 600, code, highest);
        EXPECT_FALSE(r.value.has_value());
        EXPECT_FALSE(r.date.has_value());
    }
    setUnits(*dm_, {{"temperatureUnitsMenu", 1}});
    EXPECT_FLOAT_EQ(stats_->findHighestOrLowestOverRange(0, 600, DataType::Temperature, true)
                        .value.value_or(-1),
                    68.0f);
}

TEST_F(StatsThreadTest, TheExtremesCacheKeepsPastRangesOnly) {
    setUp(at(2024, 5, 3, 12, 30),
          {{0, hrsText({hour(3, 8, {{kHourTemperature, value(20.0f, 5, 6.0f, 1, 12.0f)}})})}});
    stats_->findHighestOrLowestOverRange(0, 600, DataType::Temperature, true);
    EXPECT_EQ(stats_->cacheEntries(), 0);  // a range that ends now is never kept
    stats_->findHighestOrLowestOverRange(180, 600, DataType::Temperature, true);
    EXPECT_EQ(stats_->cacheEntries(), 1);
    const ExtremeResult again =
        stats_->findHighestOrLowestOverRange(180, 600, DataType::Temperature, true);
    EXPECT_EQ(stats_->cacheEntries(), 1);
    EXPECT_EQ(again.value, 20.0f);
    stats_->findHighestOrLowestOverRange(180, 600, DataType::Temperature, false);
    EXPECT_EQ(stats_->cacheEntries(), 2);
    // A new reading moves the dates of the indexes, and with them the key.
    storeAt(*dm_, at(2024, 5, 3, 12, 31), 10.0f);
    stats_->findHighestOrLowestOverRange(180, 600, DataType::Temperature, true);
    EXPECT_EQ(stats_->cacheEntries(), 3);
}

TEST_F(StatsThreadTest, ARepeatedQueryFollowsTheReReadMonthAndTheNewestReading) {
    const auto month = [](float rainAtNoon, float highAtNoon) {
        return hrsText(
            {hour(3, 12,
                  {{kHourRain, sum(rainAtNoon)},
                   {kHourTemperature, value(highAtNoon, 7, 9.0f, 1, 11.0f)}}),
             hour(3, 11,
                  {{kHourRain, sum(2.0f)}, {kHourTemperature, value(14.0f, 3, 8.0f, 2, 10.0f)}})});
    };
    setUp(at(2024, 5, 3, 12, 30), {{0, month(1.0f, 12.0f)}});
    struct Step {
        const char* name;
        std::function<void()> change;
        float rain;     // the last hour and the one before
        float highest;  // the same two hours
        float average;
    };
    const std::vector<Step> steps = {
        {"as loaded", [] {}, 3.0f, 14.0f, 10.5f},
        {"the month re-read after a reading",
         [&] {
             writeHrs(2024, 5, month(4.0f, 16.0f));
             stats_->update();
         },
         6.0f, 16.0f, 10.5f},
        {"a reading an hour later: the same indexes name the hours after",
         [&] { storeAt(*dm_, at(2024, 5, 3, 13, 30), 10.0f); }, 4.0f, 16.0f, 11.0f},
        {"the clock on without a reading: the indexes stay with the newest",
         [&] { clock_.setNow(at(2024, 5, 3, 14, 45)); }, 4.0f, 16.0f, 11.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_FLOAT_EQ(stats_->getTotalPrecipitationOverPeriod(1.0f, 0, false).value_or(-1),
                            step.rain);
            EXPECT_FLOAT_EQ(stats_->findHighestOrLowestOverRange(0, 60, DataType::Temperature, true)
                                .value.value_or(-1),
                            step.highest);
            EXPECT_FLOAT_EQ(stats_->getAverageOverPeriodInHours(1, 0, false).avg_temp.value_or(-1),
                            step.average);
        }
    }
}

TEST_F(StatsThreadTest, MinimaAndMaxima) {
    setUp(at(2024, 5, 3, 12, 30),
          {{0, hrsText({hour(3, 12,
                             {{kHourTemperature, value(10.0f, 1, 8.0f, 2, 9.0f)},
                              {kHourDewPoint, flat(10.0375f)},
                              {kHourGust, flat(1.0f)}}),
                        hour(3, 11,
                             {{kHourTemperature, value(14.0f, 1, 9.0f, 2, 9.0f)},
                              {kHourDewPoint, flat(9.0f)},
                              {kHourGust, flat(1.5f)}})})}});
    const MinMaxStruct m = stats_->initMinMaxOverPeriodInHours(2.0f, 0, false, false, true);
    EXPECT_EQ(m.max_temp, 14.0f);
    EXPECT_EQ(m.max_temp_index, 60);
    EXPECT_EQ(m.min_temp, 8.0f);
    EXPECT_EQ(m.min_temp_index, 0);
    EXPECT_EQ(m.max_windgust, 4.0f);  // calm: the graphs' least scale
    EXPECT_EQ(m.period_in_hours, 2);
    EXPECT_TRUE(m.valid);
    // No indoor sensor: nothing to report rather than a zero.
    EXPECT_EQ(m.min_int_hum, 10000.0f);
    EXPECT_FALSE(m.measured(DataType::IndoorHumidity).has_value());
    EXPECT_TRUE(m.measured(DataType::Temperature).has_value());
    // Not computed here: no measurement either, rather than a zero.
    EXPECT_FALSE(m.highest(DataType::UVIndex).has_value());
    EXPECT_FALSE(m.lowest(DataType::ExtraTemperature1).has_value());
    // Cloud base from the hour's highest temperature and dew point, cut to tens.
    const auto toF = [](float c) { return c * 9.0f / 5.0f + 32.0f; };
    const float low = WeatherAlgorithms::calcCloudBase(toF(10.0f), toF(10.0375f));
    const float high = WeatherAlgorithms::calcCloudBase(toF(14.0f), toF(9.0f));
    EXPECT_EQ(m.min_cloudbase, std::trunc(low / 10.0f) * 10.0f);
    EXPECT_LT(low, 0.0f);
    EXPECT_EQ(m.max_cloudbase, std::trunc(high / 10.0f) * 10.0f);

    setUnits(*dm_, {{"temperatureUnitsMenu", 1}});
    const MinMaxStruct f = stats_->initMinMaxOverPeriodInHours(2.0f, 0, false, false);
    EXPECT_FLOAT_EQ(f.max_temp, 57.2f);
    EXPECT_EQ(f.max_windgust, 1.5f);
}

TEST_F(StatsThreadTest, AveragesCountTheHoursThatHadAValue) {
    setUp(at(2024, 5, 3, 12, 30),
          {{0, hrsText({hour(3, 12,
                             {{kHourTemperature, value(12, 0, 8, 0, 10.0f)},
                              {kHourSolar, flat(300.0f)}}),
                        hour(3, 11, {{kHourTemperature, value(12, 0, 8, 0, 20.0f)}})})}});
    PeriodAverages a = stats_->getAverageOverPeriodInHours(1, 0, false);
    EXPECT_FLOAT_EQ(a.avg_temp.value_or(-1), 15.0f);
    EXPECT_FLOAT_EQ(a.avg_solar_radiation.value_or(-1), 300.0f);
    EXPECT_FALSE(a.avg_int_hum.has_value());  // no hour had it: no average, not 0

    // No data at all: no averages, neither 0 nor 0 converted (32 degrees F).
    setUnits(*dm_, {{"temperatureUnitsMenu", 1}});
    a = stats_->getAverageOverPeriodInHours(24, 1440, false);
    EXPECT_FALSE(a.avg_temp.has_value());
    EXPECT_FALSE(a.avg_pressure.has_value());
}

TEST_F(StatsThreadTest, LastDayOfRain) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> files;
        std::optional<double> date;
        float rain;
    };
    const auto rainOn = [](int day, std::vector<float> hours) {
        std::vector<HourLine> l;
        for (std::size_t h = 0; h < hours.size(); ++h)
            l.push_back(hour(day, static_cast<int>(h), {{kHourRain, sum(hours[h])}}));
        return l;
    };
    const auto join = [](std::vector<HourLine> a, const std::vector<HourLine>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"0.5 mm is no rain day",
         {{0, hrsText(join(rainOn(1, {0.6f}), rainOn(2, {0.3f, 0.2f})))}},
         at(2024, 5, 1, 0, 1),
         0.6f},
        {"back into the month before",
         {{0, hrsText(rainOn(2, {0.1f}))}, {1, hrsText(rainOn(30, {0.4f, 0.4f}))}},
         at(2024, 4, 30, 0, 1),
         0.8f},
        {"no rain in any loaded month",
         {{0, hrsText(rainOn(3, std::vector<float>(14, 0.0f)))}, {1, hrsText(rainOn(30, {0.2f}))}},
         std::nullopt,
         -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(at(2024, 5, 3, 12, 30), c.files);
        float rain = -1.0f;
        EXPECT_EQ(stats_->findLastRainDate(&rain), c.date);
        EXPECT_NEAR(rain, c.rain, 1e-5);
    }
    // A month begun since the history was read, before its first reading: the month
    // held first is still the one before, and its days are its own.
    setUp(at(2024, 4, 30, 23, 50), {{0, hrsText(rainOn(30, {0.4f, 0.4f}))}});
    clock_.setNow(at(2024, 5, 1, 0, 20));
    float rain = -1.0f;
    EXPECT_EQ(stats_->findLastRainDate(&rain), at(2024, 4, 30, 0, 1));
    EXPECT_NEAR(rain, 0.8f, 1e-5);
}

// The first reading of a month re-read before the object is made afresh: the months
// held move one slot back and keep naming their own months.
TEST_F(StatsThreadTest, AMonthBegunSinceLoadingMovesTheMonthsHeldBack) {
    setUp(at(2024, 7, 31, 23, 50), {{0, hrsText({hour(31, 23, {{kHourRain, sum(2.0f)}})})},
                                    {1, hrsText({hour(30, 23, {{kHourRain, sum(4.0f)}})})}});
    storeAt(*dm_, at(2024, 8, 1, 0, 10), 10.0f);
    writeHrs(2024, 8, hrsText({hour(1, 0, {{kHourRain, sum(1.0f)}})}));
    stats_->update();
    const std::shared_ptr<const StatsManagerThread::History> h = stats_->history();
    EXPECT_EQ(std::pair(h->year, h->month), std::pair(2024, 8));
    ASSERT_NE(h->at(1), nullptr);
    EXPECT_EQ(h->at(1)->hours[30][23][kHourRain].max, 2.0f);
    // 00:10 back to 23:10 on 30 June: 1 August's first hour, 31 July's last and 30 June's.
    EXPECT_FLOAT_EQ(
        stats_->getTotalPrecipitationOverPeriod(31 * 24.0f + 1.0f, 0, false).value_or(-1), 7.0f);
}

TEST_F(StatsThreadTest, AQueryKeepsTheMonthItReadsWhileItIsReplaced) {
    setUp(at(2024, 5, 3, 12, 30), {{0, hrsText({hour(3, 12, {{kHourRain, sum(1.0f)}})})}});
    const std::shared_ptr<const StatsManagerThread::History> held = stats_->history();
    const std::weak_ptr<const HourStatsMonth> oldMonth = held->at(0);
    writeHrs(2024, 5, hrsText({hour(3, 12, {{kHourRain, sum(3.0f)}})}));
    stats_->update();
    ASSERT_FALSE(oldMonth.expired());
    EXPECT_EQ(held->at(0)->hours[2][12][kHourRain].max, 1.0f);
    EXPECT_FLOAT_EQ(stats_->getTotalPrecipitationOverPeriod(1.0f, 0, false).value_or(-1), 3.0f);

    // Readers on other threads while the main thread replaces the month again and
    // again: each reads a whole month, the old or the new.
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const float r =
                    stats_->getTotalPrecipitationOverPeriod(1.0f, 0, false).value_or(-1);
                if (r != 3.0f && r != 5.0f) ++wrong;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        writeHrs(2024, 5, hrsText({hour(3, 12, {{kHourRain, sum(i % 2 ? 3.0f : 5.0f)}})}));
        stats_->update();
    }
    stop = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(oldMonth.expired());  // still held by `held`
}

}  // namespace
