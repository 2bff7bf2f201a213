// The controller's texts, table by table: unit labels for every class of quantity
// and unit choice (and the "Bad Selector" text where none fits), how the
// locations' extremes make an axis range, and the ready-made texts: last rain,
// uptime, the report after a sleep, the maintenance schedule's date and text.

#include "core/controller/UnitTexts.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <map>

#include "core/clocklog_fixture.h"
#include "core/controller/DataBackup.h"
#include "core/controller/DisplayTexts.h"
#include "core/controller/MaintenanceSchedule.h"
#include "support/HostileEntries.h"
#include "support/TestSupport.h"

namespace {

/// The unit choice of every quantity: `all` unless `by` says otherwise.
UnitTexts::UnitLookup choices(int all, std::map<DataTypeCode, int> by = {}) {
    // Captures both arguments by value, because the returned function outlives this call. With
    // choices(0, {{5, 1}}) code 5 gives 1 and any other code gives 0.
    return [all, by](DataTypeCode code) {
        const auto it = by.find(code);
        return it == by.end() ? all : it->second;
    };
}

// Each lookup has its own fallback text naming the function, so a failing row also shows which
// lookup answered. The word after the last colon is fixed and does not carry the code.
const char* const kBadUnits = "Bad Selector to QNDController:getUnitsString:selector";
const char* const kBadDelta = "Bad Selector to QNDController:getUnitsDeltaString:selector";
const char* const kBadSpeech = "Bad Selector to QNDController:getUnitsStringSpeech:selector";
const char* const kBadAbs = "Bad Selector to QNDController:getUnitsStringAbs:selector";

// One row shared by the four label tables. The codes are written as plain numbers, and the row
// name says which quantity is meant.
struct UnitCase {
    const char* name;
    DataTypeCode code;
    int choice;  // the unit choice of every quantity
    // Held as UTF-8 because of the degree sign, so the tests convert it with fromUtf8; fromLatin1
    // would turn the sign into two characters.
    const char* text;
};

// GoogleTest builds the test's name from this, so names must be unique within a table and limited
// to letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<UnitCase>& p) {
    return p.param.name;
}

// Each lookup has its own suite class because a table is bound to its suite; the rows of one
// lookup cannot run against another.
class UnitsStringTest : public ::testing::TestWithParam<UnitCase> {};
TEST_P(UnitsStringTest, Label) {
    const UnitCase c = GetParam();
    EXPECT_EQ(UnitTexts::getUnitsString(c.code, choices(c.choice)), QString::fromUtf8(c.text));
}
// Rows with choice -1 show labels that do not depend on the choice. Others mark where a class
// ends: pressure takes 3 and 4 but not 5, and wind chill accepts 2 where the heat index does not.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitsStringTest,
    ::testing::Values(
        UnitCase{"leaf_wetness", 33, 0, ""}, UnitCase{"leaf_wetness_4", 36, 1, ""},
        UnitCase{"soil_moisture", 40, 1, "cb"}, UnitCase{"wind_run_km", 13, 0, "km"},
        UnitCase{"wind_run_miles", 13, 1, "Miles"}, UnitCase{"wind_run_nm", 13, 2, "NM's"},
        UnitCase{"wind_run_metres", 13, 3, "Metres"}, UnitCase{"wind_run_bad", 13, 4, kBadUnits},
        UnitCase{"humidity", 9, 1, "%"}, UnitCase{"indoor_humidity", 10, 0, "%"},
        UnitCase{"extra_humidity", 77, 0, "%"}, UnitCase{"rain_mm", 7, 0, "mm"},
        UnitCase{"rain_in", 8, 1, "in"}, UnitCase{"et_year_in", 66, 1, "in"},
        UnitCase{"cloud_base_metres", 16, 0, "Metres"}, UnitCase{"cloud_base_feet", 16, 1, "Feet"},
        UnitCase{"direction_degrees", 6, 0, "°"}, UnitCase{"direction_points", 6, 1, ""},
        UnitCase{"temperature_c", 1, 0, "°C"}, UnitCase{"dew_point_f", 2, 1, "°F"},
        UnitCase{"wind_chill_choice_2", 3, 2, "°F"}, UnitCase{"indoor_choice_3", 11, 3, "°F"},
        UnitCase{"heat_index_choice_2_has_none", 15, 2, kBadUnits},
        UnitCase{"extra_temperature_f", 80, 1, "°F"},
        UnitCase{"soil_temperature_choice_3_has_none", 90, 3, kBadUnits},
        UnitCase{"speed_kmh", 5, 0, "km/h"}, UnitCase{"gust_mph", 12, 1, "MPH"},
        UnitCase{"speed_knots", 5, 2, "Knots"}, UnitCase{"speed_ms", 12, 3, "m/s"},
        UnitCase{"speed_bad", 5, 7, kBadUnits}, UnitCase{"pressure_mb", 4, 0, "mb"},
        UnitCase{"pressure_inhg", 4, 1, "inHg"}, UnitCase{"pressure_choice_3", 4, 3, "inHg"},
        UnitCase{"pressure_hpa", 4, 4, "hPa"}, UnitCase{"pressure_bad", 4, 5, kBadUnits},
        UnitCase{"solar", 17, -1, "W/m^2"}, UnitCase{"uv", 18, -1, ""},
        UnitCase{"rain_24_hours_has_none", 14, 0, kBadUnits}),
    caseName);

