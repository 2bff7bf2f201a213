// The web pages panes offscreen, driven as a user drives them: every control
// writing its keys at once, the enabling rules, the choosers, the FTP account's
// password, the building status, and the custom pages' test run opening only the
// files it wrote.

#include "ui/prefs/web/WebPagesPane.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QTextEdit>
#include <memory>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/pages/PageMacros.h"
#include "publish/simple/SimplePageMacros.h"
#include "support/FakePrefsDialogs.h"
#include "support/FakePrefsWindow.h"
#include "support/TestSupport.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/web/FakeWebPaneHost.h"

namespace {

using namespace qnd::setting;
using qnd::prefs::LoadGroup;
using qnd::prefs::WebPagesPane;

// Drives a real WebPagesPane against recording fakes and checks the stored settings, the calls to
// the host, the files opened and the messages shown. A test first writes the settings it needs,
// because the first call of pane(), directly or through control(), enabled() or choose(), builds
// the pane and loads it from them. It then clicks or edits controls by object name and reads the
// results from settings, host.calls, written and recorder. The host builds no pages, so a test
// plays the page worker itself, by writing files and calling the pane's status methods.
class WebPagesPaneTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, whatever the order here. folder_
    // must stay declared above settings, whose file path is built from it, and settings above
    // host, which keeps a reference to it.
    WebPagesPaneTest()
        : folder_(qnd::test::makeScratchFolder(QStringLiteral("webpane"))),
          settings(folder_ + QStringLiteral("/QND2.conf")),
          host(settings) {}

