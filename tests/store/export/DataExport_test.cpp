// The data export: the text of a fixture month in the C and German locales, read
// back by Python's csv module; which minutes and quantities it holds; the summary
// sentences; the suggested file names; a write that fails.

#include "store/export/DataExport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include "platform/SettingsCatalogue.h"
#include "store/DataManager_fixture.h"
#include "store/QueryDates.h"

namespace {

// Builds one small month on disk, starts a data manager on it and gives the exporter access to
// that manager. Tests that need other minutes replace the month file and the manager and keep the
// same exporter.
class DataExportTest : public dmtest::DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        // 10:00 to 10:09 on 5 March 2024, the first minutes of the month with a sample
        // (the minutes before hold none); 10:03 is empty (it loads as a copy of 10:02,
        // for display); 10:05 is void.
        std::vector<std::tuple<int, float, std::int32_t>> slots;
        // The temperature rises by one each minute from 10.25, so a value tells which minute it
        // came from. Quarters are exact in a float, so three decimals print as 10.250 with no
        // rounding.
        for (int minute = 0; minute < 10; ++minute) {
            if (minute == 3) continue;
            slots.emplace_back(slotOf(5, 10, minute), 10.25f + minute,
                               minute == 5 ? kVoidSample : kGoodSample);
        }
        // The month has to be on disk before startAt, because the manager loads it from there.
        writeMonthCoded(0, 2024, 3, slots);
        dm_ = startAt(0, at(2024, 3, 5, 12, 0));
        defaults_->setString(QStringLiteral("Location1"), QStringLiteral("Home"));
        // Only the first location stays in use. Locations count from 0 here, while the settings
        // key for its name counts from 1.
        setInUse(1, false);
        setInUse(2, false);
        // The exporter gets a lookup and not a pointer, so it reads dm_ at each call. That lets a
        // test reset dm_ and start a new manager without building the exporter again.
        exporter_ = std::make_unique<dataexport::DataExporter>(
            *defaults_, host_,
            [this](int location) { return location == 0 ? dm_.get() : nullptr; });
    }
    // The locale test changes the process-wide default locale. Putting it back here, and not at
    // the end of the test, also covers a test that an ASSERT left early.
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        DataManagerTest::TearDown();
    }

    // Asks for all eight items from the start minute up to, but not including, the end minute. The
    // creation time is fixed at 12:00:09 so that the title line can be compared as text.
    dataexport::Request request(double from, double to) const {
        dataexport::Request r;
        r.from = from;
        r.to = to;
        r.ticks.fill(true);
        r.createdAt = at(2024, 3, 5, 12, 0, 9);
        return r;
    }
    /// The rows of a tab-separated file as Python's csv module reads them.
    static QJsonArray rowsByPython(const QString& path) {
        // An independent reader shows that the file really splits into the expected fields. The
        // script opens the file with newline='' so that the csv module sees the line ends as
        // written, and it prints the rows as JSON, which keeps empty cells apart from missing
        // ones.
        QByteArray out;
        QByteArray err;
        const int rc = qnd::test::runProgram(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                            "    print(json.dumps(list(csv.reader(f, delimiter='\\t'))))\n"),
             path},
            {}, &out, &err);
        // ASSERT cannot be used in a function that returns a value. If Python fails, the output
        // does not parse and the array is empty, so the caller's check of the row count stops the
        // test.
        EXPECT_EQ(rc, 0) << err.toStdString();
        return QJsonDocument::fromJson(out).array();
    }

    // Declared before the exporter, so it is destroyed after it and the exporter's lookup never
    // outlives the pointer it reads.
    std::unique_ptr<QNDDataManager> dm_;
    std::unique_ptr<dataexport::DataExporter> exporter_;
};

