#pragma once
// The controller's side of the preferences panes: each pane's host answered from
// the controller, its data managers, its clock service and its services. The
// services the program does not have yet (the web cam, the imagery,
// the dock icon) take their calls with a line in the log saying so.
//
// Thread-safety: the panes call on the main thread.

#include <QString>
#include <functional>

#include "core/tools/LocationLookupInterfaces.h"
#include "ui/prefs/PrefsRoutes.h"
#include "ui/prefs/display/DisplayPaneHost.h"
#include "ui/prefs/imagery/ImageryPaneHost.h"
#include "ui/prefs/imagery/WebCamPaneHost.h"
#include "ui/prefs/locations/LocationsPaneHost.h"
#include "ui/prefs/messaging/MessagingPaneHost.h"
#include "ui/prefs/uploads/UploadsPaneHost.h"
#include "ui/prefs/web/WebPaneHost.h"
#include "ui/prefs/window/PrefsFrameHost.h"

class QNDController;
struct LocationLookupRecord;

/// The location lookup's answer as the locations pane takes it.
qnd::prefs::LocationLookupRecord prefsLookupRecord(const LocationLookupRecord& found);

class ControllerPrefsHosts final : public qnd::prefs::LocationsPaneHost,
                                   public qnd::prefs::DisplayPaneHost,
                                   public qnd::prefs::MessagingPaneHost,
                                   public qnd::prefs::WebPaneHost,
                                   public qnd::prefs::ImageryPaneHost,
                                   public qnd::prefs::WebCamPaneHost,
                                   public qnd::prefs::UploadsPaneHost,
                                   public qnd::prefs::PrefsFrameHost,
                                   public LocationLookupProgress {
public:
    explicit ControllerPrefsHosts(QNDController& controller);

    /// Where the decoder tools' lookup progress goes (the window's locations pane).
    void setLookupView(qnd::prefs::LookupProgressView* view) { lookupView_ = view; }
    // LocationLookupProgress
    void incrementLocationLookupIndicator() override;
    void finishLocationLookupIndicator() override;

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
    void forceReloadFromDiskForLocalFile() override;

    // WebPaneHost. The sheets are the window's: the window factory shows them.
    void launchKicker() override;
    void quitKicker() override;
    QString getWebPath() override;
    void viewWebPages() override;
    void uploadNow() override;
    void processCustomWebPagesNow() override;
    QStringList customWebPagesWritten() override;
    void showFTPDetails(bool) override {}
    void showWebDirectory() override {}

    // ImageryPaneHost
    void fetchImageryForLocation(int location) override;
    void directSetDesktopImage(int location) override;

    // WebCamPaneHost (forceReloadFromDiskForLocalFile above)
    QList<Camera> cameras() override;
    void doStop() override;
    void run(bool flag) override;
    void reconfigure(bool flag) override;
    void doPlay() override;
    bool isWebCamWindowShown() override;
    void removeCaptureDevice() override;
    void setWebCamStatus(int status) override;
    void setOverlayAttributes() override;
    void enableCameraSettingsButton(bool enabled) override;
    void setPreviewVisible(bool visible) override;
    bool useOldWebCamCode() override;
    void showLiveVideo() override;
    void runVideo() override;

    // UploadsPaneHost. The CWOP sheet is the window's.
    void SetWundregroundRunState(int state) override;
    void SetCWOPRunState(int state) override;
    void SetCustomCGIRunState(int state) override;
    void showCWOPDetails() override {}
    double now() const override;

    // PrefsFrameHost (update_dock_icon above)
    // force_redraw(bool) serves both the panes and the frame.

private:
    /// A service this build does not have yet took a call: said once per service.
    void notThereYet(const QString& service);

    QNDController& controller_;
    QStringList saidNotThere_;
    qnd::prefs::LookupProgressView* lookupView_ = nullptr;
};
