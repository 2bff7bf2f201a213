// The importer's windows offscreen: the layout rules of the file selection and log
// windows, the choices of the file selection window, the log window's life, the menus
// and the about box.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <functional>

#include "importer/importer_fixture.h"
#include "importer/windows/AboutWindow.h"
#include "importer/windows/FileSelectWindow.h"
#include "importer/windows/FirstPlace.h"
#include "importer/windows/FontScaledPlacement.h"
#include "importer/windows/ImportWindow.h"
#include "importer/windows/LogWindow.h"
#include "support/CaseNames.h"
#include "support/DrawnText.h"
#include "support/TestSupport.h"

namespace qnd::importer::test {
namespace {

using qnd::test::PrintTo;

// Compared byte for byte with the log file's content, newline included, so a second start line or
// anything else written beside it fails the comparison.
const QByteArray kStart = "----------- START OF IMPORT -----------\n";

// The button's left edge and the text area's height for a window size, with the
// button as large as its text needs (at least 151 x 20): centred, 20 pixels above
// the bottom, the text area ending 20 pixels above it.
struct LogLayoutCase {
    const char* name;
    QSize size;
    // Both are functions of the button's real size because that size follows the font; a fixed
    // number would hold on one system only.
    std::function<int(QSize window, QSize button)> buttonLeft;
    std::function<int(QSize window, QSize button)> fieldHeight;
};

class LogWindowLayout : public ::testing::TestWithParam<LogLayoutCase> {};

// The button's size is read first and then fed to the case's functions, so the expected places
// follow whatever size the button took.
TEST_P(LogWindowLayout, CentresTheButtonAndFillsTheRestWithText) {
    const LogLayoutCase& c = GetParam();
    LogWindow window(QString(), nullptr);
    window.show();
    window.resize(c.size);
    // A shown window may take its new size only after some events, so the geometry is read once
    // the size has arrived.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return window.size() == c.size; }));
    const QSize button = window.copyButton()->size();
    EXPECT_GE(button.width(), 151);
    EXPECT_GE(button.height(), 20);
    // With a button of 151 x 20 in a window of 338 x 332, the left edge is (338 - 151) / 2 = 93
    // and the top 332 - 20 - 20 = 292.
    EXPECT_EQ(window.copyButton()->geometry(),
              QRect(QPoint(c.buttonLeft(c.size, button), c.size.height() - button.height() - 20),
                    button));
    EXPECT_EQ(window.logField()->geometry(),
              QRect(0, 0, c.size.width(), c.fieldHeight(c.size, button)));
}

// The division drops the odd pixel. For a window narrower than the button the result is negative,
// (100 - 151) / 2 = -25, which is why the smallest case brings its own function.
int centred(QSize window, QSize button) {
    return (window.width() - button.width()) / 2;
}
// The 40 is the 20 pixels below the button and the 20 between it and the text: a height of 332
// with a button of 20 leaves 272.
int aboveTheButton(QSize window, QSize button) {
    return window.height() - button.height() - 40;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LogWindowLayout,
    ::testing::Values(LogLayoutCase{"LayoutSize", {338, 332}, centred, aboveTheButton},
                      // Narrower than the button: it keeps to the left edge.
                      LogLayoutCase{
                          "Smallest", {100, 100}, [](QSize, QSize) { return 0; }, aboveTheButton},
                      LogLayoutCase{"Large", {800, 600}, centred, aboveTheButton}));

// gtest registers the cases above as Sizes/LogWindowLayout, so these plain tests can share the
// name without a clash. A filter on LogWindowLayout.* picks only the plain ones.
TEST(LogWindowLayout, TheCopyButtonShowsItsTextWhole) {
    LogWindow window(QString(), nullptr);
    window.show();
    EXPECT_EQ(qnd::test::drawnText(*window.copyButton()), QStringLiteral("Copy Log to Clipboard"));
    EXPECT_TRUE(qnd::test::showsWhole(*window.copyButton())) << window.copyButton()->width();
}

TEST(LogWindowLayout, NeverGoesBelowItsSmallestSize) {
    LogWindow window(QString(), nullptr);
    // The "Smallest" case above resizes to exactly this size. With a larger minimum the window
    // could not reach it and that case would time out.
    EXPECT_EQ(window.minimumSize(), QSize(100, 100));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Log"));
}

// Makes the file window's control area `size` and waits for the layout.
void resizeContent(FileSelectWindow& window, QSize size) {
    // The window is larger than its control area by the menu bar and the like, so it is changed by
    // the difference. If the area is 606 x 121 in a window of 606 x 147, asking for 706 x 171
    // makes the window 706 x 197.
    window.resize(window.size() + size - window.content()->size());
    // An ASSERT needs a function returning void and leaves only this helper: after a time-out the
    // calling test still goes on to its own checks.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return window.content()->size() == size; }));
}

TEST_F(ImporterTest, FileWindowKeepsItsPlacesUntilResizedThenFollowsTheCorner) {
    FileSelectWindow& window = *app().fileSelectWindow();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("QND External Data File Importer"));
    // The design's places, stretched as much as this font needs.
    const QSize first = window.content()->size();
    EXPECT_GE(first.width(), 606);
    EXPECT_GE(first.height(), 121);
    const QSize button = window.importButton()->size();
    // The place is scaled from the design's 606 x 121: in an area 703 wide, 517 becomes 599.75.
    // The tolerance of one pixel lets the window round either way.
    EXPECT_NEAR(window.importButton()->x(), 517.0 * first.width() / 606, 1.0);
    EXPECT_NEAR(window.importButton()->y(), 79.0 * first.height() / 121, 1.0);
    for (const char* name : {"StaticText1", "StaticText2"}) {
        const auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
    }
    // Taken before the resize: the field's top must stay here while its right and bottom edges
    // follow the corner.
    const int top = window.fileNameField()->y();

