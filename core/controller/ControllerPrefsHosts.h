#pragma once
// The controller's side of the preferences panes: each pane's host answered from
// the controller, its data managers, its clock service and its services. The
// services the program does not have yet (speech, SMS, the web cam, the imagery,
// the dock icon) take their calls with a line in the log saying so.
//
// Thread-safety: the panes call on the main thread.

#include <QString>
#include <functional>

#include "ui/prefs/display/DisplayPaneHost.h"
#include "ui/prefs/locations/LocationsPaneHost.h"
#include "ui/prefs/messaging/MessagingPaneHost.h"

class QNDController;

class ControllerPrefsHosts final : public qnd::prefs::LocationsPaneHost,
                                   public qnd::prefs::DisplayPaneHost,
                                   public qnd::prefs::MessagingPaneHost {
public:
    explicit ControllerPrefsHosts(QNDController& controller);

    // LocationsPaneHost
    int getNumberOfDecoders() override;
    void startLocationLookupTimer() override;
    void stopLocationLookupTimer() override;
    std::optional<qnd::prefs::LocationLookupRecord> get_location(const QString& place,
                                                                 int whichLocation) override;
    void eraseLocation(int location) override;
    void createLocation(int location) override;
    void initLocation(int location) override;
    void initStatsManager(int location) override;
    void changeJournalLocation() override;
    void forceKeyRedraw() override;
    void force_redraw(bool all) override;
    void updateStats() override;
    void setImmediateDecoderUpdate() override;
    void update_weather() override;
    void calcSunSetRiseTimes() override;

    // DisplayPaneHost (calcSunSetRiseTimes and force_redraw above)
    void set_units() override;
    void update_dock_icon() override;
    void resetMinMaxGauges() override;
    void update_dock_update_timer() override;
    bool isLocationInUse(int location) override;
    void changeShowSolar(bool show) override;

    // MessagingPaneHost
    void test_email(const QString& address, QObject* context,
                    std::function<void(const qnd::prefs::MailTestOutcome&)> done) override;
    bool isSMSInProgress() override;
    void startSMS(const QString& centreLine, const QString& message) override;
    void speak_speech_prefs_changes(bool speech, bool speechDeltas, bool speechTime) override;
    QStringList ruleNames() override;
    void newRule() override;
    void editSelectedRule(int index) override;
    [[nodiscard]] qnd::Status deleteRule(int index) override;
    void lockOutCustomAlertsProcessingTemporarily() override;
    void forceReloadFromDiskForLocalFile() override;

private:
    /// A service this build does not have yet took a call: said once per service.
    void notThereYet(const QString& service);

    QNDController& controller_;
    QStringList saidNotThere_;
};
