#include "store/HourlyStatsFile.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ClockChanges.h"
#include "store/MonthFile.h"
#include "store/TextNumbers.h"
#include "store/WeatherAlgorithms.h"
#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string emptyHour(int day, int hour) {
    std::string s = std::to_string(day) + "\t" + std::to_string(hour) + "\t";
    for (int c = 0; c < 15; ++c) s += "0\t-1\t0\t-1\t0\t";
    for (int c = 0; c < 3; ++c) s += "0\t0\t0\t0\t0\t";
    return s;
}

DMSample minute(float t, float total) {
    DMSample s;
    s.validation = kGoodSample;
    s.set(SampleField::Temperature, t);
    s.set(SampleField::DewPoint, 5.0f);
    s.set(SampleField::WindChill, t);
    s.set(SampleField::Pressure, 1013.25f);
    s.set(SampleField::WindSpeed, 6.0f);
    s.set(SampleField::Gust, 12.0f);
    s.set(SampleField::WindDirection, 90.0f);
    s.set(SampleField::RainRate, 1.2f);
    s.set(SampleField::RainTotal, total);
    s.set(SampleField::Humidity, 50.0f);
    s.set(SampleField::IndoorHumidity, 40.0f);
    s.set(SampleField::IndoorTemperature, 20.0f);
    s.set(SampleField::Solar, 200.0f);
    s.set(SampleField::UV, 1.5f);
    return s;
}

// Three stored minutes at the start of 1 February, nothing else.
MonthSamples threeMinutes() {
    MonthSamples m(29 * 1440);
    m.edit(0) = minute(10.0f, 100.0f);
    m.edit(1) = minute(12.0f, 100.5f);
    m.edit(2) = minute(14.0f, 101.0f);
    return m;
}

TEST(HourlyStatsFileTest, AnHourWithDataAndAnHourWithout) {
    const std::vector<std::string> l = lines(hourlystats::buildText(threeMinutes(), 0));
    ASSERT_EQ(l.size(), 1u + 29 * 24);
    EXPECT_EQ(l[0], "V:1");
    EXPECT_EQ(l[1],
              "1\t0\t"
              "14.000\t2\t10.000\t0\t12.5000\t\t"        // temperature: a running average
              "5.000\t0\t5.000\t0\t5.0000\t\t"           // dew point
              "14.000\t2\t10.000\t0\t12.5000\t\t"        // wind chill
              "14.000\t2\t10.000\t0\t12.5000\t\t"        // heat index (below 68 F: the temperature)
              "1013.250\t0\t1013.250\t0\t1013.2500\t\t"  // pressure
              "6.000\t0\t6.000\t0\t6.0000\t\t"           // wind speed
              "12.000\t0\t12.000\t0\t12.0000\t\t"        // gust
              "90.000\t0\t90.000\t0\t90.0000\t\t"        // wind direction
              "1.200\t0\t1.200\t0\t1.2000\t\t"           // rain rate
              "101.000\t2\t100.000\t0\t100.6250\t\t"     // rain total
              "50.000\t0\t50.000\t0\t50.0000\t\t"        // humidity
              "40.000\t0\t40.000\t0\t40.0000\t\t"        // indoor humidity
              "20.000\t0\t20.000\t0\t20.0000\t\t"        // indoor temperature
              "200.000\t0\t200.000\t0\t200.0000\t\t"     // solar
              "1.500\t0\t1.500\t0\t1.5000\t\t"           // UV
              "1.000\t0\t0\t0\t0\t"                      // rain: the counter rose 1 mm
              "0.300\t0\t0\t0\t0\t"                      // wind run: three minutes at 6 km/h
              "0.050\t0\t0\t0\t0\t");                    // bright sunshine: three minutes
    EXPECT_EQ(l[2], emptyHour(1, 1));
    EXPECT_EQ(l[25], emptyHour(2, 0));
    EXPECT_EQ(l.back(), emptyHour(29, 23));
}

struct SumCase {
    const char* name;
    int location;
    std::vector<std::pair<float, float>> totalsAndRates;  // minutes 0, 1, ... of the hour
    const char* rain;
};