TEST(UnitsStringTest, WindRunAndRainFollowTheirClassesChoice) {
    // Wind run follows the wind speed's choice, every rain total the rain rate's.
    EXPECT_EQ(UnitTexts::getUnitsString(13, choices(0, {{5, 1}})), QStringLiteral("Miles"));
    // Code 7 is set to 1 and everything else to 0, so a lookup that used code 63's own choice
    // would give mm instead.
    EXPECT_EQ(UnitTexts::getUnitsString(63, choices(0, {{7, 1}})), QStringLiteral("in"));
    EXPECT_EQ(UnitTexts::getUnitsStringAbs(64, choices(0, {{7, 1}})), QStringLiteral("inches"));
}

class UnitsDeltaTest : public ::testing::TestWithParam<UnitCase> {};
TEST_P(UnitsDeltaTest, Label) {
    const UnitCase c = GetParam();
    EXPECT_EQ(UnitTexts::getUnitsDeltaString(c.code, choices(c.choice)), QString::fromUtf8(c.text));
}
// These are the labels for a change per hour, so a speed in km/h becomes km/h/h. Wind chill has a
// plain label but none here, and must give this lookup's fallback.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitsDeltaTest,
    ::testing::Values(UnitCase{"solar", 17, -1, "W/m^2/h"}, UnitCase{"uv", 18, -1, "/h"},
                      UnitCase{"humidity", 9, 0, "%"}, UnitCase{"pressure_hpa", 4, 4, "hPA/h"},
                      UnitCase{"speed_knots", 5, 2, "Knots/h"},
                      UnitCase{"gust_knots", 12, 2, "Knots/h"}, UnitCase{"speed_ms", 5, 3, "m/s/h"},
                      UnitCase{"temperature_c", 1, 0, "°C/h"},
                      UnitCase{"dew_point_f", 2, 1, "°F/h"}, UnitCase{"speed_kmh", 5, 0, "km/h/h"},
                      UnitCase{"speed_mph", 5, 1, "MPH/h"}, UnitCase{"pressure_mb", 4, 0, "mb/h"},
                      UnitCase{"pressure_inhg", 4, 1, "inHg/h"}, UnitCase{"rain_mm", 7, 0, "mm/h"},
                      UnitCase{"rain_in", 7, 1, "in/h"}, UnitCase{"gust_kmh", 12, 0, kBadDelta},
                      UnitCase{"wind_chill", 3, 0, kBadDelta},
                      UnitCase{"temperature_choice_4", 1, 4, kBadDelta}),
    caseName);

