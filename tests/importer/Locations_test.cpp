// Where the data goes, offscreen: the parts a data export names, QND2's location
// names, the first proposal and the script's arguments for a choice; the dialog that
// asks; and the whole importer with the shipped script bringing each part of an
// export of several locations into the location chosen for it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>

#include "importer/ImportTargets.h"
#include "importer/ImporterPaths.h"
#include "importer/importer_fixture.h"
#include "importer/windows/FileSelectWindow.h"
#include "importer/windows/ImportWindow.h"
#include "importer/windows/LocationsDialog.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace qnd::importer::test {
namespace {

using qnd::test::PrintTo;

const LocationNames kNames = {QStringLiteral("Garden"), QStringLiteral("Z\u00fcrich, Nord"),
                              QStringLiteral("Harbour \"Pier\"")};

QByteArray exportOf(const QStringList& parts, const char* lineEnd = "\n") {
    QByteArray text = QByteArray("QND Data Export created at 12:00:09 05-Mar-24") + lineEnd;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        text += QByteArray(lineEnd) + lineEnd + "Data for " + parts[k].toUtf8() + " follows." +
                lineEnd + lineEnd +
                "Oldest sample is first. Order of data (left to right) is:" + lineEnd +
                "Time, Temperature. " + lineEnd +
                QByteArray::number(k + 1).prepend("05-Mar-2024 at 10:00\t").append(".000\t") +
                lineEnd + QByteArray(120, '-');
    }
    return text;
}

TEST(ImportTargetsTest, TheNamesOfQnd2sLocationsComeFromItsSettingsOrItsFirstNames) {
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("names"));
    QDir(home).removeRecursively();
    EXPECT_EQ(qnd2LocationNames(home),
              (LocationNames{QStringLiteral("Local"), QStringLiteral("Cupertino, California"),
                             QStringLiteral("Sydney, New South Wales")}));
    {
        // Written as QND2 writes its settings.
        QSettings settings(home + QStringLiteral("/.config/Quillmoor/QND2.conf"),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Location2"), kNames[1]);
        settings.setValue(QStringLiteral("Location3"), kNames[2]);
    }
    EXPECT_EQ(qnd2LocationNames(home),
              (LocationNames{QStringLiteral("Local"), kNames[1], kNames[2]}));
}

TEST(ImportTargetsTest, AnExportsPartsAreFoundWhateverItsLineEnds) {
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("parts"));
    const QStringList parts = {kNames[0], kNames[1], QStringLiteral("Elsewhere")};
    for (const char* end : {"\n", "\r\n"}) {
        ASSERT_TRUE(qnd::test::writeFile(folder + QStringLiteral("/e.txt"), exportOf(parts, end)));
        EXPECT_EQ(exportPartNames(folder + QStringLiteral("/e.txt")), parts);
    }
    // A CSV file, and a file that only mentions such a line, name no parts.
    ASSERT_TRUE(qnd::test::writeFile(folder + QStringLiteral("/c.csv"),
                                     "Time,Temperature\nData for Garden follows.\n"));
    EXPECT_TRUE(exportPartNames(folder + QStringLiteral("/c.csv")).isEmpty());
    EXPECT_TRUE(exportPartNames(folder + QStringLiteral("/missing.txt")).isEmpty());
    EXPECT_TRUE(exportPartNames(folder).isEmpty());
}

struct TargetsCase {
    const char* name;
    QStringList parts;
    bool folder;
    std::vector<int> proposed;  ///< the location proposed for each part
    /// The choice made (the proposal when empty), and for no parts the location.
    std::vector<int> chosen;
    int location;
    QStringList arguments;
};

class Targets : public ::testing::TestWithParam<TargetsCase> {};

