// Adaptive sampling: the reasons found in live readings, the warm-up and the
// lockout, and the extra sampling ticks they bring from the clock service, all on
// a driven clock.

#include "core/sampling/AdaptiveSampling.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/clocklog_fixture.h"
#include "core/runtime/TimeBaseManager.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/CaseNames.h"
#include "support/NullTimeBaseClient.h"

namespace {

using qnd::test::PrintTo;  // cases print as their names

using clocklog_test::ScopedSetting;

constexpr double kStart = 1000000200.0;  // a whole multiple of 600 s

/// One live reading at a time after the start, with the quantities compared.
struct Step {
    double at_s;
    float temperature = 10.0f;
    float pressure = 1000.0f;
    int humidity = 54;
    float rain_total = 100.0f;
    float rain_rate = 0.0f;
    bool sample_before = false;  // a sample starts just before this reading
};

WeatherReading readingOf(const Step& s) {
    WeatherReading w;
    w.ext_temperature_in_C = s.temperature;
    w.rel_pressure_in_MB = s.pressure;
    w.ext_humidity = s.humidity;
    w.total_rain_in_mm = s.rain_total;
    w.precipitation_in_mm_per_hour = s.rain_rate;
    return w;
}

struct SequenceCase {
    std::string name;
    std::vector<Step> steps;
    std::int32_t expected_reason;  // after the last step
    int expected_requests;
};

class Sequences : public ::testing::TestWithParam<SequenceCase> {
protected:
    qnd::ManualClock clock{kStart};
    ScopedSetting on{QStringLiteral("AdaptiveSampleTimeCB"), "YES"};
    int requests = 0;
    AdaptiveSampling sampling{&clock, nullptr, [this] { ++requests; }};
};

TEST_P(Sequences, FindTheReasonAndRequestOnlyWhenArmed) {
    for (const Step& s : GetParam().steps) {
        clock.setNow(kStart + s.at_s);
        if (s.sample_before) sampling.reset_AS_lockout();
        sampling.handleAdaptiveSampling(readingOf(s));
        sampling.checkASTick();
    }
    EXPECT_EQ(sampling.needToSample(), GetParam().expected_reason);
    EXPECT_EQ(requests, GetParam().expected_requests);
}

// Readings after the warm-up (the first at 0 s, the rest past 120 s, the lockout
// long expired) unless said otherwise.
Step at(double t) {
    Step s;
    s.at_s = t;
    return s;
}
Step temp(double t, float v) {
    Step s = at(t);
    s.temperature = v;
    return s;
}
Step pressure(double t, float v) {
    Step s = at(t);
    s.pressure = v;
    return s;
}
Step humidity(double t, int v) {
    Step s = at(t);
    s.humidity = v;
    return s;
}
Step rainTotal(double t, float v) {
    Step s = at(t);
    s.rain_total = v;
    return s;
}
Step rainRate(double t, float v) {
    Step s = at(t);
    s.rain_rate = v;
    return s;
}
Step sample(Step s) {
    s.sample_before = true;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sequences,
    ::testing::Values(
        // Reasons kept during the warm-up, so none is requested yet.
        SequenceCase{"TemperatureThreeInARow",
                     {at(0), temp(10, 10.1f), temp(20, 10.2f), temp(30, 10.3f)},
                     AdaptiveSampling::Temperature,
                     0},
        SequenceCase{"TemperatureCountStartsOverAfterASmallChange",
                     {at(0), temp(10, 10.1f), temp(20, 10.05f), temp(30, 10.2f), temp(40, 10.3f)},
                     AdaptiveSampling::None,
                     0},
        SequenceCase{"PressureSpikeThenBack",
                     {at(0), pressure(10, 1000.5f), pressure(20, 1000.05f)},
                     AdaptiveSampling::None,
                     0},
        SequenceCase{"HumidityOnePercentIsNoChange",
                     {at(0), humidity(10, 55), humidity(20, 55), humidity(30, 55)},
                     AdaptiveSampling::None,
                     0},
        SequenceCase{"HumidityTwoPercentThreeInARow",
                     {at(0), humidity(10, 56), humidity(20, 56), humidity(30, 56)},
                     AdaptiveSampling::Humidity,
                     0},
        SequenceCase{
            "RainTotalAtOnce", {at(0), rainTotal(10, 100.2f)}, AdaptiveSampling::TotalRain, 0},
        SequenceCase{"RainRateAtOnce", {at(0), rainRate(10, 1.0f)}, AdaptiveSampling::RainRate, 0},
        SequenceCase{"NothingWithinTheWarmUpHoweverFast",
                     {at(0), rainTotal(30, 101.0f), rainTotal(90, 102.0f), rainTotal(120, 103.0f)},
                     AdaptiveSampling::TotalRain,
                     0},
        // Armed: the reason becomes a request, which takes the reason.
        SequenceCase{
            "ArmedAfterTheWarmUp", {at(0), rainTotal(121, 101.0f)}, AdaptiveSampling::None, 1},
        // A reason found 30 s after a sample waits for the lockout to end...
        SequenceCase{"ReasonKeptThroughTheLockout",
                     {at(0), sample(at(200)), rainTotal(230, 101.0f), at(260)},
                     AdaptiveSampling::TotalRain,
                     0},
        // ...and fires at the first reading more than 60 s after it, settled or not.
        SequenceCase{"ReasonFiresWhenTheLockoutEnds",
                     {at(0), sample(at(200)), rainTotal(230, 101.0f), rainTotal(261, 100.0f)},
                     AdaptiveSampling::None,
                     1},
        // The sample's next reading becomes the reference: no change from it, no reason.
        SequenceCase{
            "TheReadingAfterASampleIsTheNewReference",
            {at(0), sample(temp(200, 15.0f)), temp(300, 15.0f), temp(310, 15.0f), temp(320, 15.0f)},
            AdaptiveSampling::None,
            0}),
    [](const ::testing::TestParamInfo<SequenceCase>& p) { return p.param.name; });

TEST(AdaptiveSamplingSwitch, OffFreezesEverythingAndOnResumes) {
    qnd::ManualClock clock{kStart};
    int requests = 0;
    AdaptiveSampling sampling{&clock, nullptr, [&] { ++requests; }};
    {
        ScopedSetting off(QStringLiteral("AdaptiveSampleTimeCB"), "NO");
        sampling.handleAdaptiveSampling(readingOf(at(0)));
        clock.setNow(kStart + 500.0);
        sampling.handleAdaptiveSampling(readingOf(rainTotal(500, 200.0f)));
        sampling.checkASTick();
        EXPECT_EQ(requests, 0);
        EXPECT_EQ(sampling.needToSample(), AdaptiveSampling::None);
        EXPECT_FALSE(sampling.isActive());
    }
    ScopedSetting on(QStringLiteral("AdaptiveSampleTimeCB"), "YES");
    sampling.handleAdaptiveSampling(readingOf(at(500)));  // the first reading it sees
    EXPECT_FALSE(sampling.isActive());
}

// ---- With the clock service -----------------------------------------------------------------

/// The controller's side of the clock: the adaptive check, the sample start, and
/// the sampling itself recorded with its time.
class SamplingController : public qnd::test::NullTimeBaseClient {
public:
    SamplingController(AdaptiveSampling& sampling, const qnd::Clock& clock)
        : sampling_(sampling), clock_(clock) {}
    std::vector<double> samples;