class UnitsSpeechTest : public ::testing::TestWithParam<UnitCase> {};
TEST_P(UnitsSpeechTest, Words) {
    const UnitCase c = GetParam();
    EXPECT_EQ(UnitTexts::getUnitsStringSpeech(c.code, choices(c.choice)),
              QString::fromUtf8(c.text));
}
// Texts are compared character by character, spelling and spaces included, so any change to a
// spoken word has to be made here as well.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitsSpeechTest,
    ::testing::Values(UnitCase{"temperature_c", 1, 0, "degrees centigrade"},
                      UnitCase{"dew_point_f", 2, 1, "degrees faarenheit"},
                      UnitCase{"temperature_choice_3", 1, 3, "degrees faarenheit"},
                      UnitCase{"speed_kmh", 5, 0, "kilometres per hour"},
                      UnitCase{"speed_mph", 5, 1, "miles per hour"},
                      UnitCase{"speed_knots", 5, 2, "knots"},
                      UnitCase{"speed_ms", 5, 3, " meters per second"},
                      UnitCase{"pressure_mb", 4, 0, "millibars"},
                      UnitCase{"pressure_inhg", 4, 2, "inches of mercury"},
                      UnitCase{"pressure_hpa", 4, 4, "hectopascals"},
                      UnitCase{"gust", 12, 0, kBadSpeech}, UnitCase{"humidity", 9, 0, kBadSpeech}),
    caseName);

class UnitsAbsTest : public ::testing::TestWithParam<UnitCase> {};
TEST_P(UnitsAbsTest, Word) {
    const UnitCase c = GetParam();
    EXPECT_EQ(UnitTexts::getUnitsStringAbs(c.code, choices(c.choice)), QString::fromUtf8(c.text));
}
// This lookup answers for rain and evapotranspiration totals; a temperature, which the other three
// lookups know, falls through to the fallback text.
INSTANTIATE_TEST_SUITE_P(Table, UnitsAbsTest,
                         ::testing::Values(UnitCase{"rain_mm", 7, 0, "mm"},
                                           UnitCase{"total_in", 8, 1, "inches"},
                                           UnitCase{"et_today", 64, 0, "mm"},
                                           UnitCase{"temperature", 1, 0, kBadAbs}),
                         caseName);

// ---- Axis ranges ----

AxisRange::Location located(bool inUse, bool shown, float max, float min) {
    // Builds a location whose extremes come from a function, as the class asks for them by call.
    // Note the order of the arguments: maximum first, then minimum.
    AxisRange::Location l;
    l.inUse = inUse;
    l.shown = shown;
    l.extremes = [max, min] { return AxisRange::Extremes{max, min}; };
    return l;
}

