// The units an import reads values in: QND2's own choices as the first offer, the
// units a data export names on the line below its title, the script's arguments for
// each; the part of the import dialog that shows them; and the whole importer with
// the shipped script reading an older export in the units the user chose.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QSettings>

#include "importer/ImportUnits.h"
#include "importer/ImporterPaths.h"
#include "importer/importer_fixture.h"
#include "importer/windows/ImportWindow.h"
#include "importer/windows/LocationsDialog.h"
#include "importer/windows/UnitsChoiceBox.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace qnd::importer::test {
namespace {

using qnd::test::PrintTo;

constexpr const char* kTitle = "QND Data Export created at 22:07:00 16-Dec-26";
constexpr const char* kUnitsLine =
    "Units: Temperature \u00b0F, Dewpoint \u00b0C, Wind speed km/h, Direction \u00b0, "
    "Pressure mb, Precipitation mm.";
constexpr const char* kNamed =
    "Temperature \u00b0F, Dewpoint \u00b0C, Wind speed km/h, Direction \u00b0, Pressure mb, "
    "Precipitation mm";

/// An export of one minute of temperature, with or without its units line.
QByteArray exportOf(bool unitsLine, const char* lineEnd = "\n") {
    QByteArray text = QByteArray(kTitle) + lineEnd;
    if (unitsLine) text += QByteArray(kUnitsLine) + lineEnd;
    return text + lineEnd + lineEnd + lineEnd + "Data for Local follows." + lineEnd + lineEnd +
           "Oldest sample is first. Order of data (left to right) is:" + lineEnd +
           "Time, Conditions, Temperature. " + lineEnd + "16-Dec-2026 at 22:07\tCloudy\t53.798\t" +
           lineEnd + QByteArray(120, '-');
}

struct SettingsCase {
    const char* name;
    const char* conf;  ///< QND2's settings file, or null for none
    UnitChoice choice;
};

class Qnd2Units : public ::testing::TestWithParam<SettingsCase> {};

// Read by QND2's own rules: any non-zero temperature setting is Fahrenheit, a pressure
// setting other than 0 and 1 hectopascals, a wind setting out of range km/h.
TEST_P(Qnd2Units, AreTheFirstOffer) {
    const SettingsCase& c = GetParam();
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("unitshome"));
    QDir(home).removeRecursively();
    if (c.conf != nullptr) {
        ASSERT_TRUE(
            qnd::test::writeFile(home + QStringLiteral("/.config/Quillmoor/QND2.conf"), c.conf));
    }
    EXPECT_EQ(qnd2UnitChoices(home), c.choice);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Qnd2Units,
    ::testing::Values(
        SettingsCase{"NoSettingsFileIsMetric", nullptr, {0, 0, 0, 0, 0}},
        SettingsCase{
            "TemperatureAloneInFahrenheit", "[General]\ntemperatureUnitsMenu=1\n", {1, 0, 0, 0, 0}},
        SettingsCase{
            "EachItsOwn",
            "[General]\ntemperatureUnitsMenu=0\ndewpointUnitsMenu=1\nwindspeedUnitsMenu=2\n"
            "pressureUnitsMenu=1\nprecipitationUnitsMenu=1\n",
            {0, 1, 2, 1, 1}},
        SettingsCase{"AsQnd2ReadsOddValues",
                     "[General]\ntemperatureUnitsMenu=YES\ndewpointUnitsMenu=7\n"
                     "windspeedUnitsMenu=9\npressureUnitsMenu=4\nprecipitationUnitsMenu=x\n",
                     {1, 1, 0, 2, 0}},
        SettingsCase{"MetresPerSecondAndHectopascals",
                     "[General]\nwindspeedUnitsMenu=3\npressureUnitsMenu=2\n",
                     {0, 0, 3, 2, 0}}));

TEST(ImportUnitsTest, AnExportNamesItsUnitsOnTheLineBelowItsTitle) {
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("namedunits"));
    const QString path = folder + QStringLiteral("/e.txt");
    for (const char* end : {"\n", "\r\n"}) {
        ASSERT_TRUE(qnd::test::writeFile(path, exportOf(true, end)));
        EXPECT_EQ(namedUnits(path), QString::fromUtf8(kNamed));
    }
    // An older export, a CSV file, a folder and a missing file name none.
    ASSERT_TRUE(qnd::test::writeFile(path, exportOf(false)));
    EXPECT_TRUE(namedUnits(path).isEmpty());
    ASSERT_TRUE(qnd::test::writeFile(folder + QStringLiteral("/c.csv"),
                                     QByteArray("Time,Temperature\n") + kUnitsLine + "\n"));
    EXPECT_TRUE(namedUnits(folder + QStringLiteral("/c.csv")).isEmpty());
    EXPECT_TRUE(namedUnits(folder).isEmpty());
    EXPECT_TRUE(namedUnits(folder + QStringLiteral("/missing.txt")).isEmpty());
}

TEST(ImportUnitsTest, TheScriptGetsEveryQuantitysUnitUnlessTheFileNamesThem) {
    ImportUnits units;
    units.chosen = {1, 0, 2, 1, 1};
    EXPECT_EQ(unitArguments(units), (QStringList{"--unit", "Temperature=F", "--unit", "Dewpoint=C",
                                                 "--unit", "Wind speed=knots", "--unit",
                                                 "Pressure=inHg", "--unit", "Precipitation=in"}));
    units.chosen = {0, 1, 3, 2, 0};
    EXPECT_EQ(unitArguments(units), (QStringList{"--unit", "Temperature=C", "--unit", "Dewpoint=F",
                                                 "--unit", "Wind speed=m/s", "--unit",
                                                 "Pressure=hPa", "--unit", "Precipitation=mm"}));
    units.named = QString::fromUtf8(kNamed);
    EXPECT_TRUE(unitArguments(units).isEmpty());
}