    const QSize larger = first + QSize(100, 50);
    resizeContent(window, larger);
    // The button keeps its size and stays 22 pixels from the right and bottom edges. In an area of
    // 706 x 171 a button of 70 x 20 belongs at 614, 129.
    EXPECT_EQ(
        window.importButton()->geometry(),
        QRect(QPoint(larger.width() - button.width() - 22, larger.height() - button.height() - 22),
              button));
    const QRect field = window.fileNameField()->geometry();
    EXPECT_EQ(field.topLeft(), QPoint(window.fileNameField()->x(), top));
    // The field leaves the button's width and 48 pixels more free on the right, and ends 16 pixels
    // above the bottom of the area.
    EXPECT_EQ(field.size(),
              QSize(larger.width() - (button.width() + 48), larger.height() - top - 16));

    // Too small for the rule: nothing goes off the window's top left or below its sizes.
    resizeContent(window, {64, 64});
    // At a width of 64 the rule gives a negative left edge for a button wider than 42, so 0 is
    // expected. The height leaves 64 - 20 - 22 = 22 for a button 20 high, and max covers fonts
    // that make it taller than 42.
    EXPECT_EQ(window.importButton()->pos(), QPoint(0, std::max(64 - button.height() - 22, 0)));
    // The rule's width, 64 less the button and 48, is below zero and its height below 20, so both
    // stop at their lowest values.
    EXPECT_EQ(window.fileNameField()->size(), QSize(0, 20));
}

TEST_F(ImporterTest, ImportWindowHasItsFixedSizeAndFirstTexts) {
    ImportWindow& window = importWindow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Importer Status"));
    // The design's places, stretched as much as this font needs.
    const QSize content = window.centralWidget()->size();
    EXPECT_GE(content.width(), 602);
    EXPECT_GE(content.height(), 227);
    // Scaled from the design's 602 x 227 and compared exactly, so the window has to round to the
    // nearest pixel as lround does: at a width of 703, 101 becomes 117.94 and so 118.
    EXPECT_EQ(window.progressBar()->x(), std::lround(101.0 * content.width() / 602));
    EXPECT_EQ(window.progressBar()->y(), std::lround(195.0 * content.height() / 227));
    EXPECT_EQ(window.label("FileCount_StaticText")->text(), QStringLiteral("File ? of ?"));
    EXPECT_EQ(window.label("StaticText2")->text(), QStringLiteral("Current Staus:"));
    // The window itself is still hidden, which makes isVisible() false for all its children.
    // isVisibleTo asks whether the label would show once the window does.
    EXPECT_FALSE(window.label("ImportFinishedText")->isVisibleTo(&window));
    EXPECT_FALSE(window.abortButton()->isEnabled());
    EXPECT_FALSE(window.quitButton()->isEnabled());
    EXPECT_TRUE(window.logButton()->isEnabled());
    EXPECT_FALSE(window.timerActive());
    EXPECT_EQ(window.abortButton()->text(), QStringLiteral("Abort!"));
    EXPECT_EQ(window.logButton()->text(), QStringLiteral("Show Log..."));
}

TEST_F(ImporterTest, ImportWindowShowsEveryFixedTextWhole) {
    ImportWindow& window = importWindow();
    for (const char* name : {"StaticText1", "StaticText2", "Errors_StaticText", "BackedUp_Label",
                             "ImportFinishedText"}) {
        const QLabel* label = window.label(name);
        ASSERT_NE(label, nullptr) << name;
        // The size hint is the room the text needs in the current font; a smaller label would cut
        // it off.
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
        EXPECT_GE(label->height(), label->sizeHint().height()) << name;
    }
    for (const QPushButton* button :
         {window.abortButton(), window.logButton(), window.quitButton()}) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_GE(button->height(), button->sizeHint().height()) << button->text().toStdString();
    }
}

