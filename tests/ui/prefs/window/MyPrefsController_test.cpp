// The preferences window's frame with two small panes of the test's: the load
// groups, set-up steps and save steps reach every pane in their order; OK, Cancel
// and closing the window all save; showing it does not reload; its frame is kept;
// the general pane's three boxes go to and from their keys; a failed flush of the
// settings is logged and shown; and reports from other threads reach the panes on
// the main thread when queued onto the window.

#include "ui/prefs/window/MyPrefsController.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QThread>
#include <QWindow>
#include <memory>
#include <thread>

#include "platform/Defaults.h"
#include "platform/QueuedCall.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakePrefsDialogs.h"
#include "support/TestSupport.h"
#include "ui/prefs/window/GeneralPane.h"
#include "ui/prefs/window/PrefsFrameHost.h"
#include "ui/prefs/window/RoundTrip.h"

namespace {

using qnd::prefs::GeneralPane;
using qnd::prefs::LoadGroup;
using qnd::prefs::MyPrefsController;
using qnd::prefs::PrefsPane;
using qnd::prefs::SaveStep;
using qnd::prefs::SetUpStep;

/// A pane that writes down every group and step it is given in a journal shared
/// with the other pane and the host.
class JournalPane final : public PrefsPane {
public:
    // The journal is kept by reference and must outlive the pane. The context and the name are
    // taken by value and moved in.
    JournalPane(qnd::prefs::PaneContext context, QString name, QStringList& journal)
        : PrefsPane(std::move(context)), name_(std::move(name)), journal_(journal) {
        // The pane parents its field, so Qt deletes the two together. The object name carries the
        // pane's own name, "betaField" for beta, so a lookup across the whole window can tell the
        // two panes' fields apart.
        auto* field = new QLineEdit(this);
        field->setObjectName(name_ + QStringLiteral("Field"));
    }
    QString title() const override { return name_; }
    void load(LoadGroup group) override {
        // Checked only while the journal is still empty, which means the very first load of the
        // first pane. By the time beta loads, alpha has written its line, so beta's flag stays
        // false. A journal left unemptied from an earlier window keeps alpha's flag false too.
        if (journal_.isEmpty()) attachedBeforeLoad = window_ != nullptr;
        journal_ << QStringLiteral("%1 load %2").arg(name_).arg(int(group));
    }
    // Both panes write the same UserText key, so after a full step the pane that comes last wins:
    // with alpha then beta, "beta saved" remains.
    void save(SaveStep step) override {
        journal_ << QStringLiteral("%1 save %2").arg(name_).arg(int(step));
        // What a pane writes in the first step must be on disk by the redraw.
        if (step == SaveStep::RainSeason)
            ctx_.settings.set(qnd::setting::UserText, name_ + QStringLiteral(" saved"));
    }
    void setUp(SetUpStep step) override {
        journal_ << QStringLiteral("%1 setUp %2").arg(name_).arg(int(step));
    }
    // Hands the test the window pointer held by the base class, so a test can act as a pane would
    // when it calls back into its window.
    qnd::prefs::PrefsWindowAccess* access() const { return window_; }