TEST(HourlyStatsFileTest, RainOfTheHour) {
    const SumCase cases[] = {
        {"counter rising", 0, {{10, 0}, {10.5f, 0}, {11, 0}}, "1.000"},
        {"counter reset adds nothing", 0, {{10, 0}, {10.5f, 0}, {0, 0}, {0.25f, 0}}, "0.750"},
        {"a jump of 30 mm or more adds nothing", 0, {{10, 0}, {40, 0}, {40.5f, 0}}, "0.500"},
        {"just under 30 mm counts", 0, {{10, 0}, {39.5f, 0}}, "29.500"},
        {"other locations count the rate", 1, {{0, 60}, {0, 60}, {0, 30}}, "2.500"},
        {"no rain is written as 0", 0, {{10, 0}, {10, 0}}, "0"},
    };
    for (const SumCase& c : cases) {
        MonthSamples m(28 * 1440);
        int i = 0;
        for (const auto& [total, rate] : c.totalsAndRates) {
            m.edit(i) = minute(10.0f, total);
            m.edit(i).set(SampleField::RainRate, rate);
            ++i;
        }
        const std::string line = lines(hourlystats::buildText(m, c.location))[1];
        // Channel 15 is the 76th field after day and hour.
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        std::vector<std::string> values;
        for (const std::string& f : fields) {
            if (!f.empty()) values.push_back(f);
        }
        ASSERT_GE(values.size(), 2u + 15 * 5 + 1) << c.name;
        EXPECT_EQ(values[2 + 15 * 5], c.rain) << c.name;
    }
}

