// Exports of months 0 to 12 back, across both clock changes, the ends of months and
// missing months, imported by the shipped script into a fresh home: every exported
// minute comes back at its own minute with the values it was exported with, and no
// other minute is stored. And an export written in one home's display units, imported
// into a home that shows others: the same values are stored, whether the file names
// its units or, an older export, is read in the units chosen for it.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <cmath>
#include <map>

#include "importer/ImportUnits.h"
#include "importscript/importscript_fixture.h"
#include "store/export/ExportMonths_fixture.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace importscripttest {
namespace {

using sampleindex::MonthSlot;

// The quantities the export carries.
constexpr SampleField kExported[] = {SampleField::Temperature, SampleField::DewPoint,
                                     SampleField::WindSpeed,   SampleField::WindDirection,
                                     SampleField::Pressure,    SampleField::RainTotal};

class ExportRoundTripTest : public exporttest::ExportMonthsTest {};

TEST_F(ExportRoundTripTest, ExportsImportedIntoAFreshHomeGiveBackEachMinute) {
    struct WallMinute {
        int year, month, day, hour, minute;
        double instant() const { return at(year, month, day, hour, minute); }
        MonthSlot place() const { return {year, month, slotOf(day, hour, minute)}; }
    };
    struct Range {
        WallMinute from;
        WallMinute to;  ///< left out
    };
    // One file each, as the window writes them by default.
    const std::vector<Range> ranges = {
        {{2025, 12, 30, 0, 0}, {2026, 1, 2, 0, 0}},     // twelve months back, into missing months
        {{2026, 3, 28, 12, 0}, {2026, 3, 30, 0, 0}},    // the spring change
        {{2026, 10, 24, 12, 0}, {2026, 10, 26, 0, 0}},  // the autumn change
        {{2026, 10, 31, 22, 0}, {2026, 11, 1, 2, 0}},   // the end of a month
        {{2026, 11, 30, 22, 0}, {2026, 12, 1, 2, 0}},   // and of the next
        {{2026, 12, 16, 0, 0}, {2026, 12, 16, 10, 0}},  // today up to now
    };
    const QString work = qnd::test::makeScratchFolder(QStringLiteral("roundtrip"));
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    int exported = 0;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        dataexport::Request r = request(ranges[k].from.instant(), ranges[k].to.instant());
        r.showLocation = true;
        r.showHeader = true;
        int lines = 0;
        const QString path = work + QStringLiteral("/QND Export %1.txt").arg(k);
        ASSERT_TRUE(exporter_->write(path, exporter_->build(r, &lines)).ok());
        EXPECT_GT(lines, 0) << k;
        exported += lines;
    }
    const auto wasExported = [&ranges](const MonthSlot& minute) {
        for (const Range& r : ranges) {
            if (!(minute < r.from.place()) && minute < r.to.place()) return true;
        }
        return false;
    };

    std::map<std::pair<int, int>, std::unique_ptr<MonthData>> before;
    for (const Month& m : months()) {
        std::unique_ptr<MonthData> month = readMonth(0, m.year, m.month);
        ASSERT_NE(month, nullptr);
        before[std::make_pair(m.year, m.month)] = std::move(month);
    }
    dm_.reset();
    ASSERT_TRUE(QDir(DataPaths::dataFolder()).removeRecursively());

    const ScriptRun run = runImportScript(work);
    EXPECT_EQ(run.state.numberOfErrors(), 0) << run.output.constData();
    EXPECT_TRUE(run.state.statusText().startsWith(
        QStringLiteral("STATUS: done: %1 minutes imported into Location1").arg(exported)))
        << run.state.statusText().toStdString();

