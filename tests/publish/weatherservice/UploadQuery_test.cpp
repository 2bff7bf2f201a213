// The station-upload query: every piece in its order and format, pieces of sensors
// the station lacks left out (live records and catch-up records alike), the login
// percent-encoded, numbers in the C locale; and the same queries read key by key by
// an independent URL parser.

#include "publish/weatherservice/UploadQuery.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include "drivers/api/WeatherReading.h"
#include "peers/PeerScript.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::PrintTo;
using namespace qnd::publish::weatherservice;

// 2023-11-14 22:13:20 UTC, with a fraction that is not sent.
constexpr double kDate_s = 1700000000.75;
// Builds weather readings by hand, turns them into upload queries and compares the whole text, so
// order and format count as much as the values. A piece is sent only when its sensor is marked as
// present, whatever number the field holds. Two further tests give the query to Python's URL
// parser and compare the keys, which shows that the encoding can be undone by a reader that shares
// no code with uploadQuery().
const StationLogin kPlainLogin{QStringLiteral("KXYZ12"), QStringLiteral("secret")};
// Spaces in this piece are %20, while the date's space goes as a plus sign; the comparison is by
// text, so the two must not be mixed up.
const QByteArray kSoftware = "&softwaretype=QND%20V2.10%20B1813";

WeatherReading everySensor() {
    WeatherReading w;
    // Directions are cut, not rounded: 271.9 goes as 271, and the gust's 265.5 as 265.
    w.winddirection_in_degrees = 271.9f;
    w.got_winddirection = true;
    // Speeds go in miles per hour with one decimal: 10 km/h is 6.2, 20 is 12.4 and 30 is 18.6.
    w.windspeed_in_KMH = 10.0f;
    w.got_windspeed = true;
    w.windgust_in_KMH_1_mins = 20.0f;
    w.wind_gust_dir1minute = 265.5f;
    w.windgust_in_KMH_10_mins = 30.0f;
    w.wind_gust_dir10minute = 250.0f;
    w.ext_humidity = 55;
    w.got_ext_hum = true;
    // Temperatures go in Fahrenheit with three decimals: 10 °C is 50.000 and 21.5 °C is 70.700.
    w.dewpoint_in_C = 10.0f;
    w.got_dewpoint = true;
    w.ext_temperature_in_C = 21.5f;
    w.got_ext_temperature = true;
    // Rain goes in inches: 2.54 mm is 0.100, and the 12.7 mm below is 0.500.
    w.precipitation_in_mm_per_hour = 2.54f;
    w.got_precipitation_per_hour = true;
    w.precipitation_in_mm_24hour = 12.7f;
    w.got_precipitation_per_24hour = true;
    // Sent in inches of mercury: 1013.25 mb is 29.921.
    w.rel_pressure_in_MB = 1013.25f;
    w.got_rel_pressure = true;
    w.solar_radiation_WM2 = 456.4f;
    w.got_solar_radiation = true;
    w.uv_index = 3.3f;
    w.got_uv_index = true;
    // Extra thermometers are numbered from 2, so index 0 goes as temp2f and index 7 as temp9f. A
    // reading of 0 °C must still be sent, as 32.000: the flag decides, not the value.
    w.T1toT8[0] = {0.0f, true};
    w.T1toT8[7] = {-40.0f, true};
    // Holds a number but is marked absent, so no temp5f may appear.
    w.T1toT8[3] = {99.0f, false};
    // Soil sensors are numbered from 1, and the first has no number in its key: index 0 is
    // soiltempf, index 2 is soiltemp3f.
    w.St1toSt4[0] = {15.0f, true};
    w.St1toSt4[2] = {5.0f, true};
    // Moisture is cut to a whole number, 30.7 to 30.
    w.Sm1toSm4[0] = {30.7f, true};
    w.Sm1toSm4[3] = {12.0f, true};
    // Only the first two leaf sensors have a key in the query.
    w.Lw1toLw4[0] = {7.0f, true};
    w.Lw1toLw4[1] = {15.0f, true};
    w.Lw1toLw4[2] = {3.0f, true};  // never sent
    // Quantities the service is never sent.
    w.int_temperature_in_C = 20.0f;
    w.got_int_temperature = true;
    w.windchill_in_C = 5.0f;
    w.got_windchill = true;
    w.H1toH8[0] = {40.0f, true};
    return w;
}

/// Only an outdoor thermometer; the gusts and the day's rain hold values that were
/// never measured (as a record rebuilt from the store may).
WeatherReading thermometerOnly() {
    WeatherReading w;
    w.ext_temperature_in_C = 21.5f;
    w.got_ext_temperature = true;
    // The flags for wind speed, wind direction and the day's rain stay unset, so none of the
    // values from here on may reach the query.
    w.windgust_in_KMH_1_mins = 12.0f;
    w.wind_gust_dir1minute = 90.0f;
    w.windgust_in_KMH_10_mins = 14.0f;
    w.wind_gust_dir10minute = 95.0f;
    w.precipitation_in_mm_24hour = 3.0f;
    return w;
}

