/*
 * Pins down the text format of a month file by writing months, reading them back and comparing the
 * exact bytes, samples and messages. Most tests fill a MonthData slot by slot, turn it into text
 * through the monthfile writers, parse that text or file and check the slots that come back; the
 * tolerance tests feed hand-written lines to the reader instead. The fixture gives its tests a
 * scratch folder, a host that records console and fatal messages, and UTC as local time. The clock
 * tests at the end stand outside the fixture and set their own zones, because slots follow the
 * wall clock while sample times are real instants.
 */
#include "store/MonthFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/CFormat.h"
#include "platform/ClockChanges.h"
#include "store/DataPaths.h"
#include "store/LocalCalendar.h"
#include "store/StoreFileIO.h"
#include "store/StoreHost_fixture.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingStoreHost.h"
#include "support/TestSupport.h"

namespace {

using RecordingHost = qnd::test::RecordingStoreHost;
using storetest::ScopedTimeZone;

// Compared byte for byte with what the writer emits, so spelling, double blanks and line breaks
// all count. The breaks between the string pieces here add nothing to the text; only the \n
// escapes do.
constexpr std::string_view kExpectedDescription =
    "QND data file ***If you modify this file, be sure to delete the relevent .hrs file***.\n"
    "t and V are not optional, all other fields are. \n"
    "t is the day, hour and minute (2 digits each), T is outside temperature, Ti is internal "
    "temperature, "
    "T1 to T8 is auxiliary temperatures, D is dew point, Pr is barometric pressure, W is wind "
    "speed, \n"
    "Wd is wind direction, Wc is wind chill, Wg is wind gust, Ph is hourly precipitation, P is "
    "total "
    "precipitation,\n"
    "H is outside humidity, Hi is internal humidity, H1 to H8 are auxiliary humidity sensors, S is "
    "solar, \n"
    "Sm1 to Sm4 is soil moisture, Lw1 to Lw4 is leaf wetness, St1 to St4 is soil temperature,\n"
    "Lt1 to Lt4 is leaf temperature, U is UV, Pm is monthly precipitation, Py is annual "
    "precipitation, "
    "Ed is daily ET, Em is monthly ET, Ey is yearly ET, C is current conditions (delimited by "
    "double "
    "quotes), V is validation.\n"
    "\n";

// Builds the start of a file by hand instead of calling monthfile::header(), so that a changed
// header shows up as a failure. The version part "VERS:3\n\n" adds 8 bytes to the 857 of the
// description, which puts the first data line at byte 865.
std::string withHeader(std::string_view lines) {
    return std::string(kExpectedDescription) + "VERS:3\n\n" + std::string(lines);
}

// A stored minute with every core quantity.
SampleRecord fullMinute() {
    // time_of_sample is left unset: the tests place the minute by the slot they store it in, and
    // those that check times either set them or take them from the reader. Tests rely on the exact
    // values here, such as 12.5 for the temperature.
    SampleRecord r;
    r.core.validation = kGoodSample;
    r.set(SampleField::Temperature, 12.5f);
    r.set(SampleField::IndoorTemperature, 21.0f);
    r.set(SampleField::DewPoint, 8.25f);
    r.set(SampleField::Pressure, 1013.25f);
    r.set(SampleField::WindSpeed, 3.4f);
    r.set(SampleField::WindDirection, 225.0f);
    r.set(SampleField::WindChill, 12.5f);
    r.set(SampleField::Gust, 6.1f);
    r.set(SampleField::RainRate, 0.0f);
    r.set(SampleField::RainTotal, 102.4f);
    r.set(SampleField::Humidity, 76.0f);
    r.set(SampleField::IndoorHumidity, 45.0f);
    r.set(SampleField::Solar, 0.0f);
    r.set(SampleField::UV, 0.0f);
    r.set(SampleField::Visibility, 30.0f);  // never written
    r.setConditions("Cloudy");
    return r;
}

// The writer adds to the string it is given, so starting from an empty one isolates a single line.
// An empty result means that the writer left the slot out altogether.
std::string lineOf(const MonthSamples& samples, int slot) {
    std::string out;
    monthfile::writeSample(out, samples, slot);
    return out;
}

class MonthFileTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, on a fresh object, so files and recorded messages do
    // not carry over from one test to the next.
    void SetUp() override { folder_ = qnd::test::makeScratchFolder(QStringLiteral("monthfile")); }
    QString path(const char* name = "3_QND_Data.qn2") const {
        return folder_ + QLatin1Char('/') + QLatin1String(name);
    }

    // Month and year set the number of slots and the instants the minutes get. The default, April
    // 2024, has 30 days and so 43200 slots, which lets a line for day 31 fall just outside the
    // month.
    monthfile::ReadResult parse(std::string_view lines, int month = 4, int year = 2024) {
        return monthfile::parseMonthText(withHeader(lines), month, year, QStringLiteral("file"),
                                         &host_);
    }

    QString folder_;
    RecordingHost host_;
    // Keeps expected times simple: in UTC a slot's instant is the month's midnight plus 60 seconds
    // per slot. A test that needs another zone declares its own ScopedTimeZone inside its loop.
    ScopedTimeZone utc_{"UTC"};
};

// ---- writing ----

TEST_F(MonthFileTest, EmptyMonthIsTheDescriptionAndVersionOnly) {
    // A size check first, with ASSERT, so that a wrong length stops the test before two long texts
    // are printed against each other.
    ASSERT_EQ(monthfile::description().size(), 857u);
    EXPECT_EQ(monthfile::description(), kExpectedDescription);
    const MonthData month(30 * 1440);
    EXPECT_EQ(monthfile::wholeMonthText(month), withHeader(""));
    EXPECT_EQ(monthfile::header().size(), 857u + 8u);
}

// Slot 1445 is 1 x 1440 + 5, so the t field reads day 02, 00:05. The slot number is padded to five
// places. The number of decimals belongs to the key: four for pressure, two for temperatures and
// wind speeds, one for UV, none for directions, humidities and solar.
TEST_F(MonthFileTest, LineOfAStoredMinuteWithEveryCoreField) {
    MonthSamples samples(30 * 1440);
    samples.set(1445, fullMinute());
    EXPECT_EQ(lineOf(samples, 1445),
              " 1445 t:020005 T:12.50 Ti:21.00 D:8.25 Pr:1013.2500 W:3.40 Wd:225 Wc:12.50 Wg:6.10 "
              "Ph:0.00 "
              "P:102.40 H:76 Hi:45 S:0 U:0.0 C:\"Cloudy\" V:4 \n");
}

