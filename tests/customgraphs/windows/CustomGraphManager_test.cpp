// The custom graph manager and its editors, offscreen: the menus, graphs made, shown,
// renamed and deleted, the editor's set-up and controls, and the web pictures drawn
// on another thread while the main thread changes the graphs.

#include "customgraphs/windows/CustomGraphManager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextDocument>
#include <QToolButton>
#include <atomic>
#include <condition_variable>
#include <thread>

#include "customgraphs/customgraphs_fixture.h"
#include "customgraphs/view/windows/CustomGraphViewWidget.h"
#include "customgraphs/windows/CustomGraphWindow.h"
#include "customgraphs/windows/ScreenFrame.h"
#include "support/FakeCustomGraphHost.h"

using namespace customgraphs;

namespace {

class FakeChannels : public ChannelList {
public:
    // The highest series position that counts as existing. A test that needs another number sets
    // it before start(), because the editors are set up there.
    int count = 24;
    int channelCount() const override { return count; }
    int firstChannelOfType(std::int32_t) const override { return -1; }
    QString channelName(int index) const override {
        return QStringLiteral("Channel %1").arg(index);
    }
};

// Decodes the whole picture rather than just reading its header, so bytes that do not decode give
// an invalid QSize. The threaded test relies on that to tell a broken picture from a whole one.
QSize jpegSize(const QByteArray& jpeg) {
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QImage image = reader.read();
    return image.isNull() ? QSize() : image.size();
}

class CustomGraphManagerTest : public ::testing::Test {
protected:
    // The store is opened already here, so a test can put graphs on file before start() builds a
    // manager over them.
    CustomGraphManagerTest() : files(QStringLiteral("cgwindows")) { store = &files.start(); }

    /// A manager over the file as it is now, as at a start of the program.
    CustomGraphManager& start() {
        // The old manager has to go first: it was given the store that is about to be reopened,
        // and the new one fills the same menu.
        manager.reset();
        store = &files.start();
        manager = std::make_unique<CustomGraphManager>(
            menu, *store, &channels, &host,
            [this](const AlertRequest& alert) {
                // Alerts are recorded instead of shown, and the current value of answer is
                // returned as the button pressed. A test sets answer before the step that asks.
                alerts.push_back(alert);
                return answer;
            },
            [this](const QString& line) { log << line; }, CustomGraphManager::Options{0, 300});
        manager->start();
        return *manager;
    }

    /// The graph items of the Custom Graphs menu (after the three fixed ones).
    QStringList graphItems() const {
        QStringList titles;
        const QList<QAction*> items = menu.actions();
        for (qsizetype i = 3; i < items.size(); ++i) titles << items[i]->text();
        return titles;
    }
    QStringList deleteItems() const {
        QStringList titles;
        for (QAction* item : manager->deleteMenu()->actions()) titles << item->text();
        return titles;
    }
    // Looks up by position in the current store, so the same number can mean another graph after a
    // deletion. Tests that delete keep the unique_id instead.
    const CustomGraphRecord& record(int position) const { return store->graphs().at(position); }

    cgtest::StoreFixture files;
    CustomGraphStore* store = nullptr;
    QMenu menu;
    FakeChannels channels;
    FakeCustomGraphHost host;
    std::vector<AlertRequest> alerts;
    int answer = 0;
    QStringList log;
    // Declared last so that it is destroyed first, while the menu, channels, host and store it was
    // given, and the members its callbacks write to, still exist.
    std::unique_ptr<CustomGraphManager> manager;
};

TEST_F(CustomGraphManagerTest, MenusListEveryGraphAndDeleteIsEnabledOnlyWithGraphs) {
    CustomGraphManager& m = start();
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0], m.newGraphAction());
    EXPECT_EQ(menu.actions()[1]->menu(), m.deleteMenu());
    EXPECT_TRUE(menu.actions()[2]->isSeparator());
    EXPECT_FALSE(menu.actions()[1]->isEnabled());

    // One graph is made through the menu action and one by the direct call; both must end in the
    // same menus and the same numbering.
    m.newGraphAction()->trigger();
    m.createCustomGraph();
    EXPECT_TRUE(menu.actions()[1]->isEnabled());
    EXPECT_EQ(graphItems(), (QStringList{"New Graph 1", "New Graph 2"}));
    EXPECT_EQ(deleteItems(), (QStringList{"New Graph 1", "New Graph 2"}));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(CustomGraphManagerTest, AnUnreadableGraphsFileIsToldOnceTheWindowsExist) {
    // The fixture has already opened the store, so this damage is noticed only when start() opens
    // the file again.
    QFile file(files.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a property list");
    file.close();
    start();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].style, AlertRequest::Style::Critical);
    EXPECT_EQ(alerts[0].text, store->startupStatus().message());
    EXPECT_TRUE(alerts[0].text.contains(".bad")) << alerts[0].text.toStdString();
    EXPECT_EQ(graphItems(), QStringList());

    // A readable file at the next start is not reported.
    alerts.clear();
    // The test itself does not touch the file between the two starts, so the first start must have
    // left a state that opens without complaint.
    start();
    EXPECT_TRUE(alerts.empty());
}

