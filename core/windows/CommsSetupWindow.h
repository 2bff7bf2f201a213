#pragma once
// The station set-up window: the user picks the station driver, the serial port
// (from the system's list, or typed) or the network station's address, tries
// them with Test and confirms with OK. It is shown during start-up when no
// station is set up, and start-up waits for it: OK stores the choice, probes,
// and, when the station answered or the user chose "Run" over "Go Back", closes
// the window and runs the continuation the controller gave. Escape and the close
// box ask instead whether to quit, run without a station, or go back to the
// window: start-up cannot go on without an answer, and a user who started the
// program from a menu has no other way out.
//
// With no driver loaded at all, the window says so and quits the program.
// The choices and the probe are in CommsSetupModel; this is only the window.
//
// Thread-safety: a widget; main thread only.

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <functional>

#include "core/controller/ControllerWindows.h"
#include "core/stationhost/CommsSetupModel.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CommsSetupWindow final : public QDialog, public CommsSetupView {
    Q_OBJECT
public:
    /// `settings` null: the program's shared settings. `ports` empty: the system's list.
    explicit CommsSetupWindow(StationPlugInManager& host, qnd::Defaults* settings = nullptr,
                              CommsSetupModel::PortLister ports = {}, QWidget* parent = nullptr);
    ~CommsSetupWindow() override;

    /// What OK runs once the window has closed: the rest of the start-up.
    void setMyController(std::function<void()> startContinueToBoot);
    /// What ends the program when no driver was loaded, or when the user quits
    /// instead of setting a station up (by default a queued quit of the
    /// application, which also holds before its event loop runs).
    void setQuitAction(std::function<void()> quit);

    /// Fills the lists and the address field and follows the first driver.
    void setupComms();
    /// CommsSetupView: shows the window and fills it (setupComms).
    void showSetUp() override;
    /// CommsSetupView: false without a display (the offscreen platform).
    bool canBeSeen() const override;
    /// The driver pop-up changed.
    void handleStationChange();
    /// The Test button.
    void test();
    /// The OK button.
    void done();
    using QDialog::done;

    QLabel* resultText() const { return resultText_; }
    QComboBox* manufacturerPopUp() const { return manufacturerPopUp_; }
    /// Editable: a path may be typed as well as chosen.
    QComboBox* commsPortPopUp() const { return commsPortPopUp_; }
    QLineEdit* ipAddress() const { return ipAddress_; }
    QPushButton* testButton() const { return testButton_; }
    QPushButton* okButton() const { return okButton_; }
    /// The alert now open over the window, if any.
    QMessageBox* pendingAlert() const { return alert_; }
    const CommsSetupModel& model() const { return model_; }

public Q_SLOTS:
    /// Escape and the close box ask whether to quit, run without a station or go
    /// back; the window stays until the answer.
    void reject() override;

private:
    void showResult(const QString& text);
    void syncFields();
    void noDriversAlert();
    void notFoundAlert();
    void leaveQuestion();
    void finish();

    CommsSetupModel model_;
    std::function<void()> continueToBoot_;
    std::function<void()> quit_;
    QLabel* resultText_;
    QComboBox* manufacturerPopUp_;
    QComboBox* commsPortPopUp_;
    QLineEdit* ipAddress_;
    QPushButton* testButton_;
    QPushButton* okButton_;
    QPointer<QMessageBox> alert_;
    bool filling_ = false;
};