// Readings every ten minutes with fill copies between them, as the store keeps a
// month at the usual sampling: the hour's sums must be those of a whole hour.
TEST(HourlyStatsFileTest, SumsCountEachReadingForTheMinutesItStandsFor) {
    struct Case {
        const char* name;
        int location;
        int channel;
        const char* expected;
    };
    const Case cases[] = {
        {"wind run: an hour at 6 km/h", 0, kHourWindRun, "6.000"},
        {"bright sunshine: the whole hour", 0, kHourBrightSunshine, "1.000"},
        {"rain from the rate at an internet location: 1.2 mm/h", 1, kHourRain, "1.200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonthSamples m(28 * 1440);
        for (int slot = 0; slot < 130; ++slot) {
            if (slot % 10 == 0) {
                m.edit(slot) = minute(10.0f, 0.0f);
            } else {
                m.edit(slot) = minute(10.0f, 0.0f);
                m.edit(slot).validation = kFillCopy;
            }
        }
        const std::vector<std::string> l = lines(hourlystats::buildText(m, c.location));
        std::vector<std::string> values;
        std::istringstream in(l[2]);  // hour 1: readings at :00 ... :50, fill copies between
        for (std::string f; std::getline(in, f, '\t');) {
            if (!f.empty()) values.push_back(f);
        }
        ASSERT_GE(values.size(), 2u + 15 * 5 + 3);
        EXPECT_EQ(values[2 + 15 * 5 + (c.channel - kHourRain) * 5], c.expected);
    }
}

// A reading after a long outage counts for the gap the store leaves to fill copies,
// not for the outage.
TEST(HourlyStatsFileTest, ALongRunOfFillCopiesIsCutAtTheLongestUnfilledGap) {
    MonthSamples m(28 * 1440);
    for (int slot = 0; slot < 59; ++slot) {
        m.edit(slot) = minute(10.0f, 0.0f);
        m.edit(slot).validation = kFillCopy;
    }
    m.edit(59) = minute(10.0f, 0.0f);  // 6 km/h
    const std::vector<std::string> l = lines(hourlystats::buildText(m, 0));
    EXPECT_NE(l[1].find("\t3.200\t0\t0\t0\t0\t"), std::string::npos) << l[1];
}

TEST(HourlyStatsFileTest, RecordsKeepTheFirstExtremeAndStartFreshEachHour) {
    HourStats s;
    const float values[] = {5.0f, 7.0f, 7.0f, 3.0f, 3.0f};
    for (int m = 0; m < 5; ++m) {
        DMSample d;
        d.validation = kGoodSample;
        d.set(SampleField::Temperature, values[m]);
        if (m == 0) {
            hourlystats::setMinMaxAverage(s, d, m, kHourTemperature);
        } else {
            hourlystats::calcMinMaxAverage(s, d, m, kHourTemperature);
        }
    }
    EXPECT_EQ(s.max, 7.0f);
    EXPECT_EQ(s.max_minute, 1);
    EXPECT_EQ(s.min, 3.0f);
    EXPECT_EQ(s.min_minute, 3);

    // Invalid minutes and missing keys leave the record alone; the first valid minute
    // of an hour that began without one starts it.
    DMSample empty;
    hourlystats::setMinMaxAverage(s, empty, 0, kHourTemperature);
    EXPECT_EQ(s.max_minute, -1);
    DMSample fill = empty;
    fill.validation = kFillCopy;
    fill.set(SampleField::Temperature, 50.0f);
    hourlystats::calcMinMaxAverage(s, fill, 1, kHourTemperature);
    EXPECT_EQ(s.max_minute, -1);
    DMSample noKey;
    noKey.validation = kGoodSample;
    hourlystats::calcMinMaxAverage(s, noKey, 2, kHourTemperature);
    EXPECT_EQ(s.max_minute, -1);
    // Defaults stored in place of a failed fetch are no measurement.
    DMSample placeholder;
    placeholder.validation = kPlaceholderSample;
    placeholder.set(SampleField::Temperature, 10.0f);
    hourlystats::calcMinMaxAverage(s, placeholder, 3, kHourTemperature);
    EXPECT_EQ(s.max_minute, -1);
    DMSample synth;
    synth.validation = kSynthesizedSample;
    synth.set(SampleField::Temperature, 0.0001f);
    hourlystats::calcMinMaxAverage(s, synth, 3, kHourTemperature);
    EXPECT_EQ(s.max_minute, 3);
    EXPECT_EQ(s.min_minute, 3);
    EXPECT_EQ(s.average, 0.0001f);

    // Exactly 0 is written "0"; a tiny value keeps its decimals.
    MonthSamples m(28 * 1440);
    m.edit(0) = minute(0.0001f, 0.0f);
    m.edit(1) = minute(0.0f, 0.0f);
    const std::string line = lines(hourlystats::buildText(m, 0))[1];
    EXPECT_EQ(line.rfind("1\t0\t0.000\t0\t0\t1\t0.0000\t\t", 0), 0u) << line.substr(0, 40);
}

TEST(HourlyStatsFileTest, HeatIndexIsComputedInFahrenheitAndStoredInCelsius) {
    DMSample hot;
    hot.validation = kGoodSample;
    hot.set(SampleField::Temperature, 32.0f);  // 89.6 F
    hot.set(SampleField::Humidity, 60.0f);
    HourStats s;
    hourlystats::setMinMaxAverage(s, hot, 0, kHourHeatIndex);
    const float expected = static_cast<float>(
        (WeatherAlgorithms::calcHeatIndex(32.0f * 9.0f / 5.0f + 32.0f, 60.0f) - 32.0f) *
        0.5555555555555556);
    EXPECT_EQ(s.max, expected);
    EXPECT_GT(s.max, 37.0f);  // well above the air temperature at this humidity
    EXPECT_EQ(s.max_minute, 0);
}

// Minutes imported from a file that carried only some quantities: what a minute does
// not hold gives nothing, neither a value of its own nor a part of one worked out
// from it.
TEST(HourlyStatsFileTest, AQuantityAMinuteDoesNotHoldGivesNothing) {
    MonthSamples m(29 * 1440);
    m.edit(0) = minute(32.0f, 10.0f);
    DMSample bare;
    bare.validation = kGoodSample;
    bare.set(SampleField::Temperature, 33.0f);  // hot, but no humidity: no heat index
    bare.set(SampleField::Solar, 1000.0f);      // bright, but no humidity to judge by
    m.edit(1) = bare;
    m.edit(2) = minute(31.0f, 10.2f);
    for (int location : {0, 1}) {
        SCOPED_TRACE(location);
        const std::unique_ptr<HourStatsMonth> month =
            hourlystats::parse(hourlystats::buildText(m, location));
        ASSERT_NE(month, nullptr);
        const HourRecord& r = month->hours[0][0];
        EXPECT_EQ(r[kHourTemperature].max, 33.0f);
        EXPECT_EQ(r[kHourTemperature].max_minute, 1);
        // The heat index of the two minutes with a humidity.
        EXPECT_NE(r[kHourHeatIndex].max_minute, 1);
        EXPECT_NE(r[kHourHeatIndex].min_minute, 1);
        EXPECT_EQ(r[kHourHumidity].min, 50.0f);
        EXPECT_EQ(r[kHourDewPoint].min, 5.0f);
        // No counter is no reset: the station's rain is the counter's rise alone.
        if (location == 0) {
            EXPECT_NEAR(r[kHourRain].max, 0.2f, 1e-4f);
        }
        // The two minutes of 200 W/m2 at 50 % are bright; the bare one is not judged.
        // (The file keeps three decimals.)
        EXPECT_NEAR(r[kHourBrightSunshine].max, 2.0f / 60.0f, 1e-3f);
    }
}

TEST(HourlyStatsFileTest, QuarterHourMonthsCountEachSampleFifteenTimes) {
    MonthSamples m(31 * 96);
    for (int i = 0; i < 4; ++i) m.edit(i) = minute(10.0f, 0.0f);
    const std::vector<std::string> l = lines(hourlystats::buildText(m, 0));
    ASSERT_EQ(l.size(), 1u + 31 * 24);
    // 60 minutes of wind at 6 km/h: the hour's first minute counts too.
    EXPECT_NE(l[1].find("\t6.000\t0\t0\t0\t0\t"), std::string::npos) << l[1];
    EXPECT_EQ(l[2], emptyHour(1, 1));
}

// A day of minutes of every kind: stored, synthesized, placeholders, fill copies and
// empty slots, quantities missing at random, values that repeat (ties keep the first
// minute), hot hours (heat index), bright sun, and a rain counter that rises, jumps
// and is reset. Values from a fixed sequence, so the text never changes unless the
// way it is computed does.
MonthSamples mixedMinutes(int slots) {
    MonthSamples m(slots);
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    float counter = 50.0f;
    for (int slot = 0; slot < slots; ++slot) {
        SampleRecord r;
        const std::uint32_t kind = next(20);
        r.core.validation = kind < 12   ? kGoodSample
                            : kind < 14 ? kSynthesizedSample
                            : kind < 15 ? kPlaceholderSample
                            : kind < 17 ? kFillCopy
                                        : kNoSample;
        if (r.core.validation == kNoSample) continue;
        const auto maybe = [&](SampleField f, float v) {
            if (next(10) != 0) r.set(f, v);
        };
        const float t = 15.0f + static_cast<float>(next(40)) * 0.5f;  // 15 to 34.5 deg C
        maybe(SampleField::Temperature, t);
        maybe(SampleField::DewPoint, t - static_cast<float>(next(10)));
        maybe(SampleField::WindChill, t - static_cast<float>(next(3)));
        maybe(SampleField::Humidity, static_cast<float>(20 + next(80)));
        maybe(SampleField::Pressure, 1000.0f + static_cast<float>(next(200)) * 0.1f);
        maybe(SampleField::WindSpeed, static_cast<float>(next(30)) * 0.7f);
        maybe(SampleField::Gust, static_cast<float>(next(50)) * 0.7f);
        maybe(SampleField::WindDirection, static_cast<float>(next(360)));
        maybe(SampleField::RainRate, next(4) == 0 ? static_cast<float>(next(20)) * 0.3f : 0.0f);
        const std::uint32_t rain = next(100);
        counter = rain == 0   ? 0.0f
                  : rain == 1 ? counter + 40.0f
                              : counter + (rain < 20 ? 0.2f : 0.0f);
        maybe(SampleField::RainTotal, counter);
        maybe(SampleField::IndoorTemperature, 18.0f + static_cast<float>(next(8)));
        maybe(SampleField::IndoorHumidity, static_cast<float>(30 + next(30)));
        maybe(SampleField::Solar, static_cast<float>(next(1000)));
        maybe(SampleField::UV, static_cast<float>(next(110)) * 0.1f);
        m.set(slot, r);
    }
    return m;
}

TEST(HourlyStatsFileTest, MixedMinutesGiveTheSameTextByteForByte) {
    // Digests of the texts as first written: the file is read back by earlier
    // versions and compared across runs, so a change of a single byte is a fault.
    // Written again once a quantity a minute does not hold gave nothing to the heat
    // index (no humidity), the rain (no counter) or the sunshine (no humidity): only
    // those channels changed.
    const struct {
        const char* name;
        int slots;
        int location;
        const char* sha1;
    } cases[] = {
        {"two days of minutes at the station (rain by the counter)", 2 * 1440 + 120, 0,
         "c8873fe8468c95d59743a661f1a70c744ef9e73d"},
        {"the same minutes elsewhere (rain by the rate)", 2 * 1440 + 120, 1,
         "31b5c17cfb3f9dc9767b23cf64d7d0d1c3e12b29"},
        {"a day of quarter hours", 96, 0, "df95c93984e33e9861b8b9a0bf8eed0e4adaeb97"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = hourlystats::buildText(mixedMinutes(c.slots), c.location);
        const QByteArray digest =
            QCryptographicHash::hash(
                QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                QCryptographicHash::Sha1)
                .toHex();
        EXPECT_EQ(digest.toStdString(), c.sha1) << lines(text).size() << " lines";
    }
}

TEST(HourlyStatsFileTest, TheFileIsWrittenWholeAndReadsBack) {
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("hrs"));
    const QString path = folder + QStringLiteral("/2_QND_Data.qn2.hrs");
    MonthData month(29 * 1440);
    month.samples = threeMinutes();
    const storeio::WriteOutcome w = hourlystats::calcStats(path, month, 0);
    ASSERT_TRUE(w.ok()) << w.status.message().toStdString();
    const QByteArray bytes = qnd::test::readFile(path);
    EXPECT_EQ(bytes.toStdString(), hourlystats::buildText(month.samples, 0));

    const auto parsed = hourlystats::parse(bytes.toStdString());
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->day_count, 29);
    const HourRecord& first = parsed->hours[0][0];
    EXPECT_TRUE(HourStatsMonth::hasData(first));
    EXPECT_EQ(first[kHourTemperature].max, 14.0f);
    EXPECT_EQ(first[kHourTemperature].max_minute, 2);
    EXPECT_EQ(first[kHourTemperature].average, 12.5f);
    EXPECT_EQ(first[kHourPressure].min, 1013.25f);
    EXPECT_EQ(first[kHourRain].max, 1.0f);
    EXPECT_EQ(first[kHourBrightSunshine].max, 0.05f);
    EXPECT_FALSE(HourStatsMonth::hasData(parsed->hours[0][1]));
    EXPECT_EQ(parsed->hours[0][1][kHourTemperature].max_minute, -1);
    EXPECT_EQ(parsed->hours[30][0][kHourTemperature].max, 0.0f);  // no such day: zero
    EXPECT_FALSE(HourStatsMonth::hasData(parsed->hours[30][0]));  // and no data
}