TEST_F(CustomGraphManagerTest, RenamingShowsTheNameAsTypedInBothMenus) {
    CustomGraphManager& m = start();
    m.createCustomGraph();
    m.createCustomGraph();
    CustomGraphWindow* editor = m.window(record(1).unique_id);
    editor->controls().name->setText(QStringLiteral("Rain & Wind"));
    // setText() does not emit editingFinished, which a line edit sends on Return or on losing the
    // focus, so the test sends it by hand.
    Q_EMIT editor->controls().name->editingFinished();

    EXPECT_EQ(record(1).graph_name, "Rain & Wind");
    EXPECT_EQ(editor->name(), "Rain & Wind");
    EXPECT_EQ(editor->windowTitle(), "Rain & Wind");
    // "&&" is how a menu shows one "&" rather than underlining the next letter.
    EXPECT_EQ(graphItems(), (QStringList{"New Graph 1", "Rain && Wind"}));
    EXPECT_EQ(deleteItems(), (QStringList{"New Graph 1", "Rain && Wind"}));
}

TEST_F(CustomGraphManagerTest, DeletingAsksAndRemovesExactlyTheChosenGraph) {
    CustomGraphManager& m = start();
    for (int i = 0; i < 3; ++i) m.createCustomGraph();
    // The ids are copied now because the positions shift: once the second graph is gone, record(1)
    // is the third one.
    const qint64 first = record(0).unique_id;
    const qint64 second = record(1).unique_id;
    const qint64 third = record(2).unique_id;

    // The answer is an index into the alert's buttons, Cancel and OK, so 0 cancels and 1 deletes.
    answer = 0;  // Cancel
    m.deleteMenu()->actions()[1]->trigger();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].style, AlertRequest::Style::Critical);
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Cancel", "OK"}));
    EXPECT_TRUE(alerts[0].text.contains("\"New Graph 2\"")) << alerts[0].text.toStdString();
    EXPECT_EQ(store->graphs().size(), 3);
    // Reads the graphs back from the file as well, so a cancelled deletion is shown to have
    // changed neither the list in memory nor the stored one.
    const auto onFile = store->loadGraphsArray();
    ASSERT_TRUE(onFile.ok());
    EXPECT_EQ(onFile.value.size(), 3);
    EXPECT_EQ(deleteItems().size(), 3);
    EXPECT_NE(m.window(second), nullptr);

    answer = 1;  // OK
    m.deleteMenu()->actions()[1]->trigger();
    ASSERT_EQ(store->graphs().size(), 2);
    EXPECT_EQ(record(0).unique_id, first);
    EXPECT_EQ(record(1).unique_id, third);
    EXPECT_EQ(m.window(second), nullptr);
    EXPECT_EQ(store->loadGraphsArray().value.size(), 2);
    EXPECT_EQ(graphItems(), (QStringList{"New Graph 1", "New Graph 3"}));
    EXPECT_EQ(deleteItems(), (QStringList{"New Graph 1", "New Graph 3"}));

    // The remaining items still name their own graphs.
    m.window(third)->close();
    EXPECT_FALSE(record(1).window_open);
    // Three fixed items come first, so index 3 is New Graph 1 and index 4 is New Graph 3. The
    // delete menu has no fixed items, which is why the same graph is at index 1 there.
    menu.actions()[4]->trigger();
    EXPECT_TRUE(record(1).window_open);
    EXPECT_TRUE(m.window(third)->isVisible());
    alerts.clear();
    answer = 0;
    m.deleteMenu()->actions()[1]->trigger();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].text.contains("\"New Graph 3\"")) << alerts[0].text.toStdString();
}