    /// The pane, loaded as the window's load pass loads it.
    WebPagesPane& pane() {
        // Built once and then reused, so a setting changed later reaches the controls only through
        // another load() or the pane's own handlers.
        if (!pane_) {
            pane_ = std::make_unique<WebPagesPane>(recorder.context(settings), host);
            // The lambda reads passwordResult when it is called, not when it is installed, so a
            // test may set the answer at any time before it calls setFTPPrefs().
            pane_->setPasswordWriter([this](int kind, const QString& password) {
                written.append({kind, password});
                return passwordResult;
            });
            pane_->attach(&window);
            pane_->load(LoadGroup::WebPages);
            pane_->load(LoadGroup::CwopCustomImagery);
        }
        return *pane_;
    }
    // W must match the widget's class, since findChild() also filters by type: a right name asked
    // for with the wrong class gives null, just as an unknown name does.
    template <typename W = QWidget>
    W* control(const char* name) {
        W* w = pane().findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    bool enabled(const char* name) { return control(name)->isEnabled(); }
    // Picks a menu item as a user would. setCurrentIndex() alone does not emit activated(), so the
    // signal is sent by hand, and only after the index is set, so that a handler reading the menu
    // finds the new item.
    void choose(const char* menu, int index) {
        auto* m = control<QComboBox>(menu);
        m->setCurrentIndex(index);
        Q_EMIT m->activated(index);
    }

    QString folder_;
    qnd::Defaults settings;
    qnd::test::FakeWebPaneHost host;
    qnd::test::PaneContextRecorder recorder;
    qnd::test::FakePrefsWindow window;
    struct Written {
        int kind;
        QString password;
    };
    // One entry for each call of the password writer, in call order, with the account kind and the
    // password the pane handed over.
    QList<Written> written;
    qnd::SecretResult passwordResult{true, qnd::SecretResult::Status::Ok, {}, {}};
    // Declared last, so it is destroyed first, while the settings, host, recorder and window it
    // was given are still alive.
    std::unique_ptr<WebPagesPane> pane_;
};

// Every bound control: loaded from a value unlike its default and saved again, the
// settings file holds the same text under every key.
TEST_F(WebPagesPaneTest, EveryBoundControlRoundTripsItsKeyText) {
    // Looked up by control name, not by settings key; the key comes from the binding row. No value
    // is empty, so a key the save leaves out reads back as empty text and fails the comparison.
    const QMap<QString, QString> values = {
        {"FTPUserNameText", "ftp-user"},
        {"wpTitleText", "Hill Top Weather"},
        {"wpLoc1Notes", "<H4>North</H4>\nCT$ on the hill"},
        {"wpLoc2Notes", "Second line one\nline two"},
        {"wpLoc3Notes", "Third & last"},
        {"webPageMasterSwitch", "1"},
        {"kicker", "1"},
        {"checkUpdates", "0"},
        {"FTPEnabled", "1"},
        {"FTPLog", "0"},
        {"webCamLocationMenu", "2"},
        {"remoteWebCamURL", "http://cam.example/pic.jpg"},
        {"FTPUploadRateMenu", "5"},
        {"webCamEnabled", "1"},
        {"remoteWebCam", "1"},
        {"enableBGCheckbox", "1"},
        {"wpAddJournal", "1"},
        {"wpJournalLocationMenu", "6"},
        {"bgPathText", "/srv/pictures/sky.jpg"},
        {"CustomWebPageHTMLPath", "/srv/templates"},
        {"CustomWebPageImagesPath", "/srv/images"},
        {"CustomWebPageSavePath1", "/srv/out/"},
        {"customWebUploadRateMenu", "3600"},
        {"CustomWebPagesEnabled", "1"},
        {"CustomWebPagesFTPEnabled", "1"},
        {"customWebPagesSync", "0"},
        {"CustomWebFTPUserNameText", "custom-user"},
        {"NumberOFFTPThreadsMenu", "3"},
    };
    const qnd::prefs::BindingTable table = WebPagesPane::bindings();
    for (const auto& row : table) {
        // A binding row added to the pane fails here until it gets a value in the map above, so no
        // bound control goes unchecked.
        ASSERT_TRUE(values.contains(row.control)) << row.control.toStdString();
        settings.setString(row.keyName(), values.value(row.control));
    }
    // The comparison at the end reads the settings file through its own QSettings, so the values
    // have to be in the file and not just in the Defaults object.
    ASSERT_TRUE(settings.synchronize());
    // Builds and loads the pane only now, after the values are stored; any earlier and the
    // controls would hold the defaults.
    pane();

    // Saving goes to a second file, since in the first one the text written above would still be
    // there even if a control saved nothing. The inner block closes the copy before it is read.
    const QString copyFile = folder_ + QStringLiteral("/copy.conf");
    {
        qnd::Defaults copy(copyFile);
        ASSERT_TRUE(qnd::prefs::saveControls(pane(), table, copy));
        ASSERT_TRUE(copy.synchronize());
    }
    QSettings original(settings.filePath(), QSettings::IniFormat);
    QSettings saved(copyFile, QSettings::IniFormat);
    for (const auto& row : table) {
        SCOPED_TRACE(row.control.toStdString());
        EXPECT_EQ(saved.value(row.keyName()).toString(), original.value(row.keyName()).toString());
    }
}

// The enabling rules of the simple pages, for every combination that matters.
TEST_F(WebPagesPaneTest, EnablingFollowsTheMasterSwitchAndItsSubordinateBoxes) {
    struct Case {
        bool master, ftp, webCam, background, journal;
    };
    // The first row has the master switch off with every other box on, which shows that the master
    // overrules them. The rows with the master on then mix the other boxes.
    const Case cases[] = {
        {false, true, true, true, true},    {false, false, false, false, false},
        {true, false, false, false, false}, {true, true, false, true, false},
        {true, false, true, false, true},   {true, true, true, true, true},
    };
    // These follow the master switch alone, whatever the other boxes say.
    const char* const stepOne[] = {"FTPEnabled",           "FTPUploadRateMenu",  "webPageDirectory",
                                   "webCamEnabled",        "webPagesPathButton", "enableBGCheckbox",
                                   "saveButton",           "webTestButton",      "wpAddJournal",
                                   "quillmoorWebDirectory"};
    // These stay enabled in each row, also with the master switch off. The master switch itself
    // must be among them, or it could not be turned on again.
    const char* const untouched[] = {
        "FTPLog",      "kicker",      "checkUpdates",           "wpTitleText",        "wpLoc1Notes",
        "wpLoc2Notes", "wpLoc3Notes", "NumberOFFTPThreadsMenu", "webPageMasterSwitch"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "master " << c.master << " ftp " << c.ftp << " cam " << c.webCam << " bg "
                     << c.background << " journal " << c.journal);
        settings.setAs<int>(webPageMasterSwitch, c.master);
        settings.setAs<int>(FTPEnabled, c.ftp);
        settings.setAs<int>(webCamEnabled, c.webCam);
        settings.setAs<int>(enableBGCheckbox, c.background);
        settings.setAs<int>(wpAddJournal, c.journal);
        // The pane is kept from row to row, so this load is what brings the new settings into the
        // boxes and applies the enabling rules again.
        pane().load(LoadGroup::WebPages);

        for (const char* name : stepOne) EXPECT_EQ(enabled(name), c.master) << name;
        // For the row with master, ftp and background on but webCam and journal off, the picture
        // button and the two FTP buttons are enabled, while the journal menu and the three webcam
        // controls are not.
        EXPECT_EQ(enabled("setBgButton"), c.master && c.background);
        EXPECT_EQ(enabled("wpJournalLocationMenu"), c.master && c.journal);
        for (const char* name : {"webCamLocationMenu", "remoteWebCam", "remoteWebCamURL"})
            EXPECT_EQ(enabled(name), c.master && c.webCam) << name;
        for (const char* name : {"FTPDetailsButton", "uploadSimpleWebPagesButton"})
            EXPECT_EQ(enabled(name), c.master && c.ftp) << name;
        for (const char* name : untouched) EXPECT_TRUE(enabled(name)) << name;
    }
}