TEST_F(DataExportTest, AFixtureMonthInTheCAndGermanLocales) {
    struct Case {
        const char* locale;
        const char* firstLine;
    };
    // The same minute in both locales: only the decimal mark changes. The date and its English
    // month name stay the same in German, so the files keep one date format. The two empty cells
    // are wind speed and direction.
    const std::vector<Case> cases = {
        {"C", "05-Mar-2024 at 10:00\tN/A\t10.250\t5.250\t\t\t1010.000\t20.000\t"},
        {"de_DE", "05-Mar-2024 at 10:00\tN/A\t10,250\t5,250\t\t\t1010,000\t20,000\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The exporter formats with the default locale, so the default has to be set before build
        // is called.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString text =
            exporter_->build(request(at(2024, 3, 5, 9, 58), at(2024, 3, 5, 10, 8)));
        // With the location shown, its block closes with a rule of 120 dashes and no newline after
        // it.
        const QString dashes(120, QLatin1Char('-'));
        EXPECT_TRUE(text.startsWith(QStringLiteral(
            "QND Data Export created at 12:00:09 05-Mar-24\n"
            "Units: Temperature \u00b0C, Dewpoint \u00b0C, Wind speed km/h, Direction \u00b0, "
            "Pressure mb, Precipitation mm.\n\n\n\nData for Home follows.\n\n"
            "Oldest sample is first. Order of data (left to right) is:\n"
            "Time, Conditions, Temperature, Dewpoint, Wind speed, Direction, Pressure, "
            "Precipitation. \n")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QLatin1Char('\n') + dashes));
        // Line ends are plain newlines on every platform; a carriage return would end up inside
        // the last cell for some readers.
        EXPECT_FALSE(text.contains(QLatin1Char('\r')));

        // Data lines alone, read back by Python.
        dataexport::Request bare = request(at(2024, 3, 5, 9, 58), at(2024, 3, 5, 10, 8));
        // Without the location and the header, the title, the units line and a blank line are all
        // that come before the data. That gives the data a fixed start at row 3.
        bare.showLocation = false;
        bare.showHeader = false;
        const QString body = exporter_->build(bare);
        EXPECT_TRUE(
            body.contains(QLatin1Char('\n') + QString::fromLatin1(c.firstLine) + QLatin1Char('\n')))
            << body.toStdString();
        const QString path = qnd::test::makeScratchFolder(QStringLiteral("export")) +
                             QStringLiteral("/QND Export.txt");
        // write must succeed before Python is asked to read, or a missing file would look like a
        // formatting fault.
        ASSERT_TRUE(exporter_->write(path, body).ok());
        const QJsonArray rows = rowsByPython(path);
        // The title, the units line, a blank line, then six minutes.
        ASSERT_EQ(rows.size(), 3 + 6);
        // Escaped in the pattern below, because the C locale's point would otherwise match any
        // character, even the German comma.
        const QString point = QLocale().decimalPoint();
        const QRegularExpression number(
            QStringLiteral("^\\d+%1\\d{3}$").arg(QRegularExpression::escape(point)));
        const QRegularExpression time(QStringLiteral("^05-Mar-2024 at (\\d{2}:\\d{2})$"));
        QStringList minutes;
        for (qsizetype i = 3; i < rows.size(); ++i) {
            const QJsonArray cells = rows[i].toArray();
            ASSERT_EQ(cells.size(), 9) << i;
            EXPECT_EQ(cells[8].toString(), QString());  // each value ends in a tab
            const QRegularExpressionMatch m = time.match(cells[0].toString());
            ASSERT_TRUE(m.hasMatch()) << cells[0].toString().toStdString();
            minutes << m.captured(1);
            EXPECT_EQ(cells[1].toString(), QStringLiteral("N/A"));
            // The fixture's minutes hold no wind: its two cells stay empty.
            for (int k = 2; k < 8; ++k) {
                // Cells 4 and 5 are wind speed and direction. They must be empty and not 0, since
                // a zero would read as a measured calm.
                const bool wind = k == 4 || k == 5;
                EXPECT_TRUE(wind ? cells[k].toString().isEmpty()
                                 : number.match(cells[k].toString()).hasMatch())
                    << k << ": " << cells[k].toString().toStdString();
            }
        }
        // 9:58 and 9:59 (no sample), 10:03 (empty) and 10:05 (void) are left out, and so
        // is 10:08, the "to" minute.
        EXPECT_EQ(minutes, QStringList({"10:00", "10:01", "10:02", "10:04", "10:06", "10:07"}));
    }
}

TEST_F(DataExportTest, ChosenItemsLocationsAndRangesGiveTheirLines) {
    // From 10:06 up to 12:00 the fixture holds four minutes, 10:06 to 10:09, hence 16.25 to 19.25.
    dataexport::Request r = request(at(2024, 3, 5, 10, 6), at(2024, 3, 5, 12, 0));
    // The ticks follow the column order: time, conditions, temperature, dew point, wind speed,
    // direction, pressure, precipitation. Here they pick temperature and pressure, and an unticked
    // item leaves no empty column behind.
    r.ticks = {false, false, true, false, false, false, true, false};
    r.showLocation = false;
    r.showHeader = false;
    EXPECT_TRUE(exporter_->build(r).endsWith(QStringLiteral(
        "\n\n16.250\t1010.000\t\n17.250\t1010.000\t\n18.250\t1010.000\t\n19.250\t1010.000\t\n")));

    // The preview puts a comma after the conditions.
    r.ticks = {false, true, true, false, false, false, false, false};
    // The comma is for reading on screen only; the tab after the conditions stays, so the preview
    // has the same columns as the file.
    r.preview = true;
    EXPECT_TRUE(exporter_->build(r).endsWith(QStringLiteral("N/A,\t19.250\t\n")));

    // A range wholly before the oldest stored minute gives no lines; a location not
    // in use or not chosen gives nothing at all.
    r = request(at(2024, 2, 1, 0, 0), at(2024, 2, 2, 0, 0));
    // The location's heading and closing dashes are still written around the empty range.
    EXPECT_TRUE(exporter_->build(r).endsWith(QStringLiteral("Precipitation. \n") +
                                             QString(120, QLatin1Char('-'))));
    // A new request brings back the default switches and all ticks, so the choices made above do
    // not leak into this check.
    r = request(at(2024, 3, 5, 10, 0), at(2024, 3, 5, 11, 0));
    r.locationMenu = 1;  // location 2 alone, not in use
    // With no location to write, the units line is left out too, and only the title and a blank
    // line remain.
    EXPECT_EQ(exporter_->build(r),
              QStringLiteral("QND Data Export created at 12:00:09 05-Mar-24\n\n"));
    EXPECT_TRUE(host_.logs.contains(QStringLiteral("Processing data export")));
    EXPECT_TRUE(host_.logs.contains(QStringLiteral("Finished processing data export")));
}

// The numbers are in the display units, and the line below the title names them, each
// quantity by its own choice (dew point apart from temperature); the header line stays
// as it was.
TEST_F(DataExportTest, TheUnitsLineNamesTheUnitsEachNumberIsWrittenIn) {
    using T = dataexport::Ticks;
    // Ticks in column order; the rows below that tick fewer items show that the units line follows
    // the ticks.
    constexpr T kAll = {true, true, true, true, true, true, true, true};
    struct Case {
        const char* name;
        // Only the settings that differ from 0 are listed; the loop resets the others.
        std::vector<std::pair<const char*, int>> settings;
        T ticks;
        const char* units;  ///< the second line, or nullptr for none
        const char* first;  ///< the first data line
    };
    // Fixture values of 10.25 °C, 5.25 °C, 1010 mb and 20 mm become 10.25 × 1.8 + 32 = 50.45 °F,
    // 41.45 °F, 29.825 inHg and 20 / 25.4 = 0.787 in. In hPa the pressure keeps its number, so
    // only the units line tells it from mb. In the row with wind speed and pressure, the leading
    // tab is the empty wind field.
    const std::vector<Case> cases = {
        {"metric",
         {},
         kAll,
         "Units: Temperature \u00b0C, Dewpoint \u00b0C, Wind speed km/h, Direction \u00b0, "
         "Pressure mb, Precipitation mm.",
         "05-Mar-2024 at 10:00\tN/A\t10.250\t5.250\t\t\t1010.000\t20.000\t"},
        {"fahrenheit for temperature alone",
         {{"temperatureUnitsMenu", 1}},
         kAll,
         "Units: Temperature \u00b0F, Dewpoint \u00b0C, Wind speed km/h, Direction \u00b0, "
         "Pressure mb, Precipitation mm.",
         "05-Mar-2024 at 10:00\tN/A\t50.450\t5.250\t\t\t1010.000\t20.000\t"},
        {"imperial",
         {{"temperatureUnitsMenu", 1},
          {"dewpointUnitsMenu", 1},
          {"windspeedUnitsMenu", 1},
          {"pressureUnitsMenu", 1},
          {"precipitationUnitsMenu", 1}},
         kAll,
         "Units: Temperature \u00b0F, Dewpoint \u00b0F, Wind speed MPH, Direction \u00b0, "
         "Pressure inHg, Precipitation in.",
         "05-Mar-2024 at 10:00\tN/A\t50.450\t41.450\t\t\t29.825\t0.787\t"},
        {"knots, metres per second and hectopascals",
         {{"windspeedUnitsMenu", 2}, {"pressureUnitsMenu", 4}},
         {false, false, false, false, true, false, true, false},
         "Units: Wind speed Knots, Pressure hPa.",
         "\t1010.000\t"},
        {"metres per second", {{"windspeedUnitsMenu", 3}}, kAll, "Wind speed m/s", nullptr},
        {"no number ticked",
         {{"temperatureUnitsMenu", 1}},
         {true, true, false, false, false, false, false, false},
         nullptr,
         "05-Mar-2024 at 10:00\tN/A\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings outlive one pass of the loop, so every key goes back to 0 first. Otherwise
        // the imperial row would colour the rows after it.
        for (const char* key : {"temperatureUnitsMenu", "dewpointUnitsMenu", "windspeedUnitsMenu",
                                "pressureUnitsMenu", "precipitationUnitsMenu"})
            defaults_->setInteger(QString::fromLatin1(key), 0);
        for (const auto& [key, value] : c.settings)
            defaults_->setInteger(QString::fromLatin1(key), value);
        // Must follow the settings, so that the manager takes up this row's units before the
        // export is built.
        dm_->set_units();
        dataexport::Request r = request(at(2024, 3, 5, 9, 58), at(2024, 3, 5, 10, 8));
        r.ticks = c.ticks;
        r.showLocation = false;
        const QStringList lines = exporter_->build(r).split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 6);
        EXPECT_EQ(lines[0], QStringLiteral("QND Data Export created at 12:00:09 05-Mar-24"));
        // Time and conditions have no unit, so without a ticked number there is no units line and
        // the blank line moves up into its place.
        if (c.units == nullptr) {
            EXPECT_EQ(lines[1], QString());
            continue;
        }
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Units: "))) << lines[1].toStdString();
        // Looks for a part and not the whole line, so a row may name a single unit, as the metres
        // per second row does.
        EXPECT_TRUE(lines[1].contains(QString::fromUtf8(c.units))) << lines[1].toStdString();
        EXPECT_EQ(lines[2], QString());
        EXPECT_EQ(lines[3],
                  QStringLiteral("Oldest sample is first. Order of data (left to right) is:"));
        // With the location off, the lines are title, units, blank, two header lines and then the
        // first minute at index 5.
        if (c.first) {
            // The expected texts hold the degree sign as UTF-8, so they are read with fromUtf8 and
            // not fromLatin1.
            EXPECT_EQ(lines[5], QString::fromUtf8(c.first));
        }
    }
}

// Defaults stored in place of a failed fetch are no data: their minute gives no line,
// and the minutes after it are no copies of it.
TEST_F(DataExportTest, PlaceholderMinutesAreNotExported) {
    // The manager from SetUp goes before its month is rewritten, and the new one then loads the
    // new file. The exporter finds the new manager through its lookup.
    dm_.reset();
    writeMonthCoded(0, 2024, 3,
                    {{slotOf(5, 10, 0), 11.0f, kGoodSample},
                     {slotOf(5, 10, 1), 10.0f, kPlaceholderSample},
                     {slotOf(5, 10, 3), 13.0f, kGoodSample}});
    dm_ = startAt(0, at(2024, 3, 5, 12, 0));
    // The range takes in 10:02, which has no record. It comes right after the placeholder at
    // 10:01, so a line for it would repeat the placeholder's 10.000.
    dataexport::Request r = request(at(2024, 3, 5, 10, 0), at(2024, 3, 5, 10, 4));
    r.ticks = {false, false, true, false, false, false, false, false};
    r.showLocation = false;
    r.showHeader = false;
    const QString text = exporter_->build(r);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n11.000\t\n13.000\t\n"))) << text.toStdString();
}

// Lines are measured minutes: readings and synthesized minutes, not the copies that
// stand in empty minutes for display, placeholders or void minutes. A quantity the
// minute does not hold is an empty field, never a default.
TEST_F(DataExportTest, OnlyMeasuredMinutesWithTheQuantitiesTheyHold) {
    dm_.reset();
    // One stored minute: its validation code and whether it has a dew point. Temperature is 10
    // plus the minute and dew point 5 plus the minute, so 10:05 exports as 15.000 and 10.000.
    struct Minute {
        int minute;
        std::int32_t validation;
        bool dewpoint;
    };
    // Minute 0 is a reading without a dew point, to show the empty field. Minutes 2 and 5 must
    // give lines, while the placeholder and the void minute must not, although both hold complete
    // values. Minute 1 is left out so that loading fills it with a copy.
    const Minute minutes[] = {
        {0, kGoodSample, false}, {2, kSynthesizedSample, true}, {3, kPlaceholderSample, true},
        {4, kVoidSample, true},  {5, kGoodSample, true},
    };
    // One slot for each minute of March's 31 days; slotOf counts within this range.
    MonthData data(31 * 1440);
    data.month_start_date = storecal::localMidnight(2024, 3, 1);
    for (const Minute& m : minutes) {
        SampleRecord r;
        r.core.validation = m.validation;
        r.set(SampleField::Temperature, 10.0f + static_cast<float>(m.minute));
        // A field that is not set is recorded as absent, which is what the export has to tell
        // apart from a stored zero.
        if (m.dewpoint) r.set(SampleField::DewPoint, 5.0f + static_cast<float>(m.minute));
        r.set(SampleField::Pressure, 1010.0f);
        data.samples.set(slotOf(5, 10, m.minute), r);
    }
    ASSERT_TRUE(monthfile::writeWholeMonth(monthFile(0, 2024, 3), data).ok());
    dm_ = startAt(0, at(2024, 3, 5, 12, 0));
    // 10:01 loads as a copy of 10:00.
    ASSERT_EQ(dm_->getSampleByIndex(dm_->getIndexFromDate(at(2024, 3, 5, 10, 1))).validation,
              kFillCopy);

    dataexport::Request r = request(at(2024, 3, 5, 9, 0), at(2024, 3, 5, 11, 0));
    // Time, temperature and dew point: enough to tell which minute each line belongs to and
    // whether the missing dew point leaves its tab in place.
    r.ticks = {true, false, true, true, false, false, false, false};
    r.showLocation = false;
    r.showHeader = false;
    int lines = 0;
    const QString text = exporter_->build(r, &lines);
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("\n\n05-Mar-2024 at 10:00\t10.000\t\t\n"
                                     "05-Mar-2024 at 10:02\t12.000\t7.000\t\n"
                                     "05-Mar-2024 at 10:05\t15.000\t10.000\t\n")))
        << text.toStdString();
    // The count covers written lines, not stored records: five minutes are stored and three are
    // measured. lineCount has to apply the same rule, because the summary shows its number before
    // the export runs.
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(exporter_->lineCount(r.from, r.to, r.locationMenu), 3);
}