TEST_F(CustomGraphManagerTest, TheDeleteAlertShowsTheNameAsPlainText) {
    CustomGraphManager& m = start();
    m.createCustomGraph();
    ASSERT_TRUE(m.updateWindowName(QStringLiteral("<b>x</b>"), record(0).unique_id));
    m.deleteMenu()->actions()[0]->trigger();
    ASSERT_EQ(alerts.size(), 1u);
    // The name must appear unchanged, tags included, while the text as a whole must not be taken
    // for rich text. Checking one without the other would accept a name that was stripped or one
    // shown in bold.
    EXPECT_TRUE(alerts[0].text.contains("<b>x</b>"));
    // A message box would render a text it takes for rich text: "x" in bold.
    EXPECT_FALSE(Qt::mightBeRichText(alerts[0].text)) << alerts[0].text.toStdString();
}

TEST_F(CustomGraphManagerTest, ANewGraphOpensAtTheDefaultFrameWithItsDefaults) {
    CustomGraphManager& m = start();
    m.createCustomGraph();
    CustomGraphWindow* editor = m.window(record(0).unique_id);
    ASSERT_NE(editor, nullptr);
    const QRect screen = primaryScreenGeometry();
    // Stored with the origin at the screen's bottom left: left 70, bottom 100.
    EXPECT_EQ(editor->geometry(),
              QRect(screen.x() + 70, screen.y() + screen.height() - 100 - 659, 840, 659));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->controls().disclosure->isChecked());
    // isVisibleTo() tells whether the box would show when the editor does, so the result does not
    // depend on the editor being on screen.
    EXPECT_TRUE(editor->controls().box->isVisibleTo(editor));
    EXPECT_EQ(editor->controls().type->currentIndex(), 0);
    EXPECT_EQ(editor->controls().period->currentIndex(), 0);
    EXPECT_EQ(editor->controls().series[0]->currentIndex(), 1);
    EXPECT_EQ(editor->controls().webTag->text(), "CUSTOMGRAPH$1$");
    EXPECT_TRUE(editor->controls().webTag->isReadOnly());
    EXPECT_EQ(editor->view().type(), 0);
    EXPECT_EQ(editor->webPicture()->size(), QSize(314, 232));
}

TEST_F(CustomGraphManagerTest, FramesRoundTripBetweenStoredAndQtOrigins) {
    const QRect screen(0, 0, 1920, 1080);
    const GraphFrame stored{70.0f, 100.0f, 840.0f, 659.0f};
    // Stored frames measure y upwards to the window's bottom edge, Qt measures it downwards to the
    // top edge. Here the top is 1080 - 100 - 659 = 321, and the way back must give exactly the
    // stored frame.
    const QRect qt = toQtGeometry(stored, screen);
    EXPECT_EQ(qt, QRect(70, 1080 - 100 - 659, 840, 659));
    EXPECT_EQ(toGraphFrame(qt, screen), stored);
}

TEST_F(CustomGraphManagerTest, StoredFramesAreNotWrittenBackWhileTheWindowsOpen) {
    CustomGraphRecord made = store->createGraph();
    // A frame no window can take exactly: written back, it would come back rounded.
    const GraphFrame odd{70.5f, 100.5f, 600.5f, 500.5f};
    ASSERT_TRUE(store->updateSize(odd, made.unique_id));
    start();
    EXPECT_EQ(record(0).window, odd);
    // Opening the file once more shows what is really on it; the line above only looks at the
    // store the manager was using.
    EXPECT_EQ(files.start().graphs().at(0).window, odd);
}

TEST_F(CustomGraphManagerTest, MovingAndTheEndOfAResizeStoreTheFrame) {
    CustomGraphManager& m = start();
    m.createCustomGraph();
    CustomGraphWindow* editor = m.window(record(0).unique_id);
    const QRect screen = primaryScreenGeometry();

    editor->move(screen.x() + 200, screen.y() + 20);
    EXPECT_EQ(record(0).window, toGraphFrame(editor->geometry(), screen));
    // A new graph starts 70 from the left. Being past 100 proves that the move was stored, where
    // the comparison above would also hold if the window had never moved.
    EXPECT_GT(record(0).window.x, 100.0f);

    editor->resize(900, 700);
    const QSize graph = editor->viewWidget().size();
    EXPECT_EQ(editor->controls().viewSize->text(),
              QStringLiteral("Graph Size:%1x%2").arg(graph.width()).arg(graph.height()));
    // Between a resize and endResize() the view is marked as resizing and the label shows the
    // graph's size. The end of the resize clears both and stores the frame.
    EXPECT_TRUE(editor->view().settings().resizing);
    EXPECT_EQ(record(0).window.width, 840.0f);  // not before the resize ends

    editor->endResize();
    EXPECT_EQ(record(0).window, toGraphFrame(editor->geometry(), screen));
    EXPECT_EQ(record(0).window.width, 900.0f);
    EXPECT_TRUE(editor->controls().viewSize->text().isEmpty());
    EXPECT_FALSE(editor->view().settings().resizing);
}