    bool attachedBeforeLoad = false;

private:
    QString name_;
    QStringList& journal_;
};

// A frame host that writes its calls into the same journal as the panes, so one list shows whether
// the redraw came after the last save step. It borrows the journal and the settings, and both must
// outlive it.
class RecordingFrameHost final : public qnd::prefs::PrefsFrameHost {
public:
    RecordingFrameHost(QStringList& journal, qnd::Defaults& settings)
        : journal_(journal), settings_(settings) {}
    void update_dock_icon() override {
        journal_ << QStringLiteral("host update_dock_icon");
        // Read from the file itself and not through settings_, so a value shows up here only if
        // the save pass has flushed it before asking for the redraw.
        onDiskAtRedraw =
            qnd::test::iniEntries(settings_.filePath()).value(QStringLiteral("UserText"));
    }
    // The bool goes through arg() as a number, so false is journalled as "host force_redraw 0".
    void force_redraw(bool withStats) override {
        journal_ << QStringLiteral("host force_redraw %1").arg(withStats);
    }
    QString onDiskAtRedraw;

private:
    QStringList& journal_;
    qnd::Defaults& settings_;
};

// True once the window system shows the window. A widget has no window handle until its native
// window exists, so the handle is tested before it is asked anything.
bool exposed(QWidget* window) {
    return qnd::test::waitUntil(
        [window] { return window->windowHandle() && window->windowHandle()->isExposed(); });
}

// The journal lines expected when each step goes to all panes before the next step starts. With
// "load", 2 and the panes alpha and beta: "alpha load 1", "beta load 1", "alpha load 2", "beta
// load 2". Numbering starts at 1, matching the enum values the panes write down.
QStringList passOf(const QString& what, int count, const QStringList& panes) {
    QStringList lines;
    for (int n = 1; n <= count; ++n)
        for (const QString& pane : panes)
            lines << QStringLiteral("%1 %2 %3").arg(pane, what).arg(n);
    return lines;
}

// The lines that contain the word anywhere, in their journal order. "alpha save" picks one pane's
// save steps, "host" both redraw calls.
QStringList only(const QStringList& journal, const QString& word) {
    QStringList lines;
    for (const QString& line : journal)
        if (line.contains(word)) lines << line;
    return lines;
}

// GoogleTest builds a fresh fixture for each test, so the journal and the recorder start empty.
// Windows are locals of the tests and go before the settings, host and journal they refer to.
class PrefsWindowTest : public ::testing::Test {
protected:
    PrefsWindowTest()
        : settingsPath_(qnd::test::makeScratchFolder(QStringLiteral("conf")) +
                        QStringLiteral("/QND2.conf")) {
        makeSettings();
    }

    // Opens the settings at settingsPath_ anew; a test calls it again after writing the file by
    // hand or changing the path. A window made earlier refers to the old settings and host, so it
    // must be gone by then.
    void makeSettings() {
        // Dropped first, so that two settings objects are never open on one file here: make_unique
        // alone would build the new one while the old still lived.
        settings_.reset();
        settings_ = std::make_unique<qnd::Defaults>(settingsPath_);
        // The host holds a reference to the settings and has to be rebuilt whenever they are.
        host_ = std::make_unique<RecordingFrameHost>(journal, *settings_);
    }

    // A window with the two journal panes. Constructing it already runs the load and set-up
    // passes, so the journal is full on return and tests clear it before the part they watch.
    std::unique_ptr<MyPrefsController> makeWindow(qnd::prefs::PrefsRouteTargets routes = {}) {
        std::vector<std::unique_ptr<PrefsPane>> panes;
        auto alpha = std::make_unique<JournalPane>(recorder.context(*settings_),
                                                   QStringLiteral("alpha"), journal);
        auto beta = std::make_unique<JournalPane>(recorder.context(*settings_),
                                                  QStringLiteral("beta"), journal);
        // Taken before the window becomes the owner. Each call overwrites both pointers, and they
        // are valid only while the latest window lives.
        alpha_ = alpha.get();
        beta_ = beta.get();
        panes.push_back(std::move(alpha));
        panes.push_back(std::move(beta));
        return std::make_unique<MyPrefsController>(recorder.context(*settings_), *host_,
                                                   std::move(panes), routes);
    }

    // Null when the window has no such control or it is not a check box, hence the null checks in
    // the tests that take the box from a list.
    QCheckBox* box(MyPrefsController& window, const char* name) {
        return qobject_cast<QCheckBox*>(window.control(QString::fromLatin1(name)));
    }

    // Members are destroyed in reverse order: the host goes first, then the settings, then the
    // recorder and the journal. Keep the journal and the settings above the host that refers to
    // them.
    QString settingsPath_;
    QStringList journal;
    qnd::test::PaneContextRecorder recorder;
    std::unique_ptr<qnd::Defaults> settings_;
    std::unique_ptr<RecordingFrameHost> host_;
    JournalPane* alpha_ = nullptr;
    JournalPane* beta_ = nullptr;
};

TEST_F(PrefsWindowTest, SetUpRunsTheLoadGroupsThenTheSetUpStepsOnEveryPaneInOrder) {
    const auto window = makeWindow();
    const QStringList panes{QStringLiteral("alpha"), QStringLiteral("beta")};
    // Whole lists are compared, so a step that is missing, repeated or out of turn fails, as does
    // a save or a redraw during construction.
    EXPECT_EQ(journal, passOf(QStringLiteral("load"), qnd::prefs::kLoadGroups, panes) +
                           passOf(QStringLiteral("setUp"), 4, panes));
    EXPECT_TRUE(alpha_->attachedBeforeLoad);
    EXPECT_EQ(alpha_->access(), window.get());
    EXPECT_FALSE(window->isVisible());
    // The general pane comes first, then the panes in the order given.
    ASSERT_EQ(window->tabs()->count(), 3);
    // The general pane sits inside a scroll area, so the tab's widget is the scroll area and the
    // pane is one level down.
    const auto* general = qobject_cast<QScrollArea*>(window->tabs()->widget(0));
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->widget(), window->generalPane());
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("alpha"));
    EXPECT_EQ(window->tabs()->tabText(2), QStringLiteral("beta"));
}