TEST(AxisRangeTest, LocationsCountOnlyWhenInUseAndShown) {
    // One location of each kind: in use and shown, in use but hidden, shown but not in use. Their
    // ranges differ, so a result tells which one was read.
    const std::array<AxisRange::Location, 3> locations = {located(true, true, 20.0f, 5.0f),
                                                          located(true, false, 30.0f, -2.0f),
                                                          located(false, true, 40.0f, -9.0f)};

    AxisRange::Extremes e = AxisRange::forStation(locations[0]);
    EXPECT_FLOAT_EQ(e.max, 20.0f);
    EXPECT_FLOAT_EQ(e.min, 5.0f);
    e = AxisRange::forStation(located(false, true, 20.0f, 5.0f));
    // With nothing to draw the result is the pair of no-value bounds, not zero, which would be a
    // valid reading.
    EXPECT_FLOAT_EQ(e.max, AxisRange::kNoMax);
    EXPECT_FLOAT_EQ(e.min, AxisRange::kNoMin);

    // Location 2 is not shown on screen, but is drawn for the web; location 3 is not in use.
    e = AxisRange::forLocation(locations, 1, false);
    EXPECT_FLOAT_EQ(e.max, AxisRange::kNoMax);
    e = AxisRange::forLocation(locations, 1, true);
    EXPECT_FLOAT_EQ(e.max, 30.0f);
    // The web flag lifts the need to be shown, not the need to be in use, so location 3 still
    // gives no range.
    e = AxisRange::forLocation(locations, 2, true);
    EXPECT_FLOAT_EQ(e.min, AxisRange::kNoMin);
    // The index counts from 0, so 3 lies one past the last of the three locations and must give
    // the no-value bounds instead of reading beyond the array.
    e = AxisRange::forLocation(locations, 3, true);
    EXPECT_FLOAT_EQ(e.max, AxisRange::kNoMax);

    // On screen the drawn locations combine; for the web only the one asked for counts.
    e = AxisRange::aggregate(locations, 0, false);
    EXPECT_FLOAT_EQ(e.max, 20.0f);
    EXPECT_FLOAT_EQ(e.min, 5.0f);
    // For the web, aggregate takes the location at the index as it is: location 3 gives 40 and -9
    // here, although forLocation gave nothing for it.
    e = AxisRange::aggregate(locations, 2, true);
    EXPECT_FLOAT_EQ(e.max, 40.0f);
    EXPECT_FLOAT_EQ(e.min, -9.0f);

    const std::array<AxisRange::Location, 3> both = {located(true, true, 20.0f, 5.0f),
                                                     located(true, true, 30.0f, 8.0f),
                                                     located(true, true, 10.0f, -3.0f)};
    // The two ends may come from different locations: 30 is the largest of 20, 30 and 10, and -3
    // the smallest of 5, 8 and -3.
    e = AxisRange::aggregate(both, 0, false);
    EXPECT_FLOAT_EQ(e.max, 30.0f);
    EXPECT_FLOAT_EQ(e.min, -3.0f);
}

TEST(AxisRangeTest, TheOtherLocationsStayWithinTheNoValueBounds) {
    // A maximum far below and a minimum far above normal readings, the same in all three, so any
    // difference in the result comes from the index alone.
    const std::array<AxisRange::Location, 3> locations = {
        located(true, true, -20000.0f, 200000.0f), located(true, true, -20000.0f, 200000.0f),
        located(true, true, -20000.0f, 200000.0f)};
    // The first location's value passes through untouched, while the same value at index 1 is
    // replaced by the no-value bound.
    AxisRange::Extremes e = AxisRange::forLocation(locations, 0, false);
    EXPECT_FLOAT_EQ(e.max, -20000.0f);
    e = AxisRange::forLocation(locations, 1, false);
    EXPECT_FLOAT_EQ(e.max, AxisRange::kNoMax);
    EXPECT_FLOAT_EQ(e.min, AxisRange::kNoMin);
}

// ---- Display texts ----

TEST(DisplayTextsTest, LastRain) {
    // Without a date the text is N/A, and the amount of 3.0 is ignored.
    EXPECT_EQ(DisplayTexts::lastRainText(std::nullopt, false, 3.0f, QStringLiteral("mm")),
              QStringLiteral("N/A"));
    // The flag for today wins over the date, which is left out of the text. Amounts are given with
    // two decimals: 1.234 becomes 1.23, and 0.5 below becomes 0.50.
    EXPECT_EQ(DisplayTexts::lastRainText(QStringLiteral("5 Mar 2024"), true, 1.234f,
                                         QStringLiteral("mm")),
              QStringLiteral("Today (1.23 mm)"));
    EXPECT_EQ(
        DisplayTexts::lastRainText(QStringLiteral("3 Mar 2010"), false, 0.5f, QStringLiteral("in")),
        QStringLiteral("3 Mar 2010 (0.50 in)"));
}