TEST_F(CustomGraphManagerTest, TheBoxGrowsTheWindowFromItsBottomLeftAndGivesBackItsFrame) {
    const CustomGraphRecord made = store->createGraph();
    ASSERT_TRUE(store->updateDisclosure(false, made.unique_id));
    ASSERT_TRUE(store->updateSize({100.0f, 120.0f, 400.0f, 300.0f}, made.unique_id));
    CustomGraphManager& m = start();
    CustomGraphWindow* editor = m.window(made.unique_id);
    EXPECT_FALSE(editor->controls().box->isVisibleTo(editor));
    EXPECT_EQ(editor->minimumSize(), QSize(300, 200));
    const QRect closed = editor->geometry();
    ASSERT_EQ(closed.size(), QSize(400, 300));
    // A fixed box size keeps the expected numbers independent of fonts and style. The open window
    // needs 30 more in width and 250 more in height than the box: 500 + 30 = 530 and 200 + 250 =
    // 450.
    editor->controls().box->setFixedSize(500, 200);

    editor->controls().disclosure->click();
    EXPECT_EQ(editor->geometry().size(), QSize(530, 450));
    // Qt's y runs downwards, so keeping the bottom left corner means that the top edge rises by
    // 150 and the right edge moves out by 130.
    EXPECT_EQ(editor->geometry().bottomLeft(), closed.bottomLeft());
    EXPECT_EQ(editor->minimumSize(), QSize(530, 450));
    EXPECT_TRUE(editor->controls().box->isVisibleTo(editor));
    EXPECT_TRUE(record(0).disclosure_open);

    editor->controls().disclosure->click();
    // The window returns to the exact frame it had before the box was opened, position included,
    // and the smaller minimum size applies again.
    EXPECT_EQ(editor->geometry(), closed);
    EXPECT_EQ(editor->minimumSize(), QSize(300, 200));
    EXPECT_FALSE(editor->controls().box->isVisibleTo(editor));
    EXPECT_FALSE(record(0).disclosure_open);
}

TEST_F(CustomGraphManagerTest, ClosingTheBoxOpenAtSetUpLeavesTheWindowSizeAlone) {
    CustomGraphManager& m = start();
    m.createCustomGraph();
    CustomGraphWindow* editor = m.window(record(0).unique_id);
    const QRect before = editor->geometry();
    // The box was open from the start, so there is no earlier closed frame to go back to. Just the
    // minimum size drops.
    editor->controls().disclosure->click();
    EXPECT_EQ(editor->geometry(), before);
    EXPECT_EQ(editor->minimumSize(), QSize(300, 200));
}

TEST_F(CustomGraphManagerTest, ANewStatisticsTypeClearsSeriesPastItsListAndResetsThePeriod) {
    const CustomGraphRecord made = store->createGraph();
    // Position 20 lies within the 24 channels and so is kept at set-up, but it is past the list of
    // a statistics type. Position 3 is on both lists and must survive the change.
    ASSERT_TRUE(store->updateSeries1(20, made.unique_id));
    ASSERT_TRUE(store->updateSeries2(3, made.unique_id));
    ASSERT_TRUE(store->updatePeriod(2, made.unique_id));
    CustomGraphManager& m = start();
    CustomGraphWindow* editor = m.window(made.unique_id);
    ASSERT_EQ(editor->seriesPositions()[0], 20);

    editor->controls().type->setCurrentIndex(2);
    // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so the signal
    // is sent separately.
    Q_EMIT editor->controls().type->activated(2);

    EXPECT_EQ(record(0).type_menu, 2);
    EXPECT_EQ(record(0).period_menu, 0);
    EXPECT_EQ(record(0).series1_menu, 0);
    EXPECT_EQ(record(0).series2_menu, 3);
    EXPECT_EQ(record(0).series3_menu, 0);
    EXPECT_EQ(editor->controls().series[0]->currentIndex(), 0);
    EXPECT_EQ(editor->controls().series[1]->currentIndex(), 3);
    EXPECT_EQ(editor->controls().period->currentIndex(), 0);
    // The screen view and the web picture hold separate settings, so the change has to reach both.
    for (const CustomGraphSettings& s :
         {editor->view().settings(), editor->webPicture()->settings()}) {
        EXPECT_EQ(s.type, 2);
        EXPECT_EQ(s.period, 0);
        EXPECT_EQ(s.series, (std::array<int, 3>{0, 3, 0}));
    }
    // After a restart the graph shows the same.
    CustomGraphWindow* restarted = start().window(made.unique_id);
    EXPECT_EQ(restarted->controls().type->currentIndex(), 2);
    EXPECT_EQ(restarted->seriesPositions(), (std::array<int, 3>{0, 3, 0}));
}

