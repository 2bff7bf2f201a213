// The METAR decoder we ship, run as the program runs it: registered from the build
// tree's Decoders folder, fetching canned reports from a loopback HTTP server, its
// reply read into the SampleReading; and its place lookup.

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <optional>

#include "core/decoder_fixture.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/tools/QNDToolManager.h"
#include "core/tools/ToolManagerDataLookup.h"
#include "support/TestSupport.h"

using namespace decoder_test;

namespace {

// Checks the shipped decoder from end to end: a report is written into the folder a loopback
// server serves, the lookup fetches it with this decoder, and the reading is compared field by
// field. The server and the registered tool manager are shared by a whole suite, while clock, log
// and lookup are new for each test. The manager finds the tool by this name, so it must match the
// one the tool gave at registration.
const QString kName = QStringLiteral("METAR decoder");

struct MetarCase {
    std::string name;
    const char* page;
    std::optional<float> temperature, dewpoint, pressure, precipitation, windspeed, winddirection;
    const char* conditions;  ///< null: none given
};

class MetarDecoderTest : public ::testing::TestWithParam<MetarCase> {
protected:
    // GoogleTest counts the Reports instances and the TEST_F tests as separate suites, so this and
    // the teardown can run twice in one process. Each run makes all four objects anew.
    static void SetUpTestSuite() {
        pages = new QString(qnd::test::makeScratchFolder(QStringLiteral("metar-pages")));
        server = new LoopbackHttpServer(*pages);
        // The real install tree of the build (no scratch prefix), registered once.
        registrationLog = new MemoryLog;
        registered = new QNDToolManager;
        registered->setLogManager(&registrationLog->log);
        registered->registerDecoders();
    }
    static void TearDownTestSuite() {
        delete registered;
        delete registrationLog;
        delete server;
        delete pages;
    }

    // The manager outlives the tests, so each test points it at its own log before using it; the
    // previous test's log is gone by then. Members are built in the order declared, which puts the
    // clock before the time base that takes its address.
    MetarDecoderTest() : timeBase(&clock), tools(*registered) {
        tools.setLogManager(&log.log);
        timeBase.init(&client);
        lookup.setToolManager(&tools);
        lookup.setTimeBase(&timeBase);
        lookup.setClock(&clock);
        lookup.setLogManager(&log.log);
    }

    // Starts the fetch, then waits until the lookup no longer runs. A wait that runs out is
    // recorded with EXPECT, because ASSERT cannot be used in a function that returns a value.
    const SampleReading& fetch(const QString& address) {
        lookup.fetchWeather(address, kName);
        EXPECT_TRUE(qnd::test::waitUntil([this] { return !lookup.isRunning(); }));
        return lookup.get_latest_weather();
    }

