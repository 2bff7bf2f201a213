// The shipped import script over small files: what each minute's line holds when the
// file carries only some quantities (an empty cell, a column not exported, a line
// with no value at all), and which location each part of an export of several
// locations goes into.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>
#include <vector>

#include "importscript/importscript_fixture.h"
#include "store/MonthFile.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace importscripttest {
namespace {

using qnd::test::PrintTo;

constexpr const char* kAllItems =
    "Time, Conditions, Temperature, Dewpoint, Wind speed, Direction, Pressure, Precipitation";

/// One part of an export: the location it names (none: no "Data for" line), the
/// columns its header names, and its lines (each cell followed by a tab).
struct Part {
    const char* name;
    const char* columns;
    const char* lines;
};

/// An export of `parts`; with `units`, the units line below the title names them.
QByteArray exportOf(const std::vector<Part>& parts, const char* units = nullptr) {
    QByteArray text = "QND Data Export created at 12:00:09 05-Mar-24\n";
    if (units != nullptr) text += QByteArray("Units: ") + units + ".\n";
    text += "\n";
    for (const Part& p : parts) {
        if (p.name != nullptr) text += QByteArray("\n\nData for ") + p.name + " follows.\n\n";
        text += QByteArray("Oldest sample is first. Order of data (left to right) is:\n") +
                p.columns + ". \n" + p.lines + QByteArray(120, '-');
    }
    return text;
}

/// A text of `length` characters, all `c`.
QByteArray runOf(char c, int length) {
    return QByteArray(length, c);
}

struct LineCase {
    const char* name;
    QByteArray file;                  ///< written as "data.txt"
    QStringList arguments;            ///< after the path
    const char* settings;             ///< QND2's settings file, or null for none
    std::map<int, QByteArray> lines;  ///< location (1-3) -> its month's data lines
    std::vector<const char*> errors;  ///< each a part of an ERROR: line, in order
    std::vector<const char*> status;  ///< each a part of some STATUS: line
};

class ScriptLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScriptLines, HoldWhatTheFileCarriesInTheLocationsChosen) {
    const LineCase& c = GetParam();
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("lineshome"));
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    const qnd::test::ScopedHome scoped(home);
    if (c.settings != nullptr) {
        ASSERT_TRUE(qnd::test::writeFile(home + QStringLiteral("/.config/Quillmoor/QND2.conf"),
                                         c.settings));
    }
    const QString file = home + QStringLiteral("/data.txt");
    ASSERT_TRUE(qnd::test::writeFile(file, c.file));

    const ScriptRun run = runImportScript(file, c.arguments);
    const QStringList errors = run.lines("ERROR:");
    ASSERT_EQ(errors.size(), static_cast<qsizetype>(c.errors.size())) << run.output.constData();
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
        EXPECT_TRUE(errors[static_cast<qsizetype>(i)].contains(QString::fromUtf8(c.errors[i])))
            << errors[static_cast<qsizetype>(i)].toStdString();
    }
    const QString status = run.lines("STATUS:").join(QLatin1Char('\n'));
    for (const char* part : c.status)
        EXPECT_TRUE(status.contains(QString::fromUtf8(part))) << status.toStdString();

    for (int location = 1; location <= 3; ++location) {
        SCOPED_TRACE(location);
        const QString path =
            home + QStringLiteral("/Library/QNDData/Location%1/2024/3_QND_Data.qn2").arg(location);
        const auto expected = c.lines.find(location);
        if (expected == c.lines.end()) {
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        const QByteArray written = qnd::test::readFile(path);
        const QByteArray header = QByteArray::fromStdString(monthfile::header());
        ASSERT_TRUE(written.startsWith(header));
        EXPECT_EQ(written.mid(header.size()), expected->second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLines,
    ::testing::Values(
        // The export of the items a user ticked: nothing else is made up.
        LineCase{"OnlyTheExportedItems",
                 exportOf({{nullptr, "Time, Temperature, Pressure",
                            "05-Mar-2024 at 10:00\t12.170\t1013.250\t\n"}}),
                 {},
                 nullptr,
                 {{1, " 6360 t:051000 T:12.17 Pr:1013.2500 C:\"N/A\" V:4 \n"}},
                 {},
                 {"1 minutes imported into Location1"}},
        // An empty cell is a quantity the minute does not hold; "N/A" is no text.
        LineCase{"EmptyCellsOfTheEightItems",
                 exportOf({{nullptr, kAllItems,
                            "05-Mar-2024 at 10:00\tN/A\t12.170\t\t\t\t1013.250\t\t\n"
                            "05-Mar-2024 at 10:01\tCloudy\t\t-1.500\t\t\t\t\t\n"
                            "05-Mar-2024 at 10:02\tN/A\t\t\t3.500\t270\t\t0.250\t\n"}}),
                 {},
                 nullptr,
                 {{1,
                   " 6360 t:051000 T:12.17 Pr:1013.2500 C:\"N/A\" V:4 \n"
                   " 6361 t:051001 D:-1.50 C:\"Cloudy\" V:4 \n"
                   " 6362 t:051002 W:3.50 Wd:270 P:0.25 C:\"N/A\" V:4 \n"}},
                 {},
                 {}},
        LineCase{"ALineWithoutAnyValueIsLeftOut",
                 exportOf({{nullptr, kAllItems,
                            "05-Mar-2024 at 10:00\tN/A\t\t\t\t\t\t\t\n"
                            "05-Mar-2024 at 10:01\tN/A\t4.000\t\t\t\t\t\t\n"}}),
                 {},
                 nullptr,
                 {{1, " 6361 t:051001 T:4.00 C:\"N/A\" V:4 \n"}},
                 {},
                 {"1 lines without any value left out"}},
        LineCase{"EmptyCsvCell",
                 "Time,Temperature,Pressure\n2024-03-05 10:00,,1013\n",
                 {},
                 nullptr,
                 {{1, " 6360 t:051000 Pr:1013.0000 C:\"N/A\" V:4 \n"}},
                 {},
                 {}},
        // The default export: all locations, each part named. A home that never named
        // its locations has QND2's first names.
        LineCase{"EachPartIntoTheLocationOfItsName",
                 exportOf({{"Local", "Time, Temperature", "05-Mar-2024 at 10:00\t1.000\t\n"},
                           {"Cupertino, California", "Time, Temperature",
                            "05-Mar-2024 at 10:00\t2.000\t\n"},
                           {"Sydney, New South Wales", "Time, Temperature",
                            "05-Mar-2024 at 10:00\t3.000\t\n"}}),
                 {},
                 nullptr,
                 {{1, " 6360 t:051000 T:1.00 C:\"N/A\" V:4 \n"},
                  {2, " 6360 t:051000 T:2.00 C:\"N/A\" V:4 \n"},
                  {3, " 6360 t:051000 T:3.00 C:\"N/A\" V:4 \n"}},
                 {},
                 {"imported into Location1, Location2, Location3"}},
        LineCase{"NamesFromQnd2sSettings",
                 exportOf({{"Garden", "Time, Temperature", "05-Mar-2024 at 10:00\t1.000\t\n"},
                           {"Harbour, North \"Pier\"", "Time, Temperature",
                            "05-Mar-2024 at 10:00\t2.000\t\n"}}),
                 {},
                 "[General]\nLocation1=Garden\nLocation3=\"Harbour, North \\\"Pier\\\"\"\n",
                 {{1, " 6360 t:051000 T:1.00 C:\"N/A\" V:4 \n"},
                  {3, " 6360 t:051000 T:2.00 C:\"N/A\" V:4 \n"}},
                 {},
                 {}},
        LineCase{"APartNamedLikeNoLocationIsLeftOutAndSaidSo",
                 exportOf({{"Local", "Time, Temperature", "05-Mar-2024 at 10:00\t1.000\t\n"},
                           {"Elsewhere", "Time, Temperature", "05-Mar-2024 at 10:00\t2.000\t\n"}}),
                 {},
                 nullptr,
                 {{1, " 6360 t:051000 T:1.00 C:\"N/A\" V:4 \n"}},
                 {"line 12: the data for \"Elsewhere\" names no location of QND2"},
                 {"the data for \"Elsewhere\" left out"}},
        LineCase{"PartsGoWhereChosen",
                 exportOf({{"Local", "Time, Temperature", "05-Mar-2024 at 10:00\t1.000\t\n"},
                           {"Elsewhere", "Time, Temperature", "05-Mar-2024 at 10:00\t2.000\t\n"},
                           {"Cupertino, California", "Time, Temperature",
                            "05-Mar-2024 at 10:00\t3.000\t\n"}}),
                 {QStringLiteral("--part"), QStringLiteral("Elsewhere=3"), QStringLiteral("--part"),
                  QStringLiteral("Local=2")},
                 nullptr,
                 {{2, " 6360 t:051000 T:1.00 C:\"N/A\" V:4 \n"},
                  {3, " 6360 t:051000 T:2.00 C:\"N/A\" V:4 \n"}},
                 {},
                 {"the data for \"Cupertino, California\" left out"}},
        // From a shell, --location still takes the part named like the chosen location.
        LineCase{"LocationTakesThePartNamedLikeIt",
                 exportOf({{"Local", "Time, Temperature", "05-Mar-2024 at 10:00\t1.000\t\n"},
                           {"Cupertino, California", "Time, Temperature",
                            "05-Mar-2024 at 10:00\t2.000\t\n"}}),
                 {QStringLiteral("--location"), QStringLiteral("2")},
                 nullptr,
                 {{2, " 6360 t:051000 T:2.00 C:\"N/A\" V:4 \n"}},
                 {},
                 {"the data for \"Local\" left out"}},
        LineCase{"LocationNamedLikeNoPartIsRefused",
                 exportOf({{"Local", "Time, Temperature", "05-Mar-2024 at 10:00\t1.000\t\n"},
                           {"Cupertino, California", "Time, Temperature",
                            "05-Mar-2024 at 10:00\t2.000\t\n"}}),
                 {QStringLiteral("--location"), QStringLiteral("3")},
                 nullptr,
                 {},
                 {"none is named like the chosen one (Sydney, New South Wales)"},
                 {}},
        // Beyond the longest cell the CSV reader takes: the file is refused, the run
        // goes on.
        LineCase{"AHeaderCellTooLongForTheCsvReader",
                 "Time,Temperature," + runOf('c', 200000) + "\n2024-03-05 10:00,1,2\n",
                 {},
                 nullptr,
                 {},
                 {"data.txt line 1: field larger than field limit"},
                 {"done: 0 minutes imported"}},
        LineCase{"PartTakesNameEqualsLocation",
                 exportOf({{"Local", "Time, Temperature", "05-Mar-2024 at 10:00\t1.000\t\n"}}),
                 {QStringLiteral("--part"), QStringLiteral("Local")},
                 nullptr,
                 {},
                 {"--part takes NAME=N"},
                 {}}));

// The report's export: °F chosen for temperature, dew point left at °C.
constexpr const char* kMixedUnits =
    "Temperature \u00b0F, Dewpoint \u00b0C, Wind speed MPH, Direction \u00b0, Pressure inHg, "
    "Precipitation in";
constexpr const char* kMixedLine =
    "05-Mar-2024 at 10:00\tCloudy\t53.798\t8.200\t10.000\t270.000\t29.920\t0.500\t\n";
constexpr const char* kMixedStored =
    " 6360 t:051000 T:12.11 D:8.20 Pr:1013.2079 W:16.09 Wd:270 P:12.70 C:\"Cloudy\" V:4 \n";
const QStringList kFahrenheitKnots = {QStringLiteral("--unit"), QStringLiteral("Temperature=F"),
                                      QStringLiteral("--unit"), QStringLiteral("Wind speed=knots")};

// Each value is read in the unit it was written in: the one the file names (its units
// line, a CSV column's own unit), else the one given for it, else QND2's, which is
// then said. Every value is stored in the store's units.
INSTANTIATE_TEST_SUITE_P(
    Units, ScriptLines,
    ::testing::Values(
        LineCase{"TheUnitsLineDecidesInAMetricHome",
                 exportOf({{nullptr, kAllItems, kMixedLine}}, kMixedUnits),
                 {},
                 nullptr,
                 {{1, kMixedStored}},
                 {},
                 {"1 minutes imported into Location1"}},
        LineCase{"TheUnitsLineHoldsOverTheHomesUnitsAndTheUnitsGiven",
                 exportOf({{nullptr, "Time, Temperature, Dewpoint",
                            "05-Mar-2024 at 10:00\t53.798\t8.200\t\n"}},
                          "Temperature \u00b0F, Dewpoint \u00b0C"),
                 {QStringLiteral("--unit"), QStringLiteral("Temperature=C"),
                  QStringLiteral("--unit"), QStringLiteral("Dewpoint=F")},
                 "[General]\ntemperatureUnitsMenu=0\ndewpointUnitsMenu=1\n",
                 {{1, " 6360 t:051000 T:12.11 D:8.20 C:\"N/A\" V:4 \n"}},
                 {},
                 {}},
        LineCase{"AnOlderExportIsReadInTheUnitsGiven",
                 exportOf({{nullptr, "Time, Temperature, Dewpoint, Wind speed",
                            "05-Mar-2024 at 10:00\t53.798\t8.200\t10.000\t\n"}}),
                 kFahrenheitKnots,
                 "[General]\ntemperatureUnitsMenu=0\nwindspeedUnitsMenu=1\n",
                 {{1, " 6360 t:051000 T:12.11 D:8.20 W:18.52 C:\"N/A\" V:4 \n"}},
                 {},
                 {"data.txt: the file does not name the units of Temperature, Dewpoint, Wind "
                  "speed: read in Temperature F, Dewpoint C (QND2's display unit), Wind speed "
                  "knots"}},
        LineCase{"AnOlderExportWithNoUnitsGivenIsReadInQnd2sAndSaysSo",
                 exportOf({{nullptr, "Time, Temperature", "05-Mar-2024 at 10:00\t53.798\t\n"}}),
                 {},
                 "[General]\ntemperatureUnitsMenu=1\n",
                 {{1, " 6360 t:051000 T:12.11 C:\"N/A\" V:4 \n"}},
                 {},
                 {"the file does not name the units of Temperature: read in Temperature F "
                  "(QND2's display unit)"}},
        LineCase{"ACsvColumnsOwnUnitHoldsOverTheUnitGiven",
                 "Time,Temperature (C),Wind speed\n2024-03-05 10:00,12.5,10\n",
                 kFahrenheitKnots,
                 nullptr,
                 {{1, " 6360 t:051000 T:12.50 W:18.52 C:\"N/A\" V:4 \n"}},
                 {},
                 {"the file does not name the units of Wind speed: read in Wind speed knots"}},
        LineCase{"AnUnknownUnitOnTheUnitsLineIsRefused",
                 exportOf({{nullptr, "Time, Temperature", "05-Mar-2024 at 10:00\t283.000\t\n"}},
                          "Temperature K"),
                 {},
                 nullptr,
                 {},
                 {"data.txt line 2: the unit \"K\" of Temperature in the units line is not one of"},
                 {}},
        LineCase{"AnUnknownUnitGivenIsRefused",
                 "Time,Temperature\n2024-03-05 10:00,283\n",
                 {QStringLiteral("--unit"), QStringLiteral("Temperature=K")},
                 nullptr,
                 {},
                 {"the unit \"K\" of Temperature given to --unit is not one of"},
                 {}},
        LineCase{"AUnitForAQuantityWithoutUnitsIsRefused",
                 "Time,Temperature\n2024-03-05 10:00,283\n",
                 {QStringLiteral("--unit"), QStringLiteral("Humidity=%")},
                 nullptr,
                 {},
                 {"\"Humidity\" given to --unit is not a quantity with a unit"},
                 {}}));

// A quantity whose unit is named twice: which of the two the numbers were written in
// cannot be told, so nothing of the file is stored rather than every value in the
// wrong unit. Naming the same unit in a column as on the units line is no second word.
INSTANTIATE_TEST_SUITE_P(
    UnitsNamedTwice, ScriptLines,
    ::testing::Values(
        LineCase{"TwoUnitsOnTheUnitsLine",
                 exportOf({{nullptr, "Time, Temperature", "05-Mar-2024 at 10:00\t79.590\t\n"}},
                          "Temperature \u00b0F, Dewpoint \u00b0C, Temperature \u00b0C"),
                 {},
                 nullptr,
                 {},
                 {"data.txt line 2: the units line names Temperature twice: \"Temperature "
                  "\u00b0F\" and \"Temperature \u00b0C\""},
                 {"done: 0 minutes imported"}},
        // Another name of the same quantity, and the same unit: still named twice.
        LineCase{"TheSameQuantityUnderAnotherNameOnTheUnitsLine",
                 exportOf({{nullptr, "Time, Dewpoint", "05-Mar-2024 at 10:00\t8.200\t\n"}},
                          "Dewpoint \u00b0C, Dew point C"),
                 {},
                 nullptr,
                 {},
                 {"line 2: the units line names Dewpoint twice: \"Dewpoint \u00b0C\" and \"Dew "
                  "point C\""},
                 {}},
        LineCase{"AColumnInAnotherUnitThanTheUnitsLine",
                 exportOf({{nullptr, "Time, Pressure, Temperature (\u00b0C)",
                            "05-Mar-2024 at 10:00\t1013.250\t26.440\t\n"}},
                          "Temperature \u00b0F, Pressure mb"),
                 {},
                 nullptr,
                 {},
                 {"data.txt line 5: the column \"Temperature (\u00b0C)\" names the unit \u00b0C, "
                  "but the units line names Temperature \u00b0F"},
                 {}},
        LineCase{"AColumnInTheUnitsLinesOwnUnit",
                 exportOf({{nullptr, "Time, Temperature (F), Pressure [hPa]",
                            "05-Mar-2024 at 10:00\t53.798\t1013.250\t\n"}},
                          "Temperature \u00b0F, Pressure mb"),
                 {},
                 "[General]\ntemperatureUnitsMenu=0\n",
                 {{1, " 6360 t:051000 T:12.11 Pr:1013.2500 C:\"N/A\" V:4 \n"}},
                 {},
                 {"1 minutes imported into Location1"}},
        LineCase{"ACsvColumnNamedTwice",
                 "Time,Temperature (F),Temperature (C)\n2024-03-05 10:00,79.59,26.44\n",
                 {},
                 nullptr,
                 {},
                 {"data.txt line 1: the header names Temperature twice: \"Temperature (F)\" and "
                  "\"Temperature (C)\""},
                 {}},
        LineCase{"AnExportsColumnNamedTwice",
                 exportOf({{nullptr, "Time, Temperature, Wind speed, Temperature",
                            "05-Mar-2024 at 10:00\t1.000\t2.000\t3.000\t\n"}}),
                 {},
                 nullptr,
                 {},
                 {"data.txt line 4: the header names Temperature twice: \"Temperature\" and "
                  "\"Temperature\""},
                 {}},
        LineCase{"AQuantityGivenTwiceToUnit",
                 "Time,Temperature\n2024-03-05 10:00,79.59\n",
                 {QStringLiteral("--unit"), QStringLiteral("Temperature=F"),
                  QStringLiteral("--unit"), QStringLiteral("Temperature=C")},
                 nullptr,
                 {},
                 {"--unit names Temperature twice: \"Temperature=F\" and \"Temperature=C\""},
                 {}}));

// ---- what an output line repeats of a file ----

struct EchoCase {
    const char* name;
    QByteArray file;        ///< written as "data.txt"
    QStringList arguments;  ///< after the path
    QByteArray repeated;    ///< what the ERROR: line repeats, cut: the text, then "…"
};

class EchoedTexts : public ::testing::TestWithParam<EchoCase> {};

// A megabyte in a units line, a cell, a header or a part's name would be one line of a
// megabyte in the importer's window: the line repeats its start alone.
TEST_P(EchoedTexts, AreCutToAReadableLength) {
    const EchoCase& c = GetParam();
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("echohome"));
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    const qnd::test::ScopedHome scoped(home);
    const QString file = home + QStringLiteral("/data.txt");
    ASSERT_TRUE(qnd::test::writeFile(file, c.file));

    const ScriptRun run = runImportScript(file, c.arguments);
    for (const QByteArray& line : run.output.split('\n'))
        EXPECT_LE(line.size(), 400) << line.left(200).constData();
    const QStringList errors = run.lines("ERROR:");
    ASSERT_EQ(errors.size(), 1) << run.output.left(2000).constData();
    EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.repeated + "\u2026\"")))
        << errors[0].toStdString();
}

