// The shipped import script: a month exported by the suite's own export code comes
// back into the month files whole; a CSV file's header decides what each column
// fills; stored minutes, the old file and a running QND2 are never overwritten.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <vector>

#include "importscript/importscript_fixture.h"
#include "platform/InstanceLock.h"
#include "store/DataManager_fixture.h"
#include "store/export/DataExport.h"
#include "support/CaseNames.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace importscripttest {
namespace {

using qnd::test::PrintTo;

using Values = std::map<SampleField, float>;

// The quantities the export carries.
constexpr SampleField kExported[] = {SampleField::Temperature, SampleField::DewPoint,
                                     SampleField::WindSpeed,   SampleField::WindDirection,
                                     SampleField::Pressure,    SampleField::RainTotal};

// Gives the tests a round trip to work with: a known month is written with the store's own writer,
// loaded by a data manager, exported as text, and the script is then run on that text. The order
// matters, because the export is built from the month file on disk. A test must write the fixture
// month first, export it next, and only then remove or replace the month file to set up what the
// import finds.
class ImportScriptTest : public dmtest::DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        // The scratch folder is emptied and made again, so an export left by an earlier run cannot
        // be taken for this one's.
        work_ = qnd::test::makeScratchFolder(QStringLiteral("importscript"));
        QDir(work_).removeRecursively();
        QDir().mkpath(work_);
    }

    // 10:00 to 10:09 on 5 March 2024: 10:03 empty (it loads as a copy of 10:02, which
    // the export leaves out), 10:05 voided; each minute with its own values, two with
    // conditions texts.
    static void writeFixtureMonth() {
        // One slot for each minute of March: 31 days of 1440 minutes give 44640.
        MonthData data(31 * 1440);
        data.month_start_date = storecal::localMidnight(2024, 3, 1);
        for (int minute = 0; minute < 10; ++minute) {
            if (minute == 3) continue;
            SampleRecord r;
            r.core.validation = minute == 5 ? kVoidSample : kGoodSample;
            // Every value set here is a multiple of 0.125, exact in a float and in at most three
            // decimals. That is why the tests can compare what comes back with EXPECT_EQ and need
            // no tolerance. Minute 6, for example, holds -2.25 + 6 = 3.75.
            r.set(SampleField::Temperature, -2.25f + static_cast<float>(minute));
            r.set(SampleField::DewPoint, -7.5f + static_cast<float>(minute));
            r.set(SampleField::WindSpeed, 3.5f * static_cast<float>(minute));
            r.set(SampleField::WindDirection, static_cast<float>(20 * minute));
            r.set(SampleField::Pressure, 1008.125f + static_cast<float>(minute));
            r.set(SampleField::RainTotal, 0.25f * static_cast<float>(minute));
            // The comma and the degree sign are there on purpose to go through the trip: the text
            // has to come back unchanged from a file whose header line is itself separated by
            // commas.
            if (minute == 1) r.setConditions("Light rain, 5\u00b0C");
            if (minute == 2) r.setConditions("Cloudy");
            data.samples.set(slotOf(5, 10, minute), r);
        }
        const QString path = monthFile(0, 2024, 3);
        QDir().mkpath(QFileInfo(path).path());
        // ASSERT_TRUE can stand only in a function that returns void, and a failure ends this
        // helper, not the test that called it.
        ASSERT_TRUE(monthfile::writeWholeMonth(path, data).ok());
    }

    // Needs the fixture month on disk already, since the manager started here is what the exporter
    // reads from. The manager's clock stands at 12:00 the same day, after the last fixture minute,
    // and the range 9:58 to 10:10 encloses all ten minutes. Only location 0 has a manager; the
    // exporter gets null for the others. The helper returns a path, so it checks the write with
    // EXPECT_TRUE.
    QString exportFixture() {
        auto dm = startAt(0, at(2024, 3, 5, 12, 0));
        dataexport::DataExporter exporter(
            *defaults_, host_, [&](int location) { return location == 0 ? dm.get() : nullptr; });
        dataexport::Request r;
        r.from = at(2024, 3, 5, 9, 58);
        r.to = at(2024, 3, 5, 10, 10);
        r.ticks.fill(true);
        r.locationMenu = 0;
        r.createdAt = at(2024, 3, 5, 12, 0, 9);
        const QString path = work_ + QStringLiteral("/QND Export 0958 to 1010.txt");
        EXPECT_TRUE(exporter.write(path, exporter.build(r)).ok());
        return path;
    }

    // The fixture month exported, then a month file that holds 10:04 alone (at 30.5).
    QString exportThenStoreOneMinute() {
        writeFixtureMonth();
        const QString exported = exportFixture();
        // The export has to be finished before this replaces the month. In the fixture 10:04 is
        // -2.25 + 4 = 1.75, so 30.5 tells a kept minute from an overwritten one.
        writeMonth(0, 2024, 3, {{slotOf(5, 10, 4), 30.5f}});
        return exported;
    }

    // Lists the slots of good samples in ascending order; void and empty minutes do not appear.
    // Comparing the whole list therefore finds missing minutes as well as ones that should not be
    // there.
    static std::vector<int> storedSlots(const MonthData& month) {
        std::vector<int> slots;
        for (int slot = 0; slot < month.samples.slotCount(); ++slot) {
            if (month.samples.at(slot).validation == kGoodSample) slots.push_back(slot);
        }
        return slots;
    }

    // Holds the exported text file, apart from the month files the import writes to.
    QString work_;
};