struct QueryCase {
    const char* name;
    WeatherReading reading;
    StationLogin login;
    UploadMode mode;
    QByteArray expected;
};

// The pieces between the date and the software name, in the order sent, for everySensor(). They
// are shared by the normal and the rapid-fire case, which differ only at the end of the query.
const QByteArray kEverySensorPieces =
    "&winddir=271&windspeedmph=6.2&windgustmph=12.4&windgustdir=265&windgustmph_10m=18.6"
    "&windgustdir_10m=250&humidity=55&dewptf=50.000&tempf=70.700&rainin=0.100"
    "&dailyrainin=0.500&baromin=29.921&solarradiation=456&UV=3.3&temp2f=32.000"
    "&temp9f=-40.000&soiltempf=59.000&soiltemp3f=41.000&soilmoisture=30&soilmoisture4=12"
    "&leafwetness=7&leafwetness2=15";

std::vector<QueryCase> queryCases() {
    std::vector<QueryCase> cases;
    cases.push_back({"every sensor", everySensor(), kPlainLogin, UploadMode::Normal,
                     "ID=KXYZ12&PASSWORD=secret&dateutc=2023-11-14+22%3A13%3A20" +
                         kEverySensorPieces + kSoftware + "&action=updateraw"});
    // Rapid fire adds its two keys after the action; all before them is the same as in the normal
    // upload.
    cases.push_back({"every sensor, rapid fire", everySensor(), kPlainLogin, UploadMode::RapidFire,
                     "ID=KXYZ12&PASSWORD=secret&dateutc=2023-11-14+22%3A13%3A20" +
                         kEverySensorPieces + kSoftware +
                         "&action=updateraw&realtime=1&rtfreq=2.5"});
    cases.push_back({"a thermometer alone: no gusts, no day's rain", thermometerOnly(), kPlainLogin,
                     UploadMode::Normal,
                     "ID=KXYZ12&PASSWORD=secret&dateutc=2023-11-14+22%3A13%3A20&tempf=70.700" +
                         kSoftware + "&action=updateraw"});
    {
        // Speed without a vane: the gust speeds go, their directions do not.
        WeatherReading w;
        // Gust speeds depend on the wind speed's flag: 8 km/h goes as 5.0 and 9 km/h as 5.6.
        w.windspeed_in_KMH = 5.0f;
        w.got_windspeed = true;
        w.windgust_in_KMH_1_mins = 8.0f;
        // Set, but left out of the query, because gust directions depend on the vane's flag.
        w.wind_gust_dir1minute = 180.0f;
        w.windgust_in_KMH_10_mins = 9.0f;
        cases.push_back({"a cup anemometer without a vane", w, kPlainLogin, UploadMode::Normal,
                         "ID=KXYZ12&PASSWORD=secret&dateutc=2023-11-14+22%3A13%3A20"
                         "&windspeedmph=3.1&windgustmph=5.0&windgustmph_10m=5.6" +
                             kSoftware + "&action=updateraw"});
    }
    {
        WeatherReading w;
        // Negative values keep their sign through the conversion: -12.3 °C is 9.860 °F and -35.5
        // °C is -31.900 °F.
        w.ext_temperature_in_C = -12.3f;
        w.got_ext_temperature = true;
        w.dewpoint_in_C = -35.5f;
        w.got_dewpoint = true;
        w.T1toT8[1] = {-30.0f, true};
        w.St1toSt4[0] = {-0.5f, true};
        // Cut to 359; rounding would give 360. With a vane but no speed, both gust directions go
        // as their unset 0 and no gust speed is sent.
        w.winddirection_in_degrees = 359.99f;
        w.got_winddirection = true;
        cases.push_back({"frost", w, kPlainLogin, UploadMode::Normal,
                         "ID=KXYZ12&PASSWORD=secret&dateutc=2023-11-14+22%3A13%3A20"
                         "&winddir=359&windgustdir=0&windgustdir_10m=0&dewptf=-31.900"
                         "&tempf=9.860&temp3f=-22.000&soiltempf=31.100" +
                             kSoftware + "&action=updateraw"});
    }
    {
        WeatherReading w;
        w.ext_humidity = 0;
        w.got_ext_hum = true;
        cases.push_back({"a humidity of 0 goes as 1", w, kPlainLogin, UploadMode::Normal,
                         "ID=KXYZ12&PASSWORD=secret&dateutc=2023-11-14+22%3A13%3A20&humidity=1" +
                             kSoftware + "&action=updateraw"});
    }
    // The reading is empty, so only the login, date, software and action remain. The login is
    // encoded as UTF-8 and then by percent: é becomes %C3%A9, a space %20 and a plus sign %2B,
    // since a bare plus would be read as a space.
    cases.push_back({"a login that a query cannot carry as typed",
                     WeatherReading{},
                     {QStringLiteral("K X&Y"), QStringLiteral("p&ss w=rd#+%\xe9")},
                     UploadMode::Normal,
                     "ID=K%20X%26Y&PASSWORD=p%26ss%20w%3Drd%23%2B%25%C3%A9"
                     "&dateutc=2023-11-14+22%3A13%3A20" +
                         kSoftware + "&action=updateraw"});
    return cases;
}