// A box ticked by the user writes the pane's keys at once, flushed to the file,
// re-applies the rules and starts or stops the relauncher.
TEST_F(WebPagesPaneTest, TickingABoxWritesTheKeysAtOnceAndDrivesTheRelauncher) {
    // The master switch has to be ticked first: click() does nothing on a disabled button, and
    // FTPEnabled is disabled until the master is on.
    control<QCheckBox>("webPageMasterSwitch")->click();
    EXPECT_TRUE(settings.get(webPageMasterSwitch));
    EXPECT_EQ(QSettings(settings.filePath(), QSettings::IniFormat).value("webPageMasterSwitch"),
              QStringLiteral("1"));
    EXPECT_TRUE(enabled("FTPEnabled"));
    // Ticking the master switch is enough for a call to the host. As the kicker box is still off,
    // that call is quitKicker.
    EXPECT_EQ(host.calls, QStringList{"quitKicker"});

    control<QCheckBox>("FTPEnabled")->click();
    EXPECT_TRUE(settings.get(FTPEnabled));
    EXPECT_TRUE(enabled("uploadSimpleWebPagesButton"));

    control<QCheckBox>("kicker")->click();
    EXPECT_TRUE(settings.get(kicker));
    // Only the last call counts here, since the clicks before this one may have left calls of
    // their own in the list.
    EXPECT_EQ(host.calls.last(), "launchKicker");

    // Both of these menus store the item's index itself, unlike the custom rate and queue menus,
    // which store the tag held as the item's data.
    choose("wpJournalLocationMenu", 4);
    EXPECT_EQ(settings.get(wpJournalLocationMenu), 4);
    choose("FTPUploadRateMenu", 6);
    EXPECT_EQ(settings.get(FTPUploadRateMenu), 6);
    auto* url = control<QLineEdit>("remoteWebCamURL");
    url->setText(QStringLiteral("http://cam.example/now.jpg"));
    // setText() does not emit editingFinished(), the signal sent when a user leaves the field or
    // presses Return, so the test sends it.
    Q_EMIT url->editingFinished();
    EXPECT_EQ(settings.get(remoteWebCamURL), "http://cam.example/now.jpg");
}

// The journal menu's item m stands for the location set whose bits make m + 1.
TEST_F(WebPagesPaneTest, JournalMenuItemsNameTheirLocationSets) {
    auto* menu = control<QComboBox>("wpJournalLocationMenu");
    ASSERT_EQ(menu->count(), WebPagesPane::kJournalSets);
    for (int m = 0; m < menu->count(); ++m) {
        for (int n = 1; n <= 3; ++n) {
            // For m = 4 the number is 5, binary 101, so the item's text must contain 1 and 3 but
            // not 2. The digits are searched for in the whole text, so a label with some other 1,
            // 2 or 3 in it would fail.
            const bool inSet = ((m + 1) >> (n - 1)) & 1;
            EXPECT_EQ(menu->itemText(m).contains(QString::number(n)), inSet)
                << menu->itemText(m).toStdString();
        }
    }
}

