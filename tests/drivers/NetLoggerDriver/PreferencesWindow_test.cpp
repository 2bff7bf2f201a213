// The driver's preferences window and its channel-names sheet, driven headless
// against the simulated console.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include "drivers/NetLoggerDriver/ChannelNamesSheetNLGR.h"
#include "drivers/NetLoggerDriver/HWSetupWindowNetLoggerDriver.h"
#include "drivers/NetLoggerDriver/LevelIndicator.h"
#include "drivers/NetLoggerDriver/NetLoggerChannels.h"
#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"
#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "drivers/NetLoggerDriver/VantageCrc.h"
#include "platform/Defaults.h"
#include "platform/PropertyList.h"

namespace {

using nlgr::HWSetupWindowNetLoggerDriver;
using qnd::test::NetLoggerTest;
using qnd::test::ScriptedConsole;

qnd::Defaults& defaults() {
    return qnd::Defaults::standard();
}

// Reads a setting back as text whatever its type, so a bool compares as "YES" or "NO" and a number
// as its digits. "(none)" marks a key with no stored value, which a test could not otherwise tell
// from an empty or default one.
template <typename T>
QString stored(const qnd::setting::Key<T>& key) {
    return defaults().hasStoredValue(key.name()) ? defaults().stringForKey(key.name())
                                                 : QStringLiteral("(none)");
}

// The window takes *driver_ by reference, so a test has to bring up the driver before it builds
// one. Constructing the window is not enough either: awakeFromNib() has to run before the controls
// are read or operated.
class PreferencesWindow : public NetLoggerTest {
protected:
    /// A console with a 30-minute period, weak batteries in transmitters 1 and 8 and
    /// 4.75 V, whose packet the driver has read.
    void startConsole(const QStringList& extra = {}) {
        // The battery value is a bit mask with one bit per transmitter: 129 is 128 + 1, so bits 0
        // and 7 are set, which are transmitters 1 and 8. The extra arguments go last, after the
        // fixed ones.
        startSim(QStringList{QStringLiteral("--archive-period"), QStringLiteral("30"),
                             QStringLiteral("--set"), QStringLiteral("tx_battery=129"),
                             QStringLiteral("--set"), QStringLiteral("console_volts=4.75"),
                             QStringLiteral("--archive-records"), QStringLiteral("20")} +
                 extra);
        // Has to come first: it creates the driver_ that the next line uses.
        driver();
        driver_->updateData();
    }
    // The minutes are the data of the menu item, so the check depends on neither the item's
    // wording nor its position.
    static int menuMinutes(const HWSetupWindowNetLoggerDriver& w) {
        return w.archivePeriodMenu->currentData().toInt();
    }
    // Picks an entry as a user would. Qt emits activated() only for a user's choice and not for
    // setCurrentIndex(), so the signal is sent by hand; without it the window would not notice the
    // new entry.
    static void choose(HWSetupWindowNetLoggerDriver& w, int minutes) {
        const int index = w.archivePeriodMenu->findData(minutes);
        w.archivePeriodMenu->setCurrentIndex(index);
        Q_EMIT w.archivePeriodMenu->activated(index);
    }
    // Finds the button by its label, so a renamed button fails the test too. The assertion on a
    // null sheet leaves only this helper, and the calling test goes on. Returning right after the
    // click keeps the loop off the buttons of a sheet that the click may have closed, and keeps it
    // from reaching FAIL().
    static void press(QMessageBox* sheet, const QString& button) {
        ASSERT_NE(sheet, nullptr);
        for (QAbstractButton* b : sheet->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }
};

TEST_F(PreferencesWindow, OpensOnTheConsolesPeriodAndTheSettings) {
    startConsole();
    // The four values alternate between on and off, so a box tied to its neighbour's setting would
    // show up below.
    defaults().setBool(nlgr::settings::kSetHardwareClock.name(), true);
    defaults().setBool(nlgr::settings::kSendPowerEmail.name(), false);
    defaults().setBool(nlgr::settings::kDeleteLog.name(), true);
    defaults().setBool(nlgr::settings::kShareLogger.name(), false);
    HWSetupWindowNetLoggerDriver w(*driver_);
    w.awakeFromNib();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(menuMinutes(w), 30);
    EXPECT_EQ(w.statusText->text(), QString());
    EXPECT_TRUE(w.setHardwareClockCB->isChecked());
    EXPECT_FALSE(w.powerEmailCB->isChecked());
    EXPECT_TRUE(w.deleteLog->isChecked());
    EXPECT_FALSE(w.shareWL->isChecked());
    // Opening the window pauses the host's thread once, to read the period from the console, and
    // resumes it once.
    EXPECT_EQ(host_.stops, 1);
    EXPECT_EQ(host_.starts, 1);
    // Setting the controls changed no setting and sent no command.
    EXPECT_EQ(sim_.stat(QStringLiteral("settime")), 0);
    EXPECT_EQ(stored(nlgr::settings::kSetHardwareClock), QStringLiteral("YES"));
}

TEST_F(PreferencesWindow, PeriodTheMenuDoesNotOfferOpensOnOneMinute) {
    const QString invalid = QStringLiteral("Invalid Archive Interval Set In Station!");
    struct Row {
        const char* what;
        QByteArray period_reply;  // empty: the console stays silent
        bool thread_stops;
        int pauses;
    };
    // The second byte of a reply is the period: 0x14 is 20, which the menu lacks, and 0x1e is 30,
    // which it has. The last row therefore falls back to one minute only because the thread does
    // not stop, and there the pause is attempted five times.
    const Row rows[] = {
        {"20 minutes", vantage::withCRC(QByteArray::fromHex("0614")).left(2) + QByteArray(2, 0),
         true, 1},
        {"unreadable", QByteArray(), true, 1},
        {"thread would not stop", QByteArray::fromHex("061e0000"), false, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ScriptedConsole console;
        if (!r.period_reply.isEmpty()) console.answer("EEBRD 2D 1", r.period_reply);
        quickGiveUp();
        // The previous row's driver is dropped and the counts return to zero, so each row measures
        // its own window alone.
        driver_.reset();
        host_.stops = host_.starts = 0;
        host_.stop_result = r.thread_stops;
        driver(console.address());
        HWSetupWindowNetLoggerDriver w(*driver_);
        w.awakeFromNib();
        EXPECT_EQ(menuMinutes(w), 1);
        EXPECT_EQ(w.statusText->text(), invalid);
        EXPECT_EQ(host_.stops, r.pauses);
        EXPECT_EQ(host_.starts, r.pauses) << "one resume for every pause";
    }
}

TEST_F(PreferencesWindow, PeriodChangesOnlyAfterConfirmation) {
    startConsole();
    HWSetupWindowNetLoggerDriver w(*driver_);
    w.awakeFromNib();

    choose(w, 120);
    ASSERT_NE(w.confirmationSheet(), nullptr);
    EXPECT_EQ(w.confirmationSheet()->windowTitle(), QStringLiteral("Confirmation"));
    EXPECT_TRUE(w.confirmationSheet()->text().startsWith(
        QLatin1String("Are you sure you want to set the datalogger's archive period?")));
    press(w.confirmationSheet(), QStringLiteral("Cancel"));
    EXPECT_EQ(stored(nlgr::settings::kStationArchiveInterval), QStringLiteral("(none)"));
    EXPECT_EQ(sim_.stat(QStringLiteral("setper")), 0);
    // Still the 20 records the simulator was started with: a cancelled change costs no archived
    // data.
    EXPECT_EQ(sim_.stat(QStringLiteral("records")), 20);

    struct Row {
        int minutes;
        const char* status;
    };
    // One minute checks the singular wording. Thirty comes last so that the console is back on 30
    // when the failing change below is tried.
    for (const Row& r : {Row{1, "Data-log period changed to 1 minute."},
                         Row{30, "Data-log period changed to 30 minutes."}}) {
        choose(w, r.minutes);
        press(w.confirmationSheet(), QStringLiteral("OK"));
        EXPECT_EQ(w.statusText->text().toStdString(), r.status);
        EXPECT_EQ(stored(nlgr::settings::kStationArchiveInterval), QString::number(r.minutes));
        EXPECT_EQ(stored(nlgr::settings::kArchivePeriod), QString::number(r.minutes));
        EXPECT_EQ(sim_.stat(QStringLiteral("period")), r.minutes);
        EXPECT_FALSE(w.statusSpinner->isVisible());
    }
    EXPECT_EQ(host_.stops, host_.starts);

    // With a thread that will not stop, the two settings part. The chosen 5 is already stored as
    // the station's interval before the change is tried, while the archive period stays at 30, the
    // value the console still uses.
    host_.stop_result = false;
    choose(w, 5);
    press(w.confirmationSheet(), QStringLiteral("OK"));
    EXPECT_EQ(w.statusText->text(), QStringLiteral("Failed to change data-log period."));
    EXPECT_EQ(stored(nlgr::settings::kStationArchiveInterval), QStringLiteral("5"));
    EXPECT_EQ(stored(nlgr::settings::kArchivePeriod), QStringLiteral("30"));
    EXPECT_EQ(sim_.stat(QStringLiteral("period")), 30);
    EXPECT_EQ(host_.stops, host_.starts);
}

TEST_F(PreferencesWindow, BatteriesAndVoltage) {
    startConsole();
    HWSetupWindowNetLoggerDriver w(*driver_);
    w.awakeFromNib();
    // Read after the window has opened, because the refresh times below are measured from this
    // moment.
    const double opened = clock_.now();
    EXPECT_EQ(w.transmitterBatteryStatus->text(), QStringLiteral("Bad"));
    ASSERT_EQ(w.txBatt.size(), 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(w.txBatt[k]->level(), (k == 0 || k == 7) ? 998.0 : 1000.0)
            << "transmitter " << k + 1;
    EXPECT_EQ(w.consoleBatteryVoltage->text(), QStringLiteral("4.75V"));
    // The indicator gets the unrounded reading of about 4.752 V, while the label shows two
    // decimals.
    EXPECT_NEAR(w.consoleBatteryVoltageIndicator->level(), 4.752, 0.001);

    // The display follows the driver every 2 seconds.
    control(QStringLiteral("set tx_battery 0"));
    control(QStringLiteral("set console_volts 4.1"));
    driver_->updateData();
    // 1.99 s is just short of the refresh and 2.01 s just past it. The driver already holds the
    // new packet by now, so the old text at the first check shows that the timer, not the packet,
    // updates the display.
    clock_.advanceTo(opened + 1.99);
    EXPECT_EQ(w.transmitterBatteryStatus->text(), QStringLiteral("Bad"));
    clock_.advanceTo(opened + 2.01);
    EXPECT_EQ(w.transmitterBatteryStatus->text(), QStringLiteral("Good"));
    for (int k = 0; k < 8; ++k) EXPECT_EQ(w.txBatt[k]->level(), 1000.0);
    EXPECT_EQ(w.consoleBatteryVoltage->text(), QStringLiteral("4.10V"));
}

// A step is included while the tenth after it is still below the reading. For 4.75 the last is
// 4.6, since 4.7 is below 4.75 but 4.8 is not, which makes 47 steps counting 0.0. For 0.25 the
// steps are 0.0 and 0.1. For 0.1 there are none, as the next tenth equals the reading.
TEST(PreferencesAnimation, VoltageCountsUpInTenthsBelowTheReading) {
    const QList<double> steps = HWSetupWindowNetLoggerDriver::animationSteps(4.75);
    ASSERT_EQ(steps.size(), 47);
    EXPECT_EQ(steps.first(), 0.0);
    EXPECT_NEAR(steps[1], 0.1, 1e-9);
    EXPECT_NEAR(steps.last(), 4.6, 1e-9);
    EXPECT_TRUE(HWSetupWindowNetLoggerDriver::animationSteps(0.1).isEmpty());
    EXPECT_EQ(HWSetupWindowNetLoggerDriver::animationSteps(0.25).size(), 2);
}

TEST_F(PreferencesWindow, ClockBoxSetsTheClockWhenTurnedOn) {
    startConsole();
    HWSetupWindowNetLoggerDriver w(*driver_);
    w.awakeFromNib();
    // Each click toggles the box, so the test has to start from off for the first click to turn it
    // on.
    ASSERT_FALSE(w.setHardwareClockCB->isChecked());
    w.setHardwareClockCB->click();
    EXPECT_EQ(stored(nlgr::settings::kSetHardwareClock), QStringLiteral("YES"));
    EXPECT_EQ(w.statusText->text(), QStringLiteral("Station clock set."));
    EXPECT_EQ(sim_.stat(QStringLiteral("settime")), 1);

    // Turning the box off only stores the setting; the count of clock commands stays at 1.
    w.setHardwareClockCB->click();
    EXPECT_EQ(stored(nlgr::settings::kSetHardwareClock), QStringLiteral("NO"));
    EXPECT_EQ(sim_.stat(QStringLiteral("settime")), 1);

    // The third click turns the box on again, this time with a thread that will not stop. The
    // failure is reported, and each pause is still matched by a resume.
    host_.stop_result = false;
    w.setHardwareClockCB->click();
    EXPECT_EQ(w.statusText->text(), QStringLiteral("Failed to set station clock."));
    EXPECT_EQ(host_.stops, host_.starts);
}

TEST_F(PreferencesWindow, BoxesStoreTheirSettingsAndTheTestButtonStartsThePowerTest) {
    startConsole();
    HWSetupWindowNetLoggerDriver w(*driver_);
    w.awakeFromNib();
    struct Row {
        QCheckBox* box;
        qnd::setting::Key<bool> key;
    };
    for (const Row& r : {Row{w.powerEmailCB, nlgr::settings::kSendPowerEmail},
                         Row{w.deleteLog, nlgr::settings::kDeleteLog},
                         Row{w.shareWL, nlgr::settings::kShareLogger}}) {
        // The starting state is read, not assumed, so the test holds for either default. The
        // second click puts the setting back to that state.
        const bool was = r.box->isChecked();
        r.box->click();
        EXPECT_EQ(stored(r.key), was ? QStringLiteral("NO") : QStringLiteral("YES"))
            << r.key.name().toStdString();
        r.box->click();
        EXPECT_EQ(stored(r.key), was ? QStringLiteral("YES") : QStringLiteral("NO"))
            << r.key.name().toStdString();
    }
    w.testPowerButton->click();
    EXPECT_EQ(host_.logs.last(), QStringLiteral("Power test starting..."));
    // The next packets carry the simulated voltage down from the console's.
    driver_->updateData();
    // The console still sends its own 4.75 V, so the drop to 4.752 - 0.05 = 4.702 V after these
    // two cycles can come only from the power test.
    driver_->updateData();
    float volts = 0.0f;
    driver_->getStationVoltages(nullptr, &volts);
    EXPECT_NEAR(volts, 4.752f - 0.05f, 0.001f);
}

TEST_F(PreferencesWindow, ChannelNamesSheetEditsTheDriversNames) {
    startConsole();
    HWSetupWindowNetLoggerDriver w(*driver_);
    w.awakeFromNib();
    w.channelNamesButton->click();
    nlgr::ChannelNamesSheetNLGR* sheet = w.channelNamesSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->model()->rowCount(), 59);

    // An edit goes into the driver and its file at once; "Cancel" keeps it.
    ASSERT_TRUE(sheet->model()->setData(sheet->model()->index(5, 0), QStringLiteral("Barometer"),
                                        Qt::EditRole));
    sheet->Cancel();
    EXPECT_FALSE(sheet->isVisible());
    // Checked both in the driver and in the file, since an edit has to reach the two of them.
    EXPECT_EQ(driver_->getChannelName(5), QStringLiteral("Barometer"));
    EXPECT_EQ(qnd::readPropertyListFile(nlgr::channelNamesFilePath()).value.toStringList().at(5),
              QStringLiteral("Barometer"));

    // An edit still open when "OK" is pressed is kept.
    w.channelNamesButton->click();
    // Fetched again after the second click, because the pointer from the first opening need not be
    // the sheet now shown.
    sheet = w.channelNamesSheet();
    ASSERT_NE(sheet, nullptr);
    const QModelIndex cell = sheet->model()->index(0, 0);
    sheet->myDataBrowserOutlet->setCurrentIndex(cell);
    sheet->myDataBrowserOutlet->edit(cell);
    auto* editor = sheet->myDataBrowserOutlet->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // This changes only the text in the open editor. Nothing has committed it to the model yet, so
    // OK() has to do that for the name to reach the driver.
    editor->setText(QStringLiteral("Garden"));
    sheet->OK();
    EXPECT_EQ(driver_->getChannelName(0), QStringLiteral("Garden"));
}

TEST_F(PreferencesWindow, ShowPrefsOpensANewWindowEachTime) {
    startConsole();
    driver_->showPrefs();
    driver_->showPrefs();
    QList<HWSetupWindowNetLoggerDriver*> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* w = qobject_cast<HWSetupWindowNetLoggerDriver*>(top); w && w->isVisible())
            windows.append(w);
    }
    ASSERT_EQ(windows.size(), 2);
    for (HWSetupWindowNetLoggerDriver* w : windows) {
        EXPECT_EQ(menuMinutes(*w), 30);
        w->close();  // deletes itself
    }
    // A deferred delete waits for an event loop, and none runs here, so the pending deletions are
    // delivered by hand. Without this the closed windows would still exist in the loop below,
    // which, unlike the first, counts hidden windows too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<HWSetupWindowNetLoggerDriver*>(top), nullptr);
}

}  // namespace