// Adds nothing to the base class; it only carries the case for TEST_P.
class UploadQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(UploadQueryTest, QueryHasEveryPieceInOrder) {
    const QueryCase& c = GetParam();
    // Compared as std::string so that a mismatch prints both queries as text.
    EXPECT_EQ(uploadQuery(c.reading, c.login, kDate_s, c.mode).toStdString(),
              c.expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Readings, UploadQueryTest, ::testing::ValuesIn(queryCases()),
                         [](const ::testing::TestParamInfo<QueryCase>& p) {
                             // Test names may not hold spaces or punctuation, as the cases' own
                             // names do, so the index is used.
                             return "case" + std::to_string(p.index);
                         });

/// The query as an independent parser reads it: key → its one value.
QMap<QString, QString> parsedByPython(const QByteArray& query) {
    QByteArray out;
    // The query goes in on standard input, not as an argument. Strict parsing makes Python fail on
    // a piece without an equals sign, blank values are kept, and the assertion stops a key sent
    // twice; each of these ends as a non-zero exit code.
    const int code = qnd::test::runProgram(
        qnd::test::systemPython(),
        {QStringLiteral("-c"),
         QStringLiteral("import json, sys, urllib.parse\n"
                        "q = urllib.parse.parse_qs(sys.stdin.read(), keep_blank_values=True,"
                        " strict_parsing=True)\n"
                        "assert all(len(v) == 1 for v in q.values()), q\n"
                        "print(json.dumps({k: v[0] for k, v in q.items()}))\n")},
        query, &out);
    EXPECT_EQ(code, 0) << query.toStdString();
    QMap<QString, QString> keys;
    // If Python failed, there is no JSON to read and the map comes back empty, so the caller's
    // comparison fails as well.
    const QJsonObject object = QJsonDocument::fromJson(out).object();
    for (auto it = object.begin(); it != object.end(); ++it) keys[it.key()] = it.value().toString();
    return keys;
}

TEST(UploadQueryParsed, EveryKeyCarriesItsValue) {
    // The password holds the characters that would split, end or alter a query if sent bare: &, =,
    // #, + and %.
    const QMap<QString, QString> keys = parsedByPython(
        uploadQuery(everySensor(), {QStringLiteral("K X&Y"), QStringLiteral("p&ss w=rd#+%")},
                    kDate_s, UploadMode::RapidFire));
    // The comparison covers the full set of keys, so an extra key fails it just as a missing one
    // does. Order is not tested here, as the map sorts its keys.
    const QMap<QString, QString> expected = {
        {"ID", "K X&Y"},
        {"PASSWORD", "p&ss w=rd#+%"},
        {"dateutc", "2023-11-14 22:13:20"},
        {"winddir", "271"},
        {"windspeedmph", "6.2"},
        {"windgustmph", "12.4"},
        {"windgustdir", "265"},
        {"windgustmph_10m", "18.6"},
        {"windgustdir_10m", "250"},
        {"humidity", "55"},
        {"dewptf", "50.000"},
        {"tempf", "70.700"},
        {"rainin", "0.100"},
        {"dailyrainin", "0.500"},
        {"baromin", "29.921"},
        {"solarradiation", "456"},
        {"UV", "3.3"},
        {"temp2f", "32.000"},
        {"temp9f", "-40.000"},
        {"soiltempf", "59.000"},
        {"soiltemp3f", "41.000"},
        {"soilmoisture", "30"},
        {"soilmoisture4", "12"},
        {"leafwetness", "7"},
        {"leafwetness2", "15"},
        {"softwaretype", "QND V2.10 B1813"},
        {"action", "updateraw"},
        {"realtime", "1"},
        {"rtfreq", "2.5"},
    };
    EXPECT_EQ(keys, expected);
}

TEST(UploadQueryParsed, MissingSensorsLeaveNoKeys) {
    const QMap<QString, QString> keys =
        parsedByPython(uploadQuery(thermometerOnly(), kPlainLogin, kDate_s, UploadMode::Normal));
    // The map's keys come sorted, with capitals before small letters, which is why this list does
    // not follow the order of the query.
    EXPECT_EQ(keys.keys(),
              QStringList({"ID", "PASSWORD", "action", "dateutc", "softwaretype", "tempf"}));
}

TEST(UploadUrl, HostPathAndQuery) {
    // The host may carry a port, and the query is joined on after the question mark as it stands.
    EXPECT_EQ(uploadUrl(QStringLiteral("127.0.0.1:8123"), "ID=A"),
              QByteArray("http://127.0.0.1:8123/weatherstation/updateweatherstation.php?ID=A"));
}

}  // namespace
