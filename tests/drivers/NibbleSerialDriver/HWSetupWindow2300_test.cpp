// The station's preferences window, driven headless against the simulated station.

#include "drivers/NibbleSerialDriver/HWSetupWindow2300.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "drivers/NibbleSerialDriver/nibbleserial_fixture.h"
#include "platform/Defaults.h"
#include "support/TestSupport.h"

namespace {

using namespace qnd::test;
using Sim = SerialStationSimProcess;

// Drives the preferences window through its own widgets and checks what reaches the simulated
// station, the stored settings and the host's pause and resume counters. Each test starts from a
// station with a 30 minute period, opens the window through the driver, and then chooses, clicks
// or types as a user would. Settings and station state must be in place before the window opens,
// because it reads both while opening. Windows are closed and their deferred deletion carried out
// before the base fixture is torn down.
class NibbleWindow : public NibbleDriverTest {
protected:
    void SetUp() override {
        NibbleDriverTest::SetUp();
        setPeriod(30);
        // The counters start at zero after the base set-up, so a test counts only the pauses its
        // own actions cause.
        host.stops = host.starts = 0;
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<HWSetupWindow2300*>(w)) w->close();
        }
        // Closing a window only posts its deletion, and no event loop runs here to deliver it, so
        // the posted deletions are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A test may have left the host refusing to pause; the base tear-down gets the granting
        // host back.
        host.stop_result = true;
        NibbleDriverTest::TearDown();
    }

    void setPeriod(int minutes) {
        Sim::ArchiveInfo info;
        info.period_min = minutes;
        info.latest = QDateTime(QDate(2024, 5, 31), QTime(23, 0));
        info.next_slot = 10;
        info.count = 10;
        // A failed ASSERT leaves only this helper; the calling test would go on.
        ASSERT_TRUE(sim.setArchiveInfo(info));
    }

    // The window the driver's showPrefs opens.
    HWSetupWindow2300* openWindow() {
        // The windows already present are noted first, so that one left from an earlier step is
        // not taken for the new one.
        QList<QWidget*> before = QApplication::topLevelWidgets();
        driver->showPrefs();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<HWSetupWindow2300*>(w);
            if (window && !before.contains(w)) return window;
        }
        // Null means that showPrefs opened no new window, so callers assert on the result before
        // using it.
        return nullptr;
    }

    static int itemOf(HWSetupWindow2300* w, int minutes) {
        // A period the menu does not offer gives -1.
        return w->archivePeriodMenu->findData(minutes);
    }

    // Chooses a period in the menu as the user does; the confirmation opens.
    static QMessageBox* choose(HWSetupWindow2300* w, int minutes) {
        const int item = itemOf(w, minutes);
        w->archivePeriodMenu->setCurrentIndex(item);
        // Setting the index from code does not emit activated, which Qt keeps for the user's
        // choice, so the signal is sent by hand. The confirmation must open without blocking, or
        // this call would not return to hand it over.
        Q_EMIT w->archivePeriodMenu->activated(item);
        return w->confirmationSheet();
    }

    static void press(QMessageBox* sheet, const QString& text) {
        for (QAbstractButton* b : sheet->buttons()) {
            if (b->text() == text) {
                // The click runs its handlers before it returns, so callers can check the outcome
                // at once. The search ends here because those handlers may have closed the sheet.
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    int stationPeriod() {
        ws2300::ArchiveInfo info;
        // The period is read from the station, not from the menu. getArchiveInfo returns the next
        // slot, for which 0 is valid, so only a negative result is a failure, reported here as -1.
        return driver->getArchiveInfo(&info) >= 0 ? info.period_min : -1;
    }
};

TEST_F(NibbleWindow, OpensOnTheStationsPeriodAndTheStoredSettings) {
    auto& settings = qnd::Defaults::standard();
    settings.setBool(QStringLiteral("DeleteLog"), true);
    settings.setDouble(QStringLiteral("WS2300RainMultiplier"), 2.5);

    HWSetupWindow2300* w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->archivePeriodMenu->currentData().toInt(), 30);
    EXPECT_TRUE(w->statusText->text().isEmpty());
    EXPECT_TRUE(w->deleteLog->isChecked());
    EXPECT_EQ(w->rainCollectorMultiplier->text(), QStringLiteral("2.5"));
    // Paused once around the station read, and resumed as often.
    EXPECT_EQ(host.stops, 1);
    EXPECT_EQ(host.starts, 1);
    // Every item carries its minutes, as the station takes them.
    for (int i = 0; i < w->archivePeriodMenu->count(); ++i) {
        const int minutes = w->archivePeriodMenu->itemData(i).toInt();
        EXPECT_GE(minutes, 1);
        EXPECT_LE(minutes, ws2300::kMaxArchivePeriod);
    }
}

TEST_F(NibbleWindow, AStationPeriodTheMenuLacksOrNoAnswerShowsTheInvalidStatus) {
    // A refused pause is requested five times, and each refused request is still matched by a
    // resume; in the other cases one pause is enough, even when the station stays silent.
    const struct {
        const char* what;
        int period;
        bool silent;
        bool pause_granted;
        int pause_requests;
    } cases[] = {
        {"a period the menu does not offer", 7, false, true, 1},
        {"a station that does not answer", 30, true, true, 1},
        {"a driver thread that will not pause", 30, false, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setPeriod(c.period);
        driver->setTiming(c.silent ? silentTiming() : answeringTiming());
        ASSERT_TRUE(sim.setSilent(c.silent));
        host.stop_result = c.pause_granted;
        host.stops = host.starts = 0;
        // With no stored multiplier the window has to show its default of 1.
        qnd::Defaults::standard().removeObject(QStringLiteral("WS2300RainMultiplier"));

        HWSetupWindow2300* w = openWindow();
        ASSERT_NE(w, nullptr);
        // Index -1 leaves the menu without a choice, so no period is shown that the station did
        // not report.
        EXPECT_EQ(w->archivePeriodMenu->currentIndex(), -1);
        EXPECT_EQ(w->statusText->text(),
                  QStringLiteral("Invalid Archive Interval Set In Station!"));
        EXPECT_EQ(w->rainCollectorMultiplier->text(), QStringLiteral("1"));
        EXPECT_EQ(host.stops, c.pause_requests);
        EXPECT_EQ(host.starts, c.pause_requests);
        w->close();
        ASSERT_TRUE(sim.setSilent(false));
    }
}

TEST_F(NibbleWindow, CancellingTheConfirmationChangesNothing) {
    HWSetupWindow2300* w = openWindow();
    ASSERT_NE(w, nullptr);
    // Reading the received bytes also empties them; what the window sent while opening must not
    // count against the cancel below.
    received();
    QMessageBox* sheet = choose(w, 60);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Confirmation"));
    EXPECT_EQ(sheet->text(),
              QStringLiteral("Are you sure you want to set the datalogger's archive period? This "
                             "will clear all historical records stored in your weather station."));
    EXPECT_EQ(sheet->defaultButton()->text(), QStringLiteral("OK"));
    press(sheet, QStringLiteral("Cancel"));

    // This check comes before stationPeriod, which itself sends bytes to the station.
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(stationPeriod(), 30);
    EXPECT_FALSE(
        qnd::Defaults::standard().hasStoredValue(QStringLiteral("StationArchiveInterval")));
    EXPECT_FALSE(qnd::Defaults::standard().hasStoredValue(QStringLiteral("ArchivePeriod")));
    EXPECT_EQ(w->archivePeriodMenu->currentData().toInt(), 60);  // the menu keeps the choice
}

TEST_F(NibbleWindow, AConfirmedPeriodIsSetInTheStationAndStored) {
    const struct {
        int minutes;
        const char* status;
    } cases[] = {
        {60, "Data-log period changed to 60 minutes."},
        {1, "Data-log period changed to 1 minute."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        // Each case starts again from 30 minutes and a log of ten records, so both the new period
        // and the cleared log are real changes.
        setPeriod(30);
        HWSetupWindow2300* w = openWindow();
        ASSERT_NE(w, nullptr);
        QMessageBox* sheet = choose(w, c.minutes);
        ASSERT_NE(sheet, nullptr);
        press(sheet, QStringLiteral("OK"));

        EXPECT_EQ(w->statusText->text(), QString::fromLatin1(c.status));
        EXPECT_FALSE(w->statusSpinner->isVisible());
        EXPECT_EQ(stationPeriod(), c.minutes);
        EXPECT_EQ(sim.peek(0x6C4, 2), QStringLiteral("00"));  // the log was cleared
        auto& settings = qnd::Defaults::standard();
        // Success stores the period under both keys; after a failure only StationArchiveInterval
        // holds it.
        EXPECT_EQ(settings.integerForKey(QStringLiteral("StationArchiveInterval")), c.minutes);
        EXPECT_EQ(settings.integerForKey(QStringLiteral("ArchivePeriod")), c.minutes);
        w->close();
    }
}

TEST_F(NibbleWindow, APeriodTheStationWillNotTakeIsTriedThreeTimesAndReported) {
    HWSetupWindow2300* w = openWindow();
    ASSERT_NE(w, nullptr);
    // The station falls silent only now, after the window has opened on a valid period, so the
    // failure belongs to the change alone.
    driver->setTiming(silentTiming());
    ASSERT_TRUE(sim.setSilent(true));
    host.stops = host.starts = 0;
    QMessageBox* sheet = choose(w, 60);
    ASSERT_NE(sheet, nullptr);
    press(sheet, QStringLiteral("OK"));

    EXPECT_EQ(w->statusText->text(), QStringLiteral("Failed to change data-log period."));
    EXPECT_EQ(host.stops, 3);  // one pause per attempt
    EXPECT_EQ(host.starts, 3);
    auto& settings = qnd::Defaults::standard();
    EXPECT_EQ(settings.integerForKey(QStringLiteral("StationArchiveInterval")), 60);
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("ArchivePeriod")));
    ASSERT_TRUE(sim.setSilent(false));
    // The longer wait has to be back before the period is read, or the read itself could time out
    // and give -1.
    driver->setTiming(answeringTiming());
    EXPECT_EQ(stationPeriod(), 30);
}

TEST_F(NibbleWindow, TheCheckBoxAndTheMultiplierAreStoredAsTheUserSetsThem) {
    HWSetupWindow2300* w = openWindow();
    ASSERT_NE(w, nullptr);
    auto& settings = qnd::Defaults::standard();

    w->deleteLog->click();
    EXPECT_TRUE(settings.boolForKey(QStringLiteral("DeleteLog")));
    w->deleteLog->click();
    EXPECT_FALSE(settings.boolForKey(QStringLiteral("DeleteLog")));
    // The switch is stored as the text NO, not as a number.
    EXPECT_EQ(settings.stringForKey(QStringLiteral("DeleteLog")), QStringLiteral("NO"));

    // Zero and text that is no number are both stored as 1, while a fraction such as 0.25 is kept.
    const struct {
        const char* typed;
        double stored;
    } cases[] = {{"2.5", 2.5}, {"0", 1.0}, {"0.25", 0.25}, {"rain", 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w->rainCollectorMultiplier->setText(QString::fromLatin1(c.typed));
        // Setting the text from code does not emit editingFinished, so the end of typing is
        // signalled by hand.
        Q_EMIT w->rainCollectorMultiplier->editingFinished();
        EXPECT_EQ(settings.doubleForKey(QStringLiteral("WS2300RainMultiplier")), c.stored);
    }
}

TEST_F(NibbleWindow, CancelClosesTheWindow) {
    HWSetupWindow2300* window = openWindow();
    ASSERT_NE(window, nullptr);
    // The guarded pointer turns null when the window is deleted, which a plain pointer could not
    // show.
    QPointer<HWSetupWindow2300> w = window;
    window->cancelButton->click();
    // Visibility is checked before the posted deletion is delivered, while the window still
    // exists.
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

}  // namespace