TEST_F(ImportScriptTest, AnExportedMonthComesBackWholeAndASecondImportChangesNothing) {
    writeFixtureMonth();
    const QString exported = exportFixture();
    // Read through the store before the file is removed below; the imported month is compared with
    // this copy, not with the numbers the fixture was made from.
    const std::unique_ptr<MonthData> before = readMonth(0, 2024, 3);
    ASSERT_NE(before, nullptr);
    // Every minute the export holds: all but the void one and the empty one.
    const std::vector<int> minutes = {0, 1, 2, 4, 6, 7, 8, 9};
    // With no month file left, the first import has to create one, which is also why it must
    // report no backup.
    ASSERT_TRUE(QFile::remove(monthFile(0, 2024, 3)));

    const ScriptRun first = runImportScript(exported);
    EXPECT_EQ(first.state.numberOfErrors(), 0) << first.output.constData();
    EXPECT_EQ(first.state.numberOfBackedUpFiles(), 0);
    EXPECT_EQ(first.state.fileCountText(), QStringLiteral("File 1 of 1"));
    EXPECT_EQ(first.state.progress(), 100);
    EXPECT_TRUE(first.state.statusText().startsWith(
        QStringLiteral("STATUS: done: 8 minutes imported into Location1")))
        << first.state.statusText().toStdString();

    const std::unique_ptr<MonthData> after = readMonth(0, 2024, 3);
    ASSERT_NE(after, nullptr);
    std::vector<int> expected_slots;
    for (const int minute : minutes) expected_slots.push_back(slotOf(5, 10, minute));
    // The void minute 10:05 and the empty 10:03 must not come back as good samples, so the list is
    // compared whole and not only searched for the eight.
    EXPECT_EQ(storedSlots(*after), expected_slots);
    for (const int minute : minutes) {
        SCOPED_TRACE(minute);
        const int slot = slotOf(5, 10, minute);
        for (const SampleField field : kExported) {
            EXPECT_EQ(after->samples.at(slot).get(field), before->samples.at(slot).get(field))
                << static_cast<int>(field);
        }
        EXPECT_EQ(after->samples.conditions(slot), before->samples.conditions(slot));
    }

    // A new month file starts as the store's own do.
    const QByteArray written = qnd::test::readFile(monthFile(0, 2024, 3));
    EXPECT_TRUE(written.startsWith(QByteArray::fromStdString(monthfile::header())));
    // The same export again: all eight minutes are in the file now, so none is new, nothing needs
    // copying aside, and the file must stay the same to the byte.
    const ScriptRun second = runImportScript(exported);
    EXPECT_EQ(second.state.numberOfErrors(), 0);
    EXPECT_EQ(second.state.numberOfBackedUpFiles(), 0);
    EXPECT_TRUE(second.state.statusText().startsWith(
        QStringLiteral("STATUS: done: 0 minutes imported into Location1")));
    EXPECT_TRUE(second.state.statusText().endsWith(QStringLiteral("8 already stored kept")));
    EXPECT_EQ(qnd::test::readFile(monthFile(0, 2024, 3)), written);
}

