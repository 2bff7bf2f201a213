// The journal and data export windows, offscreen: what typing, the buttons and the
// dialogs (through their hooks) do to the journal file and the export file.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/SettingsCatalogue.h"
#include "store/DataManager_fixture.h"
#include "store/journal/JournalModel.h"
#include "store/windows/ExportFolder.h"
#include "store/windows/ExportWindow.h"
#include "store/windows/JournalWindow.h"

namespace {

// Drives the journal and export windows as a user would and checks the widgets as well as the
// files left on disk. SetUp fixes the clock, a units setting and two location names before a
// window is built, because titles, stamps and date fields are expected from them. The dialogs are
// lambdas in Hooks that capture the test's locals by reference, so assigning a local sets the next
// answer and reading one shows what the window asked. Steps inside a test build on the state the
// earlier ones left, so their order matters. The last test checks the choice of start folder
// without a window.
class DataToolWindowsTest : public dmtest::DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        // Both window tests depend on this minute: it becomes the stamp 05-Mar-2024 14:30:00 and
        // the end of the export range, 14:30 03/05/24.
        clock_.setNow(at(2024, 3, 5, 14, 30));
        defaults_->set(qnd::setting::timeUnitsMenu, 1);
        defaults_->setString(QStringLiteral("Location1"), QStringLiteral("Home"));
        defaults_->setString(QStringLiteral("Location2"), QStringLiteral("Cabin"));
    }
    // A file that can't be opened reads as empty, so a check that some text was written fails on a
    // missing file instead of stopping the test.
    static QByteArray fileOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(DataToolWindowsTest, JournalWindowEditsTheJournal) {
    JournalModel model(*defaults_, host_);
    QStringList viewed;
    // Read by the confirm hook at the time of each call, so one window can be refused first and
    // allowed later.
    bool answerYes = false;
    QString asked;
    JournalWindow::Hooks hooks;
    hooks.viewDate = [&](const QString& t) { viewed << t; };
    hooks.confirm = [&](QWidget*, const QString& title, const QString& message) {
        asked = title + QLatin1Char('|') + message;
        return answerYes;
    };
    // This text has a comma and no seconds, unlike the clock's stamp, so the new row's label shows
    // that the answer is used as it was given.
    hooks.askRetroDate = [](QWidget*) {
        return std::optional<QString>(QStringLiteral("04-Mar-2024, 08:15"));
    };
    JournalWindow window(model, *defaults_, clock_, hooks);
    EXPECT_EQ(window.journalTitle()->text(), QStringLiteral("Journal For Home"));
    EXPECT_FALSE(window.deleteButton()->isEnabled());

    // Typing into the empty window makes an entry stamped now.
    window.journalText()->setPlainText(QStringLiteral("Gusty"));
    // An assertion that stops the test, since item(0) is null when the list has no row and the
    // next line dereferences it.
    ASSERT_EQ(window.entryBrowser()->count(), 1);
    EXPECT_EQ(window.entryBrowser()->item(0)->text(), QStringLiteral("05-Mar-2024 14:30:00"));
    EXPECT_EQ(model.editorText(), QStringLiteral("Gusty"));

    window.retroEntry();
    // The entry dated a day earlier comes in as row 1, so the Gusty entry keeps row 0 and can be
    // reopened there below.
    EXPECT_EQ(window.entryBrowser()->item(1)->text(), QStringLiteral("04-Mar-2024, 08:15"));
    EXPECT_TRUE(fileOf(JournalModel::pathOf(0)).contains("Gusty"));  // written before

    window.editJournal(0);
    EXPECT_EQ(window.journalText()->toPlainText(), QStringLiteral("Gusty"));
    EXPECT_TRUE(window.deleteButton()->isEnabled());
    window.showEntry();
    EXPECT_EQ(viewed, QStringList{QStringLiteral("05-Mar-2024 14:30:00")});

    window.deleteEntry();  // No
    EXPECT_EQ(asked, QStringLiteral("Delete Journal Entry Check|Sure you want to delete the "
                                    "journal entry for '05-Mar-2024 14:30:00'?"));
    EXPECT_EQ(window.entryBrowser()->count(), 2);
    answerYes = true;
    // The same call as before, now confirmed: two entries become one. The one left is the 04-Mar
    // entry, which from here on is row 0.
    window.deleteEntry();
    EXPECT_EQ(window.entryBrowser()->count(), 1);
    EXPECT_FALSE(fileOf(JournalModel::pathOf(0)).contains("Gusty"));

    // Another location: the typed text goes with the journal it was typed into.
    window.editJournal(0);
    window.journalText()->setPlainText(QStringLiteral("Fog"));
    // Fog was typed but not saved by the test, so the switch itself has to write it to journal 0
    // before the editor takes over journal 1. Locations count from 0 and the name keys from 1:
    // location 1 shows Location2, Cabin.
    window.changeJournalLocation(1);
    EXPECT_TRUE(fileOf(JournalModel::pathOf(0)).contains("Fog"));
    EXPECT_EQ(window.journalTitle()->text(), QStringLiteral("Journal For Cabin"));
    EXPECT_EQ(window.entryBrowser()->count(), 0);
    EXPECT_EQ(defaults_->get(qnd::setting::JournalLocation), 1);

    window.journalText()->setPlainText(QStringLiteral("Snow"));
    // Set to true first, so that the false read after close() can only come from closing the
    // window.
    defaults_->set(qnd::setting::JournalWinOpen, true);
    window.close();
    EXPECT_FALSE(defaults_->get(qnd::setting::JournalWinOpen));
    EXPECT_TRUE(fileOf(JournalModel::pathOf(1)).contains("Snow"));
}