// Notes and title are stored at different moments: the notes with each change of the text, the
// title only once its editing is finished.
TEST_F(WebPagesPaneTest, TitleAndNotesAreWrittenAsTypedButNotByLoading) {
    settings.set(wpLocNotes(1), QStringLiteral("stored one"));
    pane();
    // Loading filled the views without writing the other notes' keys.
    EXPECT_FALSE(settings.hasStoredValue(wpLocNotes(2).name()));
    EXPECT_EQ(control<QTextEdit>("wpLoc1Notes")->font().pointSize(), 12);

    auto* notes = control<QTextEdit>("wpLoc2Notes");
    // Inserting through the cursor changes the document as typing does. The key is checked
    // straight afterwards, with no change of focus or further signal in between.
    notes->textCursor().insertText(QStringLiteral("Valley CT$"));
    EXPECT_EQ(settings.get(wpLocNotes(2)), "Valley CT$");
    EXPECT_EQ(settings.get(wpLocNotes(1)), "stored one");

    auto* title = control<QLineEdit>("wpTitleText");
    title->setText(QStringLiteral("New title"));
    Q_EMIT title->editingFinished();
    EXPECT_EQ(settings.get(wpTitleText), "New title");
}

TEST_F(WebPagesPaneTest, ChoosingTheWebFolderStoresItAndShowsTheWebFolderBelowIt) {
    settings.setAs<int>(webPageMasterSwitch, 1);
    settings.set(webPath, QStringLiteral("/old"));
    // One answer for each chooser the test opens, in order: a folder for the first click, then an
    // empty optional for a cancelled one.
    recorder.dialogs.chosen = {QStringLiteral("/srv/www"), std::nullopt};
    control<QPushButton>("webPagesPathButton")->click();
    EXPECT_EQ(settings.get(webPath), "/srv/www");
    // The key keeps the folder as chosen, while the field shows the folder below it, in the form
    // the host's getWebPath() returns.
    EXPECT_EQ(control<QLineEdit>("webPageDirectory")->text(), "/srv/www/QNDWeb");

    control<QPushButton>("webPagesPathButton")->click();  // cancelled
    EXPECT_EQ(settings.get(webPath), "/srv/www");
}

TEST_F(WebPagesPaneTest, BackgroundPictureChooserTakesJpegFilesOnly) {
    // The picture button needs both the master switch and the background box. With either one off,
    // the click below would do nothing.
    settings.setAs<int>(webPageMasterSwitch, 1);
    settings.setAs<int>(enableBGCheckbox, 1);
    recorder.dialogs.chosen = {QStringLiteral("/p/sky.jpeg"), std::nullopt};
    control<QPushButton>("setBgButton")->click();
    EXPECT_EQ(settings.get(bgPathText), "/p/sky.jpeg");
    EXPECT_EQ(control<QLineEdit>("bgPathText")->text(), "/p/sky.jpeg");
    ASSERT_FALSE(recorder.dialogs.chooserSuffixes.isEmpty());
    EXPECT_EQ(recorder.dialogs.chooserSuffixes.first(), (QStringList{"jpg", "jpeg"}));

    control<QPushButton>("setBgButton")->click();  // cancelled
    EXPECT_EQ(settings.get(bgPathText), "/p/sky.jpeg");
}

TEST_F(WebPagesPaneTest, QueueMenuStoresTheTagAndLeavesTheRunningQueuesAlone) {
    auto* menu = control<QComboBox>("NumberOFFTPThreadsMenu");
    for (int tag : WebPagesPane::kQueueTags) {
        const int index = menu->findData(tag);
        // findData() returns -1 for a tag the menu lacks, and choosing -1 would clear the
        // selection, so the test stops here instead.
        ASSERT_GE(index, 0);
        choose("NumberOFFTPThreadsMenu", index);
        EXPECT_EQ(settings.get(numberOfFTPThreads), tag);
    }
    // The new number is only stored. No call reaches the host, whichever tag is picked.
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(", ").toStdString();
}