// A month that holds minutes: those are kept, the file is copied aside first, and its
// hourly statistics go so that QND2 builds them again.
TEST_F(ImportScriptTest, StoredMinutesAreKeptTheOldFileBackedUpAndItsStatisticsRemoved) {
    const QString exported = exportThenStoreOneMinute();
    const QString path = monthFile(0, 2024, 3);
    const QByteArray old = qnd::test::readFile(path);
    // Hourly statistics belonging to the old content; once minutes are added they no longer match
    // the month.
    ASSERT_TRUE(qnd::test::writeFile(path + QStringLiteral(".hrs"), "stale statistics"));

    const ScriptRun run = runImportScript(exported);
    EXPECT_EQ(run.state.numberOfErrors(), 0) << run.output.constData();
    ASSERT_EQ(run.state.numberOfBackedUpFiles(), 1);
    // "BACKUP: " with its space is 8 characters, so what follows is the path of the copy. value(0)
    // gives an empty text when there is no such line, where an index would be out of range.
    const QString backup = run.lines("BACKUP:").value(0).mid(8);
    EXPECT_EQ(QFileInfo(backup).path(), QFileInfo(path).path());
    EXPECT_EQ(qnd::test::readFile(backup), old);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".hrs")));
    // The minute kept is 10:04; the other seven of the export's eight are new.
    EXPECT_TRUE(run.state.statusText().endsWith(QStringLiteral("1 already stored kept")));

    const std::unique_ptr<MonthData> after = readMonth(0, 2024, 3);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->samples.at(slotOf(5, 10, 4)).get(SampleField::Temperature), 30.5f);
    // Minute 6 comes from the export: -2.25 + 6 = 3.75.
    EXPECT_EQ(after->samples.at(slotOf(5, 10, 6)).get(SampleField::Temperature), 3.75f);
    // Seven imported minutes and the kept one.
    EXPECT_EQ(storedSlots(*after).size(), 8u);
    // Nothing but the month, its copy and no temporary file in the folder.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A disk that fills while the new month is written: the old file stays as it was.
TEST_F(ImportScriptTest, AnInterruptedWriteLeavesTheOldFileWhole) {
    const QString exported = exportThenStoreOneMinute();
    const QString path = monthFile(0, 2024, 3);
    const QByteArray old = qnd::test::readFile(path);

    // Declared outside the block so that the result outlives the limit, which is meant for the
    // import alone and not for the checks after it.
    ScriptRun run;
    {
        // Room for the copy of the old file, not for the old file and eight minutes.
        const qnd::test::FileSizeLimit limit(static_cast<rlim_t>(old.size() + 200));
        // The old file holds one minute, and the new one needs seven more lines. With six
        // quantities on each line these take well over the 200 bytes to spare, so the write fails
        // part way, after the copy was made.
        run = runImportScript(exported);
    }
    ASSERT_EQ(run.state.numberOfErrors(), 1) << run.output.constData();
    EXPECT_TRUE(run.lines("ERROR:").value(0).contains(QStringLiteral("left as it was")))
        << run.output.constData();
    EXPECT_EQ(qnd::test::readFile(path), old);
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be found
    // as well.
    const QStringList left = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left) EXPECT_FALSE(name.contains(QStringLiteral(".import-")));
}