TEST(DisplayTextsTest, Uptime) {
    EXPECT_EQ(DisplayTexts::uptimeText(0.0), QStringLiteral("0 days, 0 hours, 0 minutes"));
    // 90061 seconds are one day, one hour and 61 seconds; the odd second is dropped. The unit
    // words stay plural even for 1.
    EXPECT_EQ(DisplayTexts::uptimeText(86400.0 + 3600.0 + 61.0),
              QStringLiteral("1 days, 1 hours, 1 minutes"));
    // One second short of three days: parts are cut off, never rounded up, so it stays at 59
    // minutes.
    EXPECT_EQ(DisplayTexts::uptimeText(3 * 86400.0 - 1.0),
              QStringLiteral("2 days, 23 hours, 59 minutes"));
}

// One sleep, from from_s to to_s in seconds, with the sample interval. The count and the report
// are expected separately because they can differ.
struct WakeCase {
    const char* name;
    double from_s;
    double to_s;
    int sampleTime_s;
    int missed;
    const char* report;
};

class WakeReportTest : public ::testing::TestWithParam<WakeCase> {};
TEST_P(WakeReportTest, CountsTheTicksThatFellInTheSleep) {
    const WakeCase c = GetParam();
    // In the first row one tick was missed, yet the report says no updates: below a minute the
    // text does not use the count.
    EXPECT_EQ(DisplayTexts::missedUpdates(c.from_s, c.to_s, c.sampleTime_s), c.missed);
    EXPECT_EQ(DisplayTexts::wakeReport(c.from_s, c.to_s, c.sampleTime_s),
              QString::fromLatin1(c.report));
}
// All rows fit ticks 30 seconds after each multiple of the sample time, leaving out one at the
// start of the sleep and counting one at its end. From 0 to 630 with 600, the ticks 30 and 630
// give 2; from 630 to 1229, 630 is left out and 1230 is too late, giving 0. A sample time of 0
// gives 0 and must not be divided by. Minutes are cut off: 4000 seconds are 66.
INSTANTIATE_TEST_SUITE_P(
    Table, WakeReportTest,
    ::testing::Values(
        WakeCase{"under_a_minute", 0.0, 59.9, 600, 1,
                 "QND was asleep for 59 seconds and missed no updates."},
        WakeCase{"a_minute", 100.0, 160.0, 600, 0,
                 "QND was asleep for 1 minutes and missed 0 updates. Re-initializing."},
        WakeCase{"tick_at_the_wake", 0.0, 630.0, 600, 2,
                 "QND was asleep for 10 minutes and missed 2 updates. Re-initializing."},
        WakeCase{"tick_at_the_sleep", 630.0, 1229.0, 600, 0,
                 "QND was asleep for 9 minutes and missed 0 updates. Re-initializing."},
        WakeCase{"hour_at_five_minutes", 1000.0, 4600.0, 300, 12,
                 "QND was asleep for 60 minutes and missed 12 updates. Re-initializing."},
        WakeCase{"no_sample_time", 0.0, 4000.0, 0, 0,
                 "QND was asleep for 66 minutes and missed 0 updates. Re-initializing."}),
    [](const ::testing::TestParamInfo<WakeCase>& p) { return std::string(p.param.name); });

// ---- Maintenance schedule ----