TEST_F(WebPagesPaneTest, CustomPagesControlsWriteTheirKeysAndFollowTheEnableBox) {
    // Stored as on before the pane is built, so the sync box starts ticked and the single click
    // further down turns it off.
    settings.setAs<int>(CustomWebPagesSync, 1);
    auto* enable = control<QCheckBox>("CustomWebPagesEnabled");
    // These follow the enable box in both directions: disabled at the start, enabled by the first
    // click and disabled again by the last one.
    const char* const followers[] = {"CustomWebPagesSetHTMLButton", "CustomWebPagesSetImagesButton",
                                     "CustomWebPagesSetOutputButton", "customWebUploadRateMenu",
                                     "CustomWebPagesFTPEnabled"};
    for (const char* name : followers) EXPECT_FALSE(enabled(name)) << name;

    enable->click();
    EXPECT_TRUE(settings.get(CustomWebPagesEnabled));
    for (const char* name : followers) EXPECT_TRUE(enabled(name)) << name;

    auto* rate = control<QComboBox>("customWebUploadRateMenu");
    choose("customWebUploadRateMenu", rate->findData(1800));
    // The stored value is the tag, 1800, and not the item's position in the menu.
    EXPECT_EQ(settings.get(customWebUploadRateMenu), 1800);
    control<QCheckBox>("customWebPagesSync")->click();
    EXPECT_FALSE(settings.get(CustomWebPagesSync));
    control<QCheckBox>("CustomWebPagesFTPEnabled")->click();
    EXPECT_TRUE(settings.get(CustomWebPagesFTPEnabled));
    EXPECT_TRUE(enabled("customWebPagesSync"));

    enable->click();
    for (const char* name : followers) EXPECT_FALSE(enabled(name)) << name;
}

TEST_F(WebPagesPaneTest, DefaultCustomRateIsSelectedByItsTag) {
    settings.set(customWebUploadRateMenu, 900);
    EXPECT_EQ(control<QComboBox>("customWebUploadRateMenu")->currentData().toInt(), 900);
}

TEST_F(WebPagesPaneTest, EachFolderButtonStoresItsOwnKey) {
    settings.setAs<int>(CustomWebPagesEnabled, 1);
    struct Case {
        const char* button;
        const char* field;
        qnd::setting::Key<QString> key;
    };
    const Case cases[] = {
        {"CustomWebPagesSetHTMLButton", "CustomWebPageHTMLPath", CustomWebPageHTMLPath},
        {"CustomWebPagesSetImagesButton", "CustomWebPageImagesPath", CustomWebPageImagesPath},
        {"CustomWebPagesSetOutputButton", "CustomWebPageSavePath1", CustomWebPageSavePath1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const QString before = settings.get(c.key);
        // The cancelled choice comes first, and the key must keep the value it had before the
        // click.
        recorder.dialogs.chosen = {std::nullopt};
        control<QPushButton>(c.button)->click();
        EXPECT_EQ(settings.get(c.key), before);

        // Each button gets a folder named after its own field, such as
        // /chosen/CustomWebPageHTMLPath, so a value stored under a neighbour's key can be
        // recognised below.
        const QString folder = QStringLiteral("/chosen/") + QString::fromLatin1(c.field);
        recorder.dialogs.chosen = {folder};
        control<QPushButton>(c.button)->click();
        EXPECT_EQ(settings.get(c.key), folder);
        EXPECT_EQ(control<QLineEdit>(c.field)->text(), folder);
        for (const Case& other : cases) {
            // Entries are told apart by address, which works only because both loops take them by
            // reference. Keys with no stored value are passed over, as there is nothing in them to
            // compare.
            if (&other != &c && settings.hasStoredValue(other.key.name())) {
                EXPECT_NE(settings.get(other.key), folder);
            }
        }
    }
}

// The test run of the custom pages opens what that run wrote, never a program, a
// JPEG picture or a hidden file, and never a file that merely lies in the folder.
TEST_F(WebPagesPaneTest, CustomPagesTestRunOpensOnlyTheReadableFilesItWrote) {
    const QString out = qnd::test::makeScratchFolder(QStringLiteral("custom-out"));
    settings.set(CustomWebPageSavePath1, out + QStringLiteral("/"));
    struct File {
        const char* name;
        bool writtenByRun;
        bool executable;
        bool opens;
    };
    // Every file is really created on disk, but only those with writtenByRun are reported by the
    // host. stray.html would be fit to open and stays shut only because the run did not write it.
    const File files[] = {
        {"index.html", true, false, true},    {"sky.jpg", true, false, false},
        {".hidden.html", true, false, false}, {"sub/notes.txt", true, false, true},
        {"upload.sh", true, true, false},     {"stray.html", false, false, false},
        {"sub/old.txt", false, false, false},
    };
    QStringList expected;
    for (const File& f : files) {
        const QString path = out + QLatin1Char('/') + QString::fromLatin1(f.name);
        ASSERT_TRUE(qnd::test::writeFile(path, "content\n"));
        if (f.executable) {
            ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
        }
        // The list order carries over to host.written and to expected, and the final comparison
        // depends on it: index.html first, then sub/notes.txt.
        if (f.writtenByRun) host.written << path;
        if (f.opens) expected << path;
    }
    // The click only records a call. The two status calls below take the worker's part, 0 for a
    // run under way and 1 for a finished one.
    control<QPushButton>("CustomWebPagesTestButton")->click();
    EXPECT_EQ(host.calls, QStringList{"processCustomWebPagesNow"});

    pane().updateWithCustomWebStatus(0);
    auto* button = control<QPushButton>("CustomWebPagesTestButton");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "Creating...");
    // isHidden() asks about the bar's own state. isVisible() would also depend on its parents
    // being shown on screen.
    EXPECT_FALSE(control<QProgressBar>("customWebGenProgressIndicator")->isHidden());
    EXPECT_TRUE(recorder.opened.isEmpty());

    pane().updateWithCustomWebStatus(1);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Test Web Pages Locally");
    EXPECT_TRUE(control<QProgressBar>("customWebGenProgressIndicator")->isHidden());
    QStringList opened;
    for (const QUrl& url : recorder.opened) opened << url.toLocalFile();
    EXPECT_EQ(opened, expected);
}