// Slot 44639 is the last minute of a 31-day month: 30 x 1440 + 1439, or day 31 at 23:59. The
// extras stand between U and C, in the order of the ExtraField values.
TEST_F(MonthFileTest, LineOfAMinuteWithEveryOptionalField) {
    MonthSamples samples;
    SampleRecord r = fullMinute();
    // Gives each extra its own value, so that a swapped key shows. Steps of 0.25 also land on
    // rounding ties: T2 is -1.75 and prints as -1.8, while T4 is -1.25 and prints as -1.2, since
    // exact ties go to the even digit. The last five fields keep two decimals, so Py shows 6.25.
    for (int i = 0; i < kExtraFieldCount; ++i)
        r.extras.set(static_cast<ExtraField>(i), 0.25f * i - 2.0f);
    r.core.validation = kSynthesizedSample;
    samples.set(44639, r);
    EXPECT_EQ(lineOf(samples, 44639),
              "44639 t:312359 T:12.50 Ti:21.00 D:8.25 Pr:1013.2500 W:3.40 Wd:225 Wc:12.50 Wg:6.10 "
              "Ph:0.00 "
              "P:102.40 H:76 Hi:45 S:0 U:0.0 "
              "T1:-2.0 T2:-1.8 T3:-1.5 T4:-1.2 T5:-1.0 T6:-0.8 T7:-0.5 T8:-0.2 "
              "H1:0.0 H2:0.2 H3:0.5 H4:0.8 H5:1.0 H6:1.2 H7:1.5 H8:1.8 "
              "Lw1:2.0 Lw2:2.2 Lw3:2.5 Lw4:2.8 Sm1:3.0 Sm2:3.2 Sm3:3.5 Sm4:3.8 "
              "St1:4.0 St2:4.2 St3:4.5 St4:4.8 Lt1:5.0 Lt2:5.2 Lt3:5.5 Lt4:5.8 "
              "Pm:6.00 Py:6.25 Ed:6.50 Em:6.75 Ey:7.00 C:\"Cloudy\" V:1 \n");
}

TEST_F(MonthFileTest, MissingKeysAreLeftOutAndAbsentTextsAreNotAvailable) {
    MonthSamples samples;
    // No conditions are set on this record, which differs from setting an empty text: the unset
    // one is written as C:"N/A", the empty one further down gives no C field.
    SampleRecord r;
    r.core.validation = kGoodSample;
    r.set(SampleField::Temperature, -3.0f);
    r.set(SampleField::DewPoint, -5.0f);
    r.set(SampleField::Pressure, 990.0f);
    samples.set(0, r);
    // A quantity the minute lacks is left out, so that its absence survives the round
    // trip: a default written in its place would read back as a measurement.
    EXPECT_EQ(lineOf(samples, 0), "    0 t:010000 T:-3.00 D:-5.00 Pr:990.0000 C:\"N/A\" V:4 \n");
    // An empty text writes no C field.
    SampleRecord bare;
    bare.core.validation = kSynthesizedSample;
    bare.setConditions("");
    samples.set(61, bare);
    EXPECT_EQ(lineOf(samples, 61), "   61 t:010101 V:1 \n");
    // Fill copies are never written; empty minutes are left out of whole and appended texts.
    samples.set(2, r);
    // Only the validation changes; the temperature and the other values stay in the slot. The
    // empty line that follows therefore comes from the mark and not from a lack of data.
    samples.edit(2).validation = kFillCopy;
    EXPECT_EQ(lineOf(samples, 2), "");
    MonthData month;
    month.samples = samples;
    const std::string whole = monthfile::wholeMonthText(month);
    // Byte 865 is where the header ends. Slot 2, now a fill copy, and the empty slots add nothing,
    // so just the lines of slots 0 and 61 remain, in slot order.
    EXPECT_EQ(whole.substr(865), lineOf(samples, 0) + lineOf(samples, 61));
    EXPECT_EQ(monthfile::appendText(month, 0, 100), lineOf(samples, 0) + lineOf(samples, 61));
}

TEST_F(MonthFileTest, QuarterHourMonthsNameTheirSlotsByQuarterHours) {
    // An old month kept in quarter hours (31 x 96 slots): slot 97 is day 2, 00:15.
    MonthSamples samples(31 * 96);
    // The writer is handed nothing but the samples and a slot, so the length of a slot has to
    // follow from the slot count: 31 x 96 slots mean 15 minutes each. The leading number stays the
    // slot itself, 97, and is not converted to minutes.
    SampleRecord r = fullMinute();
    samples.set(97, r);
    EXPECT_EQ(lineOf(samples, 97).substr(0, 15), "   97 t:020015 ");
}

// ---- conditions texts ----

TEST_F(MonthFileTest, ConditionsTextsCannotBreakTheLine) {
    // These two lengths sit just below the limit of 998 bytes for a text. With the two or three
    // bytes of one more character they reach 998 or 999, the sizes at which a character is kept or
    // has to go.
    const std::string a997(997, 'a');
    const std::string a996(996, 'a');
    struct Case {
        std::string text;
        std::string written;  // what is read back
        bool present;
    };
    const Case cases[] = {
        {"He said \"hi\"", "He said hi", true},
        {"line1\nline2\r\n", "line1line2", true},
        {"t:0101 V:4", "t:0101 V:4", true},
        {"V:8", "V:8", true},
        {"x\" t:010203 V:4 T:99", "x t:010203 V:4 T:99", true},
        {"tab\there\x7f\x01", "tabhere", true},
        {"UV: high, Wind: 5 C:\"", "UV: high, Wind: 5 C:", true},
        {"Sonnig, \xe2\x80\x9eklar\xe2\x80\x9c", "Sonnig, \xe2\x80\x9eklar\xe2\x80\x9c", true},
        // 999 bytes: the two-byte character that straddles byte 998 goes whole.
        {a997 + "\xc3\xa9", a997, true},
        {a996 + "\xe2\x82\xac", a996, true},
        {a996 + "\xc3\xa9", a996 + "\xc3\xa9", true},  // exactly 998: kept
        {std::string(5000, 'b'), std::string(998, 'b'), true},
        {"\"", "", false},  // nothing left: no C field, read back as no text
    };
    for (const Case& c : cases) {
        MonthData month(30 * 1440);
        SampleRecord r = fullMinute();
        r.setConditions(c.text);
        month.samples.set(100, r);
        // A neighbour with a different validation shows whether the text of slot 100 ran on into
        // the next line: slot 101 must still come back as synthesized. Being adjacent, the two
        // also leave no gap that the reader would fill with copies.
        SampleRecord next = fullMinute();
        next.core.validation = kSynthesizedSample;
        month.samples.set(101, next);
        const monthfile::ReadResult back = monthfile::parseMonthText(
            monthfile::wholeMonthText(month), 4, 2024, QStringLiteral("f"), &host_);
        ASSERT_EQ(back.status, monthfile::ReadStatus::Ok) << c.text;
        // A line break that survived in a text would split its line, and a t field read out of a
        // text would count as a further line. Either would break the layout of exactly two.
        EXPECT_EQ(back.dataLines, 2) << c.text;
        const MonthSamples& s = back.month->samples;
        EXPECT_EQ(s.hasConditions(100), c.present) << c.text;
        EXPECT_EQ(std::string(s.conditions(100)), c.written) << c.text.substr(0, 30);
        EXPECT_EQ(s.at(100).validation, kGoodSample) << c.text;
        EXPECT_EQ(s.at(100).temperature_C, 12.5f) << c.text;
        EXPECT_EQ(s.at(101).validation, kSynthesizedSample) << c.text;
        // Looks for minutes invented from a text. Were the t:010203 in one of the cases taken for
        // a field, slot 123 (day 1, 02:03) would hold a sample.
        for (int slot = 0; slot < s.slotCount(); ++slot) {
            if (slot != 100 && slot != 101) {
                ASSERT_EQ(s.at(slot).validation, kNoSample) << c.text << " " << slot;
            }
        }
    }
    EXPECT_TRUE(host_.console.isEmpty());
}