TEST(FontScaledPlacementTest, TextsFitAtEveryFontSizeAndTheDesignStandsWhereTheyFitAlready) {
    struct Case {
        const char* name;
        int pointSize;
    };
    for (const Case c : {Case{"small", 6}, Case{"as designed", 12}, Case{"at 150 %", 18}}) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        QFont font = parent.font();
        // The font is set on the parent and inherited by the children, so their size hints change
        // with the point size.
        font.setPointSize(c.pointSize);
        parent.setFont(font);
        auto* label = new QLabel(QStringLiteral("Number of Errors:"), &parent);
        auto* value = new QLabel(QString(), &parent);
        auto* button = new QPushButton(QStringLiteral("Show Log..."), &parent);
        FontScaledPlacement places;
        // The two added with true have texts of their own and are held to their size hints below.
        // The empty value is checked for its place alone.
        places.add(label, {20, 121, 114, 20}, true);
        places.add(value, {146, 121, 34, 20}, false);
        places.add(button, {409, 187, 90, 20}, true);
        const QSize content = places.apply({602, 227});
        for (const QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(button)}) {
            EXPECT_GE(w->width(), w->sizeHint().width());
            EXPECT_GE(w->height(), w->sizeHint().height());
        }
        // The value stays to the right of its label, and all within the content.
        EXPECT_GT(value->x(), label->geometry().right());
        EXPECT_TRUE(QRect(QPoint(0, 0), content).contains(button->geometry()));
        // Which point size fits unstretched depends on the font in use, so the scales decide
        // whether the design's exact place is expected.
        if (places.scaleX() == 1.0 && places.scaleY() == 1.0) {
            EXPECT_EQ(label->geometry(), QRect(20, 121, 114, 20));
        }
    }
}