// The summary works on its arguments alone. The dates arrive as finished text and the 42 is passed
// through unchanged, not worked out from the length of the range.
TEST_F(DataExportTest, SummarySentences) {
    const QStringList titles = dataexport::itemTitles();
    const double from = at(2024, 3, 5, 0, 0);
    using T = dataexport::Ticks;
    struct Case {
        const char* name;
        double to;
        T ticks;
        const char* text;
        bool canExport;
    };
    // The count is the lines the export writes, whatever the length of the range.
    const QString head = QStringLiteral("Export from A to B (42 samples) the following data:");
    // The sentence capitalises the first chosen title, separates the others with commas and puts
    // "and" before the last. With nothing ticked, the sample count is still shown but export is
    // refused, and the text has one newline before it and not two.
    const std::vector<Case> cases = {
        {"all",
         from + 90 * 60,
         {true, true, true, true, true, true, true, true},
         "\n\nTime, conditions, temperature, dewpoint, wind speed, wind direction, pressure and "
         "precipitation.\n",
         true},
        {"two",
         from + 90 * 60,
         {false, false, true, false, false, false, true, false},
         "\n\nTemperature and pressure.\n",
         true},
        {"one",
         from + 90 * 60 + 59,
         {false, false, false, false, false, true, false, false},
         "\n\nWind direction.\n",
         true},
        {"none", from + 90 * 60, {}, "\nNone. Please select data to export.\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dataexport::Summary s = dataexport::summary(from, c.to, QStringLiteral("A"),
                                                          QStringLiteral("B"), 42, c.ticks, titles);
        EXPECT_EQ(s.text, head + QString::fromLatin1(c.text));
        EXPECT_EQ(s.canExport, c.canExport);
    }
    // The range must span at least a whole minute: equal times, a reversed range and 59 seconds
    // are all refused. One item is ticked, so the refusal comes from the dates and not from an
    // empty choice, and the text replaces the whole summary.
    for (const double to : {from, from - 60, from + 59}) {
        const dataexport::Summary s = dataexport::summary(from, to, QStringLiteral("A"),
                                                          QStringLiteral("B"), 42, T{true}, titles);
        EXPECT_EQ(s.text, QStringLiteral("Can't export yet, date range is not sensible."));
        EXPECT_FALSE(s.canExport);
    }
}

