// The CWOP report bytes: whole reports for a table of readings, checked byte for
// byte and read back by an independent APRS decoder; the edge encodings of each
// piece; quantities the station lacks are left out (never sent as zeros) and the
// required ones withhold the report; the user's omissions; the login line; the
// jittered wait and its log text; the status words; WXNOW.txt.

#include "publish/cwop/AprsReport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "platform/CFormat.h"
#include "publish/cwop/WxNowFile.h"
#include "support/TestSupport.h"
#include "tests/publish/cwop/AprsDecoder_fixture.h"
#include "tests/publish/cwop/AprsReadings_fixture.h"

namespace cwoptest {
namespace {

using namespace qnd::publish::cwop;

// 28 November 2023, 19:05:42 UTC.
constexpr double kNow_s = 1701198342.0;
// Day, hour and minute of kNow_s in UTC, so 28, 19 and 05; the 42 seconds are dropped. Each report
// test that uses this prefix must keep both the station CW1234 and this clock.
const QByteArray kHead = "CW1234>APRS,TCPXX*:@281905z";

/// A station with every sensor, at 51°30' S, 1°15' E.
ReportInputs everySensor() {
    ReportInputs in;
    in.stationId = QStringLiteral("CW1234");
    // Positions are counted in hundredths of a minute of arc, 6000 to the degree, and south and
    // west are negative. Here 51 × 6000 + 30 × 100 gives -309000, which the report writes as
    // 5130.00S.
    in.latitude = -(51 * 6000 + 30 * 100);
    in.longitude = 1 * 6000 + 15 * 100;
    in.now_s = kNow_s;
    in.stationHasGust = true;
    // The flag says the amount is in millimetres: 20 mm is 0.787 in and is sent cut, not rounded,
    // as p078. With false the amount is already in inches, as in the third whole report, where 0.5
    // becomes p050.
    in.storedRain24h = StoredRain{20.0, true};
    in.reading = fullReading();
    return in;
}

/// Every sensor but the rain gauge, the gust and the stored rain, at 48°07.25' N,
/// 123°03.50' W, in a calm and bitter cold, dry and dark.
ReportInputs coldNorthWest() {
    ReportInputs in = everySensor();
    in.latitude = 48 * 6000 + 7 * 100 + 25;
    in.longitude = -(123 * 6000 + 3 * 100 + 50);
    in.stationHasGust = false;
    // The stored rain sits outside the reading, so clearing the reading's two rain flags would
    // still leave a p piece in the report.
    in.storedRain24h.reset();
    WeatherReading& w = in.reading;
    w.winddirection_in_degrees = 0.0f;
    // The current speed stays at the 50 km/h of fullReading, so the expected 000 also shows that
    // the average is the speed being sent.
    w.average_windspeed_in_KMH = 0.0f;
    w.ext_temperature_in_C = -20.8f;  // -5.44 °F
    w.got_precipitation_per_hour = false;
    w.got_precipitation_per_24hour = false;
    // Zero humidity is sent as h01, because h00 already means 100 %. That is why the decoder is
    // expected to print humidity 1 here.
    w.ext_humidity = 0;
    w.rel_pressure_in_MB = 998.75f;
    w.solar_radiation_WM2 = 1045.0f;
    return in;
}

TEST(AprsReportTest, WholeReportsAreExactAndDecodeAsSent) {
    ASSERT_TRUE(QFileInfo::exists(kDecoder)) << "the direwolf package's decoder is needed";
    struct Case {
        const char* name;
        std::function<ReportInputs()> inputs;
        QByteArray text;
        QStringList decoded;  // what the decoder must print
    };
    // Most values are cut, not rounded. The gust of 64.9 km/h is first cut to 64, and 64 × 0.6214
    // = 39.77 gives g039; converting before cutting would give 40. Rain of 3 mm is 0.118 in and
    // gives r011, and 1013.25 hPa gives b10132 in tenths. The temperature is the exception: it
    // goes to the nearest degree Fahrenheit, so 21.3 °C, or 70.34 °F, gives t070.
    const Case cases[] = {
        {"every sensor, south and east",
         everySensor,
         kHead + "5130.00S/00115.00E_271/024g039t070r011p078P059h56b10132L045QNDV210B1813\r\n",
         {"S 51 30.0000, E 001 15.0000", "direction 271", "gust 39", "temperature 70",
          "rain 0.11 in last hour", "rain 0.78 in last 24 hours", "rain 0.59 since midnight",
          "humidity 56", "barometer 29.92", "45 watts/m^2", "\"QNDV210B1813\""}},
        {"north and west, negative temperature, 0 % humidity, bright",
         coldNorthWest,
         kHead + "4807.25N/12303.50W_000/000t-05h01b09987l045QNDV210B1813\r\n",
         {"N 48 07.2500, W 123 03.5000", "wind 0.0 mph, direction 0", "temperature -5",
          "humidity 1", "barometer 29.49", "1045 watts/m^2"}},
        {"hot, saturated, high pressure, inches of stored rain",
         [] {
             ReportInputs in = everySensor();
             // Zero counts as north and as east, so the equator and the prime meridian still get a
             // hemisphere letter.
             in.latitude = 0;
             in.longitude = 0;
             in.storedRain24h = StoredRain{0.5, false};
             WeatherReading& w = in.reading;
             w.winddirection_in_degrees = 90.0f;
             w.average_windspeed_in_KMH = 17.0f;
             w.windgust_in_KMH_10_mins = 17.0f;
             w.ext_temperature_in_C = 40.6f;
             w.ext_humidity = 100;
             w.rel_pressure_in_MB = 1050.0f;
             // The highest whole value that still uses the capital L: 999.9 is cut to 999.
             // Rounding it would reach 1000 and call for the other letter.
             w.solar_radiation_WM2 = 999.9f;
             w.precipitation_in_mm_per_hour = 0.0f;
             w.precipitation_in_mm_24hour = 0.0f;
             return in;
         },
         kHead + "0000.00N/00000.00E_090/010g010t105r000p050P000h00b10500L999QNDV210B1813\r\n",
         {"N 00 00.0000, E 000 00.0000", "direction 90", "gust 10", "temperature 105",
          "rain 0.00 in last hour", "rain 0.50 in last 24 hours", "humidity 100", "barometer 31.01",
          "999 watts/m^2"}},
        {"everything the user may leave out, left out",
         [] {
             ReportInputs in = everySensor();
             // All five omissions at once. The wind and the temperature leave dots in their
             // places, while rain, humidity and pressure vanish entirely. The light has no
             // omission, so L045 stays.
             in.omit = {true, true, true, true, true};
             return in;
         },
         kHead + "5130.00S/00115.00E_.../...g...t...L045QNDV210B1813\r\n",
         {"S 51 30.0000, E 001 15.0000", "45 watts/m^2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AprsReport report = buildReport(c.inputs());
        EXPECT_EQ(report.text, c.text);
        EXPECT_TRUE(report.complete);
        const QString decoded = decodeAprs(report.text);
        // decodeAprs returns an empty string when the decoder fails to run, so this stops the test
        // there with one clear failure instead of one for each missing piece.
        ASSERT_TRUE(decoded.contains(QStringLiteral("Weather Report"))) << decoded.toStdString();
        for (const QString& piece : c.decoded) {
            EXPECT_TRUE(decoded.contains(piece)) << piece.toStdString() << "\n"
                                                 << decoded.toStdString();
        }
    }
}

// The decoder reads the speed in the course/speed slot as knots: what it prints is
// our whole miles per hour read as knots.
TEST(AprsReportTest, TheWindSpeedReachesTheDecoderAsSent) {
    // 17.9 is the telling value: cut to 17 it gives 10.56 and so 010, while 17.9 × 0.6214 = 11.12
    // would give 011.
    for (float kmh : {0.0f, 17.9f, 40.2f, 160.0f}) {
        SCOPED_TRACE(kmh);
        ReportInputs in = everySensor();
        in.reading.average_windspeed_in_KMH = kmh;
        // The inner cast drops the fraction of a km/h before the conversion and the outer one
        // drops the fraction of a mile. The order matters, and the expected value has to follow
        // the same two steps as the report.
        const int sent = static_cast<int>(static_cast<int>(kmh) * 0.6214);
        const AprsReport report = buildReport(in);
        ASSERT_TRUE(report.text.contains(qnd::cformatStd("_271/%03dg", sent)))
            << report.text.toStdString();
        // One knot is 1.15078 mph, so the 24 sent for 40.2 km/h is printed by the decoder as 27.6
        // mph.
        EXPECT_TRUE(decodeAprs(report.text).contains(qnd::cformat("wind %.1f mph", sent * 1.15078)))
            << decodeAprs(report.text).toStdString();
    }
}

TEST(AprsReportTest, EachPieceKeepsItsEdgeEncodings) {
    struct Case {
        const char* name;
        std::function<void(ReportInputs&)> change;
        QByteArray piece;
    };
    // Readings hold Celsius as a float, so the wanted Fahrenheit value is converted back here and
    // the report has to recover it. The cases keep clear of exact halves, where the float's small
    // error could tip the rounding either way.
    auto fahrenheit = [](double f) {
        return [f](ReportInputs& in) {
            in.reading.ext_temperature_in_C = static_cast<float>((f - 32.0) * 5.0 / 9.0);
        };
    };
    auto humidity = [](int h) { return [h](ReportInputs& in) { in.reading.ext_humidity = h; }; };
    auto pressure = [](float mb) {
        return [mb](ReportInputs& in) { in.reading.rel_pressure_in_MB = mb; };
    };
    // From 1000 W/m² on, the letter becomes a small l and only the amount above 1000 is written:
    // 1045 gives l045, while 45 gives L045. The case of the letter is all that tells the two
    // apart.
    auto solar = [](float wm2) {
        return [wm2](ReportInputs& in) { in.reading.solar_radiation_WM2 = wm2; };
    };
    // Temperatures are rounded and then padded to three characters with the minus sign counted, so
    // -0.7 becomes -1 and t-01, while -0.3 becomes a plain t000. At -120 the number needs four
    // characters and is written in full. The direction is cut, so 359.9 stays 359 and never
    // reaches 360.
    const Case cases[] = {
        {"29.6 °F", fahrenheit(29.6), "t030"},
        {"-0.3 °F", fahrenheit(-0.3), "t000"},
        {"-0.7 °F", fahrenheit(-0.7), "t-01"},
        {"-5.4 °F", fahrenheit(-5.4), "t-05"},
        {"-45.2 °F", fahrenheit(-45.2), "t-45"},
        {"-120 °F", fahrenheit(-120.0), "t-120"},
        {"45 °F", fahrenheit(45.0), "t045"},
        {"100 %", humidity(100), "h00"},
        {"0 %", humidity(0), "h01"},
        {"1 %", humidity(1), "h01"},
        {"7 %", humidity(7), "h07"},
        {"99 %", humidity(99), "h99"},
        {"1013.25 hPa", pressure(1013.25f), "b10132"},
        {"998.75 hPa", pressure(998.75f), "b09987"},
        {"1045 W/m²", solar(1045.0f), "l045"},
        {"1000 W/m²", solar(1000.0f), "l000"},
        {"45 W/m²", solar(45.0f), "L045"},
        {"0 W/m²", solar(0.0f), "L000"},
        {"direction 359.9", [](ReportInputs& in) { in.reading.winddirection_in_degrees = 359.9f; },
         "_359/"},
        {"51°30' S", [](ReportInputs& in) { in.latitude = -309000; }, "5130.00S/"},
        {"a fraction of a hundredth south is cut toward zero",
         [](ReportInputs& in) { in.latitude = -0.9; }, "0000.00N/"},
        {"1°15' E", [](ReportInputs& in) { in.longitude = 7500; }, "/00115.00E"},
        {"179°59.99' W", [](ReportInputs& in) { in.longitude = -(179 * 6000 + 5999); },
         "/17959.99W"},
        {"first of the month just after midnight",
         [](ReportInputs& in) { in.now_s = 1706745659.0; },  // 2024-02-01 00:00:59 UTC
         "@010000z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes one thing in a fresh copy of the full inputs, so no change carries
        // over to the next case.
        ReportInputs in = everySensor();
        c.change(in);
        const AprsReport report = buildReport(in);
        EXPECT_TRUE(report.text.contains(c.piece)) << report.text.toStdString();
        EXPECT_TRUE(report.complete);
    }
}

TEST(AprsReportTest, ConvertToNearestRoundsHalvesAwayFromZero) {
    // The negative halves matter most: adding 0.5 and taking the floor would turn -2.5 into -2 and
    // -0.5 into 0. Rounding halves to even would fail on 2.5.
    const std::pair<double, int> cases[] = {{2.5, 3},  {-2.5, -3}, {-2.7, -3}, {2.4, 2},
                                            {-0.3, 0}, {-0.5, -1}, {0.0, 0},   {99.5, 100}};
    for (const auto& [value, nearest] : cases) EXPECT_EQ(convertToNearest(value), nearest) << value;
}

// A quantity the station does not give is never written as a zero. Without the
// wind, the temperature, the humidity or the pressure the network has no use for
// the report: it is marked incomplete (saved, not sent). The gust, the rain pieces
// and the light are optional.
TEST(AprsReportTest, WhatTheStationLacksIsLeftOutAndTheRequiredWithholdTheReport) {
    struct Case {
        const char* name;
        std::function<void(ReportInputs&)> change;
        QByteArray text;  // after the position
        bool complete;
    };
    // Pieces vanish whole, together with their letter. Without a wind speed the slash, the speed
    // and the gust all go, even though the average is still flagged as present. Without an average
    // the current 50 km/h is used: 50 × 0.6214 = 31.07 gives 031. The three rain pieces, r, p and
    // P, come and go independently of one another.
    const Case cases[] = {
        {"no wind direction", [](ReportInputs& in) { in.reading.got_winddirection = false; },
         "/024g039t070r011p078P059h56b10132L045", false},
        {"no wind speed", [](ReportInputs& in) { in.reading.got_windspeed = false; },
         "_271t070r011p078P059h56b10132L045", false},
        {"no temperature", [](ReportInputs& in) { in.reading.got_ext_temperature = false; },
         "_271/024g039r011p078P059h56b10132L045", false},
        {"no humidity", [](ReportInputs& in) { in.reading.got_ext_hum = false; },
         "_271/024g039t070r011p078P059b10132L045", false},
        {"no pressure", [](ReportInputs& in) { in.reading.got_rel_pressure = false; },
         "_271/024g039t070r011p078P059h56L045", false},
        {"no gust", [](ReportInputs& in) { in.stationHasGust = false; },
         "_271/024t070r011p078P059h56b10132L045", true},
        {"no average speed: the current speed",
         [](ReportInputs& in) { in.reading.got_average_windspeed = false; },
         "_271/031g039t070r011p078P059h56b10132L045", true},
        {"no rain rate", [](ReportInputs& in) { in.reading.got_precipitation_per_hour = false; },
         "_271/024g039t070p078P059h56b10132L045", true},
        {"no stored rain", [](ReportInputs& in) { in.storedRain24h.reset(); },
         "_271/024g039t070r011P059h56b10132L045", true},
        {"no daily rain from the station",
         [](ReportInputs& in) { in.reading.got_precipitation_per_24hour = false; },
         "_271/024g039t070r011p078h56b10132L045", true},
        {"no light", [](ReportInputs& in) { in.reading.got_solar_radiation = false; },
         "_271/024g039t070r011p078P059h56b10132", true},
        {"no sensors at all",
         [](ReportInputs& in) {
             in.reading = WeatherReading{};
             // The gust flag and the stored rain belong to the inputs and not to the reading, so
             // an empty reading alone would not clear them.
             in.stationHasGust = false;
             in.storedRain24h.reset();
         },
         "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportInputs in = everySensor();
        c.change(in);
        const AprsReport report = buildReport(in);
        // The position and the closing QNDV210B1813 are written even when no sensor gave anything.
        EXPECT_EQ(report.text, kHead + "5130.00S/00115.00E" + c.text + "QNDV210B1813\r\n");
        EXPECT_EQ(report.complete, c.complete);
        // Lines are recorded only for what the user chose to leave out; a sensor the station lacks
        // adds none, even when it makes the report incomplete.
        EXPECT_TRUE(report.omittedLines.isEmpty());
    }
}

TEST(AprsReportTest, TheUsersOmissionsWriteTheirPlaceholdersAndLines) {
    struct Case {
        const char* name;
        Omissions omit;
        QByteArray text;  // after the position
        QStringList lines;
    };
    // Each case sets one omission and leaves the other four false. Omitting the wind puts dots for
    // the direction, the speed and the gust together, and omitting rain removes all three rain
    // pieces. The lines are compared exactly, including their uneven spacing and capitals.
    const Case cases[] = {
        {"wind",
         {.wind = true},
         "_.../...g...t070r011p078P059h56b10132L045",
         {"*** Skipping wind data. (User omitted) ***"}},
        {"temperature",
         {.temperature = true},
         "_271/024g039t...r011p078P059h56b10132L045",
         {"*** Skipping temperature data. (User omitted) ***"}},
        {"rain",
         {.rain = true},
         "_271/024g039t070h56b10132L045",
         {"***Skipping rain data. (User omitted)***"}},
        {"humidity",
         {.humidity = true},
         "_271/024g039t070r011p078P059b10132L045",
         {"***Skipping humidity data (User Omitted)***"}},
        {"pressure",
         {.pressure = true},
         "_271/024g039t070r011p078P059h56L045",
         {"***Skipping pressure data (User Omitted)***"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportInputs in = everySensor();
        in.omit = c.omit;
        const AprsReport report = buildReport(in);
        EXPECT_EQ(report.text, kHead + "5130.00S/00115.00E" + c.text + "QNDV210B1813\r\n");
        EXPECT_TRUE(report.complete);
        EXPECT_EQ(report.omittedLines, c.lines);
    }
    // What the user leaves out is never missing: the wind omitted with no wind vane.
    ReportInputs in = everySensor();
    // The omission outranks the missing sensors: the same two cleared flags would make the report
    // incomplete without it.
    in.omit.wind = true;
    in.reading.got_winddirection = false;
    in.reading.got_windspeed = false;
    EXPECT_TRUE(buildReport(in).complete);
}

TEST(AprsReportTest, TheLoginLineCarriesTheStationAndNoPasscode) {
    EXPECT_EQ(loginLine(QStringLiteral("CW1234")), "user CW1234 pass -1 vers QND \r\n");
    // An empty station is not refused here: it simply leaves two spaces between user and pass.
    EXPECT_EQ(loginLine(QString()), "user  pass -1 vers QND \r\n");
}

TEST(AprsReportTest, TheWaitLiesWithinFivePercentOfTheInterval) {
    struct Case {
        int minutes;
        double r1, r2, wait_s;
        const char* line;
    };
    // The first random number sets the size of the shift, up to 5 % of the interval, and the
    // second its direction. For 10 minutes the limit is 30 s, so 0.5 shifts by 15 s: later with
    // 0.9, giving 615, and earlier with 0.5, giving 585. A second number of exactly 0.5 thus
    // counts as earlier. An interval of 0 gives no wait at all.
    const Case cases[] = {
        {10, 0.0, 0.9, 600.0, "Next transmission in 10 minutes and 0 seconds."},
        {10, 0.5, 0.9, 615.0, "Next transmission in 10 minutes and 15 seconds."},
        {10, 0.5, 0.5, 585.0, "Next transmission in 9 minutes and 45 seconds."},
        {10, 1.0, 0.0, 570.0, "Next transmission in 9 minutes and 30 seconds."},
        {10, 1.0, 1.0, 630.0, "Next transmission in 10 minutes and 30 seconds."},
        {1, 0.5, 0.1, 58.5, "Next transmission in 58 seconds."},
        {1, 0.5, 0.9, 61.5, "Next transmission in 1 minute, 1 seconds."},
        {0, 0.7, 0.9, 0.0, "Next transmission in 0 seconds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const double wait = jitteredWait(c.minutes, c.r1, c.r2);
        EXPECT_DOUBLE_EQ(wait, c.wait_s);
        // The text drops the fraction of a second, so 58.5 reads as 58 seconds. Its wording has
        // three forms: seconds alone below a minute, "1 minute," followed by the seconds, and
        // "minutes and" from two minutes on.
        EXPECT_EQ(nextTransmissionText(wait), QString::fromLatin1(c.line));
    }
    EXPECT_EQ(nextTransmissionText(30.0), QStringLiteral("Next transmission in 30 seconds."));
}

TEST(AprsReportTest, StatusWords) {
    // Codes below 100 other than 0 show 91 minus the code, so 1 gives 90, 91 gives 0 and -3 gives
    // 94. Codes 250 to 254 name servers 1 to 5, the code less 249, and 255 has words of its own.
    // Codes without an entry, such as 201 and 510, fall back to Error.
    const std::pair<int, const char*> cases[] = {
        {0, "Starting..."},
        {1, "Starting in 90..."},
        {91, "Starting in 0..."},
        {-3, "Starting in 94..."},
        {100, "Disabled"},
        {200, "Running"},
        {210, "Transmitting..."},
        {250, "Running (Server 1)"},
        {254, "Running (Server 5)"},
        {255, "Running (CWOP OK)"},
        {400, "Sensor error - will retry."},
        {500, "Station I.D. Error"},
        {720, "Lat/Long not set"},
        {801, "Server Busy. Retrying..."},
        {700, "Server busy"},
        {201, "Error"},
        {510, "Error"},
    };
    for (const auto& [c, words] : cases) EXPECT_EQ(statusWords(c), QString::fromLatin1(words)) << c;
}

TEST(WxNowFileTest, TheReportBecomesTheWholeFileInTheWebFolder) {
    const QString web =
        qnd::test::makeScratchFolder(QStringLiteral("wxnow")) + QStringLiteral("/QNDWeb");
    // The folder must not exist yet, so that the first save also proves that saveWxNow creates it.
    ASSERT_FALSE(QFileInfo::exists(web));
    ASSERT_TRUE(saveWxNow(web, "first report\r\n").ok());
    EXPECT_EQ(qnd::test::readFile(web + QStringLiteral("/WXNOW.txt")), "first report\r\n");
    // The second report is shorter on purpose: if the file were overwritten without being cut to
    // length, the tail of the first would still be there.
    ASSERT_TRUE(saveWxNow(web, "2nd\r\n").ok());
    EXPECT_EQ(qnd::test::readFile(web + QStringLiteral("/WXNOW.txt")), "2nd\r\n");
    // Hidden files are listed too, so a temporary file left behind by either save would show up
    // here.
    EXPECT_EQ(QDir(web).entryList(QDir::Files | QDir::Hidden), QStringList{"WXNOW.txt"});
}

TEST(WxNowFileTest, FailuresNameTheFolderOrTheFile) {
    const QString base = qnd::test::makeScratchFolder(QStringLiteral("wxnowfail"));
    // A file where the folder should be.
    const QString blocked = base + QStringLiteral("/QNDWeb");
    // A directory cannot be made where a plain file already has the name, so the save fails at its
    // first step and the message gives the folder, with a closing slash.
    ASSERT_TRUE(qnd::test::writeFile(blocked, "not a folder"));
    const qnd::Status folder = saveWxNow(blocked, "report\r\n");
    EXPECT_FALSE(folder.ok());
    EXPECT_EQ(folder.message(),
              "***Error*** Couldn't make directory for CWOP file. Path was: " + blocked + "/");
    // A folder where the file should be.
    const QString web = base + QStringLiteral("/other");
    // The web folder itself exists this time, so the folder step succeeds. Only writing fails,
    // because WXNOW.txt is a directory, and the message must name the file instead.
    ASSERT_TRUE(QDir().mkpath(web + QStringLiteral("/WXNOW.txt")));
    const qnd::Status file = saveWxNow(web, "report\r\n");
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.message(),
              "***Error*** Couldn't write CWOP file. File was: " + web + "/WXNOW.txt");
}

}  // namespace
}  // namespace cwoptest