// What the script may meet before it can write: three of these must stop the import, while
// StaleLock must not.
enum class Obstacle { QndRunning, StaleLock, OlderFormat, DamagedMonth };

struct ObstacleCase {
    const char* name;
    Obstacle obstacle;
    const char* error;  ///< in the ERROR: line, or null when the import goes on
};

// Takes the exported month from ImportScriptTest and adds the obstacle as the parameter.
class Obstacles : public ImportScriptTest, public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(Obstacles, RefuseWithAClearErrorAndLeaveTheFilesAlone) {
    const ObstacleCase& c = GetParam();
    writeFixtureMonth();
    const QString exported = exportFixture();
    const QString path = monthFile(0, 2024, 3);
    // Every case starts without a month file, so what lies at this path afterwards was put there
    // by the case or by the import.
    QFile::remove(path);
    // Outside the switch, because the lock has to be held while the script runs; inside the case
    // it would be released at the closing brace.
    std::unique_ptr<qnd::InstanceLock> lock;
    switch (c.obstacle) {
        case Obstacle::QndRunning: {
            lock = std::make_unique<qnd::InstanceLock>(QStringLiteral("QND2"));
            const qnd::Result<bool> held = lock->acquire();
            // Two separate things are checked: that the attempt raised no error, and that the lock
            // was really obtained. Without the lock the case would test nothing.
            ASSERT_TRUE(held.ok() && held.value);
            break;
        }
        case Obstacle::StaleLock:
            // Left by a QND2 that crashed: its process is gone.
            ASSERT_TRUE(qnd::test::writeFile(
                qnd::InstanceLock::lockFilePath(QStringLiteral("QND2")), "999999999\nQND2\n\n"));
            break;
        // The older file lies beside the place of the month file, under the same name with .xml
        // for .qn2, and no .qn2 file exists.
        case Obstacle::OlderFormat:
            ASSERT_TRUE(qnd::test::writeFile(
                QString(path).replace(QStringLiteral(".qn2"), QStringLiteral(".xml")), "<plist/>"));
            break;
        case Obstacle::DamagedMonth:
            ASSERT_TRUE(qnd::test::writeFile(path, "garbage without a version\n"));
            break;
    }
    // Read after the obstacle is in place, so that for DamagedMonth it is the garbage itself that
    // must still be there after the refusal.
    const QByteArray month_before = qnd::test::readFile(path);