    // The months exported from, and no other.
    QStringList files;
    QDirIterator it(DataPaths::dataFolder(), {QStringLiteral("*.qn2")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << QFileInfo(it.next()).fileName();
    EXPECT_EQ(files.size(), static_cast<qsizetype>(months().size()))
        << files.join(' ').toStdString();

    int compared = 0;
    for (const Month& m : months()) {
        SCOPED_TRACE(testing::Message() << m.year << '-' << m.month);
        const MonthData& was = *before[std::make_pair(m.year, m.month)];
        const std::unique_ptr<MonthData> back = readMonth(0, m.year, m.month);
        ASSERT_NE(back, nullptr);
        for (int slot = 0; slot < was.samples.slotCount(); ++slot) {
            const bool stored =
                was.samples.validation(slot) == kGoodSample && wasExported({m.year, m.month, slot});
            ASSERT_EQ(back->samples.validation(slot) == kGoodSample, stored) << slot;
            if (!stored) continue;
            const DMSample a = was.samples.at(slot);
            const DMSample b = back->samples.at(slot);
            for (const SampleField field : kExported) {
                ASSERT_EQ(b.has(field), a.has(field)) << slot << ' ' << static_cast<int>(field);
                ASSERT_EQ(b.get(field), a.get(field)) << slot << ' ' << static_cast<int>(field);
            }
            ASSERT_EQ(b.get(SampleField::Temperature), static_cast<float>(slot));
            ++compared;
        }
    }
    EXPECT_EQ(compared, exported);
}

using qnd::test::PrintTo;

/// Unit settings of a home: the keys QND2's preferences write, and their values.
using UnitSettings = std::vector<std::pair<const char*, int>>;

struct UnitPair {
    const char* name;
    UnitSettings a;  ///< the home that exports
    UnitSettings b;  ///< the home that imports
};

int settingOf(const UnitSettings& settings, const char* key) {
    for (const auto& [k, v] : settings) {
        if (QByteArrayView(k) == QByteArrayView(key)) return v;
    }
    return 0;
}

/// How far a value may move on its way through a file written in `a`'s units: half a
/// unit of the export's third decimal, in stored units, and the month file's rounding
/// of what comes back. Written in the stored unit, it comes back exactly.
float tolerance(SampleField field, const UnitSettings& a, float value) {
    double written = 0.0;  // the stored size of 0.001 display units
    double step = 0.01;    // the month file's last decimal
    switch (field) {
        case SampleField::Temperature:
            if (settingOf(a, "temperatureUnitsMenu") != 0) written = 0.001 * 5.0 / 9.0;
            break;
        case SampleField::DewPoint:
            if (settingOf(a, "dewpointUnitsMenu") != 0) written = 0.001 * 5.0 / 9.0;
            break;
        case SampleField::Pressure:
            if (settingOf(a, "pressureUnitsMenu") == 1) written = 0.001 * 33.8639;
            step = 0.0001;
            break;
        case SampleField::WindSpeed: {
            const double factors[] = {0.0, 1.609344, 1.852, 3.6};
            const int wind = settingOf(a, "windspeedUnitsMenu");
            if (wind >= 1 && wind <= 3) written = 0.001 * factors[wind];
            break;
        }
        case SampleField::RainTotal:
            if (settingOf(a, "precipitationUnitsMenu") != 0) written = 0.001 * 25.4;
            break;
        default:
            break;
    }
    if (written == 0.0) return 0.0f;
    // The forward and reverse factors of a unit agree to a few parts in ten million.
    return static_cast<float>(written / 2 + step / 2 + 2e-6 * std::fabs(value));
}

class UnitRoundTrip : public dmtest::DataManagerTest,
                      public ::testing::WithParamInterface<UnitPair> {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        work_ = qnd::test::makeScratchFolder(QStringLiteral("unitroundtrip"));
        QDir(work_).removeRecursively();
        QDir().mkpath(work_);
        writeThreeMinutes();
        for (const auto& [key, value] : GetParam().a)
            defaults_->setInteger(QString::fromLatin1(key), value);
        dm_ = startAt(0, at(2024, 3, 5, 12, 0));
        dm_->set_units();
        stored_ = readMonth(0, 2024, 3);
        ASSERT_NE(stored_, nullptr);
    }

    // 10:00 to 10:02 on 5 March 2024: warm and cold, calm and windy, dry and wet.
    void writeThreeMinutes() {
        struct Minute {
            float t, d, w, wd, p, rain;
        };
        const Minute minutes[] = {{12.11f, 8.2f, 16.09f, 270.f, 1013.25f, 12.7f},
                                  {-3.45f, -7.5f, 0.f, 0.f, 987.6f, 0.f},
                                  {35.5f, 21.37f, 104.6f, 45.f, 1041.125f, 3.33f}};
        MonthData data(31 * 1440);
        data.month_start_date = storecal::localMidnight(2024, 3, 1);
        for (int k = 0; k < 3; ++k) {
            const Minute& m = minutes[k];
            SampleRecord r;
            r.core.validation = kGoodSample;
            r.set(SampleField::Temperature, m.t);
            r.set(SampleField::DewPoint, m.d);
            r.set(SampleField::WindSpeed, m.w);
            r.set(SampleField::WindDirection, m.wd);
            r.set(SampleField::Pressure, m.p);
            r.set(SampleField::RainTotal, m.rain);
            if (k == 1) r.setConditions("Cloudy");
            data.samples.set(slotOf(5, 10, k), r);
        }
        const QString path = monthFile(0, 2024, 3);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(monthfile::writeWholeMonth(path, data).ok());
    }

    /// The export of the three minutes, as the window writes it by default.
    QString exportFromHomeA() {
        dataexport::DataExporter exporter(*defaults_, host_, [this](int location) {
            return location == 0 ? dm_.get() : nullptr;
        });
        dataexport::Request r;
        r.from = at(2024, 3, 5, 10, 0);
        r.to = at(2024, 3, 5, 10, 3);
        r.ticks.fill(true);
        r.locationMenu = 0;
        r.createdAt = at(2024, 3, 5, 12, 0, 9);
        const QString path = work_ + QStringLiteral("/QND Export.txt");
        int lines = 0;
        EXPECT_TRUE(exporter.write(path, exporter.build(r, &lines)).ok());
        EXPECT_EQ(lines, 3);
        return path;
    }

    /// A home whose QND2 has `settings`.
    QString home(const char* name, const UnitSettings& settings) const {
        const QString folder = work_ + QLatin1Char('/') + QLatin1String(name);
        QByteArray conf = "[General]\n";
        for (const auto& [key, value] : settings)
            conf += QByteArray(key) + '=' + QByteArray::number(value) + '\n';
        EXPECT_TRUE(
            qnd::test::writeFile(folder + QStringLiteral("/.config/Quillmoor/QND2.conf"), conf));
        return folder;
    }

    /// Imports `file` into home B with the shipped script, and compares what home B
    /// stored with what home A holds.
    void importIntoHomeBAndCompare(const QString& file, const QStringList& arguments) {
        const QString b = home("b", GetParam().b);
        {
            const qnd::test::ScopedHome scoped(b);
            const ScriptRun run = runImportScript(file, arguments);
            EXPECT_EQ(run.state.numberOfErrors(), 0) << run.output.constData();
            EXPECT_TRUE(run.state.statusText().startsWith(
                QStringLiteral("STATUS: done: 3 minutes imported into Location1")))
                << run.output.constData();
            // Nothing was read in a unit of home B's own choosing.
            EXPECT_FALSE(run.output.contains("display unit")) << run.output.constData();
        }
        const std::unique_ptr<MonthData> back =
            monthfile::readMonthFile(b + QStringLiteral("/Library/QNDData/Location1/2024/"
                                                        "3_QND_Data.qn2"),
                                     3, 2024, nullptr)
                .month;
        ASSERT_NE(back, nullptr);
        for (int k = 0; k < 3; ++k) {
            const int slot = slotOf(5, 10, k);
            SCOPED_TRACE(k);
            const DMSample a = stored_->samples.at(slot);
            const DMSample got = back->samples.at(slot);
            ASSERT_EQ(got.validation, kGoodSample);
            for (const SampleField field : kExported) {
                ASSERT_TRUE(got.has(field)) << static_cast<int>(field);
                const float allowed = tolerance(field, GetParam().a, a.get(field));
                if (allowed == 0.0f) {
                    EXPECT_EQ(got.get(field), a.get(field)) << static_cast<int>(field);
                } else {
                    EXPECT_NEAR(got.get(field), a.get(field), allowed) << static_cast<int>(field);
                }
            }
        }
    }

    QString work_;
    std::unique_ptr<QNDDataManager> dm_;
    std::unique_ptr<MonthData> stored_;
};

TEST_P(UnitRoundTrip, AnExportNamingItsUnitsStoresTheSameValuesInAHomeWithOtherUnits) {
    const QString file = exportFromHomeA();
    const QByteArray text = qnd::test::readFile(file);
    EXPECT_TRUE(text.split('\n').value(1).startsWith("Units: ")) << text.constData();
    importIntoHomeBAndCompare(file, {});
}

// An export older than the units line: the importer's window offers home A's units
// (they are what it wrote in), which reach the script as its arguments.
TEST_P(UnitRoundTrip, AnOlderExportReadInTheUnitsChosenStoresTheSameValues) {
    QList<QByteArray> lines = qnd::test::readFile(exportFromHomeA()).split('\n');
    ASSERT_TRUE(lines.value(1).startsWith("Units: "));
    lines.removeAt(1);
    const QString older = work_ + QStringLiteral("/QND Export older.txt");
    ASSERT_TRUE(qnd::test::writeFile(older, lines.join('\n')));
    ASSERT_TRUE(qnd::importer::namedUnits(older).isEmpty());

    qnd::importer::ImportUnits units;
    units.chosen = qnd::importer::qnd2UnitChoices(home("a", GetParam().a));
    importIntoHomeBAndCompare(older, qnd::importer::unitArguments(units));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, UnitRoundTrip,
    ::testing::Values(
        // The report's home: Fahrenheit for temperature, dew point left in Celsius.
        UnitPair{"FahrenheitIntoCelsius", {{"temperatureUnitsMenu", 1}}, {}},
        UnitPair{
            "CelsiusIntoFahrenheit", {}, {{"temperatureUnitsMenu", 1}, {"dewpointUnitsMenu", 1}}},
        UnitPair{"DewPointInFahrenheitIntoTemperatureInFahrenheit",
                 {{"dewpointUnitsMenu", 1}},
                 {{"temperatureUnitsMenu", 1}}},
        UnitPair{"InHgIntoMb", {{"pressureUnitsMenu", 1}}, {}},
        UnitPair{"MbIntoInHg", {}, {{"pressureUnitsMenu", 1}}},
        UnitPair{"HpaIntoInHg", {{"pressureUnitsMenu", 4}}, {{"pressureUnitsMenu", 1}}},
        UnitPair{"MphIntoKmh", {{"windspeedUnitsMenu", 1}}, {}},
        UnitPair{"KmhIntoMph", {}, {{"windspeedUnitsMenu", 1}}},
        UnitPair{
            "KnotsIntoMetresPerSecond", {{"windspeedUnitsMenu", 2}}, {{"windspeedUnitsMenu", 3}}},
        UnitPair{
            "MetresPerSecondIntoKnots", {{"windspeedUnitsMenu", 3}}, {{"windspeedUnitsMenu", 2}}},
        UnitPair{"InchesIntoMm", {{"precipitationUnitsMenu", 1}}, {}},
        UnitPair{"MmIntoInches", {}, {{"precipitationUnitsMenu", 1}}},
        UnitPair{"ImperialIntoMetric",
                 {{"temperatureUnitsMenu", 1},
                  {"dewpointUnitsMenu", 1},
                  {"windspeedUnitsMenu", 1},
                  {"pressureUnitsMenu", 1},
                  {"precipitationUnitsMenu", 1}},
                 {}}));

}  // namespace
}  // namespace importscripttest