constexpr int kMegabyte = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Cases, EchoedTexts,
    ::testing::Values(
        EchoCase{"AnUnknownUnitOnTheUnitsLine",
                 exportOf({{nullptr, "Time, Temperature", "05-Mar-2024 at 10:00\t1.000\t\n"}},
                          QByteArray("Temperature " + runOf('x', kMegabyte)).constData()),
                 {},
                 "the unit \"" + runOf('x', 80)},
        EchoCase{"AUnitsLineEntryWithoutAUnit",
                 exportOf({{nullptr, "Time, Temperature", "05-Mar-2024 at 10:00\t1.000\t\n"}},
                          runOf('y', kMegabyte).constData()),
                 {},
                 "\"" + runOf('y', 80)},
        // Below the longest cell the CSV reader takes.
        EchoCase{"ACellThatIsNoNumber",
                 "Time,Temperature\n2024-03-05 10:00," + runOf('z', 100000) + "\n",
                 {},
                 "\"" + runOf('z', 80)},
        EchoCase{"AColumnNobodyKnows",
                 "Time,Temperature," + runOf('c', 100000) + "\n2024-03-05 10:00,1,2\n",
                 {},
                 "the column \"" + runOf('c', 80)},
        EchoCase{"APartNamedLikeNoLocation",
                 exportOf({{"Local", "Time, Temperature", "05-Mar-2024 at 10:00\t1.000\t\n"},
                           {QByteArray(runOf('n', kMegabyte)).constData(), "Time, Temperature",
                            "05-Mar-2024 at 10:00\t2.000\t\n"}}),
                 {},
                 "the data for \"" + runOf('n', 80)},
        // An argument may be as long as the system lets one be.
        EchoCase{"AnUnknownUnitGiven",
                 "Time,Temperature\n2024-03-05 10:00,1\n",
                 {QStringLiteral("--unit"),
                  QStringLiteral("Temperature=") + QString::fromLatin1(runOf('u', 100000))},
                 "the unit \"" + runOf('u', 80)}));

}  // namespace
}  // namespace importscripttest