TEST_F(ImporterTest, ChoicesReplaceThePathCancelClearsTheFieldAndStartIsLoggedOnce) {
    FileSelectWindow& window = *app().fileSelectWindow();
    EXPECT_FALSE(window.importButton()->isEnabled());
    EXPECT_EQ(app().existingImportWindow(), nullptr);

    // One answer for each dialog opened below, in this order: a folder, an empty string for a
    // cancelled dialog, then a file.
    host.answers = {work + QStringLiteral("/first"), QString(),
                    work + QStringLiteral("/second.dat")};
    window.selectFolder();
    // The field shows a folder with a slash at its end, while the import window holds the path
    // without it.
    EXPECT_EQ(window.fileNameField()->text(), work + QStringLiteral("/first/"));
    EXPECT_TRUE(window.importButton()->isEnabled());
    ASSERT_NE(app().existingImportWindow(), nullptr);
    EXPECT_EQ(app().existingImportWindow()->fileToProcess(), work + QStringLiteral("/first"));

    window.selectFile();
    EXPECT_TRUE(window.fileNameField()->text().isEmpty());
    EXPECT_FALSE(window.importButton()->isEnabled());
    // A cancelled dialog leaves the path the import window holds.
    EXPECT_EQ(app().existingImportWindow()->fileToProcess(), work + QStringLiteral("/first"));
    // Import cannot be pressed with nothing chosen.
    window.importChosen();
    // importChosen() was called directly, past the disabled button, so the method has to turn down
    // an empty choice itself. A started import would have hidden this window.
    EXPECT_TRUE(window.isVisible());

    window.selectFile();
    EXPECT_EQ(window.fileNameField()->text(), work + QStringLiteral("/second.dat"));
    EXPECT_TRUE(window.importButton()->isEnabled());
    EXPECT_EQ(app().existingImportWindow()->fileToProcess(), work + QStringLiteral("/second.dat"));
    // Two choices and a cancel have gone by, yet the file holds the start line once and nothing
    // else.
    EXPECT_EQ(logFileBytes(), kStart);
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(ImporterTest, ClosingTheFileWindowBeforeImportQuits) {
    FileSelectWindow& window = *app().fileSelectWindow();
    ASSERT_TRUE(window.close());
    // Comparing the whole list checks both the exit code and that the exit was asked for just
    // once.
    EXPECT_EQ(host.exits, QList<int>{0});
}

// A new window opens wholly within the screen's area for windows, title bar
// included, whatever the screen: centred, and shrunk where it is larger.
TEST(ImporterFirstPlace, LiesWithinTheAreaForWindowsWithRoomForTheTitleBar) {
    const struct {
        const char* name;
        QSize size;
        QRect available;
    } cases[] = {
        {"file window, 1280 x 1000", {703, 147}, {0, 0, 1280, 1000}},
        {"below a top panel", {703, 147}, {0, 28, 1280, 972}},
        {"taller than the screen", {640, 1200}, {0, 0, 1280, 1000}},
        {"second screen", {620, 300}, {1280, 0, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = firstPlace(c.size, c.available);
        // The frame and title bar lie outside a window's geometry, so the placed rectangle must
        // still fit after their room is added around it.
        EXPECT_TRUE(c.available.contains(placed.marginsAdded(kFrameRoom)));
        // A size that fits is kept. The window 1200 high is cut to the area's 1000 less the frame
        // room above and below, and keeps its width of 640.
        EXPECT_EQ(placed.size(), c.size.boundedTo(c.available.marginsRemoved(kFrameRoom).size()));
        // Halving an odd width can shift the centre by a pixel. On the second screen the centre is
        // near 1791, so a placement that ignored the area's left edge of 1280 would fail.
        EXPECT_LE(std::abs(placed.center().x() - c.available.center().x()), 1);
    }
}

TEST_F(ImporterTest, TheWindowsOpenWithinTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    app().start();
    EXPECT_TRUE(available.contains(app().fileSelectWindow()->geometry()));
    EXPECT_TRUE(available.contains(importWindow().geometry()));
    // The import window keeps the size its layout asks for.
    EXPECT_EQ(importWindow().size(), importWindow().sizeHint());
}

TEST_F(ImporterTest, ImportHidesTheFileWindowAndShowsTheImportWindow) {
    useScript(QStringLiteral("tiny.py"));
    importFile(work);
    EXPECT_FALSE(app().fileSelectWindow()->isVisible());
    EXPECT_TRUE(importWindow().isVisible());
    EXPECT_TRUE(importWindow().timerActive());
    EXPECT_TRUE(importWindow().abortButton()->isEnabled());
    // The run is brought to its end first, so that an exit asked for at any point of it would show
    // in the list.
    ASSERT_TRUE(runToEnd());
    // Hidden by Import, so its close is not the user's: nothing more ends the program.
    EXPECT_TRUE(host.exits.isEmpty());
}

TEST_F(ImporterTest, LogWindowClosedDuringARunShowsAllOutputWhenReopened) {
    importWindow();
    app().add("FILECOUNT: 1\n");
    ASSERT_NE(app().logWindow(), nullptr);
    // Adding output creates the log window but must not bring it up; only the button shows it.
    EXPECT_FALSE(app().logWindow()->isVisible());
    importWindow().logButton()->click();
    EXPECT_TRUE(app().logWindow()->isVisible());
    ASSERT_TRUE(app().logWindow()->close());
    // Closing drops the window, while the text stays with the application. The next window is
    // filled from there, so nothing is lost while none is open.
    EXPECT_EQ(app().logWindow(), nullptr);
    EXPECT_EQ(app().logtext(), QStringLiteral("FILECOUNT: 1\n"));

    // A UTF-8 character cut between two chunks comes out whole.
    app().add("FILENAME: \xc3");
    // \xc3 and \xa9 together are one é. The bytes must be joined before decoding, since neither is
    // valid UTF-8 alone. The escapes end where they should because "t" and "." are not hex digits.
    app().add("\xa9t\xc3\xa9.dat\n");
    importWindow().logButton()->click();
    ASSERT_NE(app().logWindow(), nullptr);
    EXPECT_EQ(app().logWindow()->text(),
              QStringLiteral("FILECOUNT: 1\nFILENAME: \u00e9t\u00e9.dat\n"));

    app().logWindow()->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), app().logWindow()->text());
    // The file takes each chunk as raw bytes with a newline after it. The character that is whole
    // in the window therefore stays split here, and chunks that ended in a newline are followed by
    // an empty line.
    EXPECT_EQ(logFileBytes(), kStart + "FILECOUNT: 1\n\nFILENAME: \xc3\n\xa9t\xc3\xa9.dat\n\n");
}

TEST_F(ImporterTest, LogWindowShowsEachCrLfAsOneLineEnd) {
    importWindow();
    // The first chunk ends between \r and \n. Converting each chunk by itself would make two line
    // ends of that pair and show an empty line before "STATUS: a". A lone \r counts as a line end
    // too.
    for (const QByteArray& chunk : {QByteArray("TOTALFILES: 2\r\nFILECOUNT: 1\r"),
                                    QByteArray("\nSTATUS: a\rSTATUS: b\r\n")}) {
        app().add(chunk);
    }
    EXPECT_EQ(app().logWindow()->text(),
              QStringLiteral("TOTALFILES: 2\nFILECOUNT: 1\nSTATUS: a\nSTATUS: b\n"));
}

TEST_F(ImporterTest, MenusCarryQuitEditingAndAbout) {
    QMenuBar* bar = app().fileSelectWindow()->menuBar();
    QStringList menus;
    for (QAction* menu : bar->actions()) menus << menu->text();
    // The order matters as well as the names: the editing test below takes the menu at index 1 as
    // Edit.
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"),
                                  QStringLiteral("&Help")}));
    auto* about = bar->findChild<QAction*>(QStringLiteral("AppleAbout"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("About ZEV Import..."));

    about->trigger();
    AboutWindow* box = app().aboutWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->size(), QSize(497, 250));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("StaticText1"))->text(),
              QStringLiteral("QND External Data File Importer"));
    box->findChild<QPushButton*>(QStringLiteral("PushButton1"))->click();
    EXPECT_FALSE(box->isVisible());
    about->trigger();
    // The button only hides the box, and the same one is shown again. This differs from the log
    // window, which is gone once closed.
    EXPECT_EQ(app().aboutWindow(), box);
    EXPECT_TRUE(box->isVisible());

    auto* quit = bar->findChild<QAction*>(QStringLiteral("FileQuit"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
    quit->trigger();
    // The exit is recorded by the fixture's host and does not end the process, so the test can
    // look at it afterwards.
    EXPECT_EQ(host.exits, QList<int>{0});
}

TEST_F(ImporterTest, EditingItemsLeaveTheReadOnlyPathAlone) {
    host.answers = {work + QStringLiteral("/data.dat")};
    FileSelectWindow& window = *app().fileSelectWindow();
    window.selectFile();
    window.activateWindow();
    window.fileNameField()->setFocus();
    // Focus may arrive some events after it is asked for, and the items are meant to act on the
    // focused field, so they are not triggered before.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return window.fileNameField()->hasFocus(); }));
    window.fileNameField()->selectAll();
    // Each item is triggered in turn with the whole path selected, so one that could change the
    // field would show in the text compared next.
    for (QAction* item : window.menuBar()->actions().at(1)->menu()->actions()) item->trigger();
    EXPECT_EQ(window.fileNameField()->text(), work + QStringLiteral("/data.dat"));
    EXPECT_TRUE(window.importButton()->isEnabled());
    // Read-only still allows copying: the selected path has to reach the clipboard and still be
    // there after the last item.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), work + QStringLiteral("/data.dat"));
}

}  // namespace
}  // namespace qnd::importer::test
