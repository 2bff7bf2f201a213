// StripComposer's window offscreen: its controls and version line, the item menu,
// Alt with the arrow keys, typing, the mouse, the items' context menu, and pictures
// dropped on the canvas.

#include "plugins/stripcomposer/window/StripComposerWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include "platform/SettingsCatalogue.h"
#include "plugins/stripcomposer/BannerSettingsFile.h"
#include "plugins/stripcomposer/stripcomposer_fixture.h"
#include "plugins/stripcomposer/window/BannerCanvas.h"
#include "plugins/stripcomposer/window/BannerItemField.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

// Drives the real widgets with events made by hand. The helpers need a test that has called
// start() with a window.
class StripComposerWindowTest : public StripComposerFixture {
protected:
    // The cast is to a reference, so a window of another type throws std::bad_cast instead of
    // giving a null pointer.
    StripComposerWindow& window() { return dynamic_cast<StripComposerWindow&>(*plugIn().window()); }
    // index is the item's place in model().items(). A missing field throws, which fails the test
    // with a message where a null pointer would crash it.
    BannerItemField& field(int index) {
        BannerItemField* f = window().canvas().field(index);
        if (!f) throw std::runtime_error("no such field");
        return *f;
    }
    // sendEvent() delivers at once, so the effect can be checked on the next line. text is what
    // the key types, and it stays empty for arrows and Alt.
    static void key(QWidget& to, QEvent::Type type, int k, Qt::KeyboardModifiers mods,
                    const QString& text = {}) {
        QKeyEvent event(type, k, mods, text);
        QApplication::sendEvent(&to, &event);
    }
    // Takes a global position and works out the local one, as both belong in the event. A move
    // names no button of its own because none changed. buttons lists those still held, so a
    // release of the left button passes NoButton.
    static void mouse(QWidget& to, QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        const QPointF local = to.mapFromGlobal(global);
        QMouseEvent event(type, local, global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&to, &event);
    }
};

TEST_F(StripComposerWindowTest, ShowsItsSettingsAndStoresTheUsersChoices) {
    // Set before start() so that the window has a stored choice to show, and not just its default.
    settings->set(setting::StripComposerOutputFormat, 2);
    start(/*withWindow=*/true);
    plugIn().selectedFromMenu();
    StripComposerWindow& w = window();
    EXPECT_EQ(w.versionString().text(), QStringLiteral("V1.02"));
    EXPECT_EQ(w.coordsString().text(), QString());
    // The menus carry the setting's value as item data, here minutes. The position in the menu is
    // not what is stored.
    EXPECT_EQ(w.generateRateMenu().currentData().toInt(), 5);
    EXPECT_EQ(w.outputFormatMenu().currentData().toInt(), 2);
    EXPECT_FALSE(w.ftpTickBox().isChecked());

    QStringList entries;
    for (const QAction* a : w.itemMenu().actions()) entries << a->text();
    // A '&' is doubled, so the menu shows it rather than taking it for a mnemonic.
    EXPECT_EQ(entries, (QStringList{"Custom Text", "Temperature", "Wind Speed", "Barometric Trend",
                                    "Current Conditions", "Current Time", "Current Date && Time"}));
    // The argument is the position in the list of entries above, counted from 0.
    w.handleItemMenu(2);  // the wind speed
    w.handleItemMenu(6);  // the date and time
    ASSERT_EQ(model().items().size(), 2);
    EXPECT_EQ(model().items()[0].viewType, static_cast<int>(ChannelType::WindSpeed));
    EXPECT_EQ(model().items()[0].toolTip, QStringLiteral("Wind Speed"));
    EXPECT_EQ(model().items()[1].viewType, 10001);
    EXPECT_EQ(styledtext::plainText(model().items()[1].text), QStringLiteral("1 Jan 2026 12:00"));

    w.generateRateMenu().setCurrentIndex(w.generateRateMenu().findData(15));
    w.outputFormatMenu().setCurrentIndex(w.outputFormatMenu().findData(3));
    w.ftpTickBox().setChecked(true);
    // Takes the values from the three controls and stores them. The checks below read the
    // settings, not the widgets.
    w.handlePrefs();
    EXPECT_EQ(settings->get(setting::StripComposerMinutesForGeneration), 15);
    EXPECT_EQ(settings->get(setting::StripComposerOutputFormat), 3);
    EXPECT_TRUE(settings->get(setting::StripComposerFTPUpload));
}

