// The statistics query tags against a scripted source: the grammar and its error
// texts, what each variable and function asks for, how each answer is written,
// the periods each range covers, and the pass over a page.

#include <gtest/gtest.h>

#include <QLocale>
#include <optional>
#include <vector>

#include "publish/templates/QueryTags_fixture.h"

namespace tagtest {
namespace {

// Checks the statistics query tags, STAT$variable:function:range$, against the scripted source of
// the fixture. Some tests hand a single request to getQueryResult and look at its answer, others
// send a whole page through processQueryTags to see tags found and replaced. The source records
// what it was asked, so a test can tell not only what was written but whether the reading or the
// statistics manager supplied it. Table tests build a new source and a new QueryTags for each
// case, which keeps those records apart. The error texts are compared whole, so their wording is
// part of what is fixed here.
const char* const kBadTag = "***Syntax Error - bad STAT$ tag.";
// Used for an empty variable; an unknown one gets the next text, which differs only in its last
// word.
const char* const kNoVariable =
    "***Syntax Error - expecting a variable type; or example EXTHUMIDITY or RAIN";
const char* const kBadVariable =
    "***Syntax Error - expecting a variable type; or example EXTHUMIDITY or TEMPERATURE";
// Used when the range is empty, is no known word, or does not split into two ends at the slash.
const char* const kNoRange =
    "***Syntax Error - no time range - expecting one of "
    "TODAY/YESTERDAY/THISWEEK/THISMONTH/THISYEAR/ALLTIME etc***";
// Used when there are two ends but one of them does not have three fields: 2008-01/2008-02-01
// comes here, while 2008-13-01 has its three fields and gets the bad start text.
const char* const kBadRange =
    "***Syntax Error - bad time range - expecting one of "
    "TODAY/YESTERDAY/THISWEEK/THISMONTH/THISYEAR/ALLTIME etc***";
const char* const kBadStart =
    "***Syntax Error - bad start date in user date range - expecting yyyy-mm-dd/yyyy-mm-dd***";
const char* const kBadEnd =
    "***Syntax Error - bad end date in user date range - expecting yyyy-mm-dd/yyyy-mm-dd***";
const char* const kSunshine = "***Error - Only TOTAL can be used for sunshine hours***";
const char* const kNoAverageTime = "***Error - No time available for averages***";

// ---- grammar and errors ----

struct GrammarCase {
    const char* name;
    const char* request;
    // None differs from an error text: the request gives nothing to write, and in a page such a
    // tag ends the pass.
    std::optional<const char*> answer;  ///< none: the request has no answer
    bool logged = false;                ///< the parse error goes to the log too
};

TEST_F(QueryTagsTest, AnswersEachRequestOrItsErrorAndQueriesOnlyWhatParsed) {
    // Many requests break two rules at once to fix the order of the checks. FOO:MAX:BOGUS has a
    // bad variable and a bad range and must name the variable; SUNSHINEHOURS:MIN:BOGUS must name
    // the range, so the sunshine rule comes after it. With two fields the function is looked for
    // first, so FOO:NOW gives the short error and not the one for the variable.
    const std::vector<GrammarCase> cases = {
        {"no colon", "TEMPERATURE", kBadTag},
        {"empty request", "", kBadTag},
        {"short form without a function", "TEMPERATURE:NOW", "Syntax Error", true},
        {"short form with nothing after the colon", "TEMPERATURE:", "Syntax Error", true},
        {"short form is parsed before the variable", "FOO:NOW", "Syntax Error", true},
        {"short form finds CURRENT inside its field", "TEMPERATURE:xCURRENTx", "12.30"},
        {"short form finds DELTA1 inside its field", "TEMPERATURE:xDELTA1x", "-1.25"},
        {"short form prefers CURRENT", "TEMPERATURE:DELTA1CURRENT", "12.30"},
        {"short form is case-sensitive", "TEMPERATURE:current", "Syntax Error", true},
        {"three fields with CURRENT", "TEMPERATURE:CURRENT:TODAY", "12.30"},
        {"three fields with DELTA1", "TEMPERATURE:DELTA1:BOGUS", "-1.25"},
        {"fourth field without TIME", "TEMPERATURE:MAX:TODAY:DATE", std::nullopt},
        {"fourth field checked before the variable", "FOO:MAX:TODAY:DATE", std::nullopt},
        {"fourth field holding TIME anywhere", "TEMPERATURE:MIN:TODAY:xTIMEx", "2:05 PM"},
        {"empty variable", ":CURRENT", kNoVariable},
        {"empty variable, long form", ":MAX:TODAY", kNoVariable},
        {"unknown variable", "TEMP:CURRENT", kBadVariable},
        {"variables are case-sensitive", "temperature:CURRENT", kBadVariable},
        {"variable checked before the range", "FOO:MAX:BOGUS", kBadVariable},
        {"empty range", "TEMPERATURE:MAX:", kNoRange},
        {"unknown range", "TEMPERATURE:MAX:SOMETIME", kNoRange},
        {"ranges are case-sensitive", "TEMPERATURE:MAX:today", kNoRange},
        {"three ends", "TEMPERATURE:MAX:2008-01-01/2008-01-02/2008-01-03", kNoRange},
        {"a date of two fields", "TEMPERATURE:MAX:2008-01/2008-02-01", kBadRange},
        {"a date of four fields", "TEMPERATURE:MAX:2008-01-01/2008-02-01-05", kBadRange},
        {"start before 1900", "TEMPERATURE:MAX:1899-12-31/2008-01-01", kBadStart},
        {"start month 13", "TEMPERATURE:MAX:2008-13-01/2008-12-31", kBadStart},
        {"start month 0", "TEMPERATURE:MAX:2008-00-01/2008-12-31", kBadStart},
        {"start day 0", "TEMPERATURE:MAX:2008-01-00/2008-12-31", kBadStart},
        {"start day 32", "TEMPERATURE:MAX:2008-01-32/2008-12-31", kBadStart},
        {"start without numbers", "TEMPERATURE:MAX:yyyy-mm-dd/2008-12-31", kBadStart},
        {"start checked before end", "TEMPERATURE:MAX:2008-13-01/1800-01-01", kBadStart},
        {"end day 32", "TEMPERATURE:MAX:2008-01-01/2008-12-32", kBadEnd},
        {"end before 1900", "TEMPERATURE:MAX:2008-01-01/1800-12-31", kBadEnd},
        {"sunshine highest", "SUNSHINEHOURS:MAX:TODAY", kSunshine},
        {"sunshine average", "SUNSHINEHOURS:AVERAGE:THISYEAR", kSunshine},
        {"sunshine: the range is checked first", "SUNSHINEHOURS:MIN:BOGUS", kNoRange},
        {"sunshine checked before the time of an average", "SUNSHINEHOURS:AVERAGE:TODAY:TIME",
         kSunshine},
        {"time of an average", "TEMPERATURE:AVERAGE:TODAY:TIME", kNoAverageTime},
        {"time of an average: the range is checked first", "TEMPERATURE:AVERAGE:BOGUS:TIME",
         kNoRange},
        // Tag text is only compared with keywords and read for numbers: whatever it
        // holds comes back as one of the fixed answers.
        {"a path for a range", "TEMPERATURE:MAX:../../etc/passwd", kNoRange},
        {"a command for a variable", "`rm -rf ~`:CURRENT", kBadVariable},
        {"a command for a range", "RAIN:TOTAL:;reboot", kNoRange},
        {"markup for a date", "RAIN:TOTAL:<b>-1-1/2008-1-1", kBadStart},
        {"a query language for a variable", "'; DROP TABLE x; --:CURRENT", kBadVariable}};
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTagSource s;
        // Only code 1, the outside temperature, has a reading. It differs from the change and the
        // statistics value, so an answer shows where it came from: 12.30, -1.25 or 7.00.
        s.current[1] = 12.3f;
        s.delta = -1.25f;
        s.statsValue = 7.0f;
        QueryTags t(s);

        const std::optional<QString> got = t.getQueryResult(QString::fromUtf8(c.request));

        // Must stop the test on a mismatch, because the comparison below reads the answer out of
        // got.
        ASSERT_EQ(got.has_value(), c.answer.has_value()) << (got ? got->toStdString() : "none");
        if (c.answer) {
            EXPECT_EQ(*got, QString::fromUtf8(*c.answer));
        }
        if (c.logged) {
            // The request is logged as written, without its STAT$ and closing $. Only the
            // two-field syntax error is logged; the other errors show in the page alone.
            EXPECT_EQ(s.logs, QStringList{QStringLiteral("Error in custom web page when parsing ") +
                                          QString::fromUtf8(c.request)});
        } else {
            EXPECT_TRUE(s.logs.isEmpty()) << s.logs.join(u'|').toStdString();
        }
        // An error answers before the statistics manager is asked anything.
        if (!c.answer || QString::fromUtf8(*c.answer).contains(QLatin1String("Error"))) {
            EXPECT_TRUE(s.queries.empty());
        }
    }
}

// The first answer replaces both copies of the tag, so the second is never parsed and adds no log
// line. A page that repeats a bad tag logs it once.
TEST_F(QueryTagsTest, AnswersTheTwoFieldErrorOnceWithOneLogLine) {
    const QString page = processed(QStringLiteral("STAT$RAIN:NOW$ and STAT$RAIN:NOW$"));
    EXPECT_EQ(page, QStringLiteral("Syntax Error and Syntax Error"));
    EXPECT_EQ(source.logs.size(), 1);
}

// ---- what each variable and function asks for ----

TEST_F(QueryTagsTest, EachVariableAsksForItsQuantityPerFunction) {
    // The three codes can differ for one variable. AVERAGEWINDSPEED reads 22 for the current value
    // but asks for the change and the statistics of 5; WINDGUST uses 12 for the first two and 5
    // for the statistics.
    struct Case {
        const char* name;  // the variable
        DataTypeCode current, delta, stats;
    };
    // Wind run and sunshine have no current value: their current answer is N/A and
    // the reading is not asked. The highest wind speed and gust are both asked as wind
    // speed, which the statistics manager answers from the gusts.
    const std::vector<Case> cases = {
        {"TEMPERATURE", 1, 1, 1}, {"INTTEMPERATURE", 11, 11, 11}, {"DEWPOINT", 2, 2, 2},
        {"WINDCHILL", 3, 3, 3},   {"HEATINDEX", 15, 15, 15},      {"PRESSURE", 4, 4, 4},
        {"WINDSPEED", 5, 5, 5},   {"AVERAGEWINDSPEED", 22, 5, 5}, {"WINDRUN", 0, 13, 13},
        {"WINDGUST", 12, 12, 5},  {"WINDDIRECTION", 6, 6, 6},     {"RAIN", 7, 7, 7},
        {"EXTHUMIDITY", 9, 9, 9}, {"INTHUMIDITY", 10, 10, 10},    {"SOLAR", 17, 17, 17},
        {"UV", 18, 18, 18},       {"SUNSHINEHOURS", 0, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTagSource s;
        // Codes 13 and 50 get a reading on purpose. Without one, N/A could come from a lookup that
        // found nothing; with one, N/A and an empty currentAsked show that no lookup was made.
        s.current[13] = 99.0f;
        s.current[50] = 99.0f;
        QueryTags t(s);
        const QString v = QString::fromLatin1(c.name);

        const std::optional<QString> current = t.getQueryResult(v + QStringLiteral(":CURRENT"));
        if (c.current == 0) {
            EXPECT_TRUE(s.currentAsked.empty());
            EXPECT_EQ(current, QStringLiteral("N/A"));
        } else {
            // The whole list is compared, so asking for a second code as well would fail.
            EXPECT_EQ(s.currentAsked, std::vector<DataTypeCode>{c.current});
        }
        static_cast<void>(t.getQueryResult(v + QStringLiteral(":DELTA1")));
        EXPECT_EQ(s.deltaAsked, std::vector<DataTypeCode>{c.delta});

        // Every quantity is answered for a total or a lowest.
        const QString function =
            c.stats == 50 || c.stats == 13 ? QStringLiteral("TOTAL") : QStringLiteral("MIN");
        static_cast<void>(t.getQueryResult(v + u':' + function + QStringLiteral(":THISWEEK")));
        // The current value and the change were requested from the same source just before, so a
        // single query also shows that those two don't reach the statistics manager.
        ASSERT_EQ(s.queries.size(), 1u);
        EXPECT_EQ(s.queries[0].data_type, c.stats);
        EXPECT_EQ(s.queries[0].location, 0);
    }
}

// RAIN with THISMONTH is used because each word then leads to a query. RAIN:TOTAL:TODAY would be
// answered from the station's reading and leave nothing to look at. Words are matched whole and by
// case: max, MAXIMUM and xMAXx all end up as type 4.
TEST_F(QueryTagsTest, EachFunctionWordGivesItsQueryType) {
    struct Case {
        const char* name;  // the function
        int type;
    };
    // A word it does not know is taken as a total.
    const std::vector<Case> cases = {{"MAX", 1},   {"MIN", 2},     {"AVERAGE", 3},
                                     {"TOTAL", 4}, {"SUM", 4},     {"max", 4},
                                     {"", 4},      {"MAXIMUM", 4}, {"xMAXx", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTagSource s;
        QueryTags t(s);
        static_cast<void>(t.getQueryResult(QStringLiteral("RAIN:%1:THISMONTH").arg(c.name)));
        ASSERT_EQ(s.queries.size(), 1u);
        EXPECT_EQ(s.queries[0].query_type, c.type);
    }
}

// ---- numbers ----

TEST_F(QueryTagsTest, WritesEachQuantityInItsFormatPerFunctionAndUnit) {
    // The decimals depend on quantity, function and unit together. Wind speed is whole for a
    // current value or a highest but has two decimals for a change, so 12.6 gives 13 and 1.5 gives
    // 1.50; an average of rain has four, so 0.25 gives 0.2500.
    struct Case {
        const char* name;  // the request, "STAT$" and "$" left out
        float value;       // the reading, the hour's change or the statistics value
        const char* text;
        // Temperatures have one decimal with 1 and two with 0: 71.36 is written 71.4 with 1, while
        // 18.26 stays 18.26 with 0.
        int temperatureUnit = 0;  // 1 Fahrenheit
        int dewpointUnit = 0;
    };
    const std::vector<Case> cases = {
        {"EXTHUMIDITY:CURRENT", 55.6f, "56"},
        {"EXTHUMIDITY:DELTA1", -3.4f, "-3"},
        {"EXTHUMIDITY:MAX:TODAY", 71.6f, "72"},
        {"INTHUMIDITY:CURRENT", 44.4f, "44"},
        {"INTHUMIDITY:DELTA1", 2.6f, "3"},
        {"INTHUMIDITY:AVERAGE:THISWEEK", 45.7f, "46"},
        {"RAIN:CURRENT", 1.234f, "1.23"},
        {"RAIN:DELTA1", 0.5f, "0.50"},
        {"RAIN:AVERAGE:THISMONTH", 0.25f, "0.2500"},
        {"RAIN:MAX:THISMONTH", 3.5f, "3.50"},
        {"RAIN:TOTAL:THISMONTH", 12.3f, "12.30"},
        {"WINDSPEED:CURRENT", 12.6f, "13"},
        {"WINDSPEED:DELTA1", 1.5f, "1.50"},
        {"WINDSPEED:MAX:TODAY", 30.4f, "30"},
        {"WINDSPEED:AVERAGE:TODAY", 4.4f, "4"},
        {"WINDGUST:CURRENT", 12.6f, "13"},
        {"WINDGUST:DELTA1", 1.5f, "1.50"},
        {"WINDGUST:MAX:TODAY", 30.4f, "30.40"},
        {"AVERAGEWINDSPEED:CURRENT", 7.5f, "7.50"},
        {"AVERAGEWINDSPEED:MIN:TODAY", 0.5f, "0.50"},
        {"WINDDIRECTION:CURRENT", 271.6f, "272"},
        {"WINDDIRECTION:MIN:TODAY", 90.25f, "90.25"},
        {"TEMPERATURE:CURRENT", 12.3f, "12.30"},
        {"TEMPERATURE:CURRENT", 54.1f, "54.1", 1},
        {"TEMPERATURE:DELTA1", -0.7f, "-0.70"},
        {"TEMPERATURE:DELTA1", -0.7f, "-0.7", 1},
        {"TEMPERATURE:MAX:TODAY", 18.26f, "18.26"},
        {"TEMPERATURE:MAX:TODAY", 71.36f, "71.4", 1},
        {"INTTEMPERATURE:CURRENT", 70.04f, "70.0", 1},
        {"WINDCHILL:MIN:TODAY", -4.56f, "-4.6", 1},
        {"HEATINDEX:AVERAGE:TODAY", 80.04f, "80.0", 1},
        // The dew point follows its own unit setting, not the temperature's.
        {"DEWPOINT:CURRENT", 8.3f, "8.30", 1, 0},
        {"DEWPOINT:CURRENT", 46.9f, "46.9", 0, 1},
        {"DEWPOINT:MIN:TODAY", 46.94f, "46.9", 0, 1},
        {"TEMPERATURE:CURRENT", 12.3f, "12.30", 0, 1},
        {"PRESSURE:CURRENT", 1013.25f, "1013.25"},
        {"PRESSURE:MAX:TODAY", 29.921f, "29.92"},
        {"SOLAR:CURRENT", 612.0f, "612.00"},
        {"UV:MAX:TODAY", 6.0f, "6.00"},
        {"WINDRUN:TOTAL:TODAY", 123.4f, "123.40"},
        {"SUNSHINEHOURS:TOTAL:THISMONTH", 5.5f, "5.50"},
        // The current reading has no mark for no data.
        {"TEMPERATURE:CURRENT", 1000000.0f, "1000000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.text);
        FakeTagSource s;
        // The same value goes into each code a CURRENT case below reads, and into the change and
        // the statistics, so one table can cover all three sources.
        for (DataTypeCode code : {1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 17, 22})
            s.current[code] = c.value;
        s.delta = c.value;
        s.statsValue = c.value;
        // Only codes 1 and 2 get a choice; the fake gives 0 for the rest. Since inside
        // temperature, wind chill and heat index still come out with one decimal, they must follow
        // the choice of code 1.
        s.unitChoices = {{1, c.temperatureUnit}, {2, c.dewpointUnit}};
        QueryTags t(s);
        // An optional without a value equals no text, so a request without an answer fails here
        // too.
        EXPECT_EQ(t.getQueryResult(QString::fromLatin1(c.name)), QString::fromLatin1(c.text));
    }
}

// Today's rain total needs code 14, which this reading lacks, so it is N/A although the statistics
// manager would have answered 2. The week's highest UV does go to the statistics manager and gives
// 2.00, even with no current UV.
TEST_F(QueryTagsTest, ACurrentValueTheReadingDoesNotCarryIsNotAvailable) {
    // A table-page station: outside temperature and humidity, no indoor sensors, no
    // UV and no daily rain of its own; nothing is printed as a 0 for what it lacks.
    source.current = {{1, 12.3f}, {9, 81.0f}};
    source.statsValue = 2.0f;
    EXPECT_EQ(
        processed(QStringLiteral(
            "STAT$TEMPERATURE:CURRENT$|STAT$EXTHUMIDITY:CURRENT$|STAT$INTTEMPERATURE:CURRENT$|"
            "STAT$INTHUMIDITY:CURRENT$|STAT$UV:CURRENT$|STAT$RAIN:TOTAL:TODAY$|"
            "STAT$UV:MAX:THISWEEK$")),
        QStringLiteral("12.30|81|N/A|N/A|N/A|N/A|2.00"));
}

TEST_F(QueryTagsTest, NumbersAreWrittenWithAPointWhateverTheUserLocale) {
    // Takes the default locale of this moment, so it has to be made before the default is changed.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    source.current[1] = 12.3f;
    source.statsValue = 0.25f;
    const QString page =
        processed(QStringLiteral("STAT$TEMPERATURE:CURRENT$ STAT$RAIN:AVERAGE:TODAY$"));
    // The default locale belongs to the whole process. Left German, it would reach the tests that
    // run after this one.
    QLocale::setDefault(saved);
    EXPECT_EQ(page, QStringLiteral("12.30 0.2500"));
}

// The two marks for no data differ in size. A change counts as missing at ten million either way,
// so 9999999 is still printed; a statistics value counts as missing at one million either way, so
// -999999 is still printed.
TEST_F(QueryTagsTest, NoDataAnswersNotAvailable) {
    struct Case {
        const char* name;  // the request
        float value;
        const char* text;
        bool queried = true;  // the statistics manager was asked
    };
    // MAXIMUM is no known function and is taken as a total, which temperature does not have, so it
    // gives N/A without a query. The usable value 3 in these cases shows that the combination is
    // refused and not the number.
    const std::vector<Case> cases = {
        {"TEMPERATURE:DELTA1", 10000000.0f, "N/A", false},
        {"WINDDIRECTION:DELTA1", -10000000.0f, "N/A", false},
        {"TEMPERATURE:DELTA1", 9999999.0f, "9999999.00", false},
        {"TEMPERATURE:MAX:TODAY", -1000000.0f, "N/A"},
        {"TEMPERATURE:MIN:TODAY", 1000000.0f, "N/A"},
        {"RAIN:TOTAL:THISSEASON", -1000000.0f, "N/A"},
        {"TEMPERATURE:MAX:TODAY", -999999.0f, "-999999.00"},
        // An average or total of no reading, and the time of an extreme never found.
        {"WINDCHILL:AVERAGE:THISMONTH", -1000000.0f, "N/A"},
        {"WINDRUN:TOTAL:YESTERDAY", -1000000.0f, "N/A"},
        {"WINDGUST:MAX:TODAY:TIME", -1000000.0f, "N/A"},
        {"TEMPERATURE:MIN:LASTYEAR:TIME", 1000000.0f, "N/A"},
        // Today's rain comes from the station's reading, which has the same mark.
        {"RAIN:TOTAL:TODAY", 1000000.0f, "N/A", false},
        {"RAIN:TOTAL:TODAY", -1000000.0f, "N/A", false},
        // Combinations the statistics manager does not answer: totals of anything but
        // rain, wind run and sunshine, and the average wind run.
        {"TEMPERATURE:TOTAL:TODAY", 3.0f, "N/A", false},
        {"TEMPERATURE:MAXIMUM:TODAY", 3.0f, "N/A", false},
        {"EXTHUMIDITY:TOTAL:THISSEASON", 3.0f, "N/A", false},
        {"WINDRUN:AVERAGE:TODAY", 3.0f, "N/A", false},
        {"WINDRUN:MAX:TODAY", 3.0f, "3.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTagSource s;
        s.delta = c.value;
        s.statsValue = c.value;
        // Code 14 is the station's rain of today, read by the RAIN:TOTAL:TODAY cases; the other
        // cases don't look at it.
        s.current[14] = c.value;
        QueryTags t(s);
        EXPECT_EQ(t.getQueryResult(QString::fromLatin1(c.name)), QString::fromLatin1(c.text));
        // N/A has two origins that look alike in a page: a query whose value was the mark, or a
        // request turned down before any query. The count tells them apart.
        EXPECT_EQ(s.queries.size(), c.queried ? 1u : 0u);
    }
}

// The other values are set to give themselves away: 99 would mean a query was used, 13.46 or
// 103.46 that an offset was added. The TIME field changes nothing here; the amount is written
// again.
TEST_F(QueryTagsTest, TodaysRainIsTheStationsCountWithoutOffsetOrTime) {
    source.current[14] = 3.456f;
    source.statsValue = 99.0f;
    source.tagSettings.rainSeasonOffset = 10.0f;
    source.tagSettings.rainAnnualOffset = 100.0f;
    EXPECT_EQ(processed(QStringLiteral("STAT$RAIN:TOTAL:TODAY$ STAT$RAIN:TOTAL:TODAY:TIME$")),
              QStringLiteral("3.46 3.46"));
    EXPECT_TRUE(source.queries.empty());
    // Two entries, because the tags differ in their text and are answered one by one; only
    // identical tags share an answer.
    EXPECT_EQ(source.currentAsked, (std::vector<DataTypeCode>{14, 14}));
}

// The offset goes in by function and range together. THISSEASON with TOTAL gives 5 + 10 = 15.00,
// for wind run and sunshine as well as rain, while MAX and AVERAGE of the same range stay at 5.
// For THISYEAR rain becomes 5 + 100 = 105.00 and wind run stays 5.00.
TEST_F(QueryTagsTest, SeasonAndYearOffsetsGoIntoTheirTotalsOnly) {
    struct Case {
        const char* name;  // the request
        const char* text;
    };
    // Each total is 5; the season's offset is 10, the year's 100.
    const std::vector<Case> cases = {
        {"RAIN:TOTAL:THISSEASON", "15.00"},
        {"WINDRUN:TOTAL:THISSEASON", "15.00"},
        {"SUNSHINEHOURS:TOTAL:THISSEASON", "15.00"},
        {"RAIN:TOTAL:THISYEAR", "105.00"},
        {"WINDRUN:TOTAL:THISYEAR", "5.00"},
        {"RAIN:TOTAL:LASTYEAR", "5.00"},
        {"RAIN:TOTAL:LASTSEASON", "5.00"},
        {"RAIN:TOTAL:THISMONTH", "5.00"},
        {"RAIN:MAX:THISSEASON", "5.00"},
        {"RAIN:MAX:THISYEAR", "5.00"},
        {"RAIN:AVERAGE:THISSEASON", "5.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTagSource s;
        s.statsValue = 5.0f;
        s.tagSettings.rainSeasonOffset = 10.0f;
        s.tagSettings.rainAnnualOffset = 100.0f;
        QueryTags t(s);
        EXPECT_EQ(t.getQueryResult(QString::fromLatin1(c.name)), QString::fromLatin1(c.text));
    }
}

// The order matters: the season tag comes first, so an offset kept from it would turn the month's
// 5.00 into 15.00.
TEST_F(QueryTagsTest, AnOffsetDoesNotCarryToTheNextTag) {
    source.statsValue = 5.0f;
    source.tagSettings.rainSeasonOffset = 10.0f;
    EXPECT_EQ(processed(QStringLiteral("STAT$RAIN:TOTAL:THISSEASON$ STAT$RAIN:TOTAL:THISMONTH$")),
              QStringLiteral("15.00 5.00"));
}

// ---- ranges ----

/// One end of a range: a local time, or a sample index as it stands.
struct End {
    double date = 0.0;
    // -1 means the end is given by its date; 0 or more is used as it stands, and 0 is the newest
    // sample.
    int index = -1;
};
// Reads the time in the zone in force, so it may only be called while the fixture's zone is set,
// as it is inside a TEST_F body.
End atTime(int y, int mo, int d, int h, int mi, int s = 0) {
    return End{local(y, mo, d, h, mi, s), -1};
}
End atIndex(int index) {
    return End{0.0, index};
}

// Indexes count minutes back from now, so the start of a range normally has the larger number. At
// 14:05:30 local midnight is 845 minutes back, and TODAY runs from 845 to 0.
TEST_F(QueryTagsTest, EachRangeCoversItsPeriod) {
    struct Case {
        const char* name;
        double now;
        const char* range;
        End from, to;
        int seasonStartMonth = 0;
    };
    // Tuesday 17 March 2009 14:05:30, before the clocks go forward.
    const double tuesday = local(2009, 3, 17, 14, 5, 30);
    // TODAYSINCE9 starts one sample after 09:05: at 14:05:30 that time is 300 whole minutes back,
    // giving 299. At 08:59 it counts from yesterday's 09:05, 23 hours 54 minutes or 1434 minutes
    // back, giving 1433. The last number of a case is the season's first month counted from 0:
    // with 6, July, a season seen in March began the year before. A day past the month's end runs
    // on, so 31 February 2009 is 3 March.
    const std::vector<Case> cases = {
        {"today", tuesday, "TODAY", atTime(2009, 3, 17, 0, 0), atIndex(0)},
        {"24 hours", tuesday, "24HRS", atIndex(1440), atIndex(0)},
        {"one hour", tuesday, "1HR", atIndex(60), atIndex(0)},
        {"since nine, in the afternoon", tuesday, "TODAYSINCE9",
         atIndex(static_cast<int>((tuesday - local(2009, 3, 17, 9, 5)) / 60) - 1), atIndex(0)},
        {"since nine, at 09:02: the newest sample only", local(2009, 3, 17, 9, 2), "TODAYSINCE9",
         atIndex(0), atIndex(0)},
        {"since nine, at 08:59: from yesterday's", local(2009, 3, 17, 8, 59), "TODAYSINCE9",
         atIndex(1434 - 1), atIndex(0)},
        {"yesterday", tuesday, "YESTERDAY", atTime(2009, 3, 16, 0, 1), atTime(2009, 3, 16, 23, 59)},
        {"this week from Sunday", tuesday, "THISWEEK", atTime(2009, 3, 15, 0, 1), atIndex(0)},
        {"this week on a Sunday", local(2009, 3, 15, 10, 0), "THISWEEK", atTime(2009, 3, 15, 0, 1),
         atIndex(0)},
        {"last week", tuesday, "LASTWEEK", atTime(2009, 3, 8, 0, 1), atTime(2009, 3, 14, 23, 59)},
        {"this month", tuesday, "THISMONTH", atTime(2009, 3, 1, 0, 1), atIndex(0)},
        {"last month", tuesday, "LASTMONTH", atTime(2009, 2, 1, 0, 1), atTime(2009, 2, 28, 23, 59)},
        {"last month, a leap February", local(2008, 3, 5, 12, 0), "LASTMONTH",
         atTime(2008, 2, 1, 0, 1), atTime(2008, 2, 29, 23, 59)},
        {"last month in January", local(2009, 1, 10, 12, 0), "LASTMONTH", atTime(2008, 12, 1, 0, 1),
         atTime(2008, 12, 31, 23, 59)},
        {"this year", tuesday, "THISYEAR", atTime(2009, 1, 1, 0, 1), atIndex(0)},
        {"last year", tuesday, "LASTYEAR", atTime(2008, 1, 1, 0, 1), atTime(2008, 12, 31, 23, 59)},
        {"season from July, in March", tuesday, "THISSEASON", atTime(2008, 7, 1, 0, 1), atIndex(0),
         6},
        {"last season from July, in March", tuesday, "LASTSEASON", atTime(2007, 7, 1, 0, 1),
         atTime(2008, 7, 1, 0, 0), 6},
        {"season starting this month", tuesday, "THISSEASON", atTime(2009, 3, 1, 0, 1), atIndex(0),
         2},
        {"season from January", tuesday, "THISSEASON", atTime(2009, 1, 1, 0, 1), atIndex(0), 0},
        {"season from December", tuesday, "THISSEASON", atTime(2008, 12, 1, 0, 1), atIndex(0), 11},
        {"a season month out of range is January", tuesday, "THISSEASON", atTime(2009, 1, 1, 0, 1),
         atIndex(0), 12},
        {"all time", tuesday, "ALLTIME", atIndex(500000), atIndex(0)},
        {"user range", tuesday, "2008-01-01/2008-01-31", atTime(2008, 1, 1, 0, 0, 1),
         atTime(2008, 1, 31, 0, 0, 1)},
        {"user range without leading zeros", tuesday, "2008-1-1/2008-1-31",
         atTime(2008, 1, 1, 0, 0, 1), atTime(2008, 1, 31, 0, 0, 1)},
        {"user range ending in the future", tuesday, "2009-03-01/2099-01-01",
         atTime(2009, 3, 1, 0, 0, 1), atIndex(0)},
        {"user range with a day past the month's end", tuesday, "2009-02-31/2009-03-01",
         atTime(2009, 3, 3, 0, 0, 1), atTime(2009, 3, 1, 0, 0, 1)},
        {"user range with a year too large for any calendar", tuesday,
         "99999999999-01-01/2009-03-01", atIndex(0), atTime(2009, 3, 1, 0, 0, 1)},
        // The clocks went forward at 01:00 on Sunday 29 March 2009: the periods begin
        // at local midnight all the same, not an hour off.
        {"today, the day the clocks go forward", local(2009, 3, 29, 12, 0), "TODAY",
         atTime(2009, 3, 29, 0, 0), atIndex(0)},
        {"yesterday, the day they went forward", local(2009, 3, 30, 12, 0), "YESTERDAY",
         atTime(2009, 3, 29, 0, 1), atTime(2009, 3, 29, 23, 59)},
        {"this week, after they went forward", local(2009, 3, 31, 12, 0), "THISWEEK",
         atTime(2009, 3, 29, 0, 1), atIndex(0)},
        {"this month, after they went forward", local(2009, 3, 30, 12, 0), "THISMONTH",
         atTime(2009, 3, 1, 0, 1), atIndex(0)},
        {"this year, in summer time", local(2009, 7, 1, 12, 0), "THISYEAR",
         atTime(2009, 1, 1, 0, 1), atIndex(0)},
        {"last week, back in winter time", local(2009, 10, 27, 12, 0), "LASTWEEK",
         atTime(2009, 10, 18, 0, 1), atTime(2009, 10, 24, 23, 59)},
        {"yesterday, the day they went back", local(2009, 10, 26, 12, 0), "YESTERDAY",
         atTime(2009, 10, 25, 0, 1), atTime(2009, 10, 25, 23, 59)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTagSource s;
        // Replaces the fake's own time before the request, since both the range and the expected
        // indexes are counted from it.
        s.now_s = c.now;
        s.tagSettings.rainSeasonStartMonth = c.seasonStartMonth;
        QueryTags t(s);
        const auto expected = [&](const End& e) {
            // Dates pass through the fake's own conversion, so both sides drop part minutes alike.
            // Two times within the same minute can't be told apart here, and a date in the future
            // becomes 0.
            return e.index >= 0 ? e.index : s.indexFromDate(e.date);
        };
        // Rain is answered for every function, so the query shows the range alone.
        static_cast<void>(t.getQueryResult(QStringLiteral("RAIN:MAX:") + c.range));
        // MAX is asked for because a total of today's rain would make no query, and the TODAY
        // cases would stop here.
        ASSERT_EQ(s.queries.size(), 1u);
        EXPECT_EQ(s.queries[0].from_index, expected(c.from));
        EXPECT_EQ(s.queries[0].to_index, expected(c.to));
    }
}

// ---- times of extremes ----

TEST_F(QueryTagsTest, WritesTheTimeOfAnExtremeByRangeClockAndLocale) {
    // The range word alone decides the form. TODAY, 24HRS, 1HR, TODAYSINCE9 and YESTERDAY give the
    // time of day; the longer ranges and a pair of dates put the day, month and year before it.
    struct Case {
        const char* name;  // the range
        int timeUnits;     // 1 the 24-hour clock
        const char* text;
        const char* locale = "en_US";
    };
    // The extreme lies 100 minutes before Tuesday 17 March 2009 14:05:30.
    const std::vector<Case> cases = {
        {"TODAY", 1, "12:25"},
        {"TODAY", 0, "12:25 PM"},
        {"24HRS", 1, "12:25"},
        {"1HR", 0, "12:25 PM"},
        {"TODAYSINCE9", 1, "12:25"},
        {"YESTERDAY", 0, "12:25 PM"},
        {"THISWEEK", 1, "17 Mar 2009 12:25"},
        {"LASTWEEK", 0, "17 Mar 2009 12:25 PM"},
        {"THISMONTH", 1, "17 Mar 2009 12:25"},
        {"LASTMONTH", 1, "17 Mar 2009 12:25"},
        {"THISYEAR", 0, "17 Mar 2009 12:25 PM"},
        {"LASTYEAR", 1, "17 Mar 2009 12:25"},
        {"THISSEASON", 1, "17 Mar 2009 12:25"},
        {"LASTSEASON", 0, "17 Mar 2009 12:25 PM"},
        {"ALLTIME", 1, "17 Mar 2009 12:25"},
        {"2008-01-01/2009-12-31", 0, "17 Mar 2009 12:25 PM"},
        // Any setting but 1 is the 12-hour clock.
        {"TODAY", 2, "12:25 PM"},
        // Names of months and of the half of the day are the locale's.
        {"THISMONTH", 1, "17 M\u00e4rz 2009 12:25", "de_DE"},
        {"LASTYEAR", 0, "17 mars 2009 12:25 PM", "fr_FR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        FakeTagSource s;
        // The fake returns this index whatever the range, even for LASTYEAR, so differences in the
        // text come only from the range word, the clock and the locale. 100 minutes before
        // 14:05:30 is 12:25:30, and the seconds are not written.
        s.replyIndex = 100;
        s.tagSettings.timeUnitsMenu = c.timeUnits;
        s.locale = QString::fromLatin1(c.locale);
        QueryTags t(s);
        EXPECT_EQ(t.getQueryResult(QStringLiteral("TEMPERATURE:MAX:%1:TIME").arg(c.name)),
                  QString::fromUtf8(c.text));
    }
}

// Summer time must be applied to the moment of the extreme. 01:30 BST is 00:30 UTC, so a
// conversion with the winter offset would write 00:30.
TEST_F(QueryTagsTest, TheTimeOfDayIsLocalAcrossAClockChange) {
    // 09:30 BST on the morning after the clocks went forward; the extreme is at 01:30
    // BST, 8 hours back.
    source.now_s = local(2009, 3, 30, 9, 30);
    source.replyIndex = 8 * 60;
    source.tagSettings.timeUnitsMenu = 1;
    EXPECT_EQ(answer(QStringLiteral("TEMPERATURE:MIN:24HRS:TIME")), QStringLiteral("01:30"));
    // Changed on the same source between two passes: the settings are read again in each pass, so
    // the second answer uses the 12-hour clock, without a leading zero.
    source.tagSettings.timeUnitsMenu = 0;
    EXPECT_EQ(answer(QStringLiteral("TEMPERATURE:MIN:24HRS:TIME")), QStringLiteral("1:30 AM"));
}

// ---- the pass over a page ----

TEST_F(QueryTagsTest, ReplacesEveryTagAndLeavesTheRestOfThePage) {
    // The page mixes real tags with text that only resembles them. "STAT:" lacks the dollar sign,
    // "stat$" is in small letters and "$5" has no STAT before it, so all three must come through
    // untouched.
    source.current = {{1, 12.3f}, {9, 81.0f}};
    source.statsValue = 17.25f;
    const QString page = processed(QStringLiteral(
        "<p>Now STAT$TEMPERATURE:CURRENT$&deg;C, humidity STAT$EXTHUMIDITY:CURRENT$%,\n"
        "high STAT$TEMPERATURE:MAX:TODAY$ (STAT: none; $5 a month; stat$TEMPERATURE:CURRENT$)"));
    EXPECT_EQ(page,
              QStringLiteral("<p>Now 12.30&deg;C, humidity 81%,\n"
                             "high 17.25 (STAT: none; $5 a month; stat$TEMPERATURE:CURRENT$)"));
}

// Three tags but two different texts, so two queries. The settings are read once for the whole
// pass and not once for each tag.
TEST_F(QueryTagsTest, AnswersIdenticalTagsOnce) {
    source.statsValue = 4.0f;
    const QString page = processed(QStringLiteral(
        "STAT$RAIN:TOTAL:THISMONTH$ STAT$RAIN:MAX:THISMONTH$ STAT$RAIN:TOTAL:THISMONTH$"));
    EXPECT_EQ(page, QStringLiteral("4.00 4.00 4.00"));
    EXPECT_EQ(source.queries.size(), 2u);
    EXPECT_EQ(source.settingsReads, 1);
}

// The pass stops at the DATE tag, so the humidity after it is never asked for and its tag stays in
// the page. The last temperature tag is still replaced, because the first answer went to each copy
// at once, before the stop.
TEST_F(QueryTagsTest, ATagWithoutTimeInItsFourthFieldEndsThePass) {
    source.current = {{1, 12.3f}, {9, 81.0f}};
    const QString page = processed(QStringLiteral(
        "STAT$TEMPERATURE:CURRENT$ STAT$TEMPERATURE:MAX:TODAY:DATE$ STAT$EXTHUMIDITY:CURRENT$ "
        "STAT$TEMPERATURE:CURRENT$"));
    // A tag answered before the stop is replaced wherever it stands.
    EXPECT_EQ(page, QStringLiteral("12.30 STAT$TEMPERATURE:MAX:TODAY:DATE$ "
                                   "STAT$EXTHUMIDITY:CURRENT$ 12.30"));
    EXPECT_EQ(source.currentAsked, std::vector<DataTypeCode>{1});
}

// The unclosed tag stays as written, with no error text in its place, and the answer given before
// it is kept.
TEST_F(QueryTagsTest, AnUnclosedTagEndsThePass) {
    source.current = {{1, 12.3f}};
    // The macro pass before this one replaces "RS$", so "24HRS$" arrives unclosed.
    EXPECT_EQ(processed(QStringLiteral("STAT$TEMPERATURE:CURRENT$ and STAT$TEMPERATURE:MAX:24H")),
              QStringLiteral("12.30 and STAT$TEMPERATURE:MAX:24H"));
}

// The request "oops" has no colon and gets the bad-tag text. The search has to go on behind that
// text: starting inside it, the STAT$ there would pair with the dollar sign of the temperature
// tag.
TEST_F(QueryTagsTest, ABadTagsAnswerIsNotReadAsTheStartOfAnotherTag) {
    // The bad-tag answer names "STAT$"; read again it would run to the next "$" and
    // swallow the good tag after it.
    source.current = {{1, 12.3f}};
    EXPECT_EQ(processed(QStringLiteral("STAT$oops$ then STAT$TEMPERATURE:CURRENT$ costs $5")),
              QStringLiteral("***Syntax Error - bad STAT$ tag. then 12.30 costs $5"));
}

// The closing $ must lie below place 4000000, counted when the search reaches the tag. The shorter
// answer before it saves 25 - 2 = 23 characters, so a $ written at 4000000 has moved to 3999977
// and counts, while one at 4000023 lands on 4000000 and does not.
TEST_F(QueryTagsTest, ATagMustCloseBeforeCharacterFourMillion) {
    struct Case {
        const char* name;
        qsizetype closeAt;     // where the tag's "$" lies in the page as written
        bool shortenedBefore;  // a tag before it is replaced by a shorter answer first
        bool answered;
    };
    // "STAT$EXTHUMIDITY:CURRENT$" (25 characters) becomes "81" (2): the limit applies
    // to the page with the tags before replaced.
    const std::vector<Case> cases = {
        {"closing just inside", 3999999, false, true},
        {"closing at the limit", 4000000, false, false},
        {"closing at the limit, moved inside by an earlier answer", 4000000, true, true},
        {"closing beyond what an earlier answer saves", 4000023, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTagSource s;
        s.current = {{1, 12.3f}, {9, 81.0f}};
        QueryTags t(s);
        const QString first =
            c.shortenedBefore ? QStringLiteral("STAT$EXTHUMIDITY:CURRENT$") : QString();
        const QString tag = QStringLiteral("STAT$TEMPERATURE:CURRENT$");
        // Fills the page so that the tag's last character falls on closeAt: the text before the
        // tag is closeAt - 24 characters long, as the tag has 25. The assertion below confirms the
        // place before the pass runs.
        const QString padding(c.closeAt - first.size() - (tag.size() - 1), u'.');
        QString page = first + padding + tag;
        ASSERT_EQ(page.lastIndexOf(u'$'), c.closeAt);
        t.processQueryTags(page);
        EXPECT_EQ(page.endsWith(QStringLiteral("12.30")), c.answered);
        // The earlier tag is replaced even when the later one lies beyond the limit. The full stop
        // after 81 is the first character of the padding.
        EXPECT_EQ(page.startsWith(QStringLiteral("81.")), c.shortenedBefore);
    }
}

TEST_F(QueryTagsTest, APageWithoutTagsIsLeftAsItIs) {
    for (const QString& text : {QString(), QStringLiteral("STAT"), QStringLiteral("$$$ STAT $"),
                                QStringLiteral("caf\u00e9 \u2014 STAT:$")}) {
        EXPECT_EQ(processed(text), text);
    }
    // Without a tag the settings are not even read, so a plain page costs the source nothing.
    EXPECT_EQ(source.settingsReads, 0);
}

}  // namespace
}  // namespace tagtest