TEST(HourlyStatsFileTest, AnHourHasDataWhenAnyQuantityHasAValue) {
    const auto hourWith = [](std::initializer_list<int> channels) {
        HourRecord r{};
        for (HourStats& s : r) s.max_minute = s.min_minute = -1;
        for (const int c : channels) r[static_cast<std::size_t>(c)].max_minute = 5;
        return r;
    };
    struct Case {
        const char* name;
        HourRecord hour;
        bool hasData;
    };
    const std::vector<Case> cases = {
        {"nothing", hourWith({}), false},
        {"temperature", hourWith({kHourTemperature}), true},
        {"pressure alone", hourWith({kHourPressure}), true},
        {"UV alone", hourWith({kHourUV}), true},
        {"indoor readings alone", hourWith({kHourIndoorTemperature, kHourIndoorHumidity}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(HourStatsMonth::hasData(c.hour), c.hasData) << c.name;
}

TEST(HourlyStatsFileTest, ParserRefusesWhatItCannotTrust) {
    const std::string good = hourlystats::buildText(threeMinutes(), 0);
    const std::string firstLine = good.substr(4, good.find('\n', 4) - 4 + 1);
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"whole file", good, true},
        {"trailing blanks", good + "  \n \t", true},
        {"one hour line", "V:1\n" + firstLine, true},
        {"empty", "", false},
        {"no V", "X:1\n" + firstLine, false},
        {"version 2", "V:2\n" + firstLine, false},
        {"version not a number", "V:a\n" + firstLine, false},
        {"no hour line within 20 bytes", "V:1\n" + std::string(21, '\n') + firstLine, false},
        {"day 32", "V:1\n32" + firstLine.substr(1), false},
        {"hour 24", "V:1\n1\t24" + firstLine.substr(3), false},
        {"letters in a minute", "V:1\n1\t0\t14.000\t2x\t" + firstLine.substr(13), false},
        {"line cut short", "V:1\n" + firstLine.substr(0, firstLine.find("1013.250") + 6), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hourlystats::parse(c.text) != nullptr, c.accepted) << c.name;
    }
    const auto one = hourlystats::parse("V:1\n" + firstLine);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->day_count, 1);
}

