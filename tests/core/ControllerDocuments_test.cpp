// The shipped documents and the test-data action: the release notes shown by
// themselves once after a new build (on the clock service's one-off, at the next
// launch not again), the licence and notes in their windows, the technical manual
// built at build time and read back by poppler, and the test data asked for twice
// (any "No" cancels) before all three locations are generated and the program quits.

#include "core/controller/ControllerDocuments.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>

#include "core/controller_fixture.h"
#include "core/windows/DocumentWindow.h"
#include "core/windows/QNDMainWindow.h"
#include "platform/Paths.h"
#include "store/DataManager_fixture.h"
#include "support/TestSupport.h"

namespace {

/// A document window that notes what it was asked to show.
class NotedWindow final : public DocumentWindowView {
public:
    explicit NotedWindow(QStringList& shown) : shown_(shown) {}
    bool showDocument(const QString& path) override {
        shown_.append(path);
        return true;
    }

private:
    QStringList& shown_;
};

// Runs the real ControllerDocuments over three data managers, with its windows, alerts, desktop
// opener, clock and quit replaced by lambdas that record each call in a member. A test sets
// answers_ or opens_ first, calls an action, then reads the records.
class DocumentsTest : public dmtest::DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        // Filled in location order, because the dataManager lambda below uses the location, 0 to
        // 2, as the index.
        for (int location = 0; location < 3; ++location) dms_.push_back(make(location));
        ControllerDocuments::Collaborators with;
        with.log = [this](const QString& line) { log_.append(line); };
        // The returned number is the index of the button pressed: with the buttons Yes and No, 0
        // is Yes and 1 is No. Queued answers are used up front to back, and an empty queue presses
        // the first button.
        with.alert = [this](const AlertRequest& request) {
            alerts_.append(request);
            return answers_.isEmpty() ? 0 : answers_.takeFirst();
        };
        // The title is noted when a window is made, not when it shows something, so titles_ counts
        // windows. All windows write to the one shown_ list, which therefore keeps the order of
        // showings across them.
        with.makeWindow = [this](const QString& title) {
            titles_.append(title);
            return std::make_unique<NotedWindow>(shown_);
        };
        with.help.openUrl = [this](const QUrl& url) {
            opened_.append(url);
            return opens_;
        };
        // These two are copies of the functions set above, so log and alert must be assigned
        // before this point. Messages about the manual then land in the same log_ and alerts_ as
        // the rest.
        with.help.log = with.log;
        with.help.alert = with.alert;
        with.dataManager = [this](int location) {
            return location >= 0 && location < 3 ? dms_[static_cast<std::size_t>(location)].get()
                                                 : nullptr;
        };
        // One year of each location: what a test can afford to write.
        with.generate = [this](QNDDataManager& dm) {
            QNDDataManagerTestAccess::generateDebugArchiveYears(dm, 2001, 2001);
            // Moves the manual clock by hand so that the logged duration is exact: three locations
            // at 1.25 s each give 3.75 seconds.
            clock_.advance(1.25);
            generated_.append(dm.location());
        };
        with.quit = [this] {
            // Keeps how many alerts had been answered when the quit came, which the final count of
            // alerts alone could not tell.
            quitAfterAlerts_ = static_cast<int>(alerts_.size());
            ++quits_;
        };
        with.now = [this] { return clock_.now(); };
        documents_ = std::make_unique<ControllerDocuments>(std::move(with));
    }

    std::vector<std::unique_ptr<QNDDataManager>> dms_;
    std::unique_ptr<ControllerDocuments> documents_;
    QStringList log_;
    QList<AlertRequest> alerts_;
    // Button indices for the coming alerts, the next one first.
    QList<int> answers_;
    bool opens_ = true;
    QStringList titles_;
    QStringList shown_;
    QList<QUrl> opened_;
    QList<int> generated_;
    int quits_ = 0;
    // Stays at -1 until a quit is asked for, so it cannot be mistaken for a quit before the first
    // alert.
    int quitAfterAlerts_ = -1;
};

