/*
 * Builds the uploads tab's three service groups, keeps their controls and settings in step, and
 * passes run requests to the host. Apart from the CWOP details button, a control reports to its
 * service's handler with a numeric tag; the handler writes the settings first and then acts on the
 * tag. In the other direction, the updatePrefsWith methods store a reported state in kept_ and
 * show it, and load() redraws from there. Changes made by code run under a Quiet guard, so they
 * are not taken for user edits. The password travels separately, through a secret field with its
 * own store.
 */
#include "ui/prefs/uploads/UploadsPane.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/FTPAccounts.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/uploads/UploadsPaneHost.h"

namespace qnd::prefs {
namespace {

// Used for the two rates shown in double spin boxes; the rates in whole-number spin boxes use
// number() instead.
ControlBinding doubleNumber(QString control, setting::Key<double> key) {
    return {std::move(control), ControlKind::Number, key, std::nullopt};
}

// The names must equal the object names given in buildWeatherService(). The password is left out
// on purpose: it goes through the secret field and its store, not through the settings.
BindingTable weatherServiceBindings() {
    using namespace setting;
    return {
        text(QStringLiteral("wundergroundStationID"), wundergroundStationID),
        number(QStringLiteral("wundergroundUpdateRate"), wundergroundUpdateRate),
        checkBox(QStringLiteral("wundergroundRapdFire"), wundergroundRapdFire),
        doubleNumber(QStringLiteral("wundergroundUpdateRFRate"), wundergroundUpdateRFRate),
        checkBox(QStringLiteral("wundergroundCameraEnabledCB"), wundergroundCameraEnabledCB),
        text(QStringLiteral("wundergroundCameraID"), wundergroundCameraID),
        text(QStringLiteral("webCamUploadServer"), webCamUploadServer),
        number(QStringLiteral("wundergroundCameraUpdateRate"), wundergroundCameraUpdateRate),
        checkBox(QStringLiteral("wundergroundEnableHistoricalUploads"),
                 wundergroundEnableHistoricalUploads),
        checkBox(QStringLiteral("wundergroundEnableHistoricalLogging"),
                 wundergroundEnableHistoricalLogging),
    };
}

BindingTable cwopBindings() {
    using namespace setting;
    return {
        text(QStringLiteral("CWOPStationID"), CWOPStationID),
        checkBox(QStringLiteral("CWOPLogOperationCheckBox"), CWOPLogOperationCheckBox),
        checkBox(QStringLiteral("CWOPSaveWXNOW"), CWOPSaveWXNOW),
    };
}

// The control names differ from the key names here, custom_cgiURL against CustomCGIURL, so
// renaming one does not rename the other.
BindingTable customCGIBindings() {
    using namespace setting;
    return {
        text(QStringLiteral("custom_cgiURL"), CustomCGIURL),
        doubleNumber(QStringLiteral("custom_cgiUpdateRate"), CustomCGIUpdateRate),
    };
}

// Separate from the custom CGI table because this box is filled with the general checks, although
// it sits in the custom CGI group.
ControlBinding sendLocalBinding() {
    return checkBox(QStringLiteral("send_local_CB"), setting::send_local_CB);
}

// A control without the property yields an invalid variant and so kNoTag, which makes the handlers
// save their fields without a further action.
int tagOf(const QObject* control) {
    const QVariant tag = control->property("tag");
    return tag.isValid() ? tag.toInt() : UploadsPane::kNoTag;
}

int checked(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

/// The page buttons open a page about the identifier only once it looks like one.
constexpr int kShortestIdentifier = 5;

}  // namespace

// Scope guard that raises quiet_ while it exists; connectAction() drops signals unless the count
// is zero. A count rather than a flag lets guards nest: load() holds one and calls
// updateWundergroundPrefsEnabledState(), which takes another, so the count goes 1, 2, 1, 0 and the
// inner guard does not end the outer one's silence.
class UploadsPane::Quiet {
public:
    explicit Quiet(UploadsPane& pane) : pane_(pane) { ++pane_.quiet_; }
    ~Quiet() { --pane_.quiet_; }
    // A copy would lower the count a second time for a single raise.
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    UploadsPane& pane_;
};

// The union of what load() fills in parts. A control added to one of the group tables is included
// here without further change.
BindingTable UploadsPane::bindings() {
    BindingTable table = weatherServiceBindings();
    for (BindingTable part : {cwopBindings(), customCGIBindings()})
        table.insert(table.end(), part.begin(), part.end());
    table.push_back(sendLocalBinding());
    return table;
}

// The weather service fills the left column over two rows, with CWOP above custom CGI on the
// right. The empty third row takes the spare height, so the groups keep to the top.
UploadsPane::UploadsPane(PaneContext context, UploadsPaneHost& host, QWidget* parent)
    : PrefsPane(std::move(context), parent), host_(host) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(buildWeatherService(), 0, 0, 2, 1);
    layout->addWidget(buildCWOP(), 0, 1);
    layout->addWidget(buildCustomCGI(), 1, 1);
    layout->setRowStretch(2, 1);