// 31 October 2027 in London, a reading every minute, the rain counter rising 0.01 mm a
// minute from 0 at midnight: 14.99 mm over the day's 1,500 minutes. Its slots of
// 01:00-01:59 hold one pass of each minute, as a run through the change leaves them:
// the second pass where a reading was stored in it, the first where the store stopped
// before it came round again. Whatever the mix, the day's rain is the counter's rise,
// and the other quantities of the hour are taken as before, in wall-clock order.
TEST(HourlyStatsFileTest, TheRepeatedHourCountsTheRainOfEachPassOnce) {
    qnd::test::ScopedTimeZone zone("Europe/London");
    const storecal::MonthClock clock(2027, 10);
    const std::vector<storecal::SlotRun> repeated = storecal::repeatedSlots(2027, 10);
    ASSERT_EQ(repeated.size(), 1u);
    const int day = 31;
    const int firstSlot = (day - 1) * 1440;
    struct Case {
        const char* name;
        bool (*secondPass)(int minute);  // which pass slot 01:mm holds
        const char* hour1;               // the hour's rain
        const char* hour2;
    };
    // clang-format off
    const Case cases[] = {
        {"all of the first pass", [](int) { return false; }, "0.600", "1.200"},
        {"all of the second pass", [](int) { return true; }, "1.200", "0.600"},
        {"the second pass, then the first from 01:30",
         [](int m) { return m < 30; }, "0.900", "0.900"},
        {"the first pass, then the second from 01:30",
         [](int m) { return m >= 30; }, "1.200", "0.600"},
        {"the passes by turns", [](int m) { return m % 2 == 1; }, "1.200", "0.600"},
        {"the second pass but for 01:59", [](int m) { return m < 59; }, "1.190", "0.610"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonthData month(31 * 1440);
        month.month_start_date = storecal::localMidnight(2027, 10, 1);
        for (int k = 0; k < 1440; ++k) {
            const int hour = k / 60, m = k % 60;
            double t = clock.instantOf(day, hour, m) + 20.0;
            if (hour == 1 && c.secondPass(m)) t = *qnd::laterPassOf(t);
            // Minutes since midnight as they passed: the repeated hour counts twice.
            const float passed =
                static_cast<float>(std::lround((t - clock.instantOf(day, 0, 0)) / 60.0));
            SampleRecord r;
            r.core = minute(10.0f + passed / 100.0f, passed / 100.0f);
            r.core.time_of_sample = t;
            month.samples.set(firstSlot + k, r);
        }
        const std::vector<storecal::SlotRun> skipped = storecal::skippedSlots(2027, 10);
        const std::string text = hourlystats::buildText(month.samples, 0, skipped, repeated);
        const auto stats = hourlystats::parse(text);
        ASSERT_NE(stats, nullptr);
        float dayRain = 0.0f;
        for (const HourRecord& h : stats->hours[day - 1]) dayRain += h[kHourRain].max;
        EXPECT_NEAR(dayRain, 14.99f, 0.002f);
        const auto rainOf = [&](int hour) {
            std::string out;
            textnum::putFixed(out, stats->hours[day - 1][hour][kHourRain].max, 3);
            return out;
        };
        EXPECT_EQ(rainOf(1), c.hour1);
        EXPECT_EQ(rainOf(2), c.hour2);

        // Every other figure is that of the hours taken in wall-clock order.
        const std::vector<std::string> told = lines(text);
        const std::vector<std::string> wallOrder =
            lines(hourlystats::buildText(month.samples, 0, skipped));
        ASSERT_EQ(told.size(), wallOrder.size());
        for (std::size_t i = 0; i < told.size(); ++i) {
            const auto fields = [](const std::string& line) {
                std::vector<std::string> out;
                std::istringstream in(line);
                for (std::string f; std::getline(in, f, '\t');) {
                    if (!f.empty()) out.push_back(f);
                }
                // Channel 15, the hour's rain, is the 76th value after day and hour.
                if (out.size() > 2 + 15 * 5) out.erase(out.begin() + 2 + 15 * 5);
                return out;
            };
            EXPECT_EQ(fields(told[i]), fields(wallOrder[i])) << "line " << i;
        }

        // The month read back from its file tells the passes apart by their marks.
        monthfile::ReadResult back = monthfile::parseMonthText(monthfile::wholeMonthText(month), 10,
                                                               2027, QStringLiteral("f"), nullptr);
        ASSERT_EQ(back.status, monthfile::ReadStatus::Ok);
        EXPECT_EQ(hourlystats::buildText(back.month->samples, 0, skipped, repeated), text);
    }
}

// The first day of a month on which the clock skips 01:00-01:59: a reading every
// 5 minutes at 6 km/h from 00:00 to 00:55 and from 02:00 to 02:55, fill copies
// between, and the skipped hour holding what a month may leave there.
TEST(HourlyStatsFileTest, TheHourTheClockSkipsCountsForNothing) {
    const std::vector<storecal::SlotRun> skipped = {{60, 120}};
    enum class Skipped { Empty, FillCopies, AStoredLine };
    const struct {
        const char* name;
        Skipped fill;
    } cases[] = {
        {"left empty, as the month in memory has it", Skipped::Empty},
        {"fill copies, as the month read from its file has them", Skipped::FillCopies},
        {"a line a hand-edited file put there", Skipped::AStoredLine},
    };
    std::string first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonthSamples m(31 * 1440);
        int previous = -1;
        for (int slot = 0; slot < 180; ++slot) {
            const bool reading = slot % 5 == 0 && (slot < 60 || slot >= 120);
            if (reading) {
                m.edit(slot) = minute(10.0f, 100.0f);
                previous = slot;
            } else if (slot < 60 || slot >= 120 || c.fill == Skipped::FillCopies) {
                m.fillFrom(previous, slot);
            }
        }
        if (c.fill == Skipped::AStoredLine) {
            m.edit(90) = minute(30.0f, 140.0f);
            m.edit(90).set(SampleField::WindSpeed, 60.0f);
        }
        const std::string text = hourlystats::buildText(m, 0, skipped);
        if (first.empty()) first = text;
        EXPECT_EQ(text, first);

        const auto parsed = hourlystats::parse(text);
        ASSERT_NE(parsed, nullptr);
        // 00:00 stands for itself alone, each later reading for its 5 minutes; 02:00
        // for the 4 copies before the skipped hour and itself, as 5 minutes passed.
        EXPECT_FLOAT_EQ(parsed->hours[0][0][kHourWindRun].max, 56.0f * 6.0f / 60.0f);
        EXPECT_FALSE(HourStatsMonth::hasData(parsed->hours[0][1]));
        EXPECT_EQ(parsed->hours[0][1][kHourWindRun].max, 0.0f);
        EXPECT_FLOAT_EQ(parsed->hours[0][2][kHourWindRun].max, 6.0f);
        EXPECT_EQ(parsed->hours[0][2][kHourTemperature].max, 10.0f);
        EXPECT_EQ(parsed->hours[0][2][kHourRain].max, 0.0f);
    }
}