TEST_P(Targets, AreProposedByNameThenByPlaceAndHandedToTheScript) {
    const TargetsCase& c = GetParam();
    ImportTargets targets = proposedTargets(c.parts, c.folder, kNames);
    EXPECT_EQ(targets.folder, c.folder);
    ASSERT_EQ(targets.parts.size(), c.proposed.size());
    for (std::size_t k = 0; k < c.proposed.size(); ++k) {
        EXPECT_EQ(targets.parts[k].name, c.parts[static_cast<qsizetype>(k)]);
        EXPECT_EQ(targets.parts[k].location, c.proposed[k]) << k;
    }
    for (std::size_t k = 0; k < c.chosen.size(); ++k) targets.parts[k].location = c.chosen[k];
    targets.location = c.location;
    EXPECT_EQ(scriptArguments(targets, kNames), c.arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Targets,
    ::testing::Values(
        // The script's own choice needs no argument: the command stays as it was.
        TargetsCase{"FileIntoTheStation", {}, false, {}, {}, 1, {}},
        TargetsCase{"FileElsewhere",
                    {},
                    false,
                    {},
                    {},
                    3,
                    {QStringLiteral("--location"), QStringLiteral("3")}},
        TargetsCase{"FolderIntoTheStation", {}, true, {}, {}, 1, {}},
        // A folder's exports of several locations still go by name.
        TargetsCase{"FolderElsewhere",
                    {},
                    true,
                    {},
                    {},
                    2,
                    {QStringLiteral("--location"), QStringLiteral("2"), QStringLiteral("--part"),
                     QStringLiteral("Garden=1"), QStringLiteral("--part"),
                     QStringLiteral("Z\u00fcrich, Nord=2"), QStringLiteral("--part"),
                     QStringLiteral("Harbour \"Pier\"=3")}},
        TargetsCase{"PartsByName",
                    {QStringLiteral("Harbour \"Pier\""), QStringLiteral("Garden")},
                    false,
                    {3, 1},
                    {},
                    1,
                    {QStringLiteral("--part"), QStringLiteral("Harbour \"Pier\"=3"),
                     QStringLiteral("--part"), QStringLiteral("Garden=1")}},
        // Named like none: the location of its place, when no name took it.
        TargetsCase{
            "PartsByPlace",
            {QStringLiteral("Local"), QStringLiteral("Garden"), QStringLiteral("Other"),
             QStringLiteral("Fourth")},
            false,
            {0, 1, 3, 0},
            {2, 1, 0, 3},
            1,
            {QStringLiteral("--part"), QStringLiteral("Local=2"), QStringLiteral("--part"),
             QStringLiteral("Garden=1"), QStringLiteral("--part"), QStringLiteral("Fourth=3")}}));

TEST(LocationsDialogTest, OffersEachPartEveryLocationOrNoneAndImportsOnlyWithSomethingToImport) {
    const ImportTargets proposed =
        proposedTargets({kNames[1], QStringLiteral("Elsewhere")}, false, kNames);
    LocationsDialog dialog(proposed, kNames);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import Into"));
    ASSERT_EQ(dialog.menus().size(), 2u);
    QComboBox* first = dialog.menus()[0];
    ASSERT_EQ(first->count(), 4);
    EXPECT_EQ(first->itemText(0), QStringLiteral("Location 1: Garden"));
    EXPECT_EQ(first->itemText(3), QStringLiteral("Leave out"));
    EXPECT_EQ(first->currentText(), QStringLiteral("Location 2: Z\u00fcrich, Nord"));
    // Named like none, and its place in the file taken by the other's name.
    EXPECT_EQ(dialog.menus()[1]->currentText(), QStringLiteral("Leave out"));
    EXPECT_TRUE(dialog.importButton()->isEnabled());

    dialog.menus()[1]->setCurrentIndex(2);
    first->setCurrentIndex(3);
    ImportTargets chosen = dialog.targets();
    EXPECT_EQ(chosen.parts[0].location, 0);
    EXPECT_EQ(chosen.parts[1].location, 3);
    EXPECT_TRUE(dialog.importButton()->isEnabled());
    dialog.menus()[1]->setCurrentIndex(3);
    EXPECT_FALSE(dialog.importButton()->isEnabled());

    // A file or folder that names no location: one menu, no leaving out.
    LocationsDialog plain(proposedTargets({}, true, kNames), kNames);
    ASSERT_EQ(plain.menus().size(), 1u);
    EXPECT_EQ(plain.menus()[0]->count(), 3);
    plain.menus()[0]->setCurrentIndex(1);
    EXPECT_EQ(plain.targets().location, 2);
    EXPECT_TRUE(plain.targets().folder);
}

TEST_F(ImporterTest, ImportAsksWhereTheDataGoesAndACancelLeavesTheWindowAsItWas) {
    useScript(QStringLiteral("argv.py"));
    const QString data = work + QStringLiteral("/export.txt");
    ASSERT_TRUE(qnd::test::writeFile(data, exportOf({QStringLiteral("Local")})));
    host.answerTargets = [](const ImportTargets&) { return std::optional<ImportTargets>(); };
    importFile(data);
    ASSERT_EQ(host.proposals.size(), 1u);
    ASSERT_EQ(host.proposals[0].parts.size(), 1u);
    EXPECT_EQ(host.proposals[0].parts[0].location, 1);
    EXPECT_TRUE(app().fileSelectWindow()->isVisible());
    EXPECT_FALSE(importWindow().isVisible());
    EXPECT_FALSE(importWindow().timerActive());
}

// The suite's own default export of three locations, into a home whose QND2 names two
// of them: the user moves one, leaves one out and sends the third where its place
// says. Each part lands where it was sent, with the script QNDImporter ships.
TEST_F(ImporterTest, EachPartOfAnExportGoesIntoTheLocationChosenForIt) {
    real_timer = true;
    script = scriptPath(QCoreApplication::applicationDirPath());
    const QString home = work + QStringLiteral("/home");
    const qnd::test::ScopedHome scoped(home);
    {
        QSettings settings(home + QStringLiteral("/.config/Quillmoor/QND2.conf"),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Location1"), kNames[0]);
        settings.setValue(QStringLiteral("Location2"), kNames[1]);
    }
    const QString data = work + QStringLiteral("/QND Export.txt");
    ASSERT_TRUE(qnd::test::writeFile(
        data, exportOf({kNames[0], kNames[1], QStringLiteral("Sydney, New South Wales")})));
    host.answerTargets = [](const ImportTargets& proposed) {
        ImportTargets chosen = proposed;
        chosen.parts[0].location = 0;
        chosen.parts[1].location = 3;
        chosen.parts[2].location = 1;
        return std::optional<ImportTargets>(chosen);
    };
    importFile(data);
    ASSERT_EQ(host.proposals.size(), 1u);
    const std::vector<PartTarget>& proposed = host.proposals[0].parts;
    ASSERT_EQ(proposed.size(), 3u);
    EXPECT_EQ(proposed[0].location, 1);
    EXPECT_EQ(proposed[1].location, 2);
    EXPECT_EQ(proposed[2].location, 3);
    EXPECT_EQ(host.shownNames[1], kNames[1]);

    ImportWindow& window = importWindow();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !window.timerActive(); }, 30000));
    EXPECT_EQ(window.state().numberOfErrors(), 0) << logFileBytes().constData();
    const auto month = [&home](int location) {
        return qnd::test::readFile(
            home + QStringLiteral("/Library/QNDData/Location%1/2024/3_QND_Data.qn2").arg(location));
    };
    EXPECT_TRUE(month(1).endsWith(" 6360 t:051000 T:3.00 C:\"N/A\" V:4 \n"))
        << month(1).constData();
    EXPECT_TRUE(month(2).isEmpty());
    EXPECT_TRUE(month(3).endsWith(" 6360 t:051000 T:2.00 C:\"N/A\" V:4 \n"))
        << month(3).constData();
    EXPECT_TRUE(logFileBytes().contains("--part 'Sydney, New South Wales=1'"))
        << logFileBytes().constData();
}

}  // namespace
}  // namespace qnd::importer::test