    // Must follow buildWeatherService(), which creates the secret field. Reading and writing use
    // the same kind, so a saved password is found again by the next read.
    setPasswordStore(
        [] {
            publish::SecretStoreFTPPasswords passwords;
            return passwords.read(publish::kWebCamKind);
        },
        [](const QString& password) {
            return publish::writeFTPPassword(publish::kWebCamKind, password);
        });
}

// The child controls are destroyed by the base class, after this class's members are gone.
// Detaching has to happen here, while a late signal could still find a whole pane.
UploadsPane::~UploadsPane() {
    detachControls();
}

QString UploadsPane::title() const {
    return tr("Uploads");
}

// The button starts as a child of the pane and moves to its group box when the box receives its
// layout. With kNoTag the property is left unset, which tagOf() reads back as kNoTag.
QPushButton* UploadsPane::button(const QString& name, const QString& label, int tag) {
    auto* b = new QPushButton(label, this);
    b->setObjectName(name);
    if (tag != kNoTag) b->setProperty("tag", tag);
    return b;
}

// Connects the signal that suits the control's type to the given handler. A type outside the five
// tested here is left unconnected without a message, so a new kind of control needs a branch of
// its own.
void UploadsPane::connectAction(QWidget* control, void (UploadsPane::*action)(int)) {
    // The tag is read when the signal arrives, not when it is connected. toggled and valueChanged
    // are also emitted for changes made by code, which is why the quiet count is tested here.
    auto act = [this, control, action] {
        if (quiet_ == 0) (this->*action)(tagOf(control));
    };
    if (auto* b = qobject_cast<QPushButton*>(control)) {
        connect(b, &QPushButton::clicked, this, act);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        connect(box, &QCheckBox::toggled, this, act);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        connect(line, &QLineEdit::editingFinished, this, act);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        // With keyboard tracking on, typing 120 would report 1, 12 and 120 and write each to the
        // settings. Switched off, the value is reported when the entry is finished.
        spin->setKeyboardTracking(false);
        connect(spin, &QSpinBox::valueChanged, this, act);
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(control)) {
        dspin->setKeyboardTracking(false);
        connect(dspin, &QDoubleSpinBox::valueChanged, this, act);
    }
}

// Creates the controls, arranges them in a form and connects them last. The object names serve the
// bindings, and the tags tell handle_wunderground() which control spoke.
QGroupBox* UploadsPane::buildWeatherService() {
    auto* box = new QGroupBox(tr("Weather service"), this);
    auto* form = new QFormLayout;

    stationID_ = new QLineEdit(box);
    stationID_->setObjectName(QStringLiteral("wundergroundStationID"));
    form->addRow(tr("Station ID:"), stationID_);

    password_ = new SecretField(box);
    password_->setObjectName(QStringLiteral("wundergroundStationPwd"));
    form->addRow(tr("Password:"), password_);

    updateRate_ = new QSpinBox(box);
    updateRate_->setObjectName(QStringLiteral("wundergroundUpdateRate"));
    // Minutes, from one up to a full day.
    updateRate_->setRange(1, 1440);
    updateRate_->setSuffix(tr(" min"));
    updateRate_->setProperty("tag", kRateStepperTag);
    form->addRow(tr("Upload every:"), updateRate_);

    rapidFire_ = new QCheckBox(tr("Rapid fire"), box);
    rapidFire_->setObjectName(QStringLiteral("wundergroundRapdFire"));
    rapidFireRate_ = new QDoubleSpinBox(box);
    rapidFireRate_->setObjectName(QStringLiteral("wundergroundUpdateRFRate"));
    // Seconds, in steps of a half; the single decimal below is enough to show each step exactly.
    rapidFireRate_->setRange(0.5, 600.0);
    rapidFireRate_->setDecimals(1);
    rapidFireRate_->setSingleStep(0.5);
    rapidFireRate_->setSuffix(tr(" s"));
    rapidFireRate_->setProperty("tag", kRapidFireStepperTag);
    // The check box takes the label's place in the row, so it stands beside the rate it switches
    // on.
    form->addRow(rapidFire_, rapidFireRate_);

    historicalUploads_ = new QCheckBox(tr("Upload missed readings from the history"), box);
    historicalUploads_->setObjectName(QStringLiteral("wundergroundEnableHistoricalUploads"));
    form->addRow(historicalUploads_);
    historicalLogging_ = new QCheckBox(tr("Log the catch-up uploads"), box);
    historicalLogging_->setObjectName(QStringLiteral("wundergroundEnableHistoricalLogging"));
    form->addRow(historicalLogging_);

    cameraEnabled_ = new QCheckBox(tr("Upload the web cam picture"), box);
    cameraEnabled_->setObjectName(QStringLiteral("wundergroundCameraEnabledCB"));
    form->addRow(cameraEnabled_);
    cameraID_ = new QLineEdit(box);
    cameraID_->setObjectName(QStringLiteral("wundergroundCameraID"));
    form->addRow(tr("Camera ID:"), cameraID_);
    // The weather service names the host its web cam pictures go to.
    cameraHost_ = new QLineEdit(box);
    cameraHost_->setObjectName(QStringLiteral("webCamUploadServer"));
    cameraHost_->setPlaceholderText(QStringLiteral("ftp://"));
    form->addRow(tr("Web cam upload host:"), cameraHost_);
    cameraRate_ = new QSpinBox(box);
    cameraRate_->setObjectName(QStringLiteral("wundergroundCameraUpdateRate"));
    cameraRate_->setRange(1, 1440);
    cameraRate_->setSuffix(tr(" min"));
    cameraRate_->setProperty("tag", kCameraRateStepperTag);
    form->addRow(tr("Picture every:"), cameraRate_);

    auto* pages = new QHBoxLayout;
    QPushButton* signUp =
        button(QStringLiteral("wundergroundSignUpButton"), tr("Sign Up..."), kSignUpTag);
    pwsPage_ = button(QStringLiteral("PWSPageButton"), tr("Station Page"), kPageTag);
    pages->addWidget(signUp);
    pages->addWidget(pwsPage_);
    form->addRow(pages);

    // These labels and the start and stop buttons below are gathered in one panel structure, which
    // lets refresh() serve this service and custom CGI alike.
    wunderground_.state = new QLabel(box);
    wunderground_.state->setObjectName(QStringLiteral("wundergroundUploadState"));
    wunderground_.good = new QLabel(box);
    wunderground_.good->setObjectName(QStringLiteral("wundergroundGoodTx"));
    wunderground_.bad = new QLabel(box);
    wunderground_.bad->setObjectName(QStringLiteral("wundergroundBadTx"));
    wunderground_.bytes = new QLabel(box);
    wunderground_.bytes->setObjectName(QStringLiteral("wundergroundBytesSent"));
    wunderground_.time = new QLabel(box);
    wunderground_.time->setObjectName(QStringLiteral("wundergroundTxTime"));
    form->addRow(tr("Status:"), wunderground_.state);
    form->addRow(tr("Packets sent:"), wunderground_.good);
    form->addRow(tr("Not acknowledged:"), wunderground_.bad);
    form->addRow(tr("Bytes sent:"), wunderground_.bytes);
    form->addRow(tr("Last exchange (s):"), wunderground_.time);

    auto* run = new QHBoxLayout;
    QPushButton* uploadNow =
        button(QStringLiteral("wundergroundUploadNowButton"), tr("Upload Now"), kUploadNowTag);
    wunderground_.start = button(QStringLiteral("wundergroundStartButton"), tr("Start"), kStartTag);
    wunderground_.stop = button(QStringLiteral("wundergroundStopButton"), tr("Stop"), kStopTag);
    run->addWidget(uploadNow);
    run->addWidget(wunderground_.start);
    run->addWidget(wunderground_.stop);
    form->addRow(run);
    // Setting the layout makes the widgets in it, nested rows included, children of the box. The
    // buttons were children of the pane until here.
    box->setLayout(form);

    // Connected after everything is built. setRange() above already moves a spin box from 0 to its
    // minimum and emits valueChanged; a handler run at that point would read controls that do not
    // exist yet. For the password, the inner line edit is passed because connectAction()
    // recognises line edits.
    for (QWidget* control : std::initializer_list<QWidget*>{
             stationID_, password_->edit(), updateRate_, rapidFire_, rapidFireRate_,
             historicalUploads_, historicalLogging_, cameraEnabled_, cameraID_, cameraHost_,
             cameraRate_, signUp, pwsPage_, uploadNow, wunderground_.start, wunderground_.stop})
        connectAction(control, &UploadsPane::handle_wunderground);
    return box;
}

// CWOP has no byte count or exchange time, so its labels and buttons are separate members rather
// than a panel structure like the other two services have.
QGroupBox* UploadsPane::buildCWOP() {
    auto* box = new QGroupBox(tr("CWOP"), this);
    auto* form = new QFormLayout;

    cwopStationID_ = new QLineEdit(box);
    cwopStationID_->setObjectName(QStringLiteral("CWOPStationID"));
    form->addRow(tr("Station ID:"), cwopStationID_);
    cwopLog_ = new QCheckBox(tr("Log every step"), box);
    cwopLog_->setObjectName(QStringLiteral("CWOPLogOperationCheckBox"));
    form->addRow(cwopLog_);
    cwopSaveWXNOW_ = new QCheckBox(tr("Save each report as WXNOW.txt"), box);
    cwopSaveWXNOW_->setObjectName(QStringLiteral("CWOPSaveWXNOW"));
    form->addRow(cwopSaveWXNOW_);

    auto* pages = new QHBoxLayout;
    QPushButton* signUp = button(QStringLiteral("CWOPSignUpButton"), tr("Sign Up..."), kSignUpTag);
    cwopPage_ = button(QStringLiteral("CWOPPageButton"), tr("Station Page"), kPageTag);
    // Carries no tag because it bypasses handle_CWOP(): its click is connected directly to
    // handleCWOPDetails() below and writes no settings.
    QPushButton* details = button(QStringLiteral("CWOPDetailsButton"), tr("Details..."), kNoTag);
    pages->addWidget(signUp);
    pages->addWidget(cwopPage_);
    pages->addWidget(details);
    form->addRow(pages);

    cwopState_ = new QLabel(box);
    cwopState_->setObjectName(QStringLiteral("CWOPUploadState"));
    cwopGood_ = new QLabel(box);
    cwopGood_->setObjectName(QStringLiteral("CWOPGoodTx"));
    cwopAcks_ = new QLabel(box);
    cwopAcks_->setObjectName(QStringLiteral("CWOPAcksTx"));
    form->addRow(tr("Status:"), cwopState_);
    form->addRow(tr("Reports sent:"), cwopGood_);
    form->addRow(tr("Acknowledged:"), cwopAcks_);

    auto* run = new QHBoxLayout;
    cwopStart_ = button(QStringLiteral("CWOPStartButton"), tr("Start"), kStartTag);
    cwopStop_ = button(QStringLiteral("CWOPStopButton"), tr("Stop"), kStopTag);
    run->addWidget(cwopStart_);
    run->addWidget(cwopStop_);
    form->addRow(run);
    box->setLayout(form);

    for (QWidget* control : std::initializer_list<QWidget*>{
             cwopStationID_, cwopLog_, cwopSaveWXNOW_, signUp, cwopPage_, cwopStart_, cwopStop_})
        connectAction(control, &UploadsPane::handle_CWOP);
    connect(details, &QPushButton::clicked, this, &UploadsPane::handleCWOPDetails);
    return box;
}

// Built like the weather-service group, with an extra label for the last address sent.
QGroupBox* UploadsPane::buildCustomCGI() {
    auto* box = new QGroupBox(tr("Custom CGI"), this);
    auto* form = new QFormLayout;

    cgiURL_ = new QLineEdit(box);
    cgiURL_->setObjectName(QStringLiteral("custom_cgiURL"));
    form->addRow(tr("Address:"), cgiURL_);
    cgiRate_ = new QDoubleSpinBox(box);
    cgiRate_->setObjectName(QStringLiteral("custom_cgiUpdateRate"));
    // Seconds, from one up to a full day.
    cgiRate_->setRange(1.0, 86400.0);
    cgiRate_->setDecimals(1);
    cgiRate_->setSuffix(tr(" s"));
    // The weather service's rate uses the same tag. That is no clash, because a tag is interpreted
    // by the handler its control is connected to.
    cgiRate_->setProperty("tag", kRateStepperTag);
    form->addRow(tr("Upload every:"), cgiRate_);
    sendLocal_ = new QCheckBox(tr("Send the local time instead of UTC"), box);
    sendLocal_->setObjectName(QStringLiteral("send_local_CB"));
    form->addRow(sendLocal_);

    customCGI_.state = new QLabel(box);
    customCGI_.state->setObjectName(QStringLiteral("custom_cgiUploadState"));
    customCGI_.good = new QLabel(box);
    customCGI_.good->setObjectName(QStringLiteral("custom_cgiGoodTx"));
    customCGI_.bad = new QLabel(box);
    customCGI_.bad->setObjectName(QStringLiteral("custom_cgiBadTx"));
    customCGI_.bytes = new QLabel(box);
    customCGI_.bytes->setObjectName(QStringLiteral("custom_cgiBytesSent"));
    customCGI_.time = new QLabel(box);
    customCGI_.time->setObjectName(QStringLiteral("custom_cgiTxTime"));
    cgiURLSent_ = new QLabel(box);
    cgiURLSent_->setObjectName(QStringLiteral("custom_cgi_URLSent"));
    // Wrapping lets a long address break over several lines where it has break points, and the
    // mouse selection lets the user copy it.
    cgiURLSent_->setWordWrap(true);
    cgiURLSent_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(tr("Status:"), customCGI_.state);
    form->addRow(tr("Packets sent:"), customCGI_.good);
    form->addRow(tr("Not acknowledged:"), customCGI_.bad);
    form->addRow(tr("Bytes sent:"), customCGI_.bytes);
    form->addRow(tr("Last exchange (s):"), customCGI_.time);
    form->addRow(tr("Last address sent:"), cgiURLSent_);

    auto* run = new QHBoxLayout;
    customCGI_.start = button(QStringLiteral("custom_cgiStartButton"), tr("Start"), kStartTag);
    customCGI_.stop = button(QStringLiteral("custom_cgiStopButton"), tr("Stop"), kStopTag);
    run->addWidget(customCGI_.start);
    run->addWidget(customCGI_.stop);
    form->addRow(run);
    box->setLayout(form);

    // As in the weather-service group, connecting comes last, so the range set on the rate does
    // not call the handler early.
    for (QWidget* control : std::initializer_list<QWidget*>{cgiURL_, cgiRate_, sendLocal_,
                                                            customCGI_.start, customCGI_.stop})
        connectAction(control, &UploadsPane::handle_customCGI);
    return box;
}

// The store given here is the one behind password_, so it serves loading the tab, saving an edit
// and the check made before a start.
void UploadsPane::setPasswordStore(SecretField::Reader reader, SecretField::Writer writer) {
    password_->setStore(std::move(reader), std::move(writer));
}

// Fills the controls of one load group. The guard matters: without it, the first box or rate to
// change would call its handler, which writes the whole group and would overwrite stored values
// with controls not filled yet.
void UploadsPane::load(LoadGroup group) {
    Quiet quiet(*this);
    switch (group) {
        case LoadGroup::GeneralChecks:
            loadControl(*this, sendLocalBinding(), ctx_.settings);
            break;
        case LoadGroup::WeatherService:
            loadControls(*this, weatherServiceBindings(), ctx_.settings);
            // Without a station ID no weather-service account was set up: there is no
            // password to look for, and a keyring that cannot be asked is no fault.
            if (!stationID_->text().trimmed().isEmpty()) loadWeatherServicePassword();
            // The counts come from kept_, so the tab shows the last reported figures without
            // waiting for a new report.
            wunderground_.good->setText(uploadCountText(kept_.wundergroundGoodTxCount));
            wunderground_.bad->setText(uploadCountText(kept_.wundergroundBadTxCount));
            // Has to follow loadControls(), as it judges the text now in the station field.
            enablePageButton(pwsPage_, stationID_);
            updateWundergroundPrefsEnabledState();
            updateWundergroundUploadState();
            break;
        case LoadGroup::CwopCustomImagery:
            // The CWOP words stay as the thread last reported them.
            loadControls(*this, cwopBindings(), ctx_.settings);
            cwopGood_->setText(uploadCountText(kept_.CWOPGoodTxCount));
            enablePageButton(cwopPage_, cwopStationID_);
            loadControls(*this, customCGIBindings(), ctx_.settings);
            updateCustomCGIUploadState();
            break;
        // Other load groups concern no control of this tab.
        default:
            break;
    }
}

// Clears the kept weather-service figures without touching the labels; they show the change at the
// next load or report. State 0 then reads as "Starting...".
void UploadsPane::setUp(SetUpStep step) {
    if (step != SetUpStep::UploadCounts) return;
    kept_.wundergroundBadTxCount = 0;
    kept_.wundergroundState = 0;
    kept_.wundergroundGoodTxCount = 0;
}

// A failure is logged and goes no further, so the rest of the group still loads.
void UploadsPane::loadWeatherServicePassword() {
    const SecretResult result = password_->load();
    if (!result.ok)
        ctx_.log(tr("The weather-service password could not be read: %1")
                     .arg(secretProblemText(result)));
}

// Asks the store again instead of trusting the field. False covers two cases: the read failed,
// which is logged, or the read worked and the password is empty, which is not logged.
bool UploadsPane::weatherServicePasswordStored() {
    const SecretResult result = password_->load();
    if (!result.ok) {
        ctx_.log(
            tr("The weather-service upload was not started: %1").arg(secretProblemText(result)));
        return false;
    }
    return !result.secret.isEmpty();
}

// With a limit of 5, a four-character identifier leaves the button disabled and a five-character
// one enables it. The text is counted as typed, spaces included.
void UploadsPane::enablePageButton(QPushButton* button, const QLineEdit* identifier) {
    button->setEnabled(identifier->text().size() >= kShortestIdentifier);
}

// The two parts are joined as they are, so the second has to begin with its slash. A page that
// does not open is reported in the log.
void UploadsPane::openPage(const QString& site, const QString& pathAndQuery) {
    const QUrl url(site + pathAndQuery);
    if (!ctx_.openUrl(url))
        ctx_.log(tr("The page %1 could not be opened in the browser.").arg(url.toString()));
}

// Runs for an edit or a button in the group. The boxes, texts, password and upload rate are
// written whatever the tag, so a button acts on what is on the screen; the rapid-fire and picture
// rates are written under their own tags. A start that is refused returns at once and skips the
// refresh at the end.
void UploadsPane::handle_wunderground(int tag) {
    using namespace setting;
    Defaults& settings = ctx_.settings;
    settings.setAs<int>(wundergroundRapdFire, checked(rapidFire_));
    settings.setAs<int>(wundergroundCameraEnabledCB, checked(cameraEnabled_));
    settings.setAs<int>(wundergroundEnableHistoricalUploads, checked(historicalUploads_));
    settings.setAs<int>(wundergroundEnableHistoricalLogging, checked(historicalLogging_));
    settings.set(wundergroundStationID, stationID_->text());
    settings.set(wundergroundCameraID, cameraID_->text());
    // Spaces around the host, as left by pasting, are dropped before it is stored.
    settings.set(webCamUploadServer, cameraHost_->text().trimmed());
    // The password goes to the Secret Service only, never to the settings file.
    const SecretResult kept = password_->save();
    // A failed save is logged and the other settings are still handled; the result is kept because
    // Start depends on it.
    if (!kept.ok)
        ctx_.log(tr("The weather-service password was not kept: %1").arg(secretProblemText(kept)));
    settings.set(wundergroundUpdateRate, updateRate_->value());

    switch (tag) {
        case kRateStepperTag:
            settings.set(wundergroundUpdateRate, updateRate_->value());
            // The rate is stored under two keys, and both receive the same value here. The
            // rapid-fire and picture rates below follow the same pattern.
            settings.set(wundergroundUpdateStepper, updateRate_->value());
            break;
        case kRapidFireStepperTag:
            settings.set(wundergroundUpdateRFRate, rapidFireRate_->value());
            settings.set(wundergroundUpdateRFStepper, rapidFireRate_->value());
            break;
        case kCameraRateStepperTag:
        case kCameraRateFieldTag:
            settings.set(wundergroundCameraUpdateRate, cameraRate_->value());
            settings.set(wundergroundCameraUpdateStepper, cameraRate_->value());
            break;
        case kUploadNowTag:
            // The run state handed to the host is 2 for Upload Now, 1 for Start and 0 for Stop.
            host_.SetWundregroundRunState(2);
            break;
        case kStartTag:
            // Reads back the identifier written above, so the check applies to the stored value.
            if (settings.get(wundergroundStationID).isEmpty()) return;
            // The order avoids a needless read: if the save failed, that is already logged and the
            // store is not asked again. Otherwise the password must be readable and not empty.
            if (!kept.ok || !weatherServicePasswordStored()) return;
            host_.SetWundregroundRunState(1);
            break;
        case kStopTag:
            host_.SetWundregroundRunState(0);
            break;
        case kSignUpTag:
            openPage(settings.get(wundergroundSite), QStringLiteral("/wxstation/signup.html"));
            break;
        case kPageTag:
            // Percent-encoding keeps a space or an ampersand in the identifier from breaking the
            // query: "A B" becomes "A%20B". The encoded bytes are plain ASCII, so the conversion
            // from Latin-1 loses nothing.
            openPage(settings.get(wundergroundSite),
                     QStringLiteral("/weatherstation/WXDailyHistory.asp?ID=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(stationID_->text())));
            break;
        default:
            break;
    }
    // The identifier, rapid-fire or camera box may be what changed, so the dependent controls are
    // brought into line after the action.
    enablePageButton(pwsPage_, stationID_);
    updateWundergroundPrefsEnabledState();
}

// Works from the settings, not the boxes, so a caller has to write a change before calling. Rapid
// fire decides which of the two rates can be edited: one is enabled exactly when the other is not.
// The guard is needed because setChecked() can emit toggled, which would call the handler again.
void UploadsPane::updateWundergroundPrefsEnabledState() {
    Quiet quiet(*this);
    const bool rapid = ctx_.settings.get(setting::wundergroundRapdFire);
    rapidFire_->setChecked(rapid);
    updateRate_->setEnabled(!rapid);
    rapidFireRate_->setEnabled(rapid);
    const bool camera = ctx_.settings.get(setting::wundergroundCameraEnabledCB);
    cameraID_->setEnabled(camera);
    cameraHost_->setEnabled(camera);
    cameraRate_->setEnabled(camera);
}

// Follows handle_wunderground(): the fields are written first and the tag is acted on afterwards.
// CWOP has no password field here, so a start is refused only for an empty station identifier.
void UploadsPane::handle_CWOP(int tag) {
    using namespace setting;
    Defaults& settings = ctx_.settings;
    settings.setAs<int>(CWOPLogOperationCheckBox, checked(cwopLog_));
    settings.setAs<int>(CWOPSaveWXNOW, checked(cwopSaveWXNOW_));
    settings.set(CWOPStationID, cwopStationID_->text());

    switch (tag) {
        case kSignUpTag:
            openPage(settings.get(CWOPSite), QStringLiteral("/SIGN-UP.html"));
            break;
        case kPageTag:
            // The identifier is percent-encoded because another parameter follows it; a raw
            // ampersand would end the call value early.
            openPage(settings.get(aprsViewerSite),
                     QStringLiteral("/cgi-bin/wxpage.cgi?call=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(cwopStationID_->text())) +
                         QStringLiteral("&last=12"));
            break;
        case kStartTag:
            if (settings.get(CWOPStationID).isEmpty()) return;
            host_.SetCWOPRunState(1);
            break;
        case kStopTag:
            host_.SetCWOPRunState(0);
            break;
        default:
            break;
    }
    // The station field may have been edited, so the page button is judged again.
    enablePageButton(cwopPage_, cwopStationID_);
}

void UploadsPane::handleCWOPDetails() {
    host_.showCWOPDetails();
}

// Saves the address, rate and time choice before looking at the tag, so Start finds the values on
// the screen already stored.
void UploadsPane::handle_customCGI(int tag) {
    using namespace setting;
    Defaults& settings = ctx_.settings;
    settings.set(CustomCGIUpdateRate, cgiRate_->value());
    settings.set(CustomCGIURL, cgiURL_->text());
    settings.setAs<int>(send_local_CB, checked(sendLocal_));

    switch (tag) {
        case kRateStepperTag:
            settings.set(CustomCGIUpdateRate, cgiRate_->value());
            break;
        case kStartTag:
            // Any address: the thread reports an empty, unknown or malformed one.
            host_.SetCustomCGIRunState(1);
            break;
        case kStopTag:
            host_.SetCustomCGIRunState(0);
            break;
        default:
            break;
    }
}

// Takes the widgets one by one so that CWOP, which has no panel structure, can share it. Code 100
// gives "Disabled" with Start enabled and Stop disabled; code 0 gives "Starting..." with the two
// reversed.
void UploadsPane::showWords(QLabel* label, QPushButton* start, QPushButton* stop,
                            UploadService service, int code) {
    label->setText(uploadStatusWords(service, code));
    const UploadButtonStates buttons = uploadButtonStates(code);
    start->setEnabled(buttons.startEnabled);
    stop->setEnabled(buttons.stopEnabled);
}

// Redraws the words and buttons from the kept state, so load() can call it when no new report has
// come in.
void UploadsPane::updateWundergroundUploadState() {
    showWords(wunderground_.state, wunderground_.start, wunderground_.stop,
              UploadService::WeatherService, kept_.wundergroundState);
}

void UploadsPane::updateCWOPUploadState() {
    showWords(cwopState_, cwopStart_, cwopStop_, UploadService::CWOP, kept_.CWOPState);
}

void UploadsPane::updateCustomCGIUploadState() {
    showWords(customCGI_.state, customCGI_.start, customCGI_.stop, UploadService::CustomCGI,
              kept_.custom_cgiState);
}

// Shows one report in a panel. The elapsed time is the host's clock less time_sent, so both must
// count from the same origin: now 105.5, sent 103.25 and an average of 0.8 give "2.25 (Av:
// 0.800)", with the locale's decimal sign.
void UploadsPane::refresh(const ExchangePanel& panel, int state, int good, int bad,
                          std::int64_t sent, double time_sent, double av_time) {
    panel.good->setText(uploadCountText(good));
    panel.bad->setText(uploadCountText(bad));
    // No request sent yet: the last exchange's time stays.
    if (time_sent != 0.0) panel.time->setText(uploadTimeText(host_.now() - time_sent, av_time));
    panel.bytes->setText(uploadByteText(sent));
    showWords(panel.state, panel.start, panel.stop, panel.service, state);
}

// The state and both counts are kept as well as shown, because load() redraws them from kept_.
// Bytes and times go to the labels without being kept.
void UploadsPane::updatePrefsWithWundergroundState(int state, int packets_sent,
                                                   int packets_not_acked, std::int64_t sent,
                                                   double time_sent, double av_time) {
    kept_.wundergroundState = state;
    kept_.wundergroundGoodTxCount = packets_sent;
    kept_.wundergroundBadTxCount = packets_not_acked;
    refresh(wunderground_, state, packets_sent, packets_not_acked, sent, time_sent, av_time);
}

// Reports acknowledgements rather than failures. The state and the sent count are kept; the
// acknowledgements go straight to their label.
void UploadsPane::updatePrefsWithCWOPState(int state, int packets_sent, int acks) {
    kept_.CWOPState = state;
    kept_.CWOPGoodTxCount = packets_sent;
    cwopGood_->setText(uploadCountText(packets_sent));
    cwopAcks_->setText(uploadCountText(acks));
    // Reads the state from kept_, so it has to come after the assignment above.
    updateCWOPUploadState();
}

void UploadsPane::updatePrefsWithCustomCGIState(int state, int packets_sent, int packets_not_acked,
                                                std::int64_t sent, double time_sent, double av_time,
                                                const QString& url_string) {
    kept_.custom_cgiState = state;
    kept_.custom_cgiGoodTxCount = packets_sent;
    kept_.custom_cgiBadTxCount = packets_not_acked;
    // A report without an address leaves the last one on display.
    if (!url_string.isEmpty()) cgiURLSent_->setText(url_string);
    refresh(customCGI_, state, packets_sent, packets_not_acked, sent, time_sent, av_time);
}

}  // namespace qnd::prefs
