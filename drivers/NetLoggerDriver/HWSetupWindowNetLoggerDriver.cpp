/*
 * Builds the preferences window, fills it from the station and the stored settings, and turns the
 * user's actions into stored settings, driver commands or sheets. Opening has a fixed order: the
 * constructor makes the controls, then awakeFromNib pauses the driver's updates, reads the archive
 * period, plays the battery animation, starts the refresh timer and resumes the updates. From then
 * on Qt signals and the timer drive the code. A new archive period takes two steps joined by
 * sentMins: setupDataLogger asks, and sheetArchivePeriodEnd sends.
 */
#include "drivers/NetLoggerDriver/HWSetupWindowNetLoggerDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <thread>

#include "drivers/NetLoggerDriver/ChannelNamesSheetNLGR.h"
#include "drivers/NetLoggerDriver/LevelIndicator.h"
#include "drivers/NetLoggerDriver/NetLoggerDriver.h"
#include "drivers/NetLoggerDriver/NetLoggerPrefs.h"
#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace nlgr {

namespace {

// Bar levels, not measurements: on the transmitter bars' scale of 997 to 1000, weak fills a third
// of the bar and good fills it all.
constexpr double kWeakBattery = 998.0;
constexpr double kGoodBattery = 1000.0;
constexpr double kBatteryRefresh_s = 2.0;
constexpr int kPauseAttempts = 5;
constexpr int kPeriodChangeAttempts = 3;

struct Period {
    int minutes;
    const char* name;
};
// The minutes become the menu items' data, which is how a period read from the station is matched
// to an entry; a period not listed here cannot be shown.
constexpr Period kPeriods[] = {
    {1, "1 minute"},    {5, "5 minutes"}, {10, "10 minutes"}, {15, "15 minutes"},
    {30, "30 minutes"}, {60, "1 hour"},   {120, "2 hours"},
};

QString localText(const char* key) {
    return NetLoggerDriver::text(key);
}

qnd::Defaults& defaults() {
    return qnd::Defaults::standard();
}

QString volts(double v) {
    return QLocale().toString(v, 'f', 2) + QLatin1Char('V');
}

}  // namespace

// The window deletes itself on closing, so the returned pointer is good only until then.
QWidget* showPreferences(NetLoggerDriver& driver) {
    auto* window = new HWSetupWindowNetLoggerDriver(driver);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->awakeFromNib();
    return window;
}

HWSetupWindowNetLoggerDriver::HWSetupWindowNetLoggerDriver(NetLoggerDriver& driver, QWidget* parent)
    : QDialog(parent), myController(driver) {
    setWindowTitle(localText("Davis WeatherLink I.P. Settings"));
    buildControls();
}

HWSetupWindowNetLoggerDriver::~HWSetupWindowNetLoggerDriver() {
    // The timer's callback captures this window, so it must be cancelled before the window goes.
    // The pointer is still null if awakeFromNib was never called.
    if (BatteryTimer) BatteryTimer->cancel();
}

