// The launchers of the kept window controllers: each made once from its maker and
// kept, with the table's log lines; the stages make what they name; and a window
// asked for from another thread before it was made is refused there, not made.

#include "core/controller/WindowLaunchers.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>
#include <memory>

namespace {

// Stands in for a real window: being brought forward only adds one to a counter owned by the test,
// so the count can be read without reaching into the window.
class CountedWindow final : public LaunchedWindow {
public:
    explicit CountedWindow(int& forward) : forward_(forward) {}
    void bringForward() override { ++forward_; }

private:
    int& forward_;
};

// The log callback and the makers capture this object's address, so an instance has to stay where
// it was built. `lines` is declared ahead of `launchers` and so outlives it.
struct Launchers {
    QStringList lines;
    WindowLaunchers launchers{[this](const QString& line) { lines.append(line); }};
    int made = 0;
    int forward = 0;

    // Registers a maker that counts its runs; nothing is made here. ASSERT_TRUE returns from this
    // helper only, so a refused registration marks the test failed but lets it continue.
    void add(LaunchedWindowId id) {
        ASSERT_TRUE(launchers.add(id, [this]() -> std::unique_ptr<LaunchedWindow> {
            ++made;
            return std::make_unique<CountedWindow>(forward);
        }));
    }
};

}  // namespace

TEST(WindowLaunchers, MakesEachWindowOnceWithItsLogLine) {
    const struct {
        LaunchedWindowId id;
        const char* line;
    } cases[] = {
        {LaunchedWindowId::DataViewer, "Loading Data Viewer"},
        {LaunchedWindowId::DBManagement, "Loading Database management"},
        {LaunchedWindowId::DataExport, "Loading Data Export Control"},
        {LaunchedWindowId::WebDirectory, "Loading Web Directory Dialog"},
        {LaunchedWindowId::Journal, nullptr},
        {LaunchedWindowId::Stats, nullptr},
        {LaunchedWindowId::ImageViewer, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WindowLaunchers::nameOf(c.id).toStdString());
        // Fresh for each case, so the counts and lines below belong to one window alone.
        Launchers l;
        l.add(c.id);
        LaunchedWindow* first = l.launchers.window(c.id);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(l.launchers.bringForward(c.id));
        EXPECT_TRUE(l.launchers.bringForward(c.id));
        EXPECT_EQ(l.launchers.window(c.id), first);
        EXPECT_EQ(l.made, 1);
        EXPECT_EQ(l.forward, 2);
        // Four requests in all, two direct and two through bringForward, leave one line, or none
        // where the case has a null line.
        EXPECT_EQ(l.lines, c.line ? QStringList{QString::fromLatin1(c.line)} : QStringList{});
    }
}

TEST(WindowLaunchers, UnregisteredWindowsAreAbsentAndRegisteringTwiceIsRefused) {
    Launchers l;
    EXPECT_FALSE(l.launchers.isRegistered(LaunchedWindowId::Journal));
    EXPECT_EQ(l.launchers.window(LaunchedWindowId::Journal), nullptr);
    EXPECT_FALSE(l.launchers.bringForward(LaunchedWindowId::Journal));

    l.add(LaunchedWindowId::Journal);
    // This second maker would return null and leave `made` alone, so a window with `made` at 1
    // shows that the first maker was kept.
    EXPECT_FALSE(l.launchers.add(LaunchedWindowId::Journal,
                                 [] { return std::unique_ptr<LaunchedWindow>(); }));
    EXPECT_NE(l.launchers.window(LaunchedWindowId::Journal), nullptr);
    EXPECT_EQ(l.made, 1);
}

TEST(WindowLaunchers, StagesMakeOnlyTheirWindows) {
    Launchers l;
    l.add(LaunchedWindowId::Journal);          // start-up
    l.add(LaunchedWindowId::LocationBrowser);  // the controller's initialisation
    l.add(LaunchedWindowId::PrintSelection);   // first shown

    l.launchers.launchStage(WindowLaunchers::Stage::ControllerInit);
    EXPECT_TRUE(l.launchers.isMade(LaunchedWindowId::LocationBrowser));
    EXPECT_FALSE(l.launchers.isMade(LaunchedWindowId::Journal));

    l.launchers.launchStage(WindowLaunchers::Stage::StartUp);
    EXPECT_TRUE(l.launchers.isMade(LaunchedWindowId::Journal));
    EXPECT_FALSE(l.launchers.isMade(LaunchedWindowId::PrintSelection));
    EXPECT_EQ(l.made, 2);
    // Two of the three makers ran, one for each stage; PrintSelection belongs to neither.
    EXPECT_EQ(l.forward, 0);  // made, not shown
}

TEST(WindowLaunchers, AnotherThreadGetsOnlyAWindowAlreadyMade) {
    Launchers l;
    l.add(LaunchedWindowId::Journal);
    l.add(LaunchedWindowId::DataViewer);
    LaunchedWindow* viewer = l.launchers.window(LaunchedWindowId::DataViewer);
    // Making the viewer logged its loading line; dropping it leaves only what the other thread
    // causes to be counted.
    l.lines.clear();

    // A non-null marker, never dereferenced: finding null afterwards proves that the thread stored
    // the refusal. `viewerThere` starts null for the opposite reason.
    LaunchedWindow* journalThere = reinterpret_cast<LaunchedWindow*>(1);
    LaunchedWindow* viewerThere = nullptr;
    std::unique_ptr<QThread> page(QThread::create([&] {
        journalThere = l.launchers.window(LaunchedWindowId::Journal);
        // Asked again so that the line count below can show the refusal is not logged twice.
        l.launchers.window(LaunchedWindowId::Journal);
        viewerThere = l.launchers.window(LaunchedWindowId::DataViewer);
    }));
    page->start();
    // The thread writes to this test's locals by reference, so they are read only after it has
    // finished.
    ASSERT_TRUE(page->wait(30000));

    EXPECT_EQ(journalThere, nullptr);
    EXPECT_EQ(viewerThere, viewer);
    EXPECT_FALSE(l.launchers.isMade(LaunchedWindowId::Journal));
    ASSERT_EQ(l.lines.size(), 1);  // said once, however often it is asked
    EXPECT_TRUE(l.lines.first().contains(QStringLiteral("getJournal")));
    // The main thread still makes it.
    EXPECT_NE(l.launchers.window(LaunchedWindowId::Journal), nullptr);
}