TEST(UnitsChoiceBoxTest, OffersEachQuantitysUnitsFromTheFirstChoiceOrSaysWhatTheFileNames) {
    ImportTargets proposed = proposedTargets({}, false, {});
    proposed.units.chosen = {1, 0, 1, 2, 1};
    LocationsDialog dialog(proposed, {});
    const UnitsChoiceBox* box = dialog.unitsBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->menus().size(), static_cast<std::size_t>(kQuantityCount));
    const QStringList labels = {QStringLiteral("\u00b0F"), QStringLiteral("\u00b0C"),
                                QStringLiteral("MPH"), QStringLiteral("hPa"), QStringLiteral("in")};
    for (int q = 0; q < kQuantityCount; ++q)
        EXPECT_EQ(box->menus()[static_cast<std::size_t>(q)]->currentText(), labels[q]) << q;
    EXPECT_EQ(box->menus()[2]->count(), 4);  // km/h, MPH, Knots, m/s
    EXPECT_TRUE(box->text()->text().contains(QStringLiteral("does not name the units")));

    // Dew point has its own choice, apart from temperature.
    box->menus()[0]->setCurrentIndex(0);
    box->menus()[1]->setCurrentIndex(1);
    box->menus()[4]->setCurrentIndex(0);
    EXPECT_EQ(dialog.targets().units.chosen, (UnitChoice{0, 1, 1, 2, 0}));

    // A file that names its units offers no choice: it says which they are.
    proposed.units.named = QString::fromUtf8(kNamed);
    LocationsDialog named(proposed, {});
    EXPECT_TRUE(named.unitsBox()->menus().empty());
    EXPECT_TRUE(named.unitsBox()->text()->text().contains(QString::fromUtf8(kNamed)));
    EXPECT_EQ(named.targets().units.named, QString::fromUtf8(kNamed));
}

// The report's file written by an older QND2 (no units line) in a home that showed
// Fahrenheit, imported into a metric home: the window offers the home's units, the
// user chooses Fahrenheit for temperature, and the shipped script stores Celsius.
TEST_F(ImporterTest, AnOlderExportIsReadInTheUnitsChosenInTheWindow) {
    real_timer = true;
    script = scriptPath(QCoreApplication::applicationDirPath());
    const QString home = work + QStringLiteral("/home");
    const qnd::test::ScopedHome scoped(home);
    {
        QSettings settings(home + QStringLiteral("/.config/Quillmoor/QND2.conf"),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("pressureUnitsMenu"), 1);
    }
    const QString data = work + QStringLiteral("/QND Export.txt");
    ASSERT_TRUE(qnd::test::writeFile(data, exportOf(false)));
    host.answerTargets = [](const ImportTargets& proposed) {
        ImportTargets chosen = proposed;
        unitOf(chosen.units.chosen, Quantity::Temperature) = 1;
        return std::optional<ImportTargets>(chosen);
    };
    importFile(data);
    ASSERT_EQ(host.proposals.size(), 1u);
    EXPECT_TRUE(host.proposals[0].units.named.isEmpty());
    EXPECT_EQ(host.proposals[0].units.chosen, (UnitChoice{0, 0, 0, 1, 0}));

    ImportWindow& window = importWindow();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !window.timerActive(); }, 30000));
    EXPECT_EQ(window.state().numberOfErrors(), 0) << logFileBytes().constData();
    const QByteArray log = logFileBytes();
    EXPECT_TRUE(
        log.contains(" --unit Temperature=F --unit Dewpoint=C --unit 'Wind speed=km/h' "
                     "--unit Pressure=inHg --unit Precipitation=mm\n"))
        << log.constData();
    const QByteArray month = qnd::test::readFile(
        home + QStringLiteral("/Library/QNDData/Location1/2026/12_QND_Data.qn2"));
    EXPECT_TRUE(month.endsWith("22927 t:162207 T:12.11 C:\"Cloudy\" V:4 \n")) << month.constData();
}

// A file that names its units is read in them, whatever the home shows: no unit is
// given to the script.
TEST_F(ImporterTest, AnExportNamingItsUnitsIsReadInThem) {
    real_timer = true;
    script = scriptPath(QCoreApplication::applicationDirPath());
    const QString home = work + QStringLiteral("/home");
    const qnd::test::ScopedHome scoped(home);
    const QString data = work + QStringLiteral("/QND Export.txt");
    ASSERT_TRUE(qnd::test::writeFile(data, exportOf(true)));
    importFile(data);
    ASSERT_EQ(host.proposals.size(), 1u);
    EXPECT_EQ(host.proposals[0].units.named, QString::fromUtf8(kNamed));

    ImportWindow& window = importWindow();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !window.timerActive(); }, 30000));
    EXPECT_EQ(window.state().numberOfErrors(), 0) << logFileBytes().constData();
    EXPECT_FALSE(logFileBytes().contains("--unit")) << logFileBytes().constData();
    const QByteArray month = qnd::test::readFile(
        home + QStringLiteral("/Library/QNDData/Location1/2026/12_QND_Data.qn2"));
    EXPECT_TRUE(month.endsWith("22927 t:162207 T:12.11 C:\"Cloudy\" V:4 \n")) << month.constData();
}

}  // namespace
}  // namespace qnd::importer::test