TEST_F(DocumentsTest, AnyNoCancelsTheTestData) {
    const struct {
        const char* name;
        QList<int> answers;
        // The number of questions expected: a No to the first must keep the second from being
        // asked.
        int asked;
    } cases[] = {
        {"no at once", {1}, 1},
        {"yes, then no", {0, 1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one ControllerDocuments, so the records are emptied between them.
        // generated_ and quits_ are left alone, since neither case may add to them.
        log_.clear();
        alerts_.clear();
        answers_ = c.answers;
        documents_->debugGenArchive();
        EXPECT_EQ(log_, (QStringList{QStringLiteral("Generating test archive."),
                                     QStringLiteral("User cancelled test archive creation.")}));
        EXPECT_EQ(alerts_.size(), c.asked);
        EXPECT_TRUE(generated_.isEmpty());
        EXPECT_EQ(quits_, 0);
    }
}

TEST_F(DocumentsTest, YesTwiceGeneratesTheThreeLocationsThenQuits) {
    setInUse(2, false);  // the action makes it a debug location in use
    // Yes to both questions, then the OK of the closing message.
    answers_ = {0, 0, 0};
    documents_->debugGenArchive();

    // Stops the test here on a wrong count, since the checks below index the list up to 2.
    ASSERT_EQ(alerts_.size(), 3);
    EXPECT_EQ(alerts_[0].style, AlertRequest::Style::Critical);
    EXPECT_EQ(alerts_[0].title, QStringLiteral("Sure you want to generate a test data set?"));
    EXPECT_EQ(alerts_[0].text,
              QStringLiteral("This will generate data from beginning of 1999 to end of 2004 for "
                             "each location. This will create about 200 Megabytes of data and "
                             "could take a while to run. \n\nYour locations will be changed to "
                             "debug locations and you will need to restart QND at the end of "
                             "this operation."));
    EXPECT_EQ(alerts_[0].buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(alerts_[1].title, QStringLiteral("Are you really sure?"));
    EXPECT_EQ(alerts_[1].text,
              QStringLiteral("This will change your current locations to debug locations. Your "
                             "data will remain intact but you will need to reset the "
                             "locations.If you do click 'Yes' then the action will be "
                             "performed. "));
    EXPECT_EQ(alerts_[1].buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(alerts_[2].style, AlertRequest::Style::Informational);
    EXPECT_EQ(alerts_[2].title, QStringLiteral("Debug data created"));
    EXPECT_EQ(alerts_[2].text, QStringLiteral("Click OK to quit QND. "));
    EXPECT_EQ(alerts_[2].buttons, QStringList{QStringLiteral("OK")});

    // The log names locations from 1, while the data managers and generated_ count from 0.
    EXPECT_EQ(log_, (QStringList{
                        QStringLiteral("Generating test archive."),
                        QStringLiteral("Proceeeding with test archive generation."),
                        QStringLiteral("Test archive for location 1 generated."),
                        QStringLiteral("Test archive for location 2 generated."),
                        QStringLiteral("Test archive for location 3 generated."),
                        QStringLiteral("QND has finished generating the test data. Took 3.75 "
                                       "seconds"),
                    }));
    EXPECT_EQ(generated_, (QList<int>{0, 1, 2}));
    for (int location = 0; location < 3; ++location) {
        // The file for July stands for the whole generated year 2001; the other months are not
        // looked at.
        EXPECT_TRUE(QFile::exists(monthFile(location, 2001, 7))) << location;
        EXPECT_EQ(defaults_->stringForKey(QStringLiteral("Location%1").arg(location + 1)),
                  QStringLiteral("Debug Location %1").arg(location + 1));
    }
    // The quit comes after the last alert was answered.
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(quitAfterAlerts_, 3);
}

TEST_F(DocumentsTest, TheReleaseNotesShowByThemselvesOnlyAfterANewBuild) {
    // The flag goes in by reference: true makes the call show the notes, and the call sets it back
    // to false. The third call below passes the cleared flag and so must add nothing to shown_.
    bool installed = false;
    documents_->timedReleaseNotes(installed);
    EXPECT_TRUE(shown_.isEmpty());

    installed = true;
    documents_->timedReleaseNotes(installed);
    EXPECT_FALSE(installed);
    documents_->timedReleaseNotes(installed);
    EXPECT_EQ(shown_, QStringList{ControllerDocuments::releaseNotesPath()});

    // From the menu, each document in its own window, made once.
    documents_->displayLicense();
    // Reuses the window the timed call made, so no second "Release Notes" title is noted.
    documents_->displayReleaseNotes();
    documents_->displayLicense();
    EXPECT_EQ(titles_, (QStringList{QStringLiteral("Release Notes"), QStringLiteral("License")}));
    // One showing from the timed call and three from the menu. A document is shown again at each
    // request, although its window is made once.
    EXPECT_EQ(shown_.size(), 4);
    EXPECT_EQ(shown_[1], ControllerDocuments::licencePath());
}

TEST_F(DocumentsTest, TheShippedDocumentsAreInTheBuildTree) {
    // The tests run from the build tree, laid out as an installed one.
    for (const QString& path :
         {ControllerDocuments::releaseNotesPath(), ControllerDocuments::licencePath()}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray html = qnd::test::readFile(path);
        EXPECT_TRUE(html.contains("<h1>")) << html.left(200).constData();
    }

    const QString manual = ControllerDocuments::technicalManualPath();
    documents_->displayTechManual();
    EXPECT_EQ(opened_, QList<QUrl>{QUrl::fromLocalFile(manual)});

    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // Placed after the checks that need no outside tool, so those still run where poppler is
    // absent.
    if (pdfinfo.isEmpty()) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    QByteArray info;
    ASSERT_EQ(qnd::test::runProgram(pdfinfo, {manual}, {}, &info), 0) << manual.toStdString();
    EXPECT_TRUE(QString::fromUtf8(info).contains(
        QRegularExpression(QStringLiteral("Title:\\s+QND Technical Manual"))))
        << info.constData();
    // A first digit from 1 to 9 is enough to prove that the manual has at least one page.
    EXPECT_TRUE(
        QString::fromUtf8(info).contains(QRegularExpression(QStringLiteral("Pages:\\s+[1-9]"))))
        << info.constData();
    QByteArray text;
    // The "-" makes pdftotext write to standard output, where it is captured, instead of to a file
    // beside the manual.
    ASSERT_EQ(qnd::test::runProgram(QStringLiteral("pdftotext"), {manual, QStringLiteral("-")}, {},
                                    &text),
              0);
    EXPECT_TRUE(text.contains("Technical Manual (QMD0101)")) << text.left(300).constData();
}

// As the user manual and the Help links: what cannot be shown is logged and told in
// a message that names the file.
TEST_F(DocumentsTest, AManualThatCannotBeShownIsLoggedAndToldWithItsPath) {
    const struct {
        const char* name;
        bool installed;
        bool opens;
        // The start of the expected message, with %1 standing for the manual's path; null means
        // that nothing may be logged or told.
        const char* told;
    } cases[] = {
        {"not installed", false, true, "The QND Technical Manual is not installed: %1 is missing."},
        {"no viewer", true, false,
         "No program to show the QND Technical Manual could be started. "
         "Open %1 in a PDF viewer."},
        {"opens", true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.installed) {
            // An empty scratch folder as the install prefix makes the manual missing without
            // touching the real build tree.
            qnd::paths::setInstallPrefixOverride(
                qnd::test::makeScratchFolder(QStringLiteral("nodocs")));
        }
        // Read after the prefix is set, so that it is the path displayTechManual itself will look
        // for and name.
        const QString path = ControllerDocuments::technicalManualPath();
        opens_ = c.opens;
        opened_.clear();
        alerts_.clear();
        log_.clear();
        documents_->displayTechManual();
        // Lifted before any check, because a failing ASSERT leaves the test at once and would
        // carry the scratch prefix into later tests. The next case also needs the real tree again.
        qnd::paths::setInstallPrefixOverride(QString());
        // A missing file is never handed to the desktop.
        EXPECT_EQ(opened_.size(), c.installed ? 1 : 0);
        if (!c.told) {
            EXPECT_TRUE(alerts_.isEmpty());
            EXPECT_TRUE(log_.isEmpty());
            continue;
        }
        ASSERT_EQ(log_.size(), 1);
        EXPECT_TRUE(log_[0].startsWith(QStringLiteral("Could not open ") + path));
        ASSERT_EQ(alerts_.size(), 1);
        EXPECT_EQ(alerts_[0].title, QStringLiteral("QND Technical Manual"));
        // Only the beginning is compared, so the message may go on after the expected text.
        EXPECT_TRUE(alerts_[0].text.startsWith(QString::fromUtf8(c.told).arg(path)))
            << alerts_[0].text.toStdString();
        EXPECT_EQ(alerts_[0].buttons, QStringList{QStringLiteral("OK")});
    }
}

using controller_test::ControllerTest;

// Unlike the tests above, this one boots the whole controller, so the build number check and the
// timer that lead to the notes are covered too.
class ReleaseNotesTest : public ControllerTest {};

TEST_F(ReleaseNotesTest, ShownOnceAfterTheFirstStartOfANewBuild) {
    setting("buildNumber", "1700");  // an older build ran last
    // The scratch install tree gets the notes the program ships.
    ASSERT_TRUE(qnd::test::writeFile(ControllerDocuments::releaseNotesPath(),
                                     "<html><body><h1>Notes</h1></body></html>"));
    ASSERT_TRUE(bootToRunning());
    // The notes come from a timer on the manual clock, so without this step no window would exist
    // yet.
    clock_.advance(2.0);
    DocumentWindow* notes = windows_.documentWindow(QStringLiteral("Release Notes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->isVisible());
    // The plain text holds the heading written to the file above, which proves that the window
    // loaded that file and did not merely open.
    EXPECT_TRUE(notes->textView()->toPlainText().contains(QStringLiteral("Notes")));

    // The same build again: the notes stay away.
    relaunch();
    ASSERT_TRUE(bootToRunning());
    // The same wait as after the first start; without it the missing window could simply not be
    // due yet.
    clock_.advance(2.0);
    // The count runs on across the relaunch, so 1 is the window of the first start alone.
    EXPECT_EQ(windows_.documentWindowsMade(), 1);

    // The Help menu still has them.
    mainWindow()->releaseNotesAction()->trigger();
    // The second start had made no notes window, so the menu makes one now and the count goes from
    // 1 to 2.
    EXPECT_EQ(windows_.documentWindowsMade(), 2);
}

}  // namespace