    void reset_AS_lockout() override { sampling_.reset_AS_lockout(); }
    void update_weather() override { samples.push_back(clock_.now() - kStart); }
    void checkASTick() override { sampling_.checkASTick(); }

private:
    AdaptiveSampling& sampling_;
    const qnd::Clock& clock_;
};

TEST(AdaptiveSamplingOnTheClock, SteadyRainBringsAnExtraSampleEachTimeTheLockoutEnds) {
    ScopedSetting on(QStringLiteral("AdaptiveSampleTimeCB"), "YES");
    ScopedSetting period(QStringLiteral("SampleTime"), "600");
    qnd::Defaults::standard().registerDefaults(
        {{QStringLiteral("dockUpdateTime"), QStringLiteral("5.0")}});
    // A second before a grid point, so the grid's first tick comes 30 s after the start.
    qnd::ManualClock clock{kStart - 1.0};
    TimeBaseManager tbm(&clock);
    AdaptiveSampling sampling(&clock, nullptr, [&tbm] { tbm.adaptiveSampleUpdatePlease(); });
    SamplingController controller(sampling, clock);
    tbm.init(&controller);
    tbm.setRunState(true);
    tbm.reset_fetch_timer();

    // A reading every 10 s from 1 s on, the rain total rising at each.
    float rain = 100.0f;
    for (double t = 1.0; t <= 300.0; t += 10.0) {
        clock.advanceTo(kStart + t);
        WeatherReading w;
        w.total_rain_in_mm = rain;
        rain += 0.2f;
        sampling.handleAdaptiveSampling(w);
    }
    clock.advanceTo(kStart + 300.0);

    // The grid's tick at 30 s; none in the warm-up; then one about a second
    // (plus up to a second of polling) after each request: at 131 s (warm-up
    // over), then at the first reading more than 60 s after that sample (201 s,
    // 271 s).
    ASSERT_EQ(controller.samples.size(), 4u) << ::testing::PrintToString(controller.samples);
    EXPECT_DOUBLE_EQ(controller.samples[0], 30.0);
    const double requests[] = {131.0, 201.0, 271.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(controller.samples[i + 1], requests[i] + 1.0 - 1e-9) << i;
        EXPECT_LE(controller.samples[i + 1], requests[i] + 2.0 + 1e-9) << i;
    }
}

}  // namespace