TEST(MaintenanceScheduleTest, DatesAreReadAndMovedInTheirOwnForm) {
    // A date is compared by its day in the local time zone, so the zone is fixed. With UTC, 23:30
    // at -0200 is 01:30 on the following day.
    clocklog_test::ScopedTimeZone zone("UTC");
    EXPECT_TRUE(MaintenanceSchedule::isDueOn(QStringLiteral("2024-03-05 08:00:00 +0000"),
                                             QDate(2024, 3, 5)));
    // The day must match exactly; a date already past does not count as due.
    EXPECT_FALSE(MaintenanceSchedule::isDueOn(QStringLiteral("2024-03-05 08:00:00 +0000"),
                                              QDate(2024, 3, 6)));
    // The offset counts: 23:30 two hours west of UTC is the next day here.
    EXPECT_TRUE(MaintenanceSchedule::isDueOn(QStringLiteral("2024-03-05 23:30:00 -0200"),
                                             QDate(2024, 3, 6)));
    // An empty text, a word, a day that does not exist and a time without its offset. None is ever
    // due, and advancing returns the text unchanged, so an entry that cannot be read is not
    // overwritten with a made-up date.
    for (const char* bad : {"", "tomorrow", "2024-02-30 08:00:00 +0000", "2024-03-05 08:00:00"}) {
        EXPECT_FALSE(MaintenanceSchedule::isDueOn(QString::fromLatin1(bad), QDate(2024, 3, 5)))
            << bad;
        EXPECT_EQ(MaintenanceSchedule::advancedBy(QString::fromLatin1(bad), 6),
                  QString::fromLatin1(bad));
    }
    EXPECT_EQ(MaintenanceSchedule::advancedBy(QStringLiteral("2024-03-05 08:00:00 +0000"), 6),
              QStringLiteral("2024-09-05 08:00:00 +0000"));
    // A month without the day ends on its last day.
    EXPECT_EQ(MaintenanceSchedule::advancedBy(QStringLiteral("2023-08-31 08:00:00 +0000"), 6),
              QStringLiteral("2024-02-29 08:00:00 +0000"));
    // Three months from November cross the year's end, so the year has to move along with the
    // month.
    EXPECT_EQ(MaintenanceSchedule::advancedBy(QStringLiteral("2024-11-15 12:00:00 +0000"), 3),
              QStringLiteral("2025-02-15 12:00:00 +0000"));
}

TEST(MaintenanceScheduleTest, TheScheduleFilesText) {
    // Text that does not begin as RTF passes through as it is, line break included.
    EXPECT_EQ(MaintenanceSchedule::plainText("Check the gauge.\nOil the vane."),
              QStringLiteral("Check the gauge.\nOil the vane."));
    EXPECT_EQ(MaintenanceSchedule::plainText(
                  "{\\rtf1\\ansi\\ansicpg1252\\cocoartf949\n"
                  "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
                  "{\\colortbl;\\red255\\green255\\blue255;}\n"
                  "{\\*\\expandedcolortbl;;}\n"
                  "\\pard\\tx560\\ql\\f0\\fs24 \\cf0 Step 1:\\tab Clean the funnel\\par\n"
                  "Step 2:\\tab Check \\{levels\\} \\'e9t\\'e9 \\u8364? \\b bold \\b0 done.}"),
              QString::fromUtf8("Step 1:\tClean the funnel\nStep 2:\tCheck {levels} été € bold "
                                "done."));
}

// ---- Backup ----

TEST(DataBackupTest, ThePathNamesTheTimeAndTheBuildInEnglish) {
    // The hour and minute in the folder name are local time, so the expected 0905 holds in a fixed
    // zone alone.
    clocklog_test::ScopedTimeZone zone("UTC");
    // Sunday 3 March 2024, 09:05.
    EXPECT_EQ(DataBackup::backupPath(QStringLiteral("/home/u/Library/QNDData"), 1709456700.0),
              QStringLiteral("/home/u/Library/QNDData_Backup_Sun_03_Mar_2024_0905V210B1813"));
}