// The month's first counted minute rises from the counter the month before left: the
// rain between the two readings is in no other month. What would be no rain within a
// month is none here either.
TEST(HourlyStatsFileTest, TheMonthsFirstMinuteRisesFromTheCounterTheMonthBeforeLeft) {
    struct Case {
        const char* name;
        int location;
        std::optional<float> counterBefore;
        std::vector<std::pair<float, float>> totalsAndRates;  // minutes 00:00, 00:01, ...
        const char* rain;                                     // of hour 0 on the 1st
    };
    const Case cases[] = {
        {"the rise from the month before's last", 0, 20.0f, {{20.3f, 0}, {20.5f, 0}}, "0.500"},
        {"nothing known before: the count starts",
         0,
         std::nullopt,
         {{20.3f, 0}, {20.5f, 0}},
         "0.200"},
        {"a counter reset at midnight", 0, 25.0f, {{0.2f, 0}, {0.4f, 0}}, "0.200"},
        {"a jump of 30 mm or more", 0, 10.0f, {{40.0f, 0}, {40.5f, 0}}, "0.500"},
        {"the other locations count the rate", 1, 20.0f, {{20.3f, 60}, {20.5f, 60}}, "2.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonthSamples m(30 * 1440);
        int i = 0;
        for (const auto& [total, rate] : c.totalsAndRates) {
            m.edit(i) = minute(10.0f, total);
            m.edit(i).set(SampleField::RainRate, rate);
            ++i;
        }
        const auto parsed =
            hourlystats::parse(hourlystats::buildText(m, c.location, {}, {}, c.counterBefore));
        ASSERT_NE(parsed, nullptr);
        std::string rain;
        textnum::putFixed(rain, parsed->hours[0][0][kHourRain].max, 3);
        if (parsed->hours[0][0][kHourRain].max == 0.0f) rain = "0";
        EXPECT_EQ(rain, c.rain);
    }
}

// The counter a month leaves is that of its last minute the hourly statistics count
// rain at, in the order the minutes passed: on 31 October 2024 Cairo's clock repeats
// 23:00-23:59, the last hour of the month, and a slot of it holding the first pass
// after one holding the second passed before it.
TEST(HourlyStatsFileTest, TheCounterAMonthLeavesIsThatOfItsLastMinuteThatPassed) {
    qnd::test::ScopedTimeZone zone("Africa/Cairo");
    const storecal::MonthClock clock(2024, 10);
    const auto stored = [](float total, std::int32_t validation = kGoodSample) {
        SampleRecord r;
        r.core = minute(10.0f, total);
        r.core.validation = validation;
        return r;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, SampleRecord>> slots;  // slot, minute (first pass)
        bool secondPassFirstHalf;  // 23:00-23:29 on the 31st hold the second pass
        std::optional<float> counter;
    };
    const int lastHour = 30 * 1440 + 23 * 60;
    SampleRecord noCounter = stored(9.0f);
    noCounter.clear(SampleField::RainTotal);
    const std::vector<Case> cases = {
        {"the last stored reading", {{10, stored(5.0f)}, {20, stored(6.0f)}}, false, 6.0f},
        {"a synthesized minute counts; a fill copy, a placeholder and a minute without a "
         "counter do not",
         {{20, stored(6.0f)},
          {30, stored(7.0f, kSynthesizedSample)},
          {40, stored(8.0f, kFillCopy)},
          {50, stored(8.5f, kPlaceholderSample)},
          {60, noCounter}},
         false,
         7.0f},
        {"no minute holds the counter", {{60, noCounter}}, false, std::nullopt},
        {"the repeated last hour, every slot of its first pass",
         {{lastHour, stored(1.0f)}, {lastHour + 29, stored(2.0f)}, {lastHour + 59, stored(3.0f)}},
         false,
         3.0f},
        // 23:29 of the second pass is the last minute that passed.
        {"the repeated last hour, its second pass to 23:29, then its first",
         {{lastHour, stored(1.0f)}, {lastHour + 29, stored(2.0f)}, {lastHour + 59, stored(3.0f)}},
         true,
         2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonthData month(31 * 1440);
        month.month_start_date = storecal::localMidnight(2024, 10, 1);
        for (auto [slot, record] : c.slots) {
            double t = clock.instantOf(slot / 1440 + 1, slot % 1440 / 60, slot % 60);
            if (c.secondPassFirstHalf && slot >= lastHour && slot < lastHour + 30)
                t = *qnd::laterPassOf(t);
            record.core.time_of_sample = t;
            month.samples.set(slot, record);
        }
        EXPECT_EQ(hourlystats::lastRainCounter(month), c.counter);
    }
}

}  // namespace