TEST_F(PrefsWindowTest, TheSavePassGivesEveryStepToEveryPaneThenFlushesAndRedraws) {
    const auto window = makeWindow();
    // Drops the load and set-up lines written by the constructor, leaving only the save pass to
    // compare.
    journal.clear();
    window->handle_prefs();
    const QStringList panes{QStringLiteral("alpha"), QStringLiteral("beta")};
    const QStringList redraw{QStringLiteral("host update_dock_icon"),
                             QStringLiteral("host force_redraw 0")};
    EXPECT_EQ(journal, passOf(QStringLiteral("save"), qnd::prefs::kSaveSteps, panes) + redraw);
    // The settings reached the disk before the redraw.
    EXPECT_EQ(host_->onDiskAtRedraw, QStringLiteral("beta saved"));
    EXPECT_TRUE(recorder.dialogs.shown.isEmpty());
}

// Four ways out of the window, Cancel included, and each must keep a change made on screen.
TEST_F(PrefsWindowTest, OkCancelAndClosingEachSaveOnceAndHideTheWindow) {
    const struct Case {
        const char* name;
        std::function<void(MyPrefsController&)> end;
    } cases[] = {
        {"OK",
         [](MyPrefsController& w) {
             w.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
         }},
        {"Cancel",
         [](MyPrefsController& w) {
             w.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
         }},
        {"the window closed", [](MyPrefsController& w) { w.close(); }},
        {"cancel asked for", [](MyPrefsController& w) { w.handle_prefs_cancel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        const auto window = makeWindow();
        window->showPrefs();
        ASSERT_TRUE(exposed(window.get()));
        // A change on screen, not yet saved.
        QCheckBox* copyLog = box(*window, "CopyLogCB");
        ASSERT_NE(copyLog, nullptr);
        // The starting state is read and not assumed, so the check below is simply that the saved
        // value is the opposite.
        const bool was = copyLog->isChecked();
        copyLog->click();
        // From here the journal holds only what ending the window causes. A second save pass would
        // double alpha's count, and a second redraw would make two dock icon lines.
        journal.clear();

        c.end(*window);

        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(only(journal, QStringLiteral("alpha save")).size(), qnd::prefs::kSaveSteps);
        EXPECT_EQ(only(journal, QStringLiteral("update_dock_icon")).size(), 1);
        // A second settings object on the same file sees what reached the disk, where settings_
        // could answer from memory.
        qnd::Defaults reread(settingsPath_);
        EXPECT_EQ(reread.get(qnd::setting::CopyLogCB), !was);
        EXPECT_FALSE(reread.get(qnd::setting::PrefsWindowFrame).isEmpty());
        // Puts the setting back, so the next case's window starts with the box as this one did.
        settings_->set(qnd::setting::CopyLogCB, was);
    }
}

TEST_F(PrefsWindowTest, ShowingTheWindowAgainKeepsWhatIsOnScreen) {
    settings_->set(qnd::setting::CopyLogCB, true);
    const auto window = makeWindow();
    window->showPrefs();
    ASSERT_TRUE(exposed(window.get()));
    window->close();

    // Changed behind the window's back, and on screen before it is shown again.
    settings_->set(qnd::setting::CopyLogCB, false);
    // This tick exists on screen only: closing the window saved the box unticked, so a reload on
    // showing would clear it.
    box(*window, "OPSpeechCB")->setChecked(true);
    journal.clear();
    window->showPrefs();
    ASSERT_TRUE(exposed(window.get()));
    EXPECT_TRUE(only(journal, QStringLiteral("load")).isEmpty());
    // Still ticked although its setting is now false, which shows that the boxes were not read
    // again.
    EXPECT_TRUE(box(*window, "CopyLogCB")->isChecked());
    EXPECT_TRUE(box(*window, "OPSpeechCB")->isChecked());

    // Reloading on a pane's request reads the keys again.
    alpha_->access()->reloadWindow();
    // Alpha asked for the reload, yet beta gets all its load groups as well: the request covers
    // the whole window.
    EXPECT_EQ(only(journal, QStringLiteral("beta load")).size(), qnd::prefs::kLoadGroups);
    EXPECT_FALSE(box(*window, "CopyLogCB")->isChecked());
}

TEST_F(PrefsWindowTest, PanesReachEachOthersControlsThroughTheWindow) {
    const auto window = makeWindow();
    qnd::prefs::PrefsWindowAccess* access = alpha_->access();
    ASSERT_NE(access, nullptr);
    // The lookup spans all panes: alpha finds beta's field here and the general pane's server box
    // next, while an unknown name gives null.
    EXPECT_EQ(access->control(QStringLiteral("betaField")),
              beta_->findChild<QLineEdit*>(QStringLiteral("betaField")));
    EXPECT_EQ(access->control(QStringLiteral("ServerCB")),
              window->generalPane()->findChild<QCheckBox*>(QStringLiteral("ServerCB")));
    EXPECT_EQ(access->control(QStringLiteral("noSuchControl")), nullptr);
    EXPECT_EQ(access->window(), window.get());
    journal.clear();
    access->runSavePass();
    EXPECT_EQ(only(journal, QStringLiteral("beta save")).size(), qnd::prefs::kSaveSteps);
}

TEST_F(PrefsWindowTest, TheWindowsFrameIsKeptUnderItsKey) {
    // Kept outside the block, because the first window must be destroyed before makeSettings()
    // replaces the settings and the host it refers to.
    QRect placed;
    {
        const auto window = makeWindow();
        window->showPrefs();
        ASSERT_TRUE(exposed(window.get()));
        // On the offscreen screen (800 by 600), title bar included.
        window->setGeometry(43, 87, 711, 433);
        ASSERT_TRUE(qnd::test::waitUntil([&] { return window->size() == QSize(711, 433); }));
        // Taken once the new size has arrived, so the second window is compared with where the
        // first really stood.
        placed = window->geometry();
        window->close();
    }
    const QString stored =
        qnd::test::iniEntries(settingsPath_).value(QStringLiteral("QND Prefs Window Data"));
    ASSERT_FALSE(stored.isEmpty());
    // The frame is stored as Base64 text, and decoding it must yield some bytes.
    EXPECT_FALSE(QByteArray::fromBase64(stored.toLatin1()).isEmpty());

    // Fresh settings read from the file, so the second window can know the frame only from what
    // the first one saved.
    makeSettings();
    const auto again = makeWindow();
    again->showPrefs();
    ASSERT_TRUE(exposed(again.get()));
    EXPECT_EQ(again->size(), placed.size());
    EXPECT_EQ(again->geometry().topLeft(), placed.topLeft());
}

// Every general key away from its default, in the form a save writes it.
void writeGeneralFixture(const QString& path) {
    // A failed assertion here leaves only this helper, and the calling test goes on. UserText is
    // not one of the general pane's keys.
    ASSERT_TRUE(qnd::test::writeFile(path,
                                     "[General]\nCopyLogCB=1\nOPSpeechCB=1\nQNDServer=0\n"
                                     "UserText=untouched\n"));
}

TEST_F(PrefsWindowTest, TheGeneralPaneRoundTripsItsKeys) {
    writeGeneralFixture(settingsPath_);
    // The fixture class has already opened settings on this path, so they are opened again after
    // the file is written.
    makeSettings();
    {
        GeneralPane pane(recorder.context(*settings_));
        const qnd::test::RoundTripOutcome alone =
            qnd::test::roundTrip(pane, *settings_, {qnd::prefs::generalBindings()});
        EXPECT_TRUE(alone.clean()) << alone.report().toStdString();
        EXPECT_TRUE(pane.findChild<QCheckBox*>(QStringLiteral("OPSpeechCB"))->isChecked());
        // The control ServerCB is bound to the key QNDServer, so the fixture's 0 under that key
        // must leave this box unticked.
        EXPECT_FALSE(pane.findChild<QCheckBox*>(QStringLiteral("ServerCB"))->isChecked());
    }
    // The same through the window's own passes (the test panes write UserText).
    settings_->set(qnd::setting::UserText, QStringLiteral("beta saved"));
    const auto window = makeWindow();
    // Beta's save leaves UserText at "beta saved", the value set just above, so the window's save
    // pass adds no difference of its own.
    const qnd::test::RoundTripOutcome passes = qnd::test::roundTrip(
        *settings_, {qnd::prefs::generalBindings()}, [&] { window->reloadWindow(); },
        [&] { window->runSavePass(); });
    EXPECT_TRUE(passes.clean()) << passes.report().toStdString();
}

// Checks the round-trip helper itself: a save with known mistakes must be reported, or the clean
// results elsewhere would prove nothing.
TEST_F(PrefsWindowTest, TheRoundTripFindsAKeyThatIsNotSavedOrSavedInAnotherForm) {
    writeGeneralFixture(settingsPath_);
    makeSettings();
    GeneralPane pane(recorder.context(*settings_));
    // A save that forgets the server box and writes the copy box as YES.
    const qnd::test::RoundTripOutcome outcome = qnd::test::roundTrip(
        *settings_, {qnd::prefs::generalBindings()}, [&] { pane.load(LoadGroup::GeneralChecks); },
        [&] {
            // Setting a bool writes YES where the fixture holds 1, and that counts as a difference
            // although both mean true.
            settings_->set(qnd::setting::CopyLogCB, true);
            // Written as an int this gives 1, the same as the fixture, so OPSpeechCB does not
            // appear among the differences.
            settings_->setAs<int>(qnd::setting::OPSpeechCB, 1);
        });
    // QNDServer ends as "(none)" and not as its old 0: the helper does not let a value left over
    // from the fixture pass for a saved one.
    EXPECT_EQ(outcome.differences, (QStringList{QStringLiteral("CopyLogCB: 1 -> YES"),
                                                QStringLiteral("QNDServer: 0 -> (none)")}));
    ASSERT_TRUE(qnd::test::writeFile(settingsPath_, "[General]\nCopyLogCB=1\n"));
    makeSettings();
    // Load and save do nothing here, as only the fixture matters: it holds CopyLogCB alone, and
    // the two other bound keys must be named as lacking.
    const qnd::test::RoundTripOutcome partial = qnd::test::roundTrip(
        *settings_, {qnd::prefs::generalBindings()}, [] {}, [] {});
    EXPECT_EQ(partial.notInFixture,
              (QStringList{QStringLiteral("OPSpeechCB"), QStringLiteral("QNDServer")}));
}

TEST_F(PrefsWindowTest, WhatTheUserTicksInTheGeneralPaneIsSavedAsNumbers) {
    // What the user ticks is saved as 0 or 1, read back by the next load pass.
    const struct Case {
        const char* control;
        const qnd::setting::Key<bool>& key;
        const char* stored;  ///< a fresh install's box, ticked once
    } cases[] = {
        {"CopyLogCB", qnd::setting::CopyLogCB, "1"},
        {"OPSpeechCB", qnd::setting::OPSpeechCB, "1"},
        {"ServerCB", qnd::setting::QNDServer, "0"},
    };
    // OPSpeechCB gets no default here and starts unticked. QNDServer's default is YES, so its box
    // starts ticked, and one click must save it as 0.
    settings_->registerDefaults({{QStringLiteral("CopyLogCB"), QStringLiteral("0")},
                                 {QStringLiteral("QNDServer"), QStringLiteral("YES")}});
    const auto window = makeWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QCheckBox* check = box(*window, c.control);
        ASSERT_NE(check, nullptr);
        // Each box starts opposite to what one click will store: a stored "0" means it is ticked
        // now, a stored "1" that it is not.
        EXPECT_EQ(check->isChecked(), QByteArray(c.stored) == "0");
        check->click();
    }
    window->handle_prefs();
    // The raw text of the file is compared, so a box saved as YES or NO would fail even though it
    // reads back the same.
    const QMap<QString, QString> file = qnd::test::iniEntries(settingsPath_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(file.value(c.key.name()), QString::fromLatin1(c.stored));
        // Turns the box back on screen, so the reload below has to bring the saved state in and
        // cannot pass by leaving the box alone.
        box(*window, c.control)->setChecked(QByteArray(c.stored) == "0");
    }
    window->reloadWindow();
    for (const Case& c : cases)
        EXPECT_EQ(box(*window, c.control)->isChecked(), QByteArray(c.stored) == "1") << c.control;
}

TEST_F(PrefsWindowTest, AFailedFlushIsLoggedAndShownAndTheRedrawStillHappens) {
    // The settings file's folder is a plain file: nothing can be written there.
    const QString blocker =
        qnd::test::makeScratchFolder(QStringLiteral("blocked")) + QStringLiteral("/not-a-folder");
    ASSERT_TRUE(qnd::test::writeFile(blocker, "x"));
    // The path runs through a plain file as if it were a folder. makeSettings() has to follow,
    // since the settings take their path when they are built.
    settingsPath_ = blocker + QStringLiteral("/QND2.conf");
    makeSettings();
    const auto window = makeWindow();
    window->handle_prefs();
    // Exactly one entry, so neither building the window nor the rest of the save pass logged
    // anything.
    ASSERT_EQ(recorder.logged.size(), 1);
    EXPECT_TRUE(recorder.logged[0].contains(settingsPath_)) << recorder.logged[0].toStdString();
    ASSERT_EQ(recorder.dialogs.shown.size(), 1);
    EXPECT_TRUE(recorder.dialogs.shown[0].critical);
    EXPECT_EQ(recorder.dialogs.shown[0].text, recorder.logged[0]);
    // Both host calls, the dock icon and the redraw, come even though the flush failed.
    EXPECT_EQ(only(journal, QStringLiteral("host")).size(), 2);
}

/// Panes that show reports, noting the thread of each call.
class RecordingRoutes final : public qnd::prefs::LookupProgressView,
                              public qnd::prefs::UploadStatusPanels,
                              public qnd::prefs::WebPagesStatus,
                              public qnd::prefs::MessagingStatus {
public:
    // One object stands for all four report views, so a single list records the order of calls
    // across them.
    void timedIncrementLocationLookupIndicator() override { note(QStringLiteral("timed")); }
    void incrementLocationLookupIndicator() override { note(QStringLiteral("increment")); }
    void finishLocationLookupIndicator() override { note(QStringLiteral("finish")); }
    void updatePrefsWithWundergroundState(int state, int sent_packets, int not_acked,
                                          std::int64_t sent, double time_sent,
                                          double av_time) override {
        // Numbers take arg()'s default form: a double of 0.0 reads "0" and 0.25 reads "0.25",
        // which the expected strings rely on.
        note(QStringLiteral("wunderground %1 %2 %3 %4 %5 %6")
                 .arg(state)
                 .arg(sent_packets)
                 .arg(not_acked)
                 .arg(sent)
                 .arg(time_sent)
                 .arg(av_time));
    }
    void updatePrefsWithCWOPState(int state, int sent_packets, int acks) override {
        note(QStringLiteral("cwop %1 %2 %3").arg(state).arg(sent_packets).arg(acks));
    }
    void updatePrefsWithCustomCGIState(int state, int sent_packets, int not_acked,
                                       std::int64_t sent, double time_sent, double av_time,
                                       const QString& url) override {
        // The URL is filled in last, so a percent sequence inside it could not be taken for a
        // later placeholder.
        note(QStringLiteral("cgi %1 %2 %3 %4 %5 %6 %7")
                 .arg(state)
                 .arg(sent_packets)
                 .arg(not_acked)
                 .arg(sent)
                 .arg(time_sent)
                 .arg(av_time)
                 .arg(url));
    }
    void updateWithCustomWebStatus(int status) override {
        note(QStringLiteral("custom web %1").arg(status));
    }
    void setGeneratingPages() override { note(QStringLiteral("generating")); }
    void clearGeneratingPages() override { note(QStringLiteral("generated")); }
    void clearCanDoSMSTest() override { note(QStringLiteral("sms busy")); }
    void setCanDoSMSTest() override { note(QStringLiteral("sms free")); }
    void kickBrowser() override { note(QStringLiteral("kick")); }

    // Returns a copy made under the lock, so the caller can go through it while further reports
    // arrive.
    QStringList calls() const {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    // Also true when nothing was recorded, so wait for the expected number of calls before asking.
    bool allOn(QThread* thread) const {
        QMutexLocker lock(&mutex_);
        for (QThread* t : threads_)
            if (t != thread) return false;
        return true;
    }

private:
    // Both lists grow under one lock, so the entry at an index in threads_ is the thread of the
    // call at the same index in calls_.
    void note(const QString& call) {
        QMutexLocker lock(&mutex_);
        calls_ << call;
        threads_ << QThread::currentThread();
    }
    mutable QMutex mutex_;
    QStringList calls_;
    QList<QThread*> threads_;
};

TEST_F(PrefsWindowTest, EveryReportReachesItsPane) {
    RecordingRoutes routes;
    const auto window = makeWindow({&routes, &routes, &routes, &routes});
    UploadStatusDisplay& display = *window;
    display.updateWithCustomWebStatus(1);
    // 5000000000 does not fit in 32 bits, so a byte count narrowed on its way to the pane would
    // show in the recorded text.
    display.updatePrefsWithCustomCGIState(200, 3, 1, 5000000000LL, 2.5, 0.25,
                                          QStringLiteral("http://cgi.example/x"));
    display.updatePrefsWithWundergroundState(45, 2, 0, 1536, 0.0, 0.5);
    display.updatePrefsWithCWOPState(720, 4, 3);
    display.setGeneratingPages();
    display.clearGeneratingPages();
    window->timedIncrementLocationLookupIndicator();
    window->incrementLocationLookupIndicator();
    window->finishLocationLookupIndicator();
    window->clearCanDoSMSTest();
    window->setCanDoSMSTest();
    window->kickBrowser();
    // Compared at once, with no event loop run in between: a report made directly on the window
    // must reach its pane before the call returns.
    EXPECT_EQ(routes.calls(),
              (QStringList{
                  QStringLiteral("custom web 1"),
                  QStringLiteral("cgi 200 3 1 5000000000 2.5 0.25 http://cgi.example/x"),
                  QStringLiteral("wunderground 45 2 0 1536 0 0.5"), QStringLiteral("cwop 720 4 3"),
                  QStringLiteral("generating"), QStringLiteral("generated"),
                  QStringLiteral("timed"), QStringLiteral("increment"), QStringLiteral("finish"),
                  QStringLiteral("sms busy"), QStringLiteral("sms free"), QStringLiteral("kick")}));

    // A window without those panes takes the reports and shows nothing.
    const auto bare = makeWindow();
    // Nothing is compared here; the test asks only that these calls return when no target was
    // given.
    bare->updatePrefsWithCWOPState(200, 1, 1);
    bare->updateWithCustomWebStatus(0);
    bare->kickBrowser();
    bare->finishLocationLookupIndicator();
}

TEST_F(PrefsWindowTest, ReportsQueuedFromAnUploadThreadArriveOnTheMainThreadInOrder) {
    RecordingRoutes routes;
    const auto window = makeWindow({&routes, &routes, &routes, &routes});
    constexpr int kReports = 300;
    // The controller's relays: an upload thread queues each report onto the window.
    std::thread upload([&] {
        // A plain pointer is enough, as the window outlives both the thread, joined below, and the
        // wait in which the queued calls run.
        UploadStatusDisplay* display = window.get();
        for (int i = 1; i <= kReports; ++i) {
            // A failed assertion inside the thread returns from its lambda and ends the queueing
            // early, so the wait for the full count would fail too.
            ASSERT_TRUE(qnd::queueCall(window.get(), [display, i] {
                display->updatePrefsWithWundergroundState(200, i, 0, i * 1024LL, 0.0, 0.5);
            }));
            ASSERT_TRUE(qnd::queueCall(
                window.get(), [display, i] { display->updatePrefsWithCWOPState(200, i, i - 1); }));
        }
    });
    // Joining first is fine: the calls are already queued and run on this thread while waitUntil
    // lets events through.
    upload.join();
    // Each round queues two reports, so 300 rounds make 600 calls.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return routes.calls().size() == 2 * kReports; }));
    EXPECT_TRUE(routes.allOn(QThread::currentThread()));
    const QStringList calls = routes.calls();
    // The last round has i = 300, so the bytes are 300 * 1024 = 307200; the last CWOP report
    // carries i - 1 = 299 acks.
    EXPECT_EQ(only(calls, QStringLiteral("wunderground")).last(),
              QStringLiteral("wunderground 200 300 0 307200 0 0.5"));
    EXPECT_EQ(only(calls, QStringLiteral("cwop")).last(), QStringLiteral("cwop 200 300 299"));
    EXPECT_EQ(calls.first(), QStringLiteral("wunderground 200 1 0 1024 0 0.5"));
}

}  // namespace