TEST_F(WebPagesPaneTest, CustomPagesStatusOutsideZeroAndOneChangesNothing) {
    host.written << QStringLiteral("/nowhere/index.html");
    settings.set(CustomWebPageSavePath1, QStringLiteral("/nowhere/"));
    auto* button = control<QPushButton>("CustomWebPagesTestButton");
    // Values on both sides of the valid pair. The button must keep its text and stay enabled, as
    // status 0 would have disabled it.
    for (int status : {-1, 2, 7}) {
        pane().updateWithCustomWebStatus(status);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->text(), "Test Web Pages Locally");
    }
    // Even the finished status opens nothing once the save path is cleared, though the host still
    // names a written page.
    settings.set(CustomWebPageSavePath1, QString());
    pane().updateWithCustomWebStatus(1);
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST_F(WebPagesPaneTest, SimplePagesBuildingStatusShowsOnTheTestButton) {
    // With the master switch off the test button would be disabled anyway, and the check that it
    // comes back after the build would fail.
    settings.setAs<int>(webPageMasterSwitch, 1);
    auto* button = control<QPushButton>("webTestButton");
    pane().setGeneratingPages();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "Creating...");
    EXPECT_FALSE(control<QProgressBar>("webGenProgressIndicator")->isHidden());
    pane().clearGeneratingPages();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Test Web Pages Locally");
    EXPECT_TRUE(control<QProgressBar>("webGenProgressIndicator")->isHidden());
}

TEST_F(WebPagesPaneTest, TestingTheSimplePagesSavesTheNotesBuildsAndOpensTheIndexOnceBuilt) {
    const QString root = qnd::test::makeScratchFolder(QStringLiteral("web-test-pages"));
    settings.setAs<int>(webPageMasterSwitch, 1);
    settings.set(webPath, root);
    // Changed before the click, so the notes must be in the settings by the time the host is asked
    // to build.
    control<QTextEdit>("wpLoc3Notes")->setPlainText(QStringLiteral("typed"));
    control<QPushButton>("webTestButton")->click();
    EXPECT_EQ(settings.get(wpLocNotes(3)), "typed");
    EXPECT_EQ(host.calls, QStringList{"viewWebPages"});
    // Nothing opens before the worker reports the end of its build.
    EXPECT_TRUE(recorder.opened.isEmpty());
    // Stands in for the worker, which would have made the folder and its index by now.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/QNDWeb")));
    ASSERT_TRUE(qnd::test::writeFile(root + QStringLiteral("/QNDWeb/index.html"), "<html/>"));
    pane().setGeneratingPages();
    pane().clearGeneratingPages();
    EXPECT_EQ(recorder.opened,
              QList<QUrl>{QUrl::fromLocalFile(root + QStringLiteral("/QNDWeb/index.html"))});

    // A build of the minute cycle opens nothing; a build that made no index says so.
    pane().clearGeneratingPages();
    EXPECT_EQ(recorder.opened.size(), 1);
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/QNDWeb/index.html")));
    // A new click asks for another opening, but the index is gone: the count stays at 1 and the
    // log gets a line.
    control<QPushButton>("webTestButton")->click();
    pane().clearGeneratingPages();
    EXPECT_EQ(recorder.opened.size(), 1);
    EXPECT_FALSE(recorder.logged.isEmpty());
}