void HWSetupWindowNetLoggerDriver::buildControls() {
    auto* power = new QGroupBox(localText("Station power"), this);
    auto* powerGrid = new QGridLayout(power);
    powerGrid->addWidget(new QLabel(localText("Transmitter batteries:"), power), 0, 0);
    transmitterBatteryStatus = new QLabel(power);
    powerGrid->addWidget(transmitterBatteryStatus, 0, 1);
    auto* batteries = new QHBoxLayout;
    for (int k = 0; k < 8; ++k) {
        auto* column = new QVBoxLayout;
        auto* indicator = new LevelIndicator(997.0, 1000.0, power);
        indicator->setOrientation(Qt::Vertical);
        indicator->setFixedWidth(14);
        indicator->setLevel(kGoodBattery);
        // The order of appending matters: updateBattery matches position k in this list to bit k
        // of the station's battery byte.
        txBatt.append(indicator);
        column->addWidget(indicator, 0, Qt::AlignHCenter);
        column->addWidget(new QLabel(k == 0 ? localText("ISS") : QString::number(k + 1), power), 0,
                          Qt::AlignHCenter);
        batteries->addLayout(column);
    }
    powerGrid->addLayout(batteries, 1, 0, 1, 3);
    powerGrid->addWidget(new QLabel(localText("Console battery:"), power), 2, 0);
    consoleBatteryVoltage = new QLabel(power);
    powerGrid->addWidget(consoleBatteryVoltage, 2, 1);
    consoleBatteryVoltageIndicator = new LevelIndicator(0.0, 6.0, power);
    powerGrid->addWidget(consoleBatteryVoltageIndicator, 2, 2);
    powerEmailCB =
        new QCheckBox(localText("Send an e-mail when the station's power changes"), power);
    powerGrid->addWidget(powerEmailCB, 3, 0, 1, 2);
    testPowerButton = new QPushButton(localText("Test Power Alerts"), power);
    powerGrid->addWidget(testPowerButton, 3, 2);

    auto* logger = new QGroupBox(localText("Data logger"), this);
    auto* loggerForm = new QFormLayout(logger);
    auto* periodRow = new QHBoxLayout;
    archivePeriodMenu = new QComboBox(logger);
    for (const Period& p : kPeriods) archivePeriodMenu->addItem(localText(p.name), p.minutes);
    periodRow->addWidget(archivePeriodMenu);
    statusSpinner = new QProgressBar(logger);
    statusSpinner->setRange(0, 0);  // turns without a measure
    statusSpinner->setMaximumWidth(60);
    statusSpinner->setVisible(false);
    periodRow->addWidget(statusSpinner);
    loggerForm->addRow(localText("Archive period:"), periodRow);
    deleteLog =
        new QCheckBox(localText("Clear the station's archive after downloading it"), logger);
    loggerForm->addRow(deleteLog);
    shareWL = new QCheckBox(localText("Share the data logger with other programs"), logger);
    loggerForm->addRow(shareWL);
    setHardwareClockCB = new QCheckBox(localText("Set the station's clock every day"), logger);
    loggerForm->addRow(setHardwareClockCB);
    channelNamesButton = new QPushButton(localText("Channel Names..."), logger);
    loggerForm->addRow(channelNamesButton);

    statusText = new QLabel(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(power);
    layout->addWidget(logger);
    layout->addWidget(statusText);
    layout->addWidget(buttons);

    // Only the user's own changes act: setting the controls at opening does not.
    connect(archivePeriodMenu, &QComboBox::activated, this,
            &HWSetupWindowNetLoggerDriver::setupDataLogger);
    connect(setHardwareClockCB, &QCheckBox::clicked, this, &HWSetupWindowNetLoggerDriver::setClock);
    connect(powerEmailCB, &QCheckBox::clicked, this, &HWSetupWindowNetLoggerDriver::setPowerEmail);
    connect(deleteLog, &QCheckBox::clicked, this, &HWSetupWindowNetLoggerDriver::handleDeleteLog);
    connect(shareWL, &QCheckBox::clicked, this, &HWSetupWindowNetLoggerDriver::handleShareWL);
    connect(testPowerButton, &QPushButton::clicked, this, &HWSetupWindowNetLoggerDriver::testPower);
    connect(channelNamesButton, &QPushButton::clicked, this,
            &HWSetupWindowNetLoggerDriver::showChannelNames);
    // The Close button has the reject role, so pressing it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

int HWSetupWindowNetLoggerDriver::menuIndexOfMinutes(int minutes) const {
    // findData returns -1 when no entry carries these minutes, and awakeFromNib relies on that.
    return archivePeriodMenu->findData(minutes);
}

void HWSetupWindowNetLoggerDriver::awakeFromNib() {
    int pauses = 0;
    bool paused = false;
    // Tries up to five times to pause the updates, counting failed tries too, because each stop
    // request is matched by one start request at the end.
    while (!paused && pauses < kPauseAttempts) {
        ++pauses;
        paused = myController.stopUpdateThread();
    }
    // The station is asked only when the pause succeeded. The -1 used otherwise matches no menu
    // entry, so a failed pause ends in the same message as an unlisted period.
    const int period = paused ? myController.getStationArchiveInterval1() : -1;
    const int index = menuIndexOfMinutes(period);
    if (index >= 0) {
        archivePeriodMenu->setCurrentIndex(index);
    } else {
        // Only the display falls back to 1 minute; nothing is sent to the station, since
        // setCurrentIndex does not emit activated.
        archivePeriodMenu->setCurrentIndex(menuIndexOfMinutes(1));
        statusText->setText(localText("Invalid Archive Interval Set In Station!"));
    }

    setHardwareClockCB->setChecked(defaults().get(settings::kSetHardwareClock));
    powerEmailCB->setChecked(defaults().get(settings::kSendPowerEmail));
    deleteLog->setChecked(defaults().get(settings::kDeleteLog));
    shareWL->setChecked(defaults().get(settings::kShareLogger));

    show();
    // animateBattery overwrites the status line and clears it at its end, so a warning about the
    // period is kept here and put back afterwards.
    const QString status = statusText->text();
    animateBattery();
    if (!status.isEmpty()) statusText->setText(status);
    BatteryTimer = myController.clock().startTimer(kBatteryRefresh_s, kBatteryRefresh_s,
                                                   [this] { updateBattery(); });
    // Gives back every stop request made above, after the station reads are done: a pause that
    // took three tries is followed by three starts.
    for (int i = 0; i < pauses; ++i) myController.startUpdateThread();
}

QList<double> HWSetupWindowNetLoggerDriver::animationSteps(double volts) {
    QList<double> steps;
    // Multiplying k avoids the rounding error that repeated adding would build up. For 0.35 V the
    // limit is 0.25, giving 0, 0.1 and 0.2; at 0.1 V or less the list is empty.
    for (int k = 0; k * 0.1 < volts - 0.1; ++k) steps.append(k * 0.1);
    return steps;
}

void HWSetupWindowNetLoggerDriver::showVolts(double v) {
    consoleBatteryVoltage->setText(volts(v));
    consoleBatteryVoltageIndicator->setLevel(v);
}

void HWSetupWindowNetLoggerDriver::animateBattery() {
    statusText->setText(localText("Checking station power supply..."));
    transmitterBatteryStatus->setText(localText("Checking..."));
    // The bars stand at weak until updateBattery sets them from the station's answer.
    for (LevelIndicator* indicator : std::as_const(txBatt)) indicator->setLevel(kWeakBattery);
    std::uint8_t battery = 0;
    float console_volts = 0.0f;
    myController.getStationVoltages(&battery, &console_volts);
    for (const double v : animationSteps(console_volts)) {
        showVolts(v);
        // The loop holds the main thread, so no queued paint would run before it ends; repaint()
        // draws each step at once.
        consoleBatteryVoltage->repaint();
        consoleBatteryVoltageIndicator->repaint();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The steps stop short of the measured voltage; this call reads again and shows the real value
    // along with the transmitter states.
    updateBattery();
    statusText->clear();
}

void HWSetupWindowNetLoggerDriver::updateBattery() {
    std::uint8_t battery = 0;
    float console_volts = 0.0f;
    myController.getStationVoltages(&battery, &console_volts);
    transmitterBatteryStatus->setText(battery != 0 ? localText("Bad") : localText("Good"));
    // A set bit means a weak battery. A byte of 0x05 lowers the first and third bars and leaves
    // the others full, while any set bit turns the text to "Bad".
    for (int k = 0; k < txBatt.size(); ++k)
        txBatt.at(k)->setLevel(((battery >> k) & 1) ? kWeakBattery : kGoodBattery);
    showVolts(console_volts);
}

void HWSetupWindowNetLoggerDriver::setupDataLogger(int index) {
    // Kept in a member because the sheet does not block: open() returns at once and the answer
    // comes later through sheetArchivePeriodEnd.
    sentMins = archivePeriodMenu->itemData(index).toInt();
    auto* sheet =
        new QMessageBox(QMessageBox::Question, localText("Confirmation"),
                        localText("Are you sure you want to set the datalogger's archive "
                                  "period? This will clear all historical records stored in "
                                  "your weather station."),
                        QMessageBox::NoButton, this);
    QPushButton* ok = sheet->addButton(localText("OK"), QMessageBox::AcceptRole);
    sheet->addButton(localText("Cancel"), QMessageBox::RejectRole);
    sheet->setDefaultButton(ok);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Comparing button pointers makes only the OK button count as consent; any other button ends
    // as not confirmed.
    connect(sheet, &QMessageBox::buttonClicked, this,
            [this, ok](QAbstractButton* button) { sheetArchivePeriodEnd(button == ok); });
    // A QPointer, which turns null by itself when the sheet is deleted on closing.
    confirmation_ = sheet;
    sheet->open();
}

void HWSetupWindowNetLoggerDriver::sheetArchivePeriodEnd(bool confirmed) {
    if (confirmation_) confirmation_->close();
    if (!confirmed) return;
    // This setting is written before the station is asked and stays even if every try fails,
    // whereas kArchivePeriod below is written only after a success.
    defaults().set(settings::kStationArchiveInterval, sentMins);
    statusText->setText(localText("Changing data-log period..."));
    statusSpinner->setVisible(true);
    bool changed = false;
    // Stops at the first success, after three tries at most.
    for (int attempt = 0; attempt < kPeriodChangeAttempts && !changed; ++attempt)
        changed = myController.setArchiveInterval(sentMins);
    statusSpinner->setVisible(false);
    if (!changed) {
        statusText->setText(localText("Failed to change data-log period."));
        return;
    }
    defaults().set(settings::kArchivePeriod, sentMins);
    if (sentMins <= 1) {
        statusText->setText(localText("Data-log period changed to 1 minute."));
    } else {
        // The %i is replaced as plain text, not by a formatting call, so a translation must keep
        // it exactly.
        statusText->setText(localText("Data-log period changed to %i minutes.")
                                .replace(QLatin1String("%i"), QString::number(sentMins)));
    }
}

void HWSetupWindowNetLoggerDriver::setClock(bool on) {
    defaults().set(settings::kSetHardwareClock, on);
    // Switching the option off only stores it; switching it on also sets the clock right away.
    if (!on) return;
    statusText->setText(localText("Setting station clock..."));
    // Draws the message now, since setDateTime runs on this thread and the event loop waits until
    // it returns.
    statusText->repaint();
    statusText->setText(myController.setDateTime(true) ? localText("Station clock set.")
                                                       : localText("Failed to set station clock."));
}

void HWSetupWindowNetLoggerDriver::setPowerEmail(bool on) {
    defaults().set(settings::kSendPowerEmail, on);
}

void HWSetupWindowNetLoggerDriver::testPower() {
    myController.startPowerTest();
}

void HWSetupWindowNetLoggerDriver::showChannelNames() {
    auto* sheet = new ChannelNamesSheetNLGR(myController, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Like the confirmation, this pointer clears itself once the sheet has closed and been
    // deleted.
    names_sheet_ = sheet;
    sheet->showSheet(this);
}

void HWSetupWindowNetLoggerDriver::handleDeleteLog(bool on) {
    // Stored at the click; the window has no step that saves or reverts settings on closing.
    defaults().set(settings::kDeleteLog, on);
}

void HWSetupWindowNetLoggerDriver::handleShareWL(bool on) {
    defaults().set(settings::kShareLogger, on);
}

}  // namespace nlgr
