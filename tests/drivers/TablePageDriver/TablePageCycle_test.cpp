// The driver's cycle on scripted pages: the publishing checks, the spike rule,
// the gusts, the rain rate from rises of the yearly total, and a station that
// does not answer.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "drivers/TablePageDriver/tablepage_fixture.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace qnd::test {
namespace {

constexpr int kTemperature = 0;
constexpr int kHumidity = 1;
constexpr int kDewPoint = 2;
constexpr int kPressure = 3;
constexpr int kRainRate = 4;
constexpr int kRainTotal = 5;
constexpr int kWindSpeed = 6;
constexpr int kWindDirection = 7;
constexpr int kAverageDirection = 8;
constexpr int kWindChill = 9;
constexpr int kAverageSpeed = 10;
constexpr int kGust1 = 11;
constexpr int kGust15 = 14;
constexpr int kGustDirection1 = 15;
constexpr int kGustDirection15 = 18;
constexpr int kSolar = 19;
constexpr int kGoodComms = 20;
constexpr int kBadComms = 21;
constexpr int kChecksumErrors = 22;
constexpr int kSensorErrors = 23;

const QString kInvalidDirectionLine = QStringLiteral(
    "TablePageDriverDriver: Invalid wind direction! Check anemometer, wiring, connections and "
    "batteries (if applicable).");

using TablePageCycle = TablePageDriverTest;

// One value on the page and what a channel publishes from it.
struct PublishCase {
    const char* name;
    Rows changes;
    const char* omitted;  // a key left out of the page, or nullptr
    int channel;
    std::optional<float> published;  // nothing: the channel is invalid
    int sensor_errors;               // the channel's sensor error count
};

const std::vector<PublishCase>& publishCases() {
    static const std::vector<PublishCase> cases = {
        {"humidity 116 reads 50", {{"RH", "116"}}, nullptr, kHumidity, 50.0f, 0},
        {"humidity 101 reads 100", {{"RH", "101"}}, nullptr, kHumidity, 100.0f, 0},
        {"humidity 115 reads 100", {{"RH", "115"}}, nullptr, kHumidity, 100.0f, 0},
        {"humidity 100", {{"RH", "100"}}, nullptr, kHumidity, 100.0f, 0},
        {"negative humidity", {{"RH", "-3"}}, nullptr, kHumidity, std::nullopt, 1},
        {"direction 360 reads 0", {{"WindDirect_deg", "360"}}, nullptr, kWindDirection, 0.0f, 0},
        {"direction 725 is refused",
         {{"WindDirect_deg", "725"}},
         nullptr,
         kWindDirection,
         std::nullopt,
         1},
        {"a refused direction takes the speed with it",
         {{"WindDirect_deg", "725"}},
         nullptr,
         kWindSpeed,
         std::nullopt,
         0},
        {"barometer 101.3 kPa", {{"Barometer_KPa", "101.3"}}, nullptr, kPressure, 1013.0f, 0},
        {"barometer 87.9 kPa", {{"Barometer_KPa", "87.9"}}, nullptr, kPressure, std::nullopt, 1},
        {"wind 10 m/s", {{"WindSpeed_ms", "10"}}, nullptr, kWindSpeed, 36.0f, 0},
        {"wind 10 m/s as the average", {{"WindSpeed_ms", "10"}}, nullptr, kAverageSpeed, 36.0f, 0},
        {"wind 50 m/s", {{"WindSpeed_ms", "50"}}, nullptr, kWindSpeed, std::nullopt, 1},
        {"solar 1800", {{"Solar", "1800"}}, nullptr, kSolar, 1800.0f, 0},
        {"solar 1801", {{"Solar", "1801"}}, nullptr, kSolar, std::nullopt, 0},
        {"temperature 65", {{"AirTemp_C", "65"}}, nullptr, kTemperature, 65.0f, 0},
        {"temperature 70", {{"AirTemp_C", "70"}}, nullptr, kTemperature, std::nullopt, 1},
        // A wet station's yearly total stays a total.
        {"yearly total 1999.9", {{"RainYearly_mm", "1999.9"}}, nullptr, kRainTotal, 1999.9f, 0},
        {"yearly total 2000", {{"RainYearly_mm", "2000"}}, nullptr, kRainTotal, 2000.0f, 0},
        {"yearly total 3400", {{"RainYearly_mm", "3400"}}, nullptr, kRainTotal, 3400.0f, 0},
        {"yearly total 16000", {{"RainYearly_mm", "16000"}}, nullptr, kRainTotal, 16000.0f, 0},
        {"yearly total 16001", {{"RainYearly_mm", "16001"}}, nullptr, kRainTotal, std::nullopt, 0},
        // What the page does not give is not published, least of all as 0.
        {"no humidity", {}, "RH", kHumidity, std::nullopt, 1},
        {"no humidity, so no dew point", {}, "RH", kDewPoint, std::nullopt, 0},
        {"humidity not a number", {{"RH", "---"}}, nullptr, kHumidity, std::nullopt, 1},
        {"humidity not a number, so no dew point",
         {{"RH", "---"}},
         nullptr,
         kDewPoint,
         std::nullopt,
         0},
        {"wind speed not a number",
         {{"WindSpeed_ms", "calm"}},
         nullptr,
         kWindSpeed,
         std::nullopt,
         1},
        {"wind speed not a number, so no wind chill",
         {{"WindSpeed_ms", "calm"}},
         nullptr,
         kWindChill,
         std::nullopt,
         0},
        {"solar not a number", {{"Solar", "night"}}, nullptr, kSolar, std::nullopt, 0},
        {"direction not a number",
         {{"WindDirect_deg", "N"}},
         nullptr,
         kWindDirection,
         std::nullopt,
         1},
        {"no yearly total", {}, "RainYearly_mm", kRainTotal, std::nullopt, 0},
        {"no temperature", {}, "AirTemp_C", kTemperature, std::nullopt, 1},
        {"no pressure", {}, "Barometer_KPa", kPressure, std::nullopt, 1},
    };
    return cases;
}

TEST_F(TablePageCycle, PublishesWhatPassesItsCheck) {
    for (const PublishCase& c : publishCases()) {
        SCOPED_TRACE(c.name);
        makeDriver();
        Rows rows = stationRows(c.changes);
        if (c.omitted) rows = withoutKey(rows, QString::fromLatin1(c.omitted));
        connectTo(stationRows());
        serve(rows);
        cycle();
        const ChannelData data = channel(c.channel);
        EXPECT_EQ(data.status, c.published ? 1 : 0);
        if (c.published) {
            EXPECT_NEAR(data.value, *c.published, 1e-3);
        }
        EXPECT_EQ(data.sensor_error_count, c.sensor_errors);
    }
}

TEST_F(TablePageCycle, APlausiblePagePublishesEveryChannelAndCountsTheCycle) {
    connectTo(stationRows());
    cycle();
    cycle();
    for (int c = 0; c < 20; ++c) {
        if (c == kRainRate) continue;
        SCOPED_TRACE(c);
        EXPECT_EQ(channel(c).status, 1);
    }
    EXPECT_EQ(channel(kTemperature).value, 18.4f);
    EXPECT_EQ(channel(kHumidity).value, 64.0f);
    EXPECT_FLOAT_EQ(channel(kDewPoint).value, 18.4f - 36.0f / 5.0f);
    EXPECT_FLOAT_EQ(channel(kWindChill).value, 18.4f - 1.26f);
    // The integrated direction is published a cycle after it moved.
    EXPECT_EQ(channel(kAverageDirection).value, 225.0f);
    EXPECT_EQ(channel(kGoodComms).value, 2.0f);
    EXPECT_EQ(channel(kBadComms).value, 0.0f);
    EXPECT_EQ(channel(kChecksumErrors).value, 0.0f);
    EXPECT_EQ(channel(kSensorErrors).value, 0.0f);
    for (int c : {kGoodComms, kBadComms, kChecksumErrors, kSensorErrors})
        EXPECT_EQ(channel(c).status, 1);
    EXPECT_EQ(driver->getTimeOfLastUpdate(), clock.now());
}

TEST_F(TablePageCycle, GustsFollowThePagesSpeed) {
    connectTo(stationRows({{"WindSpeed_ms", "2"}}));
    cycle();
    serve(stationRows({{"WindSpeed_ms", "10"}}));
    cycle();
    for (int c = kGust1; c <= kGust15; ++c) EXPECT_FLOAT_EQ(channel(c).value, 36.0f) << c;
    serve(stationRows({{"WindSpeed_ms", "4"}}));
    cycle();
    EXPECT_FLOAT_EQ(channel(kGust15).value, 36.0f);
    EXPECT_FLOAT_EQ(channel(kWindSpeed).value, 14.4f);
}

TEST_F(TablePageCycle, AMissingDirectionDoesNotPullTheAverageDirection) {
    connectTo(stationRows());
    for (int i = 0; i < 12; ++i) cycle();
    ASSERT_FLOAT_EQ(channel(kAverageDirection).value, 225.0f);
    serve(withoutKey(stationRows(), QStringLiteral("WindDirect_deg")));
    for (int i = 0; i < 5; ++i) cycle();
    EXPECT_EQ(channel(kAverageDirection).status, 0);
    serve(stationRows());
    cycle();
    EXPECT_EQ(channel(kAverageDirection).status, 1);
    EXPECT_FLOAT_EQ(channel(kAverageDirection).value, 225.0f);
}

// The integrator copies its first directions as they come: a far-off one taken
// then was the average for good (a turn is taken off a cycle at most), published
// with every valid direction after it.
TEST_F(TablePageCycle, AFarOffDirectionAtTheStartDoesNotBecomeTheAverage) {
    for (const char* far_off : {"1e30", "1e9", "-5000"}) {
        SCOPED_TRACE(far_off);
        makeDriver();
        connectTo(stationRows({{"WindDirect_deg", far_off}}));
        for (int i = 0; i < 12; ++i) cycle();
        EXPECT_EQ(channel(kAverageDirection).status, 0);
        serve(stationRows());
        cycle();
        cycle();
        EXPECT_EQ(channel(kAverageDirection).status, 1);
        EXPECT_FLOAT_EQ(channel(kAverageDirection).value, 225.0f);
    }
}

// A calm page seeds the gust directions from the page; one without a direction
// gave them the missing-direction marker, published once a direction came back.
TEST_F(TablePageCycle, AGustNeverTakesADirectionTheChecksRefuse) {
    for (const char* refused : {"", "1e30", "725"}) {
        SCOPED_TRACE(refused);
        makeDriver();
        connectTo(stationRows({{"WindSpeed_ms", "0"}}));
        cycle();
        Rows calm = stationRows({{"WindSpeed_ms", "0"}});
        calm = *refused ? stationRows({{"WindSpeed_ms", "0"}, {"WindDirect_deg", refused}})
                        : withoutKey(calm, QStringLiteral("WindDirect_deg"));
        serve(calm);
        cycle();
        serve(stationRows({{"WindSpeed_ms", "10"}, {"WindDirect_deg", "90"}}));
        cycle();
        for (int c = kGustDirection1; c <= kGustDirection15; ++c) {
            EXPECT_EQ(channel(c).status, 1) << c;
            EXPECT_FLOAT_EQ(channel(c).value, 225.0f) << c;
        }
    }
}

TEST_F(TablePageCycle, TheSpikeRuleHoldsFromTheSecondPageForTheLifeOfTheDriver) {
    connectTo(stationRows({{"AirTemp_C", "-120"}}));
    cycle();
    // The first page takes any temperature above -150 that the decoder let through.
    EXPECT_EQ(channel(kTemperature).status, 0);  // -120 is outside the decoder's window

    makeDriver();
    connectTo(stationRows({{"AirTemp_C", "10"}}));
    cycle();
    ASSERT_EQ(channel(kTemperature).status, 1);

    // 10 degrees or more from the last published value: refused and counted, for
    // as long as the page stays that far away.
    serve(stationRows({{"AirTemp_C", "20"}}));
    cycle();
    EXPECT_EQ(channel(kTemperature).status, 0);
    EXPECT_EQ(channel(kTemperature).sensor_error_count, 1);
    cycle();
    EXPECT_EQ(channel(kTemperature).status, 0);
    EXPECT_EQ(channel(kTemperature).sensor_error_count, 2);
    serve(stationRows({{"AirTemp_C", "19.9"}}));
    cycle();
    EXPECT_EQ(channel(kTemperature).status, 1);
    EXPECT_FLOAT_EQ(channel(kTemperature).value, 19.9f);

    // A new run does not make the next page a first one again.
    driver->prepareToRun();
    serve(stationRows({{"AirTemp_C", "35"}}));
    cycle();
    EXPECT_EQ(channel(kTemperature).status, 0);
}

TEST_F(TablePageCycle, AWindChillSpikeClearsOnlyTheWindChill) {
    connectTo(stationRows({{"WindSpeed_ms", "1"}}));
    cycle();
    ASSERT_EQ(channel(kWindChill).status, 1);
    // Wind chill = temperature - speed / 10: 40 m/s takes it 14 degrees down.
    serve(stationRows({{"WindSpeed_ms", "41"}}));
    cycle();
    EXPECT_EQ(channel(kWindChill).status, 0);
    for (int c : {kTemperature, kDewPoint, kWindSpeed, kWindDirection})
        EXPECT_EQ(channel(c).status, 1) << c;
}

TEST_F(TablePageCycle, AStationThatDoesNotAnswerClearsTheFlagsAndCountsOneBadCycle) {
    connectTo(stationRows());
    cycle();
    const double lastGood = driver->getTimeOfLastUpdate();
    silence();
    fetcher->reads = 0;
    cycle();
    EXPECT_EQ(fetcher->reads, 6);
    for (int c : {kTemperature, kHumidity, kDewPoint, kPressure, kRainRate, kRainTotal, kWindSpeed,
                  kWindDirection, kWindChill, kSolar})
        EXPECT_EQ(channel(c).status, 0) << c;
    EXPECT_EQ(channel(kBadComms).value, 1.0f);
    EXPECT_EQ(channel(kGoodComms).value, 1.0f);
    EXPECT_EQ(driver->getTimeOfLastUpdate(), lastGood);
    EXPECT_TRUE(host.logs.contains(
        QStringLiteral("no answer from http://127.0.0.1:8080/get_public_tbl.cgi?A=1")));
    // Logged once for the outage, not every cycle.
    cycle();
    EXPECT_EQ(host.logs.count(
                  QStringLiteral("no answer from http://127.0.0.1:8080/get_public_tbl.cgi?A=1")),
              1);
    EXPECT_EQ(channel(kBadComms).value, 2.0f);

    serve(stationRows());
    cycle();
    EXPECT_EQ(channel(kTemperature).status, 1);
    EXPECT_EQ(driver->getTimeOfLastUpdate(), clock.now());
}

TEST_F(TablePageCycle, APageReadAfterAStopIsSetAsideAndReadAgain) {
    struct Row {
        const char* what;
        int late_reads;  // of the cycle's six
        int reads;
        bool stamped;
    };
    const Row rows[] = {
        {"one late page", 1, 2, true},
        {"every page late", 6, 6, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        makeDriver();
        connectTo(stationRows({{"RainYearly_mm", "9.6"}}));
        cycle();
        ASSERT_NEAR(channel(kRainTotal).value, 9.6f, 1e-4f);
        const double stamp_before = driver->getTimeOfLastUpdate();
        host.logs.clear();
        // Each late read hands over the page of when it was asked, after a stop of 20
        // minutes; the station's page meanwhile shows the rain since.
        fetcher->reads = 0;
        fetcher->while_read = [&](int read) {
            if (read > r.late_reads) return;
            clock.advance(20 * 60.0);
            serve(stationRows({{"RainYearly_mm", "13.6"}}));
        };
        cycle();
        fetcher->while_read = nullptr;

        EXPECT_EQ(fetcher->reads, r.reads);
        EXPECT_EQ(host.logs.filter(QStringLiteral("came 1200 s after it was asked for")).size(),
                  r.late_reads);
        if (r.stamped) {
            EXPECT_NEAR(channel(kRainTotal).value, 13.6f, 1e-4f);
            EXPECT_EQ(channel(kRainTotal).status, 1);
            EXPECT_EQ(driver->getTimeOfLastUpdate(), clock.now());
        } else {
            // Nothing of the pages of before the stop is stamped with a later time.
            EXPECT_EQ(channel(kRainTotal).status, 0);
            EXPECT_EQ(driver->getTimeOfLastUpdate(), stamp_before);
            EXPECT_EQ(channel(kBadComms).value, 1.0f);
            EXPECT_TRUE(host.logs.contains(
                QStringLiteral("The station's page came too late to be the weather of now; it "
                               "is read again at the next update.")));
        }
    }
}

TEST_F(TablePageCycle, WithoutAnAddressNothingIsReadOrCounted) {
    serve(stationRows());
    driver->prepareToRun();
    cycle();
    EXPECT_EQ(fetcher->reads, 0);
    EXPECT_EQ(channel(kTemperature).status, 0);
    EXPECT_EQ(channel(kBadComms).value, 0.0f);
    EXPECT_EQ(channel(kGoodComms).value, 0.0f);
}

TEST_F(TablePageCycle, AnInvalidDirectionIsLoggedFirstAndThenEveryThreeHundredth) {
    connectTo(stationRows({{"WindDirect_deg", "725"}}));
    cycle();
    EXPECT_EQ(host.logs.count(kInvalidDirectionLine), 1);
    for (int i = 1; i < 300; ++i) driver->updateData();
    EXPECT_EQ(host.logs.count(kInvalidDirectionLine), 1);
    driver->updateData();
    EXPECT_EQ(host.logs.count(kInvalidDirectionLine), 2);
    EXPECT_EQ(channel(kWindDirection).sensor_error_count, 301);

    qnd::Defaults::standard().set(qnd::setting::CWOPDontSendWind, true);
    for (int i = 0; i < 300; ++i) driver->updateData();
    qnd::Defaults::standard().set(qnd::setting::CWOPDontSendWind, false);
    EXPECT_EQ(host.logs.count(kInvalidDirectionLine), 2);
}

// --- The rain rate ---------------------------------------------------------------

class TablePageRain : public TablePageDriverTest {
protected:
    /// The page's yearly total from now on.
    void total(double mm) {
        serve(stationRows({{QStringLiteral("RainYearly_mm"), QString::number(mm)}}));
    }
    float rate() const { return driver->rawReading().precipitation_in_mm_per_hour; }
};

TEST_F(TablePageRain, RisesOfTheYearlyTotalGiveARateThatDecaysWithoutFurtherRises) {
    // A wet station: its total is far above 2000 mm.
    connectTo(stationRows({{"RainYearly_mm", "2500"}}));
    cycle();  // the first total is only noted
    total(2500.2);
    cycle();
    EXPECT_EQ(rate(), 0.0f);  // the first rise after start has no rate yet
    const double firstRise = clock.now();
    total(2500.4);
    clock.advanceTo(firstRise + 600.0 - 3.0);
    cycle();
    const double secondRise = clock.now();
    EXPECT_NEAR(rate(), 1.2f, 0.01f);
    EXPECT_NEAR(driver->getAndResetHighestRainRate(), 1.2f, 0.01f);
    cycle();
    EXPECT_NEAR(channel(kRainRate).value, 1.2f, 0.01f);
    EXPECT_EQ(channel(kRainRate).status, 1);
    EXPECT_NEAR(channel(kRainTotal).value, 2500.4f, 0.01f);

    // Cycles every 3 s: the first decay comes at the first cycle more than 60 s
    // after the rise, each next one at the first cycle more than 15 s after the
    // last, down to 0 below 0.4.
    struct Step {
        double at;
        float rate;
    };
    std::vector<Step> steps;
    float last = rate();
    while (clock.now() < secondRise + 200.0) {
        cycle();
        if (rate() != last) steps.push_back({clock.now() - secondRise, last = rate()});
    }
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].at, 63.0);
    EXPECT_NEAR(steps[0].rate, 0.8f, 0.01f);
    EXPECT_EQ(steps[1].at, 81.0);
    EXPECT_NEAR(steps[1].rate, 0.533f, 0.01f);
    EXPECT_EQ(steps[2].at, 99.0);
    EXPECT_NEAR(steps[2].rate, 0.356f, 0.01f);
    EXPECT_EQ(steps[3].at, 117.0);
    EXPECT_EQ(steps[3].rate, 0.0f);
}