    const ScriptRun run = runImportScript(exported);
    // The StaleLock case: the import goes through and stores all eight exported minutes.
    if (c.error == nullptr) {
        EXPECT_EQ(run.state.numberOfErrors(), 0) << run.output.constData();
        ASSERT_NE(readMonth(0, 2024, 3), nullptr);
        EXPECT_EQ(storedSlots(*readMonth(0, 2024, 3)).size(), 8u);
        return;
    }
    ASSERT_EQ(run.state.numberOfErrors(), 1) << run.output.constData();
    // The message may stand in the status text or in the ERROR: line; either will do.
    EXPECT_TRUE(run.state.statusText().contains(QString::fromUtf8(c.error)) ||
                run.lines("ERROR:").value(0).contains(QString::fromUtf8(c.error)))
        << run.output.constData();
    EXPECT_EQ(qnd::test::readFile(path), month_before);
    EXPECT_EQ(run.state.numberOfBackedUpFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Obstacles,
    ::testing::Values(ObstacleCase{"QndRunning", Obstacle::QndRunning, "QND2 is running"},
                      ObstacleCase{"StaleLock", Obstacle::StaleLock, nullptr},
                      ObstacleCase{"OlderFormat", Obstacle::OlderFormat, "is in an older format"},
                      ObstacleCase{"DamagedMonth", Obstacle::DamagedMonth,
                                   "cannot be read as a month file"}));

// ---- CSV files named by their header ----

struct Minute {
    // A minute of March 2024; the month and year are fixed by the path the test reads.
    int day, hour, minute;
    // In the store's units, whatever unit the CSV text used. Fields not named here go unchecked,
    // except temperature and pressure, which must then be absent.
    Values values;
};

struct CsvCase {
    const char* name;
    const char* settings;  ///< QND2's settings file, or null for none (metric)
    const char* csv;
    // Every minute that must be stored, not a selection: the test also compares the count. Empty
    // means that no month may come into being at all.
    std::vector<Minute> minutes;
    std::vector<const char*> errors;  ///< each the start of an ERROR: line's text
    int location = 1;                 ///< the one chosen on the command line, 1 by default
};

class CsvHeaders : public dmtest::DataManagerTest, public ::testing::WithParamInterface<CsvCase> {};

// Each case gets a home folder of its own with its settings and CSV file, runs the script there,
// and compares first the errors and then the month file found under that home.
TEST_P(CsvHeaders, DecideWhatEachColumnFills) {
    const CsvCase& c = GetParam();
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("csvhome"));
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    // Must be in place before the script starts, since both the settings and the month files are
    // looked for under the home folder.
    const qnd::test::ScopedHome scoped(home);
    if (c.settings != nullptr) {
        ASSERT_TRUE(qnd::test::writeFile(home + QStringLiteral("/.config/Quillmoor/QND2.conf"),
                                         c.settings));
    }
    const QString csv = home + QStringLiteral("/data.csv");
    ASSERT_TRUE(qnd::test::writeFile(csv, c.csv));

    const ScriptRun run =
        c.location == 1
            ? runImportScript(csv)
            : runImportScript(csv, {QStringLiteral("--location"), QString::number(c.location)});
    QStringList expected_errors;
    for (const char* e : c.errors) expected_errors << QStringLiteral("ERROR: data.csv ") + e;
    const QStringList errors = run.lines("ERROR:");
    // Has to stop the test on a mismatch, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(errors.size(), expected_errors.size()) << run.output.constData();
    for (qsizetype i = 0; i < errors.size(); ++i)
        EXPECT_TRUE(errors[i].startsWith(expected_errors[i])) << errors[i].toStdString();
    EXPECT_EQ(run.state.numberOfErrors(), static_cast<int>(c.errors.size()));

    const std::unique_ptr<MonthData> month =
        monthfile::readMonthFile(
            home +
                QStringLiteral("/Library/QNDData/Location%1/2024/3_QND_Data.qn2").arg(c.location),
            3, 2024, nullptr)
            .month;
    // An error in the header, such as a missing Time column or an unknown unit, leaves nothing to
    // store. A bad line costs only itself: in BadNumberOnLineSeven the sixth minute, 10:05, is
    // missing while 10:06 is stored.
    if (c.minutes.empty()) {
        EXPECT_EQ(month, nullptr);
        return;
    }
    ASSERT_NE(month, nullptr);
    // Counting all good samples and then checking each expected one shows that no other minute was
    // stored.
    int stored = 0;
    for (int slot = 0; slot < month->samples.slotCount(); ++slot)
        stored += month->samples.at(slot).validation == kGoodSample;
    EXPECT_EQ(stored, static_cast<int>(c.minutes.size()));
    for (const Minute& m : c.minutes) {
        const DMSample& s = month->samples.at(slotOf(m.day, m.hour, m.minute));
        SCOPED_TRACE(m.minute);
        EXPECT_EQ(s.validation, kGoodSample);
        for (const auto& [field, value] : m.values)
            EXPECT_EQ(s.get(field), value) << static_cast<int>(field);
        // What the file did not name is not made up where the store can leave it out.
        for (const SampleField left_out : {SampleField::Temperature, SampleField::Pressure}) {
            if (!m.values.contains(left_out)) {
                EXPECT_FALSE(s.has(left_out)) << static_cast<int>(left_out);
            }
        }
    }
}