TEST_F(DataToolWindowsTest, ExportWindowSummaryAndExport) {
    writeMonth(0, 2024, 3, {{slotOf(5, 10, 0), 12.5f}, {slotOf(5, 10, 1), 13.5f}});
    std::unique_ptr<QNDDataManager> dm = startAt(0, at(2024, 3, 5, 14, 30));
    setInUse(1, false);
    setInUse(2, false);
    // The lookup gives a manager for location 0 and null for the others, which is why choosing the
    // second location later counts 0 samples.
    dataexport::DataExporter exporter(
        *defaults_, host_, [&](int location) { return location == 0 ? dm.get() : nullptr; });
    // Without a value it stands for a cancelled save dialog; a path given later makes the same
    // action write.
    std::optional<QString> chosen;
    QString suggested;
    QStringList told;
    ExportWindow::Hooks hooks;
    hooks.askSavePath = [&](QWidget*, const QString& name) {
        suggested = name;
        return chosen;
    };
    hooks.tell = [&](QWidget*, const QString& title, const QString& message) {
        told << title + QLatin1Char('|') + message;
    };
    defaults_->set(qnd::setting::exportLocationMenu, 6);  // as registered at start-up
    ExportWindow window(exporter, *defaults_, clock_, hooks);
    EXPECT_EQ(window.fromField()->text(), QStringLiteral("00:00 03/05/24"));
    EXPECT_EQ(window.toField()->text(), QStringLiteral("14:30 03/05/24"));
    EXPECT_EQ(window.locationMenu()->currentIndex(), 6);
    EXPECT_TRUE(window.summaryView()->toPlainText().startsWith(QStringLiteral(
        "Export from 00:00 03/05/24 to 14:30 03/05/24 (2 samples) the following data:\n\n"
        "Time, conditions, temperature,")));
    EXPECT_TRUE(window.exportButton()->isEnabled());

    // With no item ticked there is nothing to export or preview. Ticking box 2 alone afterwards
    // leaves temperature as the one value in each exported line.
    for (int i = 0; i < dataexport::kItemCount; ++i) window.itemBox(i)->setChecked(false);
    EXPECT_FALSE(window.exportButton()->isEnabled());
    EXPECT_FALSE(window.previewButton()->isEnabled());
    window.itemBox(2)->setChecked(true);
    // Both ends are then 14:30, an empty range, and the summary gives the reason instead of a
    // count.
    window.setFromDate(QStringLiteral("not a date"));  // now: nothing to export
    EXPECT_EQ(window.summaryView()->toPlainText(),
              QStringLiteral("Can't export yet, date range is not sensible."));
    window.setFromDate(QStringLiteral("10:00 03/05/24"));

    window.showHeaderBox()->setChecked(false);
    EXPECT_FALSE(defaults_->get(qnd::setting::exportShowHeaderCheckBox));
    window.previewAction();
    ASSERT_NE(window.previewView(), nullptr);
    EXPECT_TRUE(
        window.previewView()->toPlainText().endsWith(QStringLiteral("12.500\t\n13.500\t\n")));

    window.exportAction();  // cancelled: nothing written, nothing told
    // The name is built from the range with colons and slashes dropped: 10:00 03/05/24 becomes
    // 1000 030524.
    EXPECT_EQ(suggested, QStringLiteral("QND Export 1000 030524 to 1430 030524.txt"));
    EXPECT_TRUE(told.isEmpty());

    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("exportwindow"));
    chosen = folder + QLatin1Char('/') + suggested;
    window.exportAction();
    EXPECT_EQ(told, QStringList{QStringLiteral("QND Data Export|Data exported successfully.")});
    EXPECT_TRUE(fileOf(*chosen).endsWith("12.500\t\n13.500\t\n"));

    // The parent folder doesn't exist, so the file can't be created and the failure has to be
    // told.
    chosen = folder + QStringLiteral("/no such folder/x.txt");
    window.exportAction();
    EXPECT_EQ(told.last(), QStringLiteral("QND Data Export|Data export failed."));

    // The count is of what the chosen locations hold; a range with nothing stored says
    // so and asks for no file.
    const auto summaryStarts = [&](const char* text) {
        return window.summaryView()->toPlainText().startsWith(QString::fromLatin1(text));
    };
    window.locationMenu()->setCurrentIndex(1);  // the second location alone, not in use
    window.optionsAction();
    EXPECT_TRUE(summaryStarts("Export from 10:00 03/05/24 to 14:30 03/05/24 (0 samples)"));
    window.locationMenu()->setCurrentIndex(0);
    window.optionsAction();
    EXPECT_TRUE(summaryStarts("Export from 10:00 03/05/24 to 14:30 03/05/24 (2 samples)"));
    // Both samples lie before 11:00, at 10:00 and 10:01, so moving the start one hour on takes the
    // count from 2 to 0.
    window.setFromDate(QStringLiteral("11:00 03/05/24"));
    EXPECT_TRUE(summaryStarts("Export from 11:00 03/05/24 to 14:30 03/05/24 (0 samples)"));
    // Emptied so that finding it still empty shows the save hook was not called.
    suggested.clear();
    window.exportAction();
    EXPECT_TRUE(suggested.isEmpty());
    EXPECT_EQ(told.last(), QStringLiteral("QND Data Export|Nothing is stored from 11:00 03/05/24 "
                                          "to 14:30 03/05/24: there is no data to export."));
}

// The save dialog opens where the last export went, else in the documents folder,
// else at home: never at a folder that is not there (the dialog would show "/").
TEST(ExportStartFolder, IsTheFirstExistingOfLastExportDocumentsAndHome) {
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("export-home"));
    const QString documents = home + QStringLiteral("/Documents");
    const QString last = home + QStringLiteral("/exports");
    // Only named, never created: this is the folder that has to be passed over in the cases below.
    const QString gone = home + QStringLiteral("/gone");
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QDir().mkpath(last));
    const struct {
        QString last, documents, want;
    } cases[] = {
        {last, documents, last}, {{}, documents, documents}, {gone, documents, documents},
        {{}, gone, home},        {gone, {}, home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.last + QLatin1Char('|') + c.documents).toStdString());
        EXPECT_EQ(dataexport::startFolder(c.last, c.documents, home), c.want);
    }
}

}  // namespace