TEST_F(DataExportTest, SuggestedFileNamesNameOneFile) {
    const QString from = querydates::printDate(at(2024, 3, 5, 0, 0));
    const QString to = querydates::printDate(at(2024, 3, 5, 14, 30));
    // The printed dates contain colons and slashes, which are dropped: midnight on 5 March 2024
    // becomes 0000 030524.
    EXPECT_EQ(dataexport::suggestedFileName(from, to),
              QStringLiteral("QND Export 0000 030524 to 1430 030524.txt"));
    // Slashes go but dots stay, so "../x" becomes "..x" and the suggestion is one file name, with
    // no folder in it.
    EXPECT_EQ(dataexport::suggestedFileName(QStringLiteral("a/b:c"), QStringLiteral("../x")),
              QStringLiteral("QND Export abc to ..x.txt"));
}

TEST_F(DataExportTest, AWriteThatFailsIsLoggedWithItsPath) {
    // The folder named in the path is never created, so opening the file for writing fails.
    const QString path = qnd::test::makeScratchFolder(QStringLiteral("export")) +
                         QStringLiteral("/missing folder/out.txt");
    // The failure comes back as a status, and it is also logged together with the path, so both
    // the caller and the log can tell which file was not written.
    EXPECT_FALSE(exporter_->write(path, QStringLiteral("x\n")).ok());
    EXPECT_TRUE(
        host_.logs.contains(QStringLiteral("***ERROR*** Couldn't export data to disk. Path was:")));
    EXPECT_TRUE(host_.logs.contains(path));
    // The failed write must leave nothing behind at the path.
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