TEST_F(TablePageRain, ARiseMoreThanAnHourAfterTheLastLeavesTheRateAndRestartsTheTiming) {
    connectTo(stationRows({{"RainYearly_mm", "10"}}));
    cycle();
    total(10.2);
    cycle();
    total(10.4);
    clock.advance(3700.0);
    cycle();
    EXPECT_EQ(rate(), 0.0f);
    total(10.6);
    clock.advance(297.0);
    cycle();
    EXPECT_NEAR(rate(), 2.4f, 0.01f);  // 0.2 mm in the 5 minutes since the late rise
}

TEST_F(TablePageRain, AFallOfTheTotalGivesNoRateUntilItPassesTheLastTotal) {
    connectTo(stationRows({{"RainYearly_mm", "800"}}));
    cycle();
    total(800.2);
    cycle();
    total(0.2);  // the station's new year
    cycle();
    total(0.4);
    cycle();
    EXPECT_EQ(rate(), 0.0f);
    EXPECT_EQ(channel(kRainTotal).value, 0.4f);
}

TEST_F(TablePageRain, NoRateWhileTheTotalIsInvalid) {
    connectTo(withoutKey(stationRows(), QStringLiteral("RainYearly_mm")));
    cycle();
    total(5.0);
    cycle();  // published now; the first valid total is only noted
    total(5.2);
    cycle();
    total(5.4);
    clock.advance(57.0);
    cycle();
    EXPECT_NEAR(rate(), 12.0f, 0.01f);
}

}  // namespace
}  // namespace qnd::test