    static inline QString* pages = nullptr;
    static inline LoopbackHttpServer* server = nullptr;
    static inline MemoryLog* registrationLog = nullptr;
    static inline QNDToolManager* registered = nullptr;
    MemoryLog log;
    qnd::ManualClock clock{1.7e9};
    CountingTimeBaseClient client;
    TimeBaseManager timeBase;
    QNDToolManager& tools;
    ToolManagerDataLookup lookup;
};

// Whether a value was given must agree before the numbers are compared. The tolerance is half a
// step of the last decimal, 0.05, plus a little for float error.
void expectValue(const char* what, bool got, float value, std::optional<float> want) {
    EXPECT_EQ(got, want.has_value()) << what;
    // The tool writes one decimal.
    if (got && want) {
        EXPECT_NEAR(value, *want, 0.051) << what;
    }
}

TEST_P(MetarDecoderTest, ReadsTheReportServedOverHttp) {
    const MetarCase& c = GetParam();
    ASSERT_TRUE(server->ok());
    // Registration wrote to the suite's log, not to this test's, so that is the text shown when
    // the tool is not found.
    ASSERT_TRUE(tools.getToolPath(kName)) << registrationLog->sink.text.toStdString();
    const QString file = QString::fromStdString(c.name) + QStringLiteral(".TXT");
    ASSERT_TRUE(qnd::test::writeFile(*pages + u'/' + file, QByteArray(c.page)));

    const SampleReading& r = fetch(server->url(file));
    expectValue("temperature", r.got_temperature, r.temperature_in_C, c.temperature);
    expectValue("dew point", r.got_dewpoint, r.dewpoint_in_C, c.dewpoint);
    expectValue("pressure", r.got_pressure, r.pressure_in_MB, c.pressure);
    expectValue("rain rate", r.got_precipitation, r.precipitation_in_mm, c.precipitation);
    expectValue("wind speed", r.got_windspeed, r.windspeed_in_KMH, c.windspeed);
    expectValue("wind direction", r.got_winddirection, r.winddirection_in_degrees, c.winddirection);
    EXPECT_EQ(r.got_current_conditions, c.conditions != nullptr);
    EXPECT_EQ(r.current_conditions.text(),
              c.conditions ? QString::fromUtf8(c.conditions) : QStringLiteral("N/A"));
}

// Marks a value the report does not give, which is not the same as 0.0f: the calm report expects a
// speed and a direction of zero.
constexpr std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Reports, MetarDecoderTest,
    ::testing::Values(
        MetarCase{"NoaaFeedWithDateLine",
                  "2024/12/14 10:00\nYSSY 141000Z 04012KT 9999 FEW030 24/17 Q1015\n", 24.0f, 17.0f,
                  1015.0f, none, 22.2f, 40.0f, "Few Clouds"},
        MetarCase{"RemarksGiveTenthsAndHourlyRain",
                  "METAR KSJC 141753Z 32008G15KT 10SM -SHRA BKN050 OVC080 M02/M05 A2992 RMK AO2 "
                  "SLP132 P0012 T10171050=\n",
                  -1.7f, -5.0f, 1013.2f, 3.0f, 14.8f, 320.0f, "Light Rain Showers"},
        MetarCase{"EveryGroupMissing", "EGLL 141750Z AUTO /////KT //// // ////// ///// Q////\n",
                  none, none, none, none, none, none, nullptr},
        MetarCase{"NoDewPointVariableWindAndTrend", "LFPG 141800Z VRB02KT CAVOK 05/ Q1022 NOSIG\n",
                  5.0f, none, 1022.0f, none, 3.7f, none, "Clear"},
        MetarCase{"CalmMetresPerSecondAndTrendWeatherIgnored",
                  "UUEE 141800Z 00000MPS 0800 FG VV002 M12/M13 Q1030 TEMPO 0300 +SN\n", -12.0f,
                  -13.0f, 1030.0f, none, 0.0f, 0.0f, "Fog"},
        MetarCase{"ContinuationLineAndHeavyThunderstorm",
                  "SPECI KXYZ 141812Z 27025G40KT 1 1/2SM +TSRA VCFG\n  FEW010CB 20/18 A3001\n",
                  20.0f, 18.0f, 1016.3f, none, 46.3f, 270.0f,
                  "Heavy Thunderstorm with Rain, Fog in the Vicinity"},
        MetarCase{"NilReport", "YSSY 141000Z NIL=\n", none, none, none, none, none, none, nullptr},
        MetarCase{"NoReportOnThePage", "<html><body>Not found</body></html>\n", none, none, none,
                  none, none, none, nullptr}),
    clocklog_test::CaseName());

TEST_F(MetarDecoderTest, NoAddressAndAMissingPageGiveNothing) {
    ASSERT_TRUE(server->ok());
    for (const QString& address : {QString(), server->url(QStringLiteral("absent.TXT"))}) {
        const SampleReading& r = fetch(address);
        EXPECT_FALSE(r.got_temperature || r.got_dewpoint || r.got_pressure || r.got_windspeed ||
                     r.got_current_conditions)
            << address.toStdString();
    }
}

// Codes are split at the comma and come back in capitals, in the order asked. "Sydney" is not a
// four-letter code, so it finds nothing.
TEST_F(MetarDecoderTest, LooksUpStationCodes) {
    const QList<DecoderPlace> found = tools.getLocationLookup(QStringLiteral("yssy, KSJC"));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].serverName, QStringLiteral("METAR"));
    EXPECT_EQ(found[0].city, QStringLiteral("YSSY"));
    EXPECT_EQ(found[0].code, QStringLiteral("YSSY"));
    EXPECT_EQ(found[0].decoderName, kName);
    EXPECT_EQ(found[1].code, QStringLiteral("KSJC"));
    EXPECT_TRUE(tools.getLocationLookup(QStringLiteral("Sydney")).isEmpty());
}

}  // namespace