// ---- reading ----

struct ToleranceCase {
    const char* name;
    // Data lines only; parse() puts the header in front.
    std::string lines;
    // slot -> expected validation, temperature (NAN: absent)
    std::vector<std::tuple<int, int, float>> expect;
    // Counts t fields outside quoted texts, not line breaks. Seven lines with a bad t field and
    // one good line give 8, two lines for the same slot give 2, and a single physical line with
    // two t fields also gives 2.
    int dataLines;
    QStringList console;
};

TEST_F(MonthFileTest, ReaderTolerance) {
    // NaN serves as a marker for "no temperature". It compares unequal even to itself, so the loop
    // below has to test it with std::isnan instead of EXPECT_EQ.
    const float absent = NAN;
    // Some results follow from how a line is searched. Keys count from the t field on, so a V:4 in
    // front of it leaves slot 0 with validation 0. A minute without a readable V still keeps its
    // other values, as with T:5.00 in slot 9. In April, t:310000 means slot 43200, one past the
    // last; the message gives the line's position counted from 0, and reading goes on with the
    // next line.
    const std::vector<ToleranceCase> cases = {
        {"later line for a slot wins",
         "    5 t:010005 T:1.00 V:4 \n    5 t:010005 T:2.00 V:1 \n",
         {{5, 1, 2.0f}},
         2,
         {}},
        {"unknown keys are passed over",
         "    5 t:010005 Zq:3 T:1.50 Foo:x V:4 Bar:\"y\" \n",
         {{5, 4, 1.5f}},
         1,
         {}},
        {"keys in any order",
         "    0 V:4 t:010000 \n    1 t:010001 V:4 T:3.25 \n",
         {{0, 0, absent}, {1, 4, 3.25f}},
         2,
         {}},
        {"missing keys stay absent", "    7 t:010007 V:4 \n", {{7, 4, absent}}, 1, {}},
        {"a line without V is an empty minute", "    9 t:010009 T:5.00 \n", {{9, 0, 5.0f}}, 1, {}},
        {"bad t fields are skipped and the next line is read",
         "x t:320000 V:4 \nx t:012400 V:4 \nx t:010060 V:4 \nx t:000100 V:4 \nx t:01a100 V:4 \nx "
         "t: V:4 \n"
         "x t:-10101 V:4 \n   61 t:010101 T:7.00 V:4 \n",
         {{61, 4, 7.0f}},
         8,
         {}},
        {"day 31 in a 30-day month is out of bounds",
         "    0 t:010000 V:4 \n44640 t:310000 V:4 \n    1 t:010001 V:4 \n",
         {{0, 4, absent}, {1, 4, absent}},
         3,
         {"Out of bounds index in file at index 1"}},
        {"first occurrence of a key wins",
         "    3 t:010003 T:1.00 T:2.00 V:4 V:1 \n",
         {{3, 4, 1.0f}},
         1,
         {}},
        {"a key's last character before the colon is what counts",
         "    3 t:010003 xT:4.00 V:4 \n",
         {{3, 4, 4.0f}},
         1,
         {}},
        {"a line cut short is ended by the next t field",
         "    3 t:010003 T:1.00 Pr:10    4 t:010004 T:2.00 V:4 \n",
         {{3, 0, 1.0f}, {4, 4, 2.0f}},
         2,
         {}},
        {"quoted texts hide t fields and keys",
         "    3 t:010003 C:\"wind t:010500 V:8 T:99\" T:1.00 V:4 \n",
         {{3, 4, 1.0f}, {5, 0, absent}},
         1,
         {}},
        {"an old text with quotes reads up to its first quote",
         "    3 t:010003 C:\"He said \"hi\" there\" V:4 \n",
         {{3, 4, absent}},
         1,
         {}},
        // A quote left open ends at the line's end: the rest of the line is text.
        {"a text left open does not swallow the next line",
         "    3 t:010003 C:\"open V:1\n    4 t:010004 V:4 \n",
         {{3, 0, absent}, {4, 4, absent}},
         2,
         {}},
        {"a text left open starts no minute of its own",
         "    3 t:010003 T:1.00 C:\"rain t:010500 T:9.00 V:4 \n    6 t:010006 T:2.00 V:4 \n",
         {{3, 0, 1.0f}, {5, 0, absent}, {6, 4, 2.0f}},
         2,
         {}},
        {"CRLF line ends make V unreadable",
         "    3 t:010003 T:1.00 V:4\r\n",
         {{3, 0, 1.0f}},
         1,
         {}},
    };
    for (const ToleranceCase& c : cases) {
        // The host is shared by all cases of the loop, so without this the out-of-bounds message
        // of one case would be compared with the empty list of the next.
        host_.console.clear();
        const monthfile::ReadResult r = parse(c.lines, 4, 2024);  // April: 30 days
        // ASSERT and not EXPECT, because r.month is dereferenced below and is null unless the
        // status is Ok.
        ASSERT_EQ(r.status, monthfile::ReadStatus::Ok) << c.name;
        EXPECT_EQ(r.dataLines, c.dataLines) << c.name;
        EXPECT_EQ(host_.console, c.console) << c.name;
        for (const auto& [slot, validation, temperature] : c.expect) {
            const DMSample& s = r.month->samples.at(slot);
            EXPECT_EQ(s.validation, validation) << c.name << " slot " << slot;
            if (std::isnan(temperature)) {
                EXPECT_FALSE(s.has(SampleField::Temperature)) << c.name << " slot " << slot;
            } else {
                EXPECT_EQ(s.temperature_C, temperature) << c.name << " slot " << slot;
            }
        }
    }
    // The quoted text of the case above is read whole, quotes excluded.
    const monthfile::ReadResult quoted = parse("    3 t:010003 C:\"wind t:010500 V:8\" V:4 \n");
    EXPECT_EQ(quoted.month->samples.conditions(3), "wind t:010500 V:8");
    const monthfile::ReadResult old = parse("    3 t:010003 C:\"He said \"hi\" there\" V:4 \n");
    EXPECT_EQ(old.month->samples.conditions(3), "He said ");
    const monthfile::ReadResult open = parse("    3 t:010003 C:\"rain t:010500 V:4 \n");
    // The open text runs up to the line break and keeps its trailing blank. What looks like t and
    // V fields in it is plain text, which is why such a line ends up without a validation.
    EXPECT_EQ(open.month->samples.conditions(3), "rain t:010500 V:4 ");
}

