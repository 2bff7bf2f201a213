#pragma once
// The upload services' pane: the weather service, CWOP and the custom CGI address,
// each with its settings, start and stop buttons and the status panel that its
// upload thread refreshes after every change of its state.
//
// Most controls write their keys at once, through the action of their group
// (handle_wunderground, handle_CWOP, handle_customCGI); the action tells the
// controls apart by their "tag" property, as the threads' start, stop and
// upload-now requests and the rate steppers need. A spin box is a rate's field and
// stepper in one and sends its stepper's tag.
//
// The weather-service password lives in the Secret Service only (the item the
// weather service's uploads read), never in the settings file; without a stored
// password the upload is not started, and when the Secret Service cannot be
// reached the field's note and a log line say why.
//
// The status codes and counts the threads last reported are kept by the pane, which
// lives as long as the program: the threads report whether or not it is shown.
//
// Thread-safety: main thread only; the threads' reports reach it by queued calls.

#include <array>

#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/PrefsRoutes.h"
#include "ui/prefs/binding/ControlBinding.h"
#include "ui/prefs/controls/SecretField.h"
#include "ui/prefs/uploads/UploadStatusWords.h"

class QAbstractButton;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qnd::prefs {

class UploadsPaneHost;

class UploadsPane final : public PrefsPane, public UploadStatusPanels {
    Q_OBJECT
public:
    /// The tags the actions tell their controls apart by; a control without one
    /// takes no branch.
    static constexpr int kNoTag = -1;
    static constexpr int kRateStepperTag = 0;
    static constexpr int kUploadNowTag = 2;
    static constexpr int kStartTag = 80;
    static constexpr int kStopTag = 81;
    static constexpr int kRapidFireStepperTag = 100;
    static constexpr int kSignUpTag = 200;
    static constexpr int kCameraRateStepperTag = 300;
    static constexpr int kCameraRateFieldTag = 301;
    static constexpr int kPageTag = 500;

    /// The status codes and counts the threads last reported, 0 until then.
    struct KeptStatus {
        int wundergroundState = 0;
        int wundergroundGoodTxCount = 0;
        int wundergroundBadTxCount = 0;
        int CWOPState = 0;
        int CWOPGoodTxCount = 0;
        int custom_cgiState = 0;
        int custom_cgiGoodTxCount = 0;
        int custom_cgiBadTxCount = 0;
    };

    UploadsPane(PaneContext context, UploadsPaneHost& host, QWidget* parent = nullptr);
    ~UploadsPane() override;

    /// Every bound control of the pane.
    static BindingTable bindings();

    QString title() const override;
    void load(LoadGroup group) override;
    void setUp(SetUpStep step) override;

    /// Where the weather-service password is read and written (tests give their
    /// own); the Secret Service item of the weather service's uploads otherwise.
    void setPasswordStore(SecretField::Reader reader, SecretField::Writer writer);

    // The actions of the three groups, by the sender's tag.
    void handle_wunderground(int tag);
    void handle_CWOP(int tag);
    void handle_customCGI(int tag);
    void handleCWOPDetails();

    void updateWundergroundPrefsEnabledState();
    void updateWundergroundUploadState();
    void updateCWOPUploadState();
    void updateCustomCGIUploadState();

    // UploadStatusPanels
    void updatePrefsWithWundergroundState(int state, int packets_sent, int packets_not_acked,
                                          std::int64_t sent, double time_sent,
                                          double av_time) override;
    void updatePrefsWithCWOPState(int state, int packets_sent, int acks) override;
    void updatePrefsWithCustomCGIState(int state, int packets_sent, int packets_not_acked,
                                       std::int64_t sent, double time_sent, double av_time,
                                       const QString& url_string) override;

    const KeptStatus& kept() const { return kept_; }
    SecretField* passwordField() const { return password_; }

private:
    /// One status panel of a thread that reports bytes and times.
    struct ExchangePanel {
        UploadService service;
        QLabel* state = nullptr;
        QLabel* good = nullptr;
        QLabel* bad = nullptr;
        QLabel* bytes = nullptr;
        QLabel* time = nullptr;
        QPushButton* start = nullptr;
        QPushButton* stop = nullptr;
    };
    /// Signals of controls set by the program (loading, enabling) are not actions.
    class Quiet;

    QGroupBox* buildWeatherService();
    QGroupBox* buildCWOP();
    QGroupBox* buildCustomCGI();
    QPushButton* button(const QString& name, const QString& label, int tag);
    void connectAction(QWidget* control, void (UploadsPane::*action)(int));

    void refresh(const ExchangePanel& panel, int state, int good, int bad, std::int64_t sent,
                 double time_sent, double av_time);
    void showWords(QLabel* label, QPushButton* start, QPushButton* stop, UploadService service,
                   int code);
    void loadWeatherServicePassword();
    bool weatherServicePasswordStored();
    void enablePageButton(QPushButton* button, const QLineEdit* identifier);
    void openPage(const QString& site, const QString& pathAndQuery);

    UploadsPaneHost& host_;
    KeptStatus kept_;
    int quiet_ = 0;

    // Weather service.
    QLineEdit* stationID_ = nullptr;
    SecretField* password_ = nullptr;
    QSpinBox* updateRate_ = nullptr;
    QCheckBox* rapidFire_ = nullptr;
    QDoubleSpinBox* rapidFireRate_ = nullptr;
    QCheckBox* cameraEnabled_ = nullptr;
    QLineEdit* cameraID_ = nullptr;
    QLineEdit* cameraHost_ = nullptr;
    QSpinBox* cameraRate_ = nullptr;
    QCheckBox* historicalUploads_ = nullptr;
    QCheckBox* historicalLogging_ = nullptr;
    QPushButton* pwsPage_ = nullptr;
    ExchangePanel wunderground_{UploadService::WeatherService};

    // CWOP.
    QLineEdit* cwopStationID_ = nullptr;
    QCheckBox* cwopLog_ = nullptr;
    QCheckBox* cwopSaveWXNOW_ = nullptr;
    QPushButton* cwopPage_ = nullptr;
    QLabel* cwopState_ = nullptr;
    QLabel* cwopGood_ = nullptr;
    QLabel* cwopAcks_ = nullptr;
    QPushButton* cwopStart_ = nullptr;
    QPushButton* cwopStop_ = nullptr;

    // Custom CGI.
    QLineEdit* cgiURL_ = nullptr;
    QDoubleSpinBox* cgiRate_ = nullptr;
    QCheckBox* sendLocal_ = nullptr;
    QLabel* cgiURLSent_ = nullptr;
    ExchangePanel customCGI_{UploadService::CustomCGI};
};

}  // namespace qnd::prefs
