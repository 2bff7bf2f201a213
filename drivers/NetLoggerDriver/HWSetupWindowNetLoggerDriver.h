#pragma once
// The driver's preferences window: the station's power (console voltage and the
// eight transmitter batteries, refreshed every 2 seconds), the logger's archive
// period (changed only after a confirmation, since the change clears the
// station's archive), the daily clock setting, the power mails and their test,
// clearing the log after downloads, sharing the logger with other programs, and
// the sheet that renames the channels.
//
// Every command to the console pauses the driver thread first (the driver does
// it, or the window around its own reads). A new window is made each time the
// preferences are opened; it deletes itself when closed.
//
// Thread-safety: a widget; main thread only. The battery display reads two
// driver fields the driver thread writes (atomics).

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <memory>

#include "drivers/NetLoggerDriver/ChannelNamesSheetNLGR.h"

class NetLoggerDriver;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qnd {
class Timer;
}

namespace nlgr {

class LevelIndicator;

class HWSetupWindowNetLoggerDriver : public QDialog {
    Q_OBJECT
public:
    explicit HWSetupWindowNetLoggerDriver(NetLoggerDriver& driver, QWidget* parent = nullptr);
    ~HWSetupWindowNetLoggerDriver() override;

    /// Reads the console's period (driver thread paused), sets the controls from
    /// the settings, shows the window, runs the opening animation and starts the
    /// battery refresh.
    void awakeFromNib();

    /// The opening animation's voltages: from 0 in steps of 0.1 while below volts - 0.1.
    static QList<double> animationSteps(double volts);

    // Actions.
    void setupDataLogger(int index);
    void sheetArchivePeriodEnd(bool confirmed);
    void setClock(bool on);
    void setPowerEmail(bool on);
    void testPower();
    void showChannelNames();
    void handleDeleteLog(bool on);
    void handleShareWL(bool on);
    void animateBattery();
    void updateBattery();

    // The controls, for tests and the sheet.
    QLabel* statusText = nullptr;
    QProgressBar* statusSpinner = nullptr;
    QLabel* transmitterBatteryStatus = nullptr;
    QLabel* consoleBatteryVoltage = nullptr;
    LevelIndicator* consoleBatteryVoltageIndicator = nullptr;
    QCheckBox* setHardwareClockCB = nullptr;
    QComboBox* archivePeriodMenu = nullptr;
    QCheckBox* powerEmailCB = nullptr;
    QCheckBox* deleteLog = nullptr;
    QCheckBox* shareWL = nullptr;
    QList<LevelIndicator*> txBatt;  ///< txBatt1 to txBatt8, the ISS first
    QPushButton* testPowerButton = nullptr;
    QPushButton* channelNamesButton = nullptr;

    /// The confirmation sheet while it is open.
    QMessageBox* confirmationSheet() const { return confirmation_; }
    /// The channel names sheet while it is open.
    ChannelNamesSheetNLGR* channelNamesSheet() const { return names_sheet_; }

private:
    void buildControls();
    void showVolts(double volts);
    int menuIndexOfMinutes(int minutes) const;

    NetLoggerDriver& myController;
    int sentMins = 0;
    std::shared_ptr<qnd::Timer> BatteryTimer;
    QPointer<QMessageBox> confirmation_;
    QPointer<ChannelNamesSheetNLGR> names_sheet_;
};

}  // namespace nlgr
