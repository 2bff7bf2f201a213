// The table page's decoding: finding a key's value, and a whole page into the raw
// reading, with hostile pages among them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drivers/TablePageDriver/TablePage.h"
#include "drivers/TablePageDriver/tablepage_fixture.h"
#include "support/FakeStationHost.h"

namespace qnd::test {
namespace {

using tablepage::valueOf;

// Tests the way from a page's bytes to a weather reading in three steps: finding one key's number,
// turning bytes into text, and decoding a whole page. Tables of cases drive most tests; in this
// one an empty expected value means that the key must be reported as missing. The whole-page tests
// build rows, render them to bytes, and pass the text to decodePage, which fills in values and a
// validity flag for each quantity. The rule running through them is that a missing, unreadable or
// oversized number clears its own flag and those of the quantities derived from it, and leaves the
// other flags set.
struct ValueCase {
    const char* name;
    const char* page;
    const char* key;
    std::optional<double> expected;
};

// A key counts when its closing name tag follows at once and the character before it is not a
// letter, digit or underscore: "Out-RH" gives RH, while "InRH", "2RH" and "Max_Solar" do not match
// the shorter key. Tags and keys match in either letter case. The number is read as far as it
// goes, so "64,5" gives 64, but text with no number in front gives nothing.
const ValueCase kValueCases[] = {
    {"plain", "<tr><name>RH</name><data>64</data></tr>", "RH", 64.0},
    {"key at the page's start", "RH</name><data>64</data>", "RH", 64.0},
    {"other letter case of key and tags", "<name>rh</NAME><DATA>64</Data>", "RH", 64.0},
    // A key is a whole name, never the tail of a longer one.
    {"longer name first", "<name>InRH</name><data>40</data><name>RH</name><data>64</data>", "RH",
     64.0},
    {"only a longer name", "<name>InRH</name><data>40</data>", "RH", std::nullopt},
    {"longer solar name first",
     "<name>MaxSolar</name><data>900</data><name>Solar</name><data>412</data>", "Solar", 412.0},
    {"longer name with an underscore", "<name>Max_Solar</name><data>900</data>", "Solar",
     std::nullopt},
    {"longer name with a digit", "<name>2RH</name><data>9</data>", "RH", std::nullopt},
    {"name after a dash", "<name>Out-RH</name><data>55</data>", "RH", 55.0},
    {"name with a space before its end tag", "<name>RH </name><data>64</data>", "RH", std::nullopt},
    // The value.
    {"blanks before the number", "<name>RH</name><data>  \t7.5</data>", "RH", 7.5},
    {"negative", "<name>AirTemp_C</name><data>-3.25</data>", "AirTemp_C", -3.25},
    {"exponent", "<name>Solar</name><data>1e2</data>", "Solar", 100.0},
    {"number followed by text", "<name>Solar</name><data>12.5 W/m2</data>", "Solar", 12.5},
    {"decimal comma is not a decimal point", "<name>RH</name><data>64,5</data>", "RH", 64.0},
    {"data tags further on", "<name>RH</name></td><td class=v><data>64</data>", "RH", 64.0},
    // What is missing is missing, never 0.
    {"no such key", "<name>AirTemp_C</name><data>18</data>", "RH", std::nullopt},
    {"text, not a number", "<name>RH</name><data>--</data>", "RH", std::nullopt},
    {"empty value", "<name>RH</name><data></data>", "RH", std::nullopt},
    {"not a finite number", "<name>RH</name><data>nan</data>", "RH", std::nullopt},
    {"infinite", "<name>RH</name><data>inf</data>", "RH", std::nullopt},
    {"no data tag", "<name>RH</name>64", "RH", std::nullopt},
    {"no closing data tag", "<name>RH</name><data>64", "RH", std::nullopt},
    {"key without its name tag", "<name>RH<data>64</data>", "RH", std::nullopt},
};

TEST(TablePageValue, ReadsTheValueAfterTheWholeKey) {
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> got =
            valueOf(QString::fromLatin1(c.page), QString::fromLatin1(c.key));
        // Stops the test on a mismatch. Past this point both sides hold a value or neither does,
        // so testing got alone is enough before reading expected.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

TEST(TablePageText, FallsBackToLatin1AndFindsTheStationsKeyInExactCaseOnly) {
    // A lone 0xb0 byte is not valid UTF-8, which forces the fallback. The literal is split because
    // the C after it would otherwise be read as another hex digit of the escape.
    const QByteArray latin1 =
        "<title>Temp \xb0"
        "C</title><name>AirTemp_C</name><data>4</data>";
    const QString text = tablepage::pageText(latin1);
    EXPECT_TRUE(text.contains(QStringLiteral("Temp \u00b0C")));
    // The key is still found behind the converted byte, so one odd character in the title costs no
    // readings.
    EXPECT_EQ(valueOf(text, u"AirTemp_C"), 4.0);
    // The same degree sign as valid UTF-8 must come out as one character. Reading these two bytes
    // as Latin-1 would give two.
    EXPECT_EQ(tablepage::pageText(QByteArray("\xc2\xb0"
                                             "C")),
              QStringLiteral("\u00b0C"));

    // Recognising a station's page is stricter than looking up a value: the lower-case name is
    // refused here, although valueOf would match it.
    EXPECT_TRUE(tablepage::isStationPage(QStringLiteral("<name>AirTemp_C</name>")));
    EXPECT_FALSE(tablepage::isStationPage(QStringLiteral("<name>airtemp_c</name>")));
}

// --- A whole page -----------------------------------------------------------------

class TablePageDecode : public ::testing::Test {
protected:
    // The simple formulas make the derived values easy to work out by hand: dew point is
    // temperature minus (100 - humidity) / 5, and wind chill is temperature minus the speed in
    // km/h / 10.
    TablePageDecode() { host.formulas = FakeStationHost::Formulas::Simple; }
    // Starts from a fresh reading on each call, so nothing carries over between pages. A test
    // about what survives from one page to the next has to call decodePage itself on one shared
    // reading.
    WeatherReading decode(const Rows& rows) {
        WeatherReading d;
        tablepage::decodePage(tablepage::pageText(pageOf(rows)), d, host);
        return d;
    }
    FakeStationHost host;
};

TEST_F(TablePageDecode, ConvertsEveryReadingOfAPlausiblePage) {
    const WeatherReading d = decode(stationRows());
    EXPECT_FLOAT_EQ(d.ext_temperature_in_C, 18.4f);
    EXPECT_TRUE(d.got_ext_temperature);
    EXPECT_EQ(d.ext_humidity, 64);
    EXPECT_TRUE(d.got_ext_hum);
    // Humidity 64 leaves 36 to saturation, so the dew point lies 36 / 5 = 7.2 degrees below the
    // temperature.
    EXPECT_FLOAT_EQ(d.dewpoint_in_C, 18.4f - 36.0f / 5.0f);
    EXPECT_TRUE(d.got_dewpoint);
    EXPECT_FLOAT_EQ(d.rel_pressure_in_MB, 1013.0f);
    EXPECT_TRUE(d.got_rel_pressure);
    // The yearly total is stored twice, here and in total_rain_in_mm, and both share the flag
    // checked below. They part only when a total is refused.
    EXPECT_FLOAT_EQ(d.precipitation_in_mm_24hour, 316.4f);
    EXPECT_FLOAT_EQ(d.total_rain_in_mm, 316.4f);
    EXPECT_TRUE(d.got_precipitation_per_24hour);
    EXPECT_FLOAT_EQ(d.windspeed_in_KMH, 12.6f);
    // The page gives one wind speed, which serves as the average as well.
    EXPECT_FLOAT_EQ(d.average_windspeed_in_KMH, 12.6f);
    EXPECT_TRUE(d.got_windspeed);
    EXPECT_FLOAT_EQ(d.winddirection_in_degrees, 225.0f);
    EXPECT_TRUE(d.got_winddirection);
    // 12.6 km/h takes 1.26 degrees off the temperature.
    EXPECT_FLOAT_EQ(d.windchill_in_C, 18.4f - 1.26f);
    EXPECT_TRUE(d.got_windchill);
    EXPECT_FLOAT_EQ(d.solar_radiation_WM2, 412.0f);
    EXPECT_TRUE(d.got_solar_radiation);
    EXPECT_EQ(d.good_comms, 1u);
    EXPECT_EQ(d.implausible_data, 0u);
    EXPECT_TRUE(d.got_comms);
}

// One value on an otherwise plausible page, with what is stored and whether it is valid. The
// expected number is checked for refused values too, because the decoder still stores something
// for them.
struct FieldCase {
    const char* key;
    const char* value;
    float (*field)(const WeatherReading&);
    // A pointer to member lets one loop check a different flag for each row.
    bool WeatherReading::*flag;
    float expected;
    bool valid;
};

// The humidity is stored as a whole number, so it needs a conversion to fit the common float
// signature of these accessors.
float humidity(const WeatherReading& d) {
    return static_cast<float>(d.ext_humidity);
}
float direction(const WeatherReading& d) {
    return d.winddirection_in_degrees;
}
float pressure(const WeatherReading& d) {
    return d.rel_pressure_in_MB;
}
float speed(const WeatherReading& d) {
    return d.windspeed_in_KMH;
}
float solar(const WeatherReading& d) {
    return d.solar_radiation_WM2;
}
float temperature(const WeatherReading& d) {
    return d.ext_temperature_in_C;
}
// Reads the field that takes the page's figure even when it is refused, unlike total_rain_in_mm,
// which then keeps its old value.
float yearly(const WeatherReading& d) {
    return d.precipitation_in_mm_24hour;
}

// Only one turn is taken off a direction, so 725 becomes 365 and still counts as valid at this
// stage. Humidity from 101 up to just below 116 becomes 100, while 116 becomes 50, and fractions
// are dropped: 64.9 gives 64. A refused pressure is replaced by 1000, whereas a refused
// temperature, radiation or rain total is stored as it came, with its flag cleared. Rows in pairs
// such as 65 and 65.1 mark the last accepted value and the first refused one.
const FieldCase kFieldCases[] = {
    // The humidity sensor's answers above 100 are brought back.
    {"RH", "116", humidity, &WeatherReading::got_ext_hum, 50.0f, true},
    {"RH", "115", humidity, &WeatherReading::got_ext_hum, 100.0f, true},
    {"RH", "115.9", humidity, &WeatherReading::got_ext_hum, 100.0f, true},
    {"RH", "101", humidity, &WeatherReading::got_ext_hum, 100.0f, true},
    {"RH", "100", humidity, &WeatherReading::got_ext_hum, 100.0f, true},
    {"RH", "64.9", humidity, &WeatherReading::got_ext_hum, 64.0f, true},
    // A direction of a full turn or more has one turn taken off.
    {"WindDirect_deg", "360", direction, &WeatherReading::got_winddirection, 0.0f, true},
    {"WindDirect_deg", "359.5", direction, &WeatherReading::got_winddirection, 359.5f, true},
    {"WindDirect_deg", "725", direction, &WeatherReading::got_winddirection, 365.0f, true},
    // kPa to hPa, inside 880 to 1080 or 1000 and invalid.
    {"Barometer_KPa", "101.3", pressure, &WeatherReading::got_rel_pressure, 1013.0f, true},
    {"Barometer_KPa", "108", pressure, &WeatherReading::got_rel_pressure, 1080.0f, true},
    {"Barometer_KPa", "87.9", pressure, &WeatherReading::got_rel_pressure, 1000.0f, false},
    {"Barometer_KPa", "108.1", pressure, &WeatherReading::got_rel_pressure, 1000.0f, false},
    {"WindSpeed_ms", "10", speed, &WeatherReading::got_windspeed, 36.0f, true},
    {"Solar", "1800", solar, &WeatherReading::got_solar_radiation, 1800.0f, true},
    {"Solar", "1801", solar, &WeatherReading::got_solar_radiation, 1801.0f, false},
    {"Solar", "-1", solar, &WeatherReading::got_solar_radiation, -1.0f, false},
    {"AirTemp_C", "65", temperature, &WeatherReading::got_ext_temperature, 65.0f, true},
    {"AirTemp_C", "-40", temperature, &WeatherReading::got_ext_temperature, -40.0f, true},
    {"AirTemp_C", "65.1", temperature, &WeatherReading::got_ext_temperature, 65.1f, false},
    {"RainYearly_mm", "16000", yearly, &WeatherReading::got_precipitation_per_24hour, 16000.0f,
     true},
    {"RainYearly_mm", "16000.5", yearly, &WeatherReading::got_precipitation_per_24hour, 16000.5f,
     false},
    {"RainYearly_mm", "-0.1", yearly, &WeatherReading::got_precipitation_per_24hour, -0.1f, false},
};

TEST_F(TablePageDecode, AppliesEachQuantitysConversionAndWindow) {
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // Only the tested key differs from the plausible page, so a count in implausible_data can
        // come from no other value. A refused pressure is the exception and adds nothing to that
        // count.
        const WeatherReading d =
            decode(stationRows({{QString::fromLatin1(c.key), QString::fromLatin1(c.value)}}));
        EXPECT_FLOAT_EQ(c.field(d), c.expected);
        EXPECT_EQ(d.*c.flag, c.valid);
        // A refused value counts as implausible on the page (the humidity rule clamps).
        EXPECT_EQ(d.implausible_data,
                  c.valid || c.flag == &WeatherReading::got_rel_pressure ? 0u : 1u);
    }
}

TEST_F(TablePageDecode, ARefusedYearlyTotalKeepsThePreviousTotal) {
    // The same reading goes through both pages, which is what lets the first page's total survive
    // the second.
    WeatherReading d;
    tablepage::decodePage(tablepage::pageText(pageOf(stationRows())), d, host);
    tablepage::decodePage(tablepage::pageText(pageOf(stationRows(
                              {{QStringLiteral("RainYearly_mm"), QStringLiteral("20000")}}))),
                          d, host);
    // 20000 is above the limit of 16000, so the running total stays at 316.4 while the refused
    // figure is still visible in the 24-hour field. The page as a whole still counts as good,
    // which brings good_comms to 2.
    EXPECT_FLOAT_EQ(d.total_rain_in_mm, 316.4f);
    EXPECT_FLOAT_EQ(d.precipitation_in_mm_24hour, 20000.0f);
    EXPECT_FALSE(d.got_precipitation_per_24hour);
    EXPECT_EQ(d.good_comms, 2u);
}

// A reading the page does not give, or gives as no number, is missing: its flag
// is cleared, and nothing worked out from it is made up (no dew point of 0, no
// wind chill from a stand-in value).
struct MissingCase {
    const char* key;
    // The complete list for this key: a flag that is not named here must stay set.
    std::vector<bool WeatherReading::*> cleared;
};

// Temperature feeds both derived quantities, so losing it clears three flags. Humidity takes only
// the dew point with it, and wind speed only the wind chill.
const MissingCase kMissingCases[] = {
    {"RH", {&WeatherReading::got_ext_hum, &WeatherReading::got_dewpoint}},
    {"AirTemp_C",
     {&WeatherReading::got_ext_temperature, &WeatherReading::got_dewpoint,
      &WeatherReading::got_windchill}},
    {"Barometer_KPa", {&WeatherReading::got_rel_pressure}},
    {"RainYearly_mm", {&WeatherReading::got_precipitation_per_24hour}},
    {"WindSpeed_ms", {&WeatherReading::got_windspeed, &WeatherReading::got_windchill}},
    {"WindDirect_deg", {&WeatherReading::got_winddirection}},
    {"Solar", {&WeatherReading::got_solar_radiation}},
};

// The loops below look at these flags and no others, so a new quantity has to be added here before
// its flag is checked.
const std::vector<bool WeatherReading::*> kAllFlags = {
    &WeatherReading::got_ext_hum,         &WeatherReading::got_dewpoint,
    &WeatherReading::got_ext_temperature, &WeatherReading::got_windchill,
    &WeatherReading::got_rel_pressure,    &WeatherReading::got_precipitation_per_24hour,
    &WeatherReading::got_windspeed,       &WeatherReading::got_winddirection,
    &WeatherReading::got_solar_radiation,
};

TEST_F(TablePageDecode, AMissingOrNonNumericValueIsMissingNeverAValidZero) {
    for (const MissingCase& c : kMissingCases) {
        const QString key = QString::fromLatin1(c.key);
        // The key is tried left out, given as text, and given as an empty value. All three must
        // end the same way.
        for (const Rows& rows :
             {withoutKey(stationRows(), key), stationRows({{key, QStringLiteral("N/A")}}),
              stationRows({{key, QStringLiteral("")}})}) {
            SCOPED_TRACE(c.key);
            const WeatherReading d = decode(rows);
            for (bool WeatherReading::*flag : kAllFlags) {
                const bool cleared =
                    std::find(c.cleared.begin(), c.cleared.end(), flag) != c.cleared.end();
                // Checks both directions. Without RH, for example, two flags must be cleared and
                // the other seven must still be set, so a decoder that gave up on the whole page
                // would fail too.
                EXPECT_EQ(d.*flag, !cleared);
            }
            // A gap in the data is not a failure of communication.
            EXPECT_TRUE(d.got_comms);
        }
    }
}

// A number beyond what a reading holds (a float), once converted, is as missing as
// no number: never an infinity that a window lets through or that poisons what is
// worked out from it. (The humidity is whole percent, brought back by its rule.)
TEST_F(TablePageDecode, AValueBeyondWhatAReadingHoldsIsMissing) {
    // A float ends near 3.4e38. 1e38 fits as read, but kPa to hPa multiplies it by 10 to 1e39, and
    // m/s to km/h by 3.6 to 3.6e38, so the range has to be checked after the conversion.
    const std::pair<const char*, const char*> kBeyond[] = {
        {"AirTemp_C", "1e39"},      {"AirTemp_C", "-1e300"},    {"Solar", "1e39"},
        {"Barometer_KPa", "1e38"},                             // a float in kPa, not in hPa
        {"RainYearly_mm", "-1e39"}, {"WindSpeed_ms", "1e38"},  // nor in km/h
        {"WindSpeed_ms", "-1e39"},  {"WindDirect_deg", "1e39"}, {"WindDirect_deg", "-1e39"},
    };
    for (const auto& [key, value] : kBeyond) {
        SCOPED_TRACE(std::string(key) + " = " + value);
        // The flags to expect are those of a missing value, so they are looked up in that table.
        // The keys are C strings and need strcmp, since == would compare addresses.
        const auto c =
            std::find_if(std::begin(kMissingCases), std::end(kMissingCases),
                         [&](const MissingCase& m) { return std::strcmp(m.key, key) == 0; });
        // Guards the use of c below: a key without a row in the table would leave it pointing past
        // the end.
        ASSERT_NE(c, std::end(kMissingCases));
        const WeatherReading d =
            decode(stationRows({{QString::fromLatin1(key), QString::fromLatin1(value)}}));
        for (bool WeatherReading::*flag : kAllFlags) {
            const bool cleared =
                std::find(c->cleared.begin(), c->cleared.end(), flag) != c->cleared.end();
            EXPECT_EQ(d.*flag, !cleared);
        }
        for (float field : {d.solar_radiation_WM2, d.ext_temperature_in_C, d.rel_pressure_in_MB,
                            d.precipitation_in_mm_24hour, d.windspeed_in_KMH,
                            d.winddirection_in_degrees, d.windchill_in_C}) {
            // A cleared flag is not enough. The stored number must be finite as well, including
            // the wind chill, which is worked out from two of the others.
            EXPECT_TRUE(std::isfinite(field));
        }
    }
}

TEST_F(TablePageDecode, AMissingHumidityGivesNoDewPointAtAll) {
    const WeatherReading d = decode(withoutKey(stationRows(), QStringLiteral("RH")));
    EXPECT_FALSE(d.got_ext_hum);
    EXPECT_FALSE(d.got_dewpoint);
    // The field keeps the 0 of a fresh reading, so only the flag tells this apart from a real dew
    // point of 0 degrees.
    EXPECT_EQ(d.dewpoint_in_C, 0.0f);
}

TEST_F(TablePageDecode, KeysInsideLongerNamesAreNotTaken) {
    // A station that also reports its inside humidity and the day's highest
    // radiation, ahead of the outside readings, and once without them.
    Rows rows = stationRows();
    // Both longer names go in front of the real keys, so a search that accepted the tail of a name
    // would meet 977 and 38 first.
    rows.prepend({QStringLiteral("MaxSolar"), QStringLiteral("977")});
    rows.prepend({QStringLiteral("InRH"), QStringLiteral("38")});
    WeatherReading d = decode(rows);
    EXPECT_EQ(d.ext_humidity, 64);
    EXPECT_FLOAT_EQ(d.solar_radiation_WM2, 412.0f);

    // With the real keys gone only the longer names are left, and the lookup must report nothing
    // rather than fall back on them.
    rows = withoutKey(withoutKey(rows, QStringLiteral("RH")), QStringLiteral("Solar"));
    d = decode(rows);
    EXPECT_FALSE(d.got_ext_hum);
    EXPECT_FALSE(d.got_solar_radiation);
}

TEST_F(TablePageDecode, APageOfNoStationGivesNothingValid) {
    const WeatherReading d = decode({});
    for (bool WeatherReading::*flag : kAllFlags) EXPECT_FALSE(d.*flag);
    // Stand-ins every publishing check refuses.
    EXPECT_LT(d.windspeed_in_KMH, -1.0f);
    // Zero would be a valid direction (north) or a calm wind, so the values left behind are
    // negative and cannot pass for a measurement even where a flag is ignored.
    EXPECT_LT(d.winddirection_in_degrees, -1.0f);
    EXPECT_LT(d.ext_humidity, 0);
    // Set for a page without a single reading too, so this flag says that a page was decoded, not
    // that it held any weather.
    EXPECT_TRUE(d.got_comms);
}

}  // namespace
}  // namespace qnd::test