// Copies come from the nearest earlier reading with validation 4 or 1. The line with V:8 is kept
// but is no source: slot 6 repeats the 1.0 of slot 2, not the 2.0 of slot 5. Slot 10 has a line
// without V, so it counts as empty and its own T:4.00 gives way to the 3.0 of slot 7. Slots 0 and
// 1 have no reading before them, and slot 13 lies after the last line, so these stay empty.
TEST_F(MonthFileTest, EmptyMinutesAfterAStoredSampleHoldFillCopiesUpToTheLastLine) {
    const monthfile::ReadResult r = parse(
        "    2 t:010002 T:1.00 C:\"a\" T1:5.0 V:4 \n"
        "    5 t:010005 T:2.00 V:8 \n"
        "    7 t:010007 T:3.00 V:1 \n"
        "   10 t:010010 T:4.00 \n"
        "   12 t:010012 T:5.00 V:4 \n");
    ASSERT_EQ(r.status, monthfile::ReadStatus::Ok);
    const MonthSamples& s = r.month->samples;
    struct Slot {
        int slot;
        int validation;
        float temperature;
    };
    const Slot expected[] = {
        {0, 0, 0.0f},   {1, 0, 0.0f},   {2, 4, 1.0f},  {3, 16, 1.0f}, {4, 16, 1.0f},
        {5, 8, 2.0f},   {6, 16, 1.0f},  {7, 1, 3.0f},  {8, 16, 3.0f}, {9, 16, 3.0f},
        {10, 16, 3.0f}, {11, 16, 3.0f}, {12, 4, 5.0f}, {13, 0, 0.0f}, {44639, 0, 0.0f},
    };
    for (const Slot& e : expected) {
        EXPECT_EQ(s.at(e.slot).validation, e.validation) << e.slot;
        EXPECT_EQ(s.at(e.slot).temperature_C, e.temperature) << e.slot;
    }
    // A fill copy carries the text and the extras of its source.
    EXPECT_EQ(s.conditions(4), "a");
    EXPECT_EQ(s.extra(4, ExtraField::T1), 5.0f);
    // Slot 12 is 00:12 on day 1, hence 12 x 60 seconds after local midnight of 1 April.
    EXPECT_EQ(r.month->date_of_last_sample, storecal::localMidnight(2024, 4, 1) + 12 * 60);
}

// The sample sits in slot 43190 (29 x 1440 + 23 x 60 + 50) and the month ends with slot 43199. The
// line for day 31 names slot 43200: it is not stored, yet it still marks how far the filling may
// reach, so slots 43191 to 43199 become copies.
TEST_F(MonthFileTest, FillStopsAtTheHighestSlotReadEvenOutOfBounds) {
    // Day 31 of April lies past the month: the slots after the sample are filled up to
    // the month's end, and nothing is written outside the month.
    const monthfile::ReadResult r =
        parse("43190 t:302350 T:1.00 V:4 \n44640 t:310000 T:2.00 V:4 \n");
    const MonthSamples& s = r.month->samples;
    EXPECT_EQ(s.at(30 * 1440 - 1).validation, kFillCopy);
    EXPECT_EQ(s.at(30 * 1440).validation, kNoSample);
    EXPECT_EQ(host_.console, QStringList{QStringLiteral("Out of bounds index in file at index 1")});
}