// Pressing a test button waits for a browser: when none shows the pages, a message
// says so with the file, as the Help menu's items do, and the log has it too.
TEST_F(WebPagesPaneTest, TestPagesThatCannotBeShownAreToldWithTheirPaths) {
    const QString root = qnd::test::makeScratchFolder(QStringLiteral("web-unshown"));
    const QString index = root + QStringLiteral("/QNDWeb/index.html");
    settings.setAs<int>(webPageMasterSwitch, 1);
    settings.set(webPath, root);
    // told is a part of the message, not all of it. Without an index only the web root has to
    // appear in it; without a browser, the whole sentence and the path of the index.
    const struct {
        const char* name;
        bool made;
        bool opens;
        QString told;  ///< empty: no message
    } cases[] = {
        {"no index made", false, true, root},
        {"no browser", true, false,
         QStringLiteral("No program to show the web pages could be started. Open ") + index},
        {"shown", true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(index);
        if (c.made) {
            ASSERT_TRUE(qnd::test::writeFile(index, "<html/>"));
        }
        // The recorder lives through all the cases, so its answer is set and its lists are emptied
        // each time. Otherwise the counts of one below would include earlier messages.
        recorder.openSucceeds = c.opens;
        recorder.dialogs.shown.clear();
        recorder.logged.clear();
        control<QPushButton>("webTestButton")->click();
        // The end of the build is reported without a setGeneratingPages() before it: the click
        // alone is what makes the pane try to open the index.
        pane().clearGeneratingPages();
        if (c.told.isEmpty()) {
            EXPECT_TRUE(recorder.dialogs.shown.isEmpty());
            continue;
        }
        ASSERT_EQ(recorder.dialogs.shown.size(), 1);
        EXPECT_EQ(recorder.dialogs.shown[0].title, "Test Web Pages Locally");
        EXPECT_TRUE(recorder.dialogs.shown[0].text.contains(c.told))
            << recorder.dialogs.shown[0].text.toStdString();
        EXPECT_EQ(recorder.logged.size(), 1);
    }

    // The custom pages: one message naming every page that was not shown.
    const QString out = qnd::test::makeScratchFolder(QStringLiteral("custom-unshown"));
    settings.set(CustomWebPageSavePath1, out + QStringLiteral("/"));
    for (const char* name : {"index.html", "stats.html"}) {
        const QString path = out + QLatin1Char('/') + QString::fromLatin1(name);
        ASSERT_TRUE(qnd::test::writeFile(path, "<html/>"));
        host.written << path;
    }
    recorder.openSucceeds = false;
    recorder.dialogs.shown.clear();
    // Here no button was pressed and no status 0 came first; for the custom pages the finished
    // status by itself starts the opening. Two pages fail and must share a single message.
    pane().updateWithCustomWebStatus(1);
    ASSERT_EQ(recorder.dialogs.shown.size(), 1);
    EXPECT_EQ(recorder.dialogs.shown[0].title, "Test Web Pages Locally");
    for (const QString& path : host.written)
        EXPECT_TRUE(recorder.dialogs.shown[0].text.contains(path)) << path.toStdString();
}

TEST_F(WebPagesPaneTest, ButtonsReachTheirServices) {
    // These boxes have to be on before the pane is built, or the upload, details and directory
    // buttons would ignore their clicks.
    settings.setAs<int>(webPageMasterSwitch, 1);
    settings.setAs<int>(FTPEnabled, 1);
    settings.setAs<int>(CustomWebPagesEnabled, 1);
    control<QPushButton>("uploadSimpleWebPagesButton")->click();
    control<QPushButton>("FTPDetailsButton")->click();
    // The details button of the simple pages leaves this false and the custom pages' button makes
    // it true. The host sees the same choice as NO and YES.
    EXPECT_FALSE(pane().doingCustomWeb());
    control<QPushButton>("CustomWebPagesEditFTPButton")->click();
    EXPECT_TRUE(pane().doingCustomWeb());
    control<QPushButton>("quillmoorWebDirectory")->click();
    EXPECT_EQ(host.calls, (QStringList{"uploadNow", "showFTPDetails(NO)", "showFTPDetails(YES)",
                                       "showWebDirectory"}));
}

// The account sheet's OK stores into the account it was opened for; the password
// goes to the Secret Service only.
TEST_F(WebPagesPaneTest, FtpAccountIsStoredIntoTheAccountTheSheetWasOpenedFor) {
    const QString secret = QStringLiteral("pa55-word");
    // Neither the custom pages' enable box nor the master switch is set here, so this button works
    // without them.
    control<QPushButton>("CustomWebPagesEditFTPButton")->click();
    qnd::SecretResult r = pane().setFTPPrefs("cw", secret, "ftp://custom.example/");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(settings.get(CustomWebFTPUser), "cw");
    EXPECT_EQ(settings.get(CustomWebFTPURL), "ftp://custom.example/");
    EXPECT_EQ(control<QLineEdit>("CustomWebFTPUserNameText")->text(), "cw");
    ASSERT_EQ(written.size(), 1);
    // Kind 1 goes with the custom pages' account and kind 2, further down, with the simple pages'
    // account.
    EXPECT_EQ(written[0].kind, 1);
    EXPECT_EQ(written[0].password, secret);
    // A stored account ends the custom pages' turn, so the flag falls back to false.
    EXPECT_FALSE(pane().doingCustomWeb());
    EXPECT_EQ(window.reloads, 0);

    settings.setAs<int>(webPageMasterSwitch, 1);
    settings.setAs<int>(FTPEnabled, 1);
    control<QPushButton>("FTPDetailsButton")->click();
    r = pane().setFTPPrefs("simple", secret, "ftp://simple.example/");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(settings.get(FTPUser), "simple");
    EXPECT_EQ(settings.get(FTPURL), "ftp://simple.example/");
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1].kind, 2);
    // Storing the simple account reloads the window once, while storing the custom one above did
    // not.
    EXPECT_EQ(window.reloads, 1);
    EXPECT_EQ(settings.get(CustomWebFTPUser), "cw");
    // Searches the raw settings file, so the password would be found under whatever key it had
    // been written.
    EXPECT_FALSE(qnd::test::readFile(settings.filePath()).contains(secret.toUtf8()));
}

