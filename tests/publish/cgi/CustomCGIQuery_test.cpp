// The custom CGI upload's URL, as exact bytes and piece by piece, and its reply rule.

#include "publish/cgi/CustomCGIQuery.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "publish/worker/WorkerStatus.h"
#include "support/ScopedTimeZone.h"

namespace {

using qnd::publish::customCGIReply;
using qnd::publish::customCGIUrl;
namespace status = qnd::publish::status;

// 2023-11-14 22:13:20 UTC, and a little more that is not sent.
constexpr double kNow_s = 1700000000.75;
const QString kAddress = QStringLiteral("http://example.invalid/wx.cgi?station=7");

/// A reading with every quantity the upload sends present.
WeatherReading fullReading() {
    // The braces zero every field, so a flag that is not set below reads as false.
    WeatherReading w{};
    w.winddirection_in_degrees = 247.9f;
    w.got_winddirection = true;
    w.windspeed_in_KMH = 16.0f;
    w.got_windspeed = true;
    w.average_windspeed_in_KMH = 12.0f;
    w.windgust_in_KMH_1_mins = 30.0f;
    w.wind_gust_dir1minute = 250.5f;
    w.windgust_in_KMH_10_mins = 40.0f;
    w.wind_gust_dir10minute = 260.0f;
    // A humidity of 0 with its flag set must still be sent: presence is decided by the flag, not
    // by the value.
    w.ext_humidity = 0;
    w.got_ext_hum = true;
    w.dewpoint_in_C = 10.0f;
    w.got_dewpoint = true;
    w.ext_temperature_in_C = 20.0f;
    w.got_ext_temperature = true;
    w.precipitation_in_mm_per_hour = 2.54f;
    w.got_precipitation_per_hour = true;
    w.precipitation_in_mm_24hour = 12.7f;
    w.got_precipitation_per_24hour = true;
    w.rel_pressure_in_MB = 1013.25f;
    w.got_rel_pressure = true;
    w.int_temperature_in_C = 21.5f;
    w.got_int_temperature = true;
    w.int_humidity = 45;
    w.got_int_hum = true;
    w.solar_radiation_WM2 = 512.4f;
    w.got_solar_radiation = true;
    w.uv_index = 3.3f;
    w.got_uv_index = true;
    // What is never sent.
    w.windchill_in_C = -5.0f;
    w.got_windchill = true;
    w.T1toT8[0] = {1.5f, true};
    w.monthly_rain = 80.0f;
    w.got_monthly_rain = true;
    w.got_comms = true;
    return w;
}

// The readings above after conversion: 16 km/h / 1.609344 = 9.94, written 9.9; 2.54 mm = 0.100 in;
// 20 °C = 68.000 °F; 1013.25 mb = 29.921 inHg. Directions and solar radiation lose their fraction,
// so 247.9 becomes 247 and 512.4 becomes 512.
const QString kFullQuery = QStringLiteral(
    "&winddir=247&windspeedmph=9.9&windspeedmphav_10m=7.5&windgustmph=18.6&windgustdir=250"
    "&windgustmph_10m=24.9&windgustdir_10m=260&humidity=0&dewptf=50.000&tempf=68.000"
    "&raininch=0.100&rain24hinch=0.500&baroinch=29.921&itempf=70.700&ihumidity=45"
    "&solarradiation=512&UV=3.3&action=update");

TEST(CustomCGIQuery, EveryReadingGoesInItsOrderAfterTheAddressAndTheUTCTime) {
    // The fraction in kNow_s is dropped: 20.75 s goes out as 20, where rounding would give 21. The
    // space in the time is written as a plus sign and each colon as %3A.
    EXPECT_EQ(customCGIUrl(kAddress, fullReading(), kNow_s, false),
              kAddress + QStringLiteral("&dateutc=2023-11-14+22%3A13%3A20") + kFullQuery);
}

TEST(CustomCGIQuery, LocalTimeGoesAsDate) {
    // In a POSIX zone string the sign counts westward, so XST-3 is three hours ahead of UTC:
    // 22:13:20 becomes 01:13:20 on the next day, which shows that the date is shifted along with
    // the hour.
    const qnd::test::ScopedTimeZone zone("XST-3");
    EXPECT_EQ(customCGIUrl(kAddress, fullReading(), kNow_s, true),
              kAddress + QStringLiteral("&date=2023-11-15+01%3A13%3A20") + kFullQuery);
    EXPECT_TRUE(customCGIUrl(kAddress, fullReading(), kNow_s, false)
                    .startsWith(kAddress + QStringLiteral("&dateutc=2023-11-14+22%3A13%3A20&")));
}

TEST(CustomCGIQuery, NumbersAreWrittenTheSameInAnyLocale) {
    // A default-constructed QLocale takes the current default, so this keeps it for the restore
    // below. The default is global to the process and is put back before the check, so later tests
    // do not inherit it. German writes a decimal comma, which would turn 9.9 into 9,9.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString url = customCGIUrl(kAddress, fullReading(), kNow_s, false);
    QLocale::setDefault(saved);
    EXPECT_TRUE(url.endsWith(kFullQuery)) << url.toStdString();
}

TEST(CustomCGIQuery, AQuantityWithoutItsFlagIsLeftOutAndTheGustsGoWithTheWind) {
    // Each case clears one flag in a full reading and names the pieces of kFullQuery that must
    // vanish with it; the lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*clear)(WeatherReading&);
        QStringList leftOut;
    };
    const Case cases[] = {
        // The gusts' directions and speeds, and the average speed, have no flags of
        // their own: they go with the current direction and speed.
        {"direction",
         [](WeatherReading& w) { w.got_winddirection = false; },
         {"&winddir=247", "&windgustdir=250", "&windgustdir_10m=260"}},
        {"speed",
         [](WeatherReading& w) { w.got_windspeed = false; },
         {"&windspeedmph=9.9", "&windspeedmphav_10m=7.5", "&windgustmph=18.6",
          "&windgustmph_10m=24.9"}},
        {"humidity", [](WeatherReading& w) { w.got_ext_hum = false; }, {"&humidity=0"}},
        {"dew point", [](WeatherReading& w) { w.got_dewpoint = false; }, {"&dewptf=50.000"}},
        {"temperature",
         [](WeatherReading& w) { w.got_ext_temperature = false; },
         {"&tempf=68.000"}},
        {"rain rate",
         [](WeatherReading& w) { w.got_precipitation_per_hour = false; },
         {"&raininch=0.100"}},
        {"rain 24 h",
         [](WeatherReading& w) { w.got_precipitation_per_24hour = false; },
         {"&rain24hinch=0.500"}},
        {"pressure", [](WeatherReading& w) { w.got_rel_pressure = false; }, {"&baroinch=29.921"}},
        {"inside temperature",
         [](WeatherReading& w) { w.got_int_temperature = false; },
         {"&itempf=70.700"}},
        {"inside humidity", [](WeatherReading& w) { w.got_int_hum = false; }, {"&ihumidity=45"}},
        {"solar",
         [](WeatherReading& w) { w.got_solar_radiation = false; },
         {"&solarradiation=512"}},
        {"UV", [](WeatherReading& w) { w.got_uv_index = false; }, {"&UV=3.3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherReading w = fullReading();
        c.clear(w);
        QString expected = kFullQuery;
        for (const QString& piece : c.leftOut) {
            ASSERT_TRUE(expected.contains(piece + QLatin1Char('&')));
            // The search includes the following ampersand so that a piece matches only with its
            // whole value, but only the piece itself is removed. Taking out "&UV=3.3" thus leaves
            // "&action=update" with its own separator.
            expected.remove(expected.indexOf(piece + QLatin1Char('&')), piece.size());
        }
        EXPECT_EQ(customCGIUrl(kAddress, w, kNow_s, false),
                  kAddress + QStringLiteral("&dateutc=2023-11-14+22%3A13%3A20") + expected);
    }

    // Nothing present: the time and the action still go; a gust the station holds
    // without a wind reading is no reading either.
    WeatherReading none{};
    none.windgust_in_KMH_1_mins = 10.0f;
    none.wind_gust_dir1minute = 359.99f;
    // The address ends in a question mark, and the time still follows with an ampersand: the query
    // is appended the same way whatever the address ends with.
    EXPECT_EQ(customCGIUrl(QStringLiteral("http://h/x?"), none, kNow_s, false),
              QStringLiteral("http://h/x?&dateutc=2023-11-14+22%3A13%3A20&action=update"));
}

TEST(CustomCGIQuery, WholeNumbersAreTruncatedTowardZero) {
    WeatherReading w{};
    // This one flag also lets the 10-minute gust direction through. Truncation gives 0 for -0.9,
    // where rounding down would give -1, and 89 for 89.999, where rounding to nearest would give
    // 90.
    w.got_winddirection = true;
    w.winddirection_in_degrees = -0.9f;
    w.wind_gust_dir10minute = 89.999f;
    const QString url = customCGIUrl(QStringLiteral("x?"), w, kNow_s, false);
    EXPECT_TRUE(url.contains(QStringLiteral("&winddir=0&"))) << url.toStdString();
    EXPECT_TRUE(url.contains(QStringLiteral("&windgustdir_10m=89&"))) << url.toStdString();
}

TEST(CustomCGIReply, OnlyAReplyWhoseFirstWordIsOKIsAccepted) {
    struct Case {
        QByteArray text;
        bool accepted;
    };
    // White space before the word is skipped and white space or the end of the text closes it. The
    // comparison is case-sensitive, and punctuation counts as part of the word, so "OK." is
    // refused. A lone line break holds no word and is refused too.
    const Case cases[] = {
        {"OK", true},
        {"OK\n", true},
        {"OK\r\n", true},
        {"  OK thanks", true},
        {"\tOK\tstored", true},
        {"NOT OK", false},
        {"TOKEN EXPIRED", false},
        {"ERROR: OK to retry", false},
        {"OKAY", false},
        {"OK.", false},
        {"ok", false},
        {"Ok", false},
        {"BROKEN", false},
        {"\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const qnd::publish::ReplyVerdict verdict = customCGIReply(c.text);
        EXPECT_EQ(verdict.accepted, c.accepted);
        EXPECT_EQ(verdict.status, c.accepted ? status::kRunning : status::kOtherReply);
    }
}

}  // namespace