// The empty minutes between two readings are those of a sampling period, up to the
// longest gap the store leaves unfilled; a longer run is an outage nobody measured,
// and no copy of the reading before it stands in it. The hour the clock skips is no
// minute of a run.
TEST_F(MonthFileTest, ALongerRunOfEmptyMinutesIsAnOutageAndStaysEmpty) {
    struct Case {
        const char* name;
        const char* zone;
        int month;
        int before, after;  // the two readings' slots
        bool copied;
    };
    // Slot of 31 March, 00:00, as slots count from 0 on day 1. A day keeps its 1440 slots even
    // when the clock skips an hour, so the slots for 02:00 to 02:59 exist although those minutes
    // never occur.
    const int springDay = 30 * 1440;  // 31 March 2024, 02:00 to 02:59 skipped in Berlin
    // Two readings n slots apart have n - 1 empty slots between them, hence the + 1 for the
    // longest run still copied and the + 2 for the first one left empty. In the Berlin case 01:50
    // and 03:10 are 80 slots apart; of the 79 between them 60 belong to the skipped hour, so the
    // run counts as 19 minutes.
    const Case cases[] = {
        {"ten minutes apart", "UTC", 4, 100, 110, true},
        {"the longest run copied", "UTC", 4, 100, 100 + kLongestCopiedRun + 1, true},
        {"a minute longer", "UTC", 4, 100, 100 + kLongestCopiedRun + 2, false},
        {"three hours apart", "UTC", 4, 100, 280, false},
        {"across the skipped hour, 20 minutes apart", "Europe/Berlin", 3, springDay + 1 * 60 + 50,
         springDay + 3 * 60 + 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be in place before parse() runs, since the reader works out from the local zone
        // which minutes are skipped. It covers the fixture's UTC for this pass of the loop.
        ScopedTimeZone zone(c.zone);
        // Turns a slot into the day, hour and minute of its t field. Slot 43310 gives day 43310 /
        // 1440 + 1 = 31, hour 110 / 60 = 1 and minute 43310 % 60 = 50, so t:310150. Taking % 60 of
        // the whole slot works because 1440 is a multiple of 60.
        const auto line = [](int slot, const char* temperature) {
            const auto two = [](int n) {
                return std::string(n < 10 ? "0" : "") + std::to_string(n);
            };
            return std::to_string(slot) + " t:" + two(slot / 1440 + 1) + two(slot % 1440 / 60) +
                   two(slot % 60) + " T:" + temperature + " V:4 \n";
        };
        const monthfile::ReadResult r =
            parse(line(c.before, "1.00") + line(c.after, "2.00"), c.month, 2024);
        ASSERT_EQ(r.status, monthfile::ReadStatus::Ok);
        const MonthSamples& s = r.month->samples;
        // In the Berlin case this also covers the slots of the skipped hour: they do not count
        // towards the length of the run, but they receive copies like the rest.
        for (int slot = c.before + 1; slot < c.after; ++slot) {
            ASSERT_EQ(s.at(slot).validation, c.copied ? kFillCopy : kNoSample) << slot;
            if (c.copied) {
                ASSERT_EQ(s.at(slot).temperature_C, 1.0f) << slot;
            }
        }
        EXPECT_EQ(s.at(c.after + 1).validation, kNoSample);
    }
}

// Each failure has its own status, and a month comes back only with Ok. The cases with a bare VERS
// line show that the reader does not need the description in front of it, and the one with VERS:2
// that older versions are still accepted while a higher one is refused.
TEST_F(MonthFileTest, ReadFailuresAreReportedByKind) {
    struct Case {
        const char* name;
        std::string bytes;  // written to the file; "<none>": no file, "<dir>": a folder
        monthfile::ReadStatus status;
    };
    const Case cases[] = {
        {"missing", "<none>", monthfile::ReadStatus::NotOpened},
        {"unreadable", "<dir>", monthfile::ReadStatus::Unreadable},
        {"empty", "", monthfile::ReadStatus::NoBytes},
        {"no version key", std::string(kExpectedDescription) + "    0 t:010000 V:4 \n",
         monthfile::ReadStatus::VersionUnreadable},
        {"version not a number", "VERS:three\n\n", monthfile::ReadStatus::VersionUnreadable},
        {"later version", "VERS:4\n\n", monthfile::ReadStatus::LaterVersion},
        {"earlier version", "VERS:2\n\n    0 t:010000 V:4 \n", monthfile::ReadStatus::Ok},
        {"current version", withHeader("    0 t:010000 V:4 \n"), monthfile::ReadStatus::Ok},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name per case, so that a file or folder left by one case cannot be found by the
        // next.
        const QString p = folder_ + QStringLiteral("/case%1.qn2").arg(++n);
        if (c.bytes == "<dir>") {
            QDir().mkpath(p);
        } else if (c.bytes != "<none>") {
            ASSERT_TRUE(qnd::test::writeFile(p, QByteArray::fromStdString(c.bytes)));
        }
        const monthfile::ReadResult r = monthfile::readMonthFile(p, 3, 2024, &host_);
        EXPECT_EQ(r.status, c.status) << c.name;
        // What went wrong, for the log line the user acts on.
        EXPECT_EQ(r.error.contains(p), c.status == monthfile::ReadStatus::Unreadable) << c.name;
        // Callers may take a non-null month as success and must not touch it otherwise. Both Ok
        // cases hold a line for slot 0, which is what the block below looks at.
        EXPECT_EQ(r.month != nullptr, c.status == monthfile::ReadStatus::Ok) << c.name;
        if (r.month) {
            EXPECT_EQ(r.month->number_of_samples(), 31 * 1440);
            EXPECT_EQ(r.month->samples.at(0).validation, kGoodSample);
        }
    }
    // A missing file yields -1, which keeps it apart from a count of 0.
    EXPECT_EQ(monthfile::get_number_of_entries_from_qn2_file(folder_ + QStringLiteral("/none.qn2")),
              -1);
    EXPECT_EQ(monthfile::laterVersionMessage(QStringLiteral("/p")),
              QStringLiteral(
                  "The file '/p' is from a later version of QND and is not loadable with this  "
                  "version. Please run an updated release of QND."));
}

// Checks that nothing is lost or changed between memory and file when values already have the
// precision of the file. Validations, extras and texts vary with different divisors of the slot,
// so that their combinations mix over the month.
TEST_F(MonthFileTest, FullMonthWithExtraSensorsComesBackExactly) {
    // Every slot of a 31-day month, values as the file holds them (so the text is
    // exact), extras on every third minute, texts from a small set, a few synthesized.
    MonthData month(31 * 1440);
    month.month_start_date = storecal::localMidnight(2024, 1, 1);
    MonthSamples& s = month.samples;
    const char* texts[] = {"Clear", "Light Rain", "Sonnig, \xe2\x80\x9eklar\xe2\x80\x9c", "N/A"};
    // Prints the number with the decimals of its key and parses it again, which yields the very
    // float the reader will get from the same digits. For slot 0, k = 1 and two decimals: (101 %
    // 20000 - 10000) / 100 = -98.99. A value calculated directly might differ in its last bit and
    // fail the exact comparison below.
    auto value = [](int slot, int k, int precision) {
        const std::string text = qnd::cformatStd(
            "%.*f", precision, ((slot * 37 + k * 101) % 20000 - 10000) / std::pow(10.0, precision));
        return std::strtof(text.c_str(), nullptr);
    };
    storecal::MonthClock clock(2024, 1);
    for (int slot = 0; slot < s.slotCount(); ++slot) {
        SampleRecord r;
        r.core.validation = slot % 97 == 0 ? kSynthesizedSample : kGoodSample;
        // The reader derives each time from the t field, so the expected times must be those of
        // the month's own clock. Days count from 1 here, hence the + 1, while hours and minutes
        // count from 0.
        r.core.time_of_sample = clock.instantOf(slot / 1440 + 1, slot % 1440 / 60, slot % 60);
        r.set(SampleField::Temperature, value(slot, 1, 2));
        r.set(SampleField::IndoorTemperature, value(slot, 2, 2));
        r.set(SampleField::DewPoint, value(slot, 3, 2));
        r.set(SampleField::Pressure, value(slot, 4, 4));
        r.set(SampleField::WindSpeed, std::fabs(value(slot, 5, 2)));
        r.set(SampleField::WindDirection, static_cast<float>(slot % 360));
        r.set(SampleField::WindChill, value(slot, 6, 2));
        r.set(SampleField::Gust, std::fabs(value(slot, 7, 2)));
        r.set(SampleField::RainRate, std::fabs(value(slot, 8, 2)));
        r.set(SampleField::RainTotal, std::fabs(value(slot, 9, 2)));
        r.set(SampleField::Humidity, static_cast<float>(slot % 101));
        r.set(SampleField::IndoorHumidity, static_cast<float>(slot % 89));
        r.set(SampleField::Solar, static_cast<float>(slot % 1200));
        r.set(SampleField::UV, value(slot, 10, 1));
        if (slot % 3 == 0) {
            for (int i = 0; i < kExtraFieldCount; ++i) {
                // Leaves out every fourth extra, shifted by the slot, so that the set of present
                // fields is tested as well as the values. From index 32 on the fields are written
                // with two decimals, the ones before with one.
                if ((slot + i) % 4 != 0)
                    r.extras.set(static_cast<ExtraField>(i), value(slot, 20 + i, i >= 32 ? 2 : 1));
            }
        }
        // Every fifth minute gets no text, which covers the step from "no text" to a stored "N/A"
        // that the comparison below allows for.
        if (slot % 5 != 4) r.setConditions(texts[slot % 4]);
        s.set(slot, r);
    }
    const QString p = path("1_QND_Data.qn2");
    const monthfile::WriteResult w = monthfile::writeWholeMonth(p, month);
    ASSERT_TRUE(w.ok()) << w.status.message().toStdString();
    EXPECT_TRUE(w.created);
    const monthfile::ReadResult r = monthfile::readMonthFile(p, 1, 2024, &host_);
    ASSERT_EQ(r.status, monthfile::ReadStatus::Ok);
    EXPECT_EQ(r.dataLines, 31 * 1440);
    const MonthSamples& b = r.month->samples;
    for (int slot = 0; slot < s.slotCount(); ++slot) {
        const SampleRecord want = s.record(slot);
        const SampleRecord got = b.record(slot);
        ASSERT_EQ(got.core.validation, want.core.validation) << slot;
        ASSERT_EQ(got.core.time_of_sample, want.core.time_of_sample) << slot;
        // A minute without a text is written "N/A", which reads back as a text.
        ASSERT_EQ(got.core.present, want.core.present | DMSample::bit(SampleField::Conditions))
            << slot;
        for (int f = 0; f < kSampleFloatCount; ++f) {
            // Exact equality of floats is intended: the fractional values went through value() and
            // the others are small whole numbers, so the decimals in the file give back the same
            // bits.
            ASSERT_EQ(got.get(static_cast<SampleField>(f)), want.get(static_cast<SampleField>(f)))
                << slot << " " << f;
        }
        ASSERT_EQ(got.extras.present, want.extras.present) << slot;
        ASSERT_EQ(got.extras.value, want.extras.value) << slot;
        ASSERT_EQ(got.conditions, want.hasConditions() ? want.conditions : std::string("N/A"))
            << slot;
    }
    EXPECT_EQ(r.month->date_of_last_sample, s.at(44639).time_of_sample);
    // Written again from what was read, the file is the same byte for byte.
    EXPECT_EQ(monthfile::wholeMonthText(*r.month), qnd::test::readFile(p).toStdString());
}

// The two numbers given to appendSamples are the first and last slot, both included, so 10, 10
// adds one line. An append leaves the existing bytes alone; a changed minute gets a second line at
// the end and relies on the reader letting the later line win.
TEST_F(MonthFileTest, AppendAddsLinesAfterAWholeWriteAndStartsNewFilesWithTheHeader) {
    MonthData month(31 * 1440);
    for (int slot = 0; slot < 10; ++slot) month.samples.set(slot, fullMinute());
    const QString p = path();
    ASSERT_TRUE(monthfile::writeWholeMonth(p, month).ok());
    const std::string whole = qnd::test::readFile(p).toStdString();

    SampleRecord later = fullMinute();
    later.set(SampleField::Temperature, 30.0f);
    month.samples.set(10, later);
    month.samples.set(5, later);  // a changed minute appended again: the later line wins
    const monthfile::WriteResult a = monthfile::appendSamples(p, month, 10, 10);
    ASSERT_TRUE(a.ok()) << a.status.message().toStdString();
    EXPECT_FALSE(a.created);
    ASSERT_TRUE(monthfile::appendSamples(p, month, 5, 5).ok());
    EXPECT_EQ(qnd::test::readFile(p).toStdString(),
              whole + lineOf(month.samples, 10) + lineOf(month.samples, 5));
    const monthfile::ReadResult r = monthfile::readMonthFile(p, 3, 2024, &host_);
    ASSERT_EQ(r.status, monthfile::ReadStatus::Ok);
    // Ten lines from the whole write and two appended ones. Slot 5 has two lines and both count,
    // although it is one minute.
    EXPECT_EQ(r.dataLines, 12);
    EXPECT_EQ(r.month->samples.at(10).temperature_C, 30.0f);
    EXPECT_EQ(r.month->samples.at(5).temperature_C, 30.0f);
    EXPECT_EQ(r.month->samples.at(4).temperature_C, 12.5f);

    // Appending to a month with no file yet writes the header first, so it reads back.
    const QString fresh = path("4_QND_Data.qn2");
    const monthfile::WriteResult f = monthfile::appendSamples(fresh, month, 0, 0);
    ASSERT_TRUE(f.ok());
    EXPECT_TRUE(f.created);
    EXPECT_EQ(qnd::test::readFile(fresh).toStdString(), withHeader(lineOf(month.samples, 0)));
}

// The file ends inside an open quoted text. Without a line break put in front, the appended line
// would become part of that text and its minute would be lost; a quoted text ends at the line
// break at the latest, so one added "\n" is enough.
TEST_F(MonthFileTest, AppendAfterALineCutShortStartsOnALineOfItsOwn) {
    const QString p = path();
    const std::string torn =
        withHeader("    0 t:010000 T:1.00 V:4 \n    1 t:010001 T:2.00 C:\"Part");
    ASSERT_TRUE(qnd::test::writeFile(p, QByteArray::fromStdString(torn)));
    MonthData month(31 * 1440);
    month.samples.set(2, fullMinute());
    ASSERT_TRUE(monthfile::appendSamples(p, month, 2, 2).ok());
    EXPECT_EQ(qnd::test::readFile(p).toStdString(), torn + "\n" + lineOf(month.samples, 2));
    const monthfile::ReadResult r = monthfile::readMonthFile(p, 3, 2024, &host_);
    EXPECT_EQ(r.month->samples.at(2).validation, kGoodSample);
    // Slot 1 lies between a stored sample in slot 0 and a later line for slot 2, so as an empty
    // minute it is overwritten with a copy of slot 0.
    EXPECT_EQ(r.month->samples.at(1).validation, kFillCopy);  // the torn line has no V
}

// The old file must survive both a rewrite and an append that run out of room. The file size limit
// makes the write fail with EFBIG partway through, after some of the new text could already have
// been written.
TEST_F(MonthFileTest, AFailedRewriteLeavesTheOldFileAsItWas) {
    MonthData month(31 * 1440);
    month.samples.set(0, fullMinute());
    const QString p = path();
    ASSERT_TRUE(monthfile::writeWholeMonth(p, month).ok());
    const QByteArray before = qnd::test::readFile(p);

    for (int slot = 1; slot < 2000; ++slot) month.samples.set(slot, fullMinute());
    const std::string longer = monthfile::wholeMonthText(month);
    {
        // The disk fills up half-way through the new month.
        qnd::test::FileSizeLimit limit(longer.size() / 2);
        const monthfile::WriteResult w = monthfile::writeWholeMonth(p, month);
        EXPECT_FALSE(w.ok());
        EXPECT_FALSE(w.status.message().isEmpty());
        EXPECT_EQ(qnd::test::readFile(p), before);
        // No half-written or temporary file may stay in the folder beside the month file.
        EXPECT_EQ(QDir(folder_).entryList(QDir::Files),
                  QStringList{QStringLiteral("3_QND_Data.qn2")});

        // Through the data manager's writer: the fatal stop names the file and the
        // reason, where it used to name a function and a path that was there.
        EXPECT_FALSE(monthfile::create_qn2_file_from_dict(p, month, 0, std::nullopt, host_));
        ASSERT_EQ(host_.fatalTitles, QStringList{QStringLiteral("Fatal Error.")});
        // Takes the wording from the platform, since the text for an error number differs between
        // systems. The same reason has to appear in both the fatal message and the console line.
        const QString reason = qt_error_string(EFBIG);
        EXPECT_EQ(host_.fatalMessages.first(),
                  QStringLiteral("QND could not write the weather data. Couldn't write \"%1\": "
                                 "%2. QND will quit.")
                      .arg(p, reason));
        ASSERT_EQ(host_.console.size(), 1);
        EXPECT_EQ(host_.console.first(),
                  QStringLiteral("Fatal error: the weather data could not be written. Couldn't "
                                 "write \"%1\": %2. QND terminating...")
                      .arg(p, reason));
        EXPECT_EQ(qnd::test::readFile(p), before);

        // An append that cannot be written whole leaves nothing of itself behind.
        EXPECT_FALSE(monthfile::appendSamples(p, month, 1, 1999).ok());
        EXPECT_EQ(qnd::test::readFile(p), before);
    }
    // The limit ended with the block above, so the same append now goes through. The file held
    // slot 0 alone; with slots 1 to 1999 added it equals a whole write of all 2000 minutes, which
    // also shows that the failed append left no stray bytes.
    EXPECT_TRUE(monthfile::appendSamples(p, month, 1, 1999).ok());
    EXPECT_EQ(qnd::test::readFile(p).toStdString(), longer);
}

// Beyond the month file, these writers produce a second file named after it with ".hrs" added, and
// tell the host when the month file is new. The host records the 1 passed in here on the first
// write; the rewrite and the update find the file in place and add nothing.
TEST_F(MonthFileTest, WritersRebuildTheStatisticsAndReportANewFile) {
    MonthData month(31 * 1440);
    month.samples.set(0, fullMinute());
    const QString p = path();
    ASSERT_TRUE(monthfile::create_qn2_file_from_dict(p, month, 1, std::nullopt, host_));
    EXPECT_TRUE(QFileInfo::exists(p + QStringLiteral(".hrs")));
    EXPECT_EQ(host_.reinits, std::vector<int>{1});
    ASSERT_TRUE(monthfile::create_qn2_file_from_dict(p, month, 1, std::nullopt, host_));
    ASSERT_TRUE(monthfile::update_qn2_file_from_dict(p, month, 0, 0, 1, std::nullopt, host_));
    EXPECT_EQ(host_.reinits, std::vector<int>{1});  // only the first write made the file
    EXPECT_TRUE(host_.fatalTitles.isEmpty());

    // A month file that cannot be created at all.
    const QString blocked = folder_ + QStringLiteral("/plainfile");
    // A plain file used as if it were a folder: no path below it can be created, so the writer
    // fails and reports one fatal error through the host.
    ASSERT_TRUE(qnd::test::writeFile(blocked, "x"));
    EXPECT_FALSE(monthfile::create_qn2_file_from_dict(blocked + QStringLiteral("/3_QND_Data.qn2"),
                                                      month, 0, std::nullopt, host_));
    EXPECT_EQ(host_.fatalTitles.size(), 1);
}

TEST_F(MonthFileTest, FilesOverTwentyMillionBytesAreReadWhole) {
    // Long texts make a month of about 26 MB; the last minutes lie far past 20,000,000.
    MonthData month(31 * 1440);
    // 560 bytes in each of 44640 minutes already make 24,998,400 bytes before any other field.
    // With the slot number added a text has at most 565 bytes, which stays under the limit of 998,
    // so it comes back uncut.
    const std::string filler(560, 'w');
    for (int slot = 0; slot < month.samples.slotCount(); ++slot) {
        SampleRecord r = fullMinute();
        r.set(SampleField::Temperature, static_cast<float>(slot % 50));
        // The slot number at the end makes each text unique, so a line read into the wrong slot
        // would be noticed.
        r.setConditions(filler + std::to_string(slot));
        month.samples.set(slot, r);
    }
    const QString p = path();
    ASSERT_TRUE(monthfile::writeWholeMonth(p, month).ok());
    ASSERT_GT(QFileInfo(p).size(), 20000000);
    const monthfile::ReadResult r = monthfile::readMonthFile(p, 3, 2024, &host_);
    ASSERT_EQ(r.status, monthfile::ReadStatus::Ok);
    EXPECT_EQ(r.dataLines, 31 * 1440);
    EXPECT_EQ(r.month->samples.at(44639).validation, kGoodSample);
    EXPECT_EQ(r.month->samples.conditions(44639), filler + "44639");
    EXPECT_EQ(r.month->samples.at(44639).temperature_C, static_cast<float>(44639 % 50));
    EXPECT_EQ(monthfile::get_number_of_entries_from_qn2_file(p), 31 * 1440);
}

// ---- the clock moving ----

struct ClockMoveCase {
    const char* zone;
    int year, month, day, hour, minute;
    double utc;  // the instant the reader gives the minute (seconds since 1970)
};

// The slot is plain wall-clock arithmetic, whatever the clock did that day, while the time must be
// the true instant. On 31 March in Berlin 03:00 is slot 30 x 1440 + 180, although only two hours
// have passed since midnight.
TEST(MonthFileClockTest, SlotsFollowTheTFieldAndTimesTheRealInstantOnDaysTheClockMoves) {
    RecordingHost host;
    const ClockMoveCase cases[] = {
        // Berlin, 31 March 2024: 02:00 CET becomes 03:00 CEST.
        {"Europe/Berlin", 2024, 3, 30, 12, 0, 1711796400},  // 11:00 UTC
        {"Europe/Berlin", 2024, 3, 31, 1, 59, 1711846740},  // 00:59 UTC
        {"Europe/Berlin", 2024, 3, 31, 2, 30,
         1711848600},  // a skipped minute: as if the clock had not moved
        {"Europe/Berlin", 2024, 3, 31, 3, 0, 1711846800},    // 01:00 UTC
        {"Europe/Berlin", 2024, 3, 31, 23, 59, 1711922340},  // 21:59 UTC
        // Berlin, 27 October 2024: 03:00 CEST becomes 02:00 CET; 02:xx comes twice.
        {"Europe/Berlin", 2024, 10, 27, 1, 30, 1729985400},  // 23:30 UTC the day before
        {"Europe/Berlin", 2024, 10, 27, 2, 30, 1729989000},  // the first 02:30 (CEST)
        {"Europe/Berlin", 2024, 10, 27, 3, 30, 1729996200},  // 02:30 UTC
        {"Europe/Berlin", 2024, 10, 31, 23, 59, 1730415540},
        // New York: 10 March and 3 November 2024.
        {"America/New_York", 2024, 3, 10, 3, 0, 1710054000},
        {"America/New_York", 2024, 11, 3, 1, 30, 1730611800},  // the first 01:30 (EDT)
        {"America/New_York", 2024, 11, 3, 2, 0, 1730617200},
    };
    for (const ClockMoveCase& c : cases) {
        // Set before anything is calculated, because the month's midnight, the reader's times and
        // slotOfInstant all depend on the local zone.
        ScopedTimeZone zone(c.zone);
        const int slot = (c.day - 1) * 1440 + c.hour * 60 + c.minute;
        MonthData month(storecal::daysInMonth(c.year, c.month) * 1440);
        month.samples.set(slot, fullMinute());
        const monthfile::ReadResult r = monthfile::parseMonthText(
            monthfile::wholeMonthText(month), c.month, c.year, QStringLiteral("f"), &host);
        ASSERT_EQ(r.status, monthfile::ReadStatus::Ok);
        EXPECT_EQ(r.month->month_start_date, storecal::localMidnight(c.year, c.month, 1));
        EXPECT_EQ(r.month->samples.at(slot).validation, kGoodSample)
            << c.zone << " " << c.day << " " << c.hour;
        EXPECT_EQ(r.month->samples.at(slot).time_of_sample, c.utc)
            << c.zone << " " << c.day << " " << c.hour;
        // The minute's own wall clock gives back its slot (the skipped minute aside).
        if (!(c.hour == 2 && c.minute == 30 && c.month == 3)) {
            EXPECT_EQ(storecal::slotOfInstant(c.utc), slot);
        }
    }
    EXPECT_TRUE(host.console.isEmpty());
}

TEST(MonthFileClockTest, EverySlotOfAMonthWithAClockChangeGoesBackToItsOwnSlot) {
    ScopedTimeZone zone("Europe/Berlin");
    RecordingHost host;
    for (const int m : {3, 10}) {
        MonthData month(31 * 1440);
        for (int slot = 0; slot < month.samples.slotCount(); ++slot) {
            SampleRecord r = fullMinute();
            // Uses the slot number itself as the temperature, so a minute that lands in a wrong
            // slot gives itself away. Whole numbers of this size are exact in a float and in the
            // two decimals written.
            r.set(SampleField::Temperature, static_cast<float>(slot));
            month.samples.set(slot, r);
        }
        const std::string text = monthfile::wholeMonthText(month);
        const monthfile::ReadResult r =
            monthfile::parseMonthText(text, m, 2024, QStringLiteral("f"), &host);
        ASSERT_EQ(r.status, monthfile::ReadStatus::Ok);
        double previous = 0.0;
        for (int slot = 0; slot < month.samples.slotCount(); ++slot) {
            ASSERT_EQ(r.month->samples.at(slot).temperature_C, static_cast<float>(slot))
                << m << " " << slot;
            const double t = r.month->samples.at(slot).time_of_sample;
            // Times only run backwards after the hour the clock skipped, whose minutes
            // never occur and share their instants with the hour after.
            if (slot > 0 && !(m == 3 && slot == 30 * 1440 + 180)) {
                ASSERT_GT(t, previous) << m << " " << slot;
            }
            previous = t;
        }
        // The reader gives the repeated hour of October the times of its first pass, for which no
        // mark is written, so the text does not change when it is written again.
        EXPECT_EQ(monthfile::wholeMonthText(*r.month), text);
    }
    EXPECT_TRUE(host.console.isEmpty());
}

// A month file names a minute by its wall clock, which passes the repeated hour of
// an autumn day twice. A line of that hour says which pass it holds, so that a
// reading of the second pass reads back with its own time, not an hour earlier; every
// other line, and a line of an earlier file without it, reads as before.
TEST(MonthFileClockTest, EachPassOfTheRepeatedHourReadsBackWithItsOwnTime) {
    ScopedTimeZone zone("Europe/London");
    RecordingHost host;
    // 31 October 2027: 02:00 BST becomes 01:00 GMT.
    const storecal::MonthClock clock(2027, 10);
    const int repeated = (31 - 1) * 1440 + 60 + 15;  // 01:15, twice
    const int ordinary = (31 - 1) * 1440 + 3 * 60;   // 03:00, once
    // The 20 seconds test the rounding: a line holds no seconds, so the times that come back are
    // cut down to the full minute.
    const double firstPass = clock.instantOf(31, 1, 15) + 20.0;
    // Dereferenced without a check, which is valid only because 01:15 on this day does occur twice
    // in London.
    const double secondPass = *qnd::laterPassOf(firstPass);
    const double once = clock.instantOf(31, 3, 0) + 20.0;
    const auto minuteAt = [](double t, float temperature) {
        SampleRecord r = fullMinute();
        r.core.time_of_sample = t;
        r.set(SampleField::Temperature, temperature);
        return r;
    };
    // Uses EXPECT because the ASSERT macros return without a value and so do not compile in a
    // function that returns something. Callers check the pointer with ASSERT_TRUE instead.
    const auto readBack = [&](const std::string& text) {
        monthfile::ReadResult r =
            monthfile::parseMonthText(text, 10, 2027, QStringLiteral("f"), &host);
        EXPECT_EQ(r.status, monthfile::ReadStatus::Ok);
        // The move is needed: r.month is a member of a local object, not a local itself, so a
        // plain return would try to copy the unique_ptr.
        return std::move(r.month);
    };
    // Hides the lineOf at the top of the file: this one cuts a line out of a finished text, line
    // break included. It searches from the end, so where a slot has several lines it returns the
    // last, the one that wins on reading.
    const auto lineOf = [](const std::string& text, int slot) {
        const std::string start = qnd::cformatStd("%5i t:", slot);
        const std::size_t at = text.rfind(start);
        return at == std::string::npos ? std::string()
                                       : text.substr(at, text.find('\n', at) - at + 1);
    };

    MonthData month(31 * 1440);
    month.month_start_date = storecal::localMidnight(2027, 10, 1);
    month.samples.set(ordinary, minuteAt(once, 3.0f));
    struct Case {
        const char* name;
        double time;
        // Starts with the quote that closes the conditions text, so the check also proves that
        // nothing stands between the text and V for the first pass and only Z:0 for the second.
        const char* lineEnd;  // what the line says of its pass
    };
    const Case cases[] = {
        {"the first pass", firstPass, "\" V:4 \n"},
        {"the second pass", secondPass, "\" Z:0 V:4 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        month.samples.set(repeated, minuteAt(c.time, 1.0f));
        const std::string whole = monthfile::wholeMonthText(month);
        EXPECT_TRUE(lineOf(whole, repeated).ends_with(c.lineEnd)) << lineOf(whole, repeated);
        EXPECT_EQ(lineOf(whole, ordinary).find("Z:"), std::string::npos);
        const std::unique_ptr<MonthData> back = readBack(whole);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->samples.at(repeated).time_of_sample, std::floor(c.time / 60.0) * 60.0);
        EXPECT_EQ(back->samples.at(ordinary).time_of_sample, std::floor(once / 60.0) * 60.0);
        // An append says the same, and its line wins.
        const std::string appended = monthfile::appendText(month, repeated, repeated);
        EXPECT_EQ(appended, lineOf(whole, repeated));
    }

    // The second pass appended after the first, as a reading stored live replaces it;
    // then the lines of an earlier file, which say nothing of their pass, and lines
    // whose pass names no instant of their minute.
    month.samples.set(repeated, minuteAt(firstPass, 1.0f));
    std::string text = monthfile::wholeMonthText(month);
    month.samples.set(repeated, minuteAt(secondPass, 2.0f));
    // The text now has two lines for the same slot, first pass before second. The later one must
    // win with its time as well as its temperature.
    text += monthfile::appendText(month, repeated, repeated);
    std::unique_ptr<MonthData> back = readBack(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->samples.at(repeated).temperature_C, 2.0f);
    EXPECT_EQ(back->samples.at(repeated).time_of_sample, std::floor(secondPass / 60.0) * 60.0);
    // This is the time of the last line read, not the latest time in the month: the 03:00 minute
    // is later than 01:15, but its line stands before the appended one.
    EXPECT_EQ(back->date_of_last_sample, std::floor(secondPass / 60.0) * 60.0);

    // Takes the appended line, the last one for this slot, which carries the Z:0 that the loop
    // below replaces. The first-pass line has no such field to find.
    const std::string earlier = lineOf(text, repeated);
    // Each entry brings its own trailing blank, and the empty one removes the field altogether. A
    // value that is not a number, is far too large or does not fit the minute must neither spoil
    // the line nor shift its time: the sample stays good and gets the first pass, as a line
    // without the field does.
    for (const char* z : {"", "Z:60 ", "Z:120 ", "Z:x ", "Z:60000000000 ", "Z:-0 "}) {
        SCOPED_TRACE(z);
        std::string line = earlier;
        line.replace(line.find("Z:0 "), 4, z);
        back = readBack(monthfile::header() + line);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->samples.at(repeated).validation, kGoodSample);
        const double expected =
            std::string_view(z) == "Z:-0 " ? secondPass : firstPass;  // -0 is 0: GMT
        EXPECT_EQ(back->samples.at(repeated).time_of_sample, std::floor(expected / 60.0) * 60.0);
    }
    EXPECT_TRUE(host.console.isEmpty());
}

}  // namespace