TEST_F(WebPagesPaneTest, PasswordTheSecretServiceRefusedIsReturnedLoggedAndShown) {
    const QString secret = QStringLiteral("never-logged");
    // Replaces the fixture's default success before the password is handed over. The text given
    // here has to reach the message shown to the user.
    passwordResult = {false,
                      qnd::SecretResult::Status::NoService,
                      {},
                      QStringLiteral("No Secret Service is running")};
    control<QPushButton>("CustomWebPagesEditFTPButton")->click();
    const qnd::SecretResult r = pane().setFTPPrefs("cw", secret, "ftp://custom.example/");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, qnd::SecretResult::Status::NoService);
    // The sheet stays on the same account for another try.
    EXPECT_TRUE(pane().doingCustomWeb());
    ASSERT_EQ(recorder.dialogs.shown.size(), 1);
    EXPECT_TRUE(recorder.dialogs.shown[0].text.contains("No Secret Service is running"));
    // Without this check an empty log would let the loop below pass with nothing examined.
    ASSERT_FALSE(recorder.logged.isEmpty());
    for (const QString& line : recorder.logged) EXPECT_FALSE(line.contains(secret));
    EXPECT_FALSE(recorder.dialogs.shown[0].text.contains(secret));
}

// The help lists every macro the page makers replace.
TEST_F(WebPagesPaneTest, WebTagHelpListsEveryMacroOfBothPageKinds) {
    control<QPushButton>("webTagsButton")->click();
    QWidget* win = pane().webTagWindow();
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->isVisible());
    auto* simple = win->findChild<QTextBrowser*>(QStringLiteral("webTagTextField"));
    auto* custom = win->findChild<QTextBrowser*>(QStringLiteral("webTagHelpTextField"));
    ASSERT_TRUE(simple && custom);
    const QString simpleText = simple->toPlainText();
    const QString customText = custom->toPlainText();
    // The names come from the page makers' own lists, so a macro added there without a help entry
    // fails here. Each list is checked against its own text view.
    for (const QString& name : qnd::publish::simpleMacroNames())
        EXPECT_TRUE(simpleText.contains(name)) << name.toStdString();
    for (const QString& name : PageMacros::macroNames())
        EXPECT_TRUE(customText.contains(name)) << name.toStdString();
    // Written out by hand, so these are looked for in the help whether or not macroNames() returns
    // them.
    for (const char* name : {"STAT$", "CUSTOMGRAPH$", "THISSEASON", "SUNSHINEHOURS"})
        EXPECT_TRUE(customText.contains(QLatin1String(name))) << name;
}

}  // namespace