// Alt turns the arrow keys into nudges and shows the coordinates for as long as it is held.
TEST_F(StripComposerWindowTest, AltWithTheArrowKeysNudgesTheItem) {
    start(/*withWindow=*/true);
    plugIn().selectedFromMenu();
    window().handleItemMenu(0);
    BannerItemField& f = field(0);
    const QPointF from = model().items()[0].frame.topLeft();

    key(f, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(window().coordsString().text(),
              QStringLiteral("X:%1 Y:%2").arg(from.x()).arg(from.y()));
    key(f, QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    key(f, QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier);
    key(f, QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier);
    // One step down and two to the right. Down is -1 because y counts upwards in the model.
    const QPointF moved = from + QPointF(2, -1);
    EXPECT_EQ(model().items()[0].frame.topLeft(), moved);
    EXPECT_EQ(BannerSettingsFile::read(settingsPath()).value.value(0).frame.topLeft(), moved);
    EXPECT_EQ(window().coordsString().text(),
              QStringLiteral("X:%1 Y:%2").arg(moved.x()).arg(moved.y()));
    // The widget's y counts down from the top of the 80-point canvas and the model's counts up
    // from the bottom, so the item's height has to come off as well. An item 20 high at y = 29
    // would sit at 80 - 29 - 20 = 31.
    EXPECT_EQ(f.geometry().topLeft(),
              QPoint(static_cast<int>(moved.x()),
                     static_cast<int>(80 - moved.y() - model().items()[0].frame.height())));

    // The modifiers on Alt's own release no longer include Alt.
    key(f, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(window().coordsString().text(), QString());
    // Without Alt an arrow key moves the caret, not the item.
    key(f, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(model().items()[0].frame.topLeft(), moved);
}

TEST_F(StripComposerWindowTest, TypingInAnItemPostponesTheBanner) {
    start(/*withWindow=*/true);
    plugIn().selectedFromMenu();
    window().handleItemMenu(0);
    // 290 seconds is just short of the 5-minute period, so typing now comes right before a banner
    // would be due.
    clock.advance(290.0);
    // Makes sure that the two times differ beforehand. Otherwise their equality after the key
    // press would prove nothing.
    EXPECT_LT(plugIn().lastTimeRun(), clock.now());
    BannerItemField& f = field(0);
    // The typed letter goes in at the caret, and the text expected below has it at the end.
    f.moveCursor(QTextCursor::End);
    key(f, QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(plugIn().lastTimeRun(), clock.now());
    EXPECT_EQ(styledtext::plainText(model().items()[0].text), QStringLiteral("Custom Textx"));

    // A banner generated now ends the editing with the typed text kept.
    ASSERT_TRUE(plugIn().saveForUpload().ok());
    // Generating ends the editing, so no item is marked any more.
    EXPECT_EQ(model().objectBeingEdited(), -1);
    EXPECT_EQ(styledtext::plainText(model().items()[0].text), QStringLiteral("Custom Textx"));
}

TEST_F(StripComposerWindowTest, AMouseDragMovesTheItemAndIsSaved) {
    start(/*withWindow=*/true);
    plugIn().selectedFromMenu();
    window().handleItemMenu(0);
    BannerItemField& f = field(0);
    // The field scrolls its content, so mouse events belong to its viewport. The field itself is
    // not where they arrive.
    QWidget& target = *f.viewport();
    const QPointF from = model().items()[0].frame.topLeft();
    // Kept in global coordinates because the field moves along with the drag: a local position
    // would change its meaning after the first step.
    const QPointF press = target.mapToGlobal(QPointF(5, 5));

    // Pointer positions reach the widget in whole pixels here; fractions of a point
    // are the model's to cut (BannerEditing_test). Two steps, each followed at once.
    mouse(target, QEvent::MouseButtonPress, press, Qt::LeftButton);
    mouse(target, QEvent::MouseMove, press + QPointF(10, -1), Qt::LeftButton);
    EXPECT_EQ(window().coordsString().text(),
              QStringLiteral("X:%1 Y:%2").arg(from.x() + 10).arg(from.y() + 1));
    // Both moves are measured from the press, so this one adds 5 to the right and 2 up to the
    // first. Adding the offsets themselves would give 25 and 4.
    mouse(target, QEvent::MouseMove, press + QPointF(15, -3), Qt::LeftButton);
    mouse(target, QEvent::MouseButtonRelease, press + QPointF(15, -3), Qt::NoButton);
    const QPointF landed = from + QPointF(15, 3);
    EXPECT_EQ(model().items()[0].frame.topLeft(), landed);
    EXPECT_EQ(BannerSettingsFile::read(settingsPath()).value.value(0).frame.topLeft(), landed);
}

TEST_F(StripComposerWindowTest, DeleteThisItemComesFirstInTheContextMenu) {
    start(/*withWindow=*/true);
    plugIn().selectedFromMenu();
    // Two items, a custom text at 0 and the temperature at 1, so that the check at the end can
    // tell which one was deleted.
    window().handleItemMenu(0);
    window().handleItemMenu(1);
    BannerItemField& f = field(0);

    // The standard menu is the field's child: deleting the item may delete it with
    // the field, so the test must not own it too.
    const QPointer<QMenu> menu(f.makeContextMenu());
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Delete This Item"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isSeparator()) << "the standard entries follow";

    // Opening the menu on an item makes it the one a deletion removes.
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(2, 2), f.mapToGlobal(QPoint(2, 2)));
    // Sent to the viewport, as the mouse events are. Before this, nothing in the test has marked
    // item 0 as the one being edited.
    QApplication::sendEvent(f.viewport(), &open);
    EXPECT_EQ(model().objectBeingEdited(), 0);
    actions[0]->trigger();
    // Waits because the item need not be gone yet when trigger() returns. The file and the fields
    // are checked only after that.
    ASSERT_TRUE(waitUntil([&] { return model().items().size() == 1; }));
    const BannerItems saved = BannerSettingsFile::read(settingsPath()).value;
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].viewType, static_cast<int>(ChannelType::OutsideTemperature));
    // Fields are found by item index, so the temperature has moved from 1 to 0 and nothing is left
    // at 1.
    EXPECT_NE(window().canvas().field(0), nullptr);
    EXPECT_EQ(window().canvas().field(1), nullptr);
}

// A drop can bring the picture itself or the address of a file, and both ways have to end in the
// same background.
TEST_F(StripComposerWindowTest, APictureDroppedOnTheCanvasBecomesTheBackground) {
    start(/*withWindow=*/true);
    BannerCanvas& canvas = window().canvas();
    const QString tif = folder + QStringLiteral("StripComposerImage.tif");

    QMimeData data;
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    data.setImageData(picture);
    EXPECT_TRUE(canvas.dropData(data));
    // The 64 by 64 picture is brought to the size of the banner, and the file is written during
    // the drop.
    EXPECT_EQ(model().background().size(), QSize(500, 80));
    EXPECT_TRUE(QFile::exists(tif));

    const QString png = folder + QStringLiteral("red.png");
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(png)});
    EXPECT_TRUE(canvas.dropData(file));
    // Red in place of green shows that the second drop replaced the first.
    EXPECT_EQ(QColor(model().background().pixel(100, 40)), QColor(Qt::red));

    const QString text = folder + QStringLiteral("notes.txt");
    ASSERT_TRUE(writeFile(text, "not a picture"));
    QMimeData notPicture;
    notPicture.setUrls({QUrl::fromLocalFile(text)});
    EXPECT_FALSE(canvas.dropData(notPicture));
    // The refused drop must leave the last good background in place, not clear it.
    EXPECT_EQ(QColor(model().background().pixel(100, 40)), QColor(Qt::red));
}

}  // namespace
}  // namespace qnd::test