using F = SampleField;

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvHeaders,
    ::testing::Values(
        CsvCase{"Subset",
                nullptr,
                "Time,Temperature\n2024-03-05 10:00,12.5\n2024-03-05T10:01,-3.25\n",
                {{5, 10, 0, {{F::Temperature, 12.5f}}}, {5, 10, 1, {{F::Temperature, -3.25f}}}},
                {}},
        CsvCase{
            "OtherOrderAndTheExportsTimes",
            nullptr,
            "Pressure,Direction,Time,Dewpoint\n"
            "1013.25,270,05-Mar-2024 at 10:00,1.5\n",
            {{5, 10, 0, {{F::Pressure, 1013.25f}, {F::WindDirection, 270.f}, {F::DewPoint, 1.5f}}}},
            {}},
        CsvCase{"UnitLessColumnsAreInQnd2sDisplayUnits",
                "[General]\ntemperatureUnitsMenu=1\nwindspeedUnitsMenu=1\n",
                "Time;Temperature;Wind speed\n2024-03-05 10:00;50;10\n",
                {{5, 10, 0, {{F::Temperature, 10.f}, {F::WindSpeed, 16.09f}}}},
                {}},
        CsvCase{"UnitsInTheHeaderWin",
                "[General]\ntemperatureUnitsMenu=1\n",
                "Time,Temperature (C),Pressure [inHg],Precipitation (in)\n"
                "2024-03-05 10:00,10,29.92,0.5\n",
                {{5,
                  10,
                  0,
                  {{F::Temperature, 10.f}, {F::Pressure, 1013.2079f}, {F::RainTotal, 12.7f}}}},
                {}},
        CsvCase{"UnknownColumnIsLeftOutAndSaidSo",
                nullptr,
                "Time,Humidity,Temperature\n2024-03-05 10:00,80,7\n",
                {{5, 10, 0, {{F::Temperature, 7.f}}}},
                {"line 1: the column \"Humidity\""}},
        CsvCase{"BadNumberOnLineSeven",
                nullptr,
                "Time,Temperature\n2024-03-05 10:00,1\n2024-03-05 10:01,2\n2024-03-05 10:02,3\n"
                "2024-03-05 10:03,4\n2024-03-05 10:04,5\n2024-03-05 10:05,six\n"
                "2024-03-05 10:06,7\n",
                {{5, 10, 0, {{F::Temperature, 1.f}}},
                 {5, 10, 1, {{F::Temperature, 2.f}}},
                 {5, 10, 2, {{F::Temperature, 3.f}}},
                 {5, 10, 3, {{F::Temperature, 4.f}}},
                 {5, 10, 4, {{F::Temperature, 5.f}}},
                 {5, 10, 6, {{F::Temperature, 7.f}}}},
                {"line 7: \"six\" is not a number"}},
        CsvCase{"BadTime",
                nullptr,
                "Time,Temperature\n2024-02-30 10:00,1\n2024-03-05 10:01,2\n",
                {{5, 10, 1, {{F::Temperature, 2.f}}}},
                {"line 2: \"2024-02-30 10:00\" is not a time"}},
        CsvCase{"ChosenLocation",
                nullptr,
                "Time,Temperature\n2024-03-05 10:00,12.5\n",
                {{5, 10, 0, {{F::Temperature, 12.5f}}}},
                {},
                2},
        CsvCase{
            "NoTimeColumn", nullptr, "Temperature,Pressure\n1,2\n", {}, {"line 1: no Time column"}},
        CsvCase{"UnknownUnit",
                nullptr,
                "Time,Temperature (K)\n2024-03-05 10:00,283\n",
                {},
                {"line 1: the unit \"K\""}}));

}  // namespace
}  // namespace importscripttest