TEST_F(CustomGraphManagerTest, SeriesPastTheChannelCountShowAsOneButStayOnFile) {
    struct Case {
        int channels;
        int stored;
        int shown;
    };
    // A position above the channel count is shown as 1, while the count itself still passes: with
    // 24 channels, 30 becomes 1 and 24 stays 24. Position 0 means no series and stays 0 instead of
    // becoming 1.
    for (const Case& c : {Case{24, 30, 1}, Case{24, 24, 24}, Case{24, 0, 0}, Case{0, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, stored " << c.stored);
        channels.count = c.channels;
        const CustomGraphRecord made = store->createGraph();
        ASSERT_TRUE(store->updateSeries1(c.stored, made.unique_id));
        // Each pass adds a graph to the same file, so the graph of this pass is found by its id
        // and not by position.
        CustomGraphManager& m = start();
        CustomGraphWindow* editor = m.window(made.unique_id);
        EXPECT_EQ(editor->seriesPositions()[0], c.shown);
        EXPECT_EQ(editor->view().settings().series[0], c.shown);
        EXPECT_EQ(store->findGraph(made.unique_id)->series1_menu, c.stored);
        // A position the list does not name shows as "None".
        QComboBox* menu = editor->controls().series[0];
        // The view may hold a position that the menu has no entry for. The menu then falls back to
        // entry 0 while the view keeps the shown position.
        EXPECT_EQ(menu->currentIndex(), c.shown < menu->count() ? c.shown : 0);
    }
}

TEST_F(CustomGraphManagerTest, ClosingAWindowStoresItClosedUnlessTheProgramIsQuitting) {
    CustomGraphManager& m = start();
    m.createCustomGraph();
    m.createCustomGraph();
    m.window(record(0).unique_id)->close();
    EXPECT_FALSE(record(0).window_open);
    // From here on, closing a window no longer counts as the user's wish. Otherwise quitting would
    // store every graph as closed and none would open at the next start.
    m.shutDown();
    m.window(record(1).unique_id)->close();
    EXPECT_TRUE(record(1).window_open);

    // At the next start only the second opens.
    CustomGraphManager& next = start();
    EXPECT_FALSE(next.window(record(0).unique_id)->isVisible());
    EXPECT_TRUE(next.window(record(1).unique_id)->isVisible());
}

TEST_F(CustomGraphManagerTest, AClosedGraphStaysHiddenUntilChosen) {
    const CustomGraphRecord made = store->createGraph();
    ASSERT_TRUE(store->updateWindowOpen(false, made.unique_id));
    CustomGraphManager& m = start();
    EXPECT_FALSE(m.window(made.unique_id)->isVisible());
    // Index 3 is the first graph item, after the three fixed ones. Choosing it shows the window
    // and also stores it as open.
    menu.actions()[3]->trigger();
    EXPECT_TRUE(m.window(made.unique_id)->isVisible());
    EXPECT_TRUE(record(0).window_open);
}

TEST_F(CustomGraphManagerTest, ScrollingMovesOnlyTheRollingTypes) {
    // One graph of each type from 0 to 10, all in the store before the manager starts, so a single
    // scroll reaches them together.
    for (int type = 0; type <= 10; ++type) {
        const CustomGraphRecord made = store->createGraph();
        ASSERT_TRUE(store->updateType(type, made.unique_id));
    }
    CustomGraphManager& m = start();
    m.setScrollIndex(120);
    for (const CustomGraphRecord& r : store->graphs()) {
        SCOPED_TRACE(r.type_menu);
        // Types 0 to 3 take the scroll index of 120 and types 4 to 10 stay at 0. The web pictures
        // stay at 0 for every type, so scrolling on screen does not move what the pages show.
        EXPECT_EQ(m.window(r.unique_id)->view().scrollIndex(), r.type_menu <= 3 ? 120 : 0);
        EXPECT_EQ(m.window(r.unique_id)->webPicture()->settings().scrollIndex, 0);
    }
}

TEST_F(CustomGraphManagerTest, AWebPictureHasTheWebSizeWhateverTheWindow) {
    CustomGraphManager& m = start();
    m.createCustomGraph();
    m.createCustomGraph();
    CustomGraphWindow* editor = m.window(record(1).unique_id);
    editor->resize(900, 700);
    m.setScrollIndex(300);
    // The window is 900 by 700 and scrolled by 300 at this point, and neither may leak into the
    // web picture.
    EXPECT_EQ(jpegSize(m.getAsJpeg(QStringLiteral("CUSTOMGRAPH$2$"))), QSize(314, 232));

    editor->controls().webWidth->setText(QStringLiteral("400"));
    Q_EMIT editor->controls().webWidth->editingFinished();
    EXPECT_EQ(jpegSize(m.getAsJpeg(QStringLiteral("CUSTOMGRAPH$2$"))), QSize(400, 232));
    EXPECT_EQ(jpegSize(m.getAsJpeg(QStringLiteral("CUSTOMGRAPH$1$"))), QSize(314, 232));
    EXPECT_EQ(editor->size(), QSize(900, 700));
    EXPECT_EQ(record(1).web_width, 400);

    // A tag has to match in full: the number of an existing graph, capital letters and the closing
    // dollar sign. Anything else gives an empty result.
    for (const char* unknown : {"CUSTOMGRAPH$3$", "customgraph$1$", "CUSTOMGRAPH$1", ""}) {
        SCOPED_TRACE(unknown);
        EXPECT_TRUE(m.getAsJpeg(QString::fromLatin1(unknown)).isEmpty());
    }
}

TEST_F(CustomGraphManagerTest, WebPicturesAreWholeWhileTheMainThreadChangesTheGraphs) {
    CustomGraphManager& m = start();
    m.createCustomGraph();
    answer = 1;  // every delete is confirmed

    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable drawn;
    int pictures = 0;
    int broken = 0;
    std::thread pages([&] {
        const QStringList tags{"CUSTOMGRAPH$1$", "CUSTOMGRAPH$2$", "CUSTOMGRAPH$3$"};
        while (!stop) {
            for (const QString& tag : tags) {
                const QByteArray jpeg = m.getAsJpeg(tag);
                // The main thread may have deleted the graph this tag names, so an empty result is
                // no failure. Bytes that do not decode are.
                const bool whole = jpeg.isEmpty() || jpegSize(jpeg).isValid();
                // The lock guards just the two counters. Drawing happens outside it, so it really
                // overlaps with the changes on the main thread.
                std::lock_guard lock(mutex);
                if (!jpeg.isEmpty()) ++pictures;
                if (!whole) ++broken;
            }
            drawn.notify_all();
        }
    });
    // Avoid ASSERT macros between here and the join: they return from the test, and destroying a
    // std::thread that is still joinable ends the program.
    for (int round = 0; round < 20; ++round) {
        m.createCustomGraph();
        m.createCustomGraph();
        CustomGraphWindow* editor = m.window(store->graphs().last().unique_id);
        // Over the 20 rounds this goes through all types from 0 to 10, widths from 200 to 219 and
        // series positions from 0 to 4, so the settings change while pictures are being drawn.
        editor->handleGraphType(round % 11);
        editor->handleWebWidth(200 + round);
        editor->handleSeries(1, round % 5);
        // Each round removes the two graphs it added, the newest first. The graph made before the
        // thread started therefore stays, and the count ends at 1.
        m.deleteCustomGraph(store->graphs().last().unique_id);
        m.deleteCustomGraph(store->graphs().last().unique_id);
    }
    {
        std::unique_lock lock(mutex);
        // The rounds may finish before the first picture does, so the test waits for one. The
        // condition is checked before sleeping, so an earlier notification is not missed, and the
        // time limit turns a hang into a failed check below.
        drawn.wait_for(lock, std::chrono::minutes(2), [&] { return pictures > 0; });
    }
    stop = true;
    // After the join no other thread touches the counters, so they can be read without the lock.
    pages.join();
    EXPECT_GT(pictures, 0);
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(store->graphs().size(), 1);
}

}  // namespace