TEST(DataBackupTest, CountsAndCopiesEveryEntry) {
    const QString from = qnd::test::makeScratchFolder(QStringLiteral("backup-from"));
    // A neighbour of the source, not a folder inside it, so the copy does not add to what is being
    // counted and copied. It must not exist before the first copy.
    const QString to = from + QStringLiteral("-copy");
    ASSERT_TRUE(qnd::test::writeFile(from + QStringLiteral("/a.txt"), "a"));
    ASSERT_TRUE(qnd::test::writeFile(from + QStringLiteral("/Location1/2024/3.qn2"), "m"));
    ASSERT_TRUE(QDir().mkpath(from + QStringLiteral("/empty")));
    // Folders count as well as files: a.txt, Location1, 2024, 3.qn2 and empty make 5. The source
    // folder itself is not counted.
    EXPECT_EQ(DataBackup::countEntries(from), 5);
    // A folder that is not there gives no value, which keeps it apart from an empty folder's count
    // of 0.
    EXPECT_EQ(DataBackup::countEntries(from + QStringLiteral("/none")), std::nullopt);

    QStringList seen;
    DataBackup::Handler handler;
    handler.willProcessPath = [&](const QString& path) { seen.append(path); };
    // Answering false stops the copy at the first error, so the successful result below also means
    // that none was reported.
    handler.shouldProceedAfterError = [](const QString&, const QString&) { return false; };
    ASSERT_TRUE(DataBackup::copyFolder(from, to, handler));
    // As many paths are announced as countEntries found, which is what lets a caller show progress
    // as a share of the total.
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(qnd::test::readFile(to + QStringLiteral("/Location1/2024/3.qn2")), QByteArray("m"));
    EXPECT_TRUE(QDir(to + QStringLiteral("/empty")).exists());

    // A second copy to the same place is refused, not merged.
    QStringList errors;
    // The same handler is used again with this function replaced, so that the path of the refusal
    // is recorded.
    handler.shouldProceedAfterError = [&](const QString&, const QString& path) {
        errors.append(path);
        return false;
    };
    EXPECT_FALSE(DataBackup::copyFolder(from, to, handler));
    // A single error, and it names the target folder: the copy gives up there and does not go on
    // to the entries inside.
    EXPECT_EQ(errors, QStringList{to});
}

// A pipe without a writer would block its reader, and an endless device would never finish, so
// such entries have to be recognised by kind before they are opened.
TEST(DataBackupTest, APipeOrADeviceIsNotCopiedButReportedWithTheReason) {
    const QString from = qnd::test::makeScratchFolder(QStringLiteral("backup-odd"));
    const QString to = from + QStringLiteral("-copy");
    ASSERT_TRUE(qnd::test::writeFile(from + QStringLiteral("/a.txt"), "a"));
    const qnd::test::HostileEntries made =
        qnd::test::makeHostileEntries(from, QStringLiteral("x"), 10);
    // The checks below need a real pipe; if none could be made the test stops here with a clear
    // cause.
    ASSERT_FALSE(made.pipe.isEmpty());
    QStringList errors;
    DataBackup::Handler handler;
    // Answering true skips the entry and goes on, so the copy as a whole still succeeds.
    // willProcessPath is left unset, which copyFolder has to accept.
    handler.shouldProceedAfterError = [&](const QString& error, const QString& path) {
        errors.append(path + QStringLiteral(" | ") + error);
        return true;
    };
    ASSERT_TRUE(DataBackup::copyFolder(from, to, handler));
    // Fixes the order, the pipe before the device, and the wording. The second entry is a link,
    // but it is judged by what it leads to, a character device.
    EXPECT_EQ(errors,
              (QStringList{made.pipe + QStringLiteral(" | Skipped \"") + made.pipe +
                               QStringLiteral("\": it is a named pipe, not a regular file."),
                           made.zeroLink + QStringLiteral(" | Skipped \"") + made.zeroLink +
                               QStringLiteral("\": it is a character device, not a regular "
                                              "file.")}));
    EXPECT_EQ(qnd::test::readFile(to + QStringLiteral("/a.txt")), QByteArray("a"));
    // The file called huge is made with 10 bytes here, and the copy must have the same size.
    EXPECT_EQ(QFileInfo(to + QStringLiteral("/huge-x")).size(), 10) << "any size is kept";
    // Skipped entries leave nothing in the target, not even an empty file of the same name.
    EXPECT_FALSE(QFileInfo::exists(to + QStringLiteral("/pipe-x")));
    EXPECT_FALSE(QFileInfo::exists(to + QStringLiteral("/zero-x")));
}

}  // namespace
