/*
 * Builds the tab's widgets and moves their values to and from the settings through binding tables,
 * which refer to a control by the object name set here. load() and save() are called once per
 * group or step and handle just the tables belonging to it, so the tab is filled and stored in
 * portions. The password travels outside the tables, through password_ and passwords_, under the
 * relay user name on screen, which must therefore be loaded first. The mail and SMS tests run the
 * window's save pass, if there is a window, before they hand the work to host_.
 */
#include "ui/prefs/messaging/MailPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "alerts/mail/SmtpPassword.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/controls/SecretField.h"
#include "ui/prefs/messaging/LocationMenus.h"
#include "ui/prefs/messaging/MessagingPaneHost.h"

namespace qnd::prefs {
namespace {

// The object name is the link to the binding tables below: a name changed here must be changed in
// its table too, or the two no longer match.
QCheckBox* namedBox(const QString& title, const QString& name) {
    auto* box = new QCheckBox(title);
    box->setObjectName(name);
    return box;
}

QLineEdit* namedField(const QString& name) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    return field;
}

QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // The first widget gets stretch 1 and the others 0, so in an address row the field takes the
    // spare width and the Test button keeps its natural size.
    for (QWidget* widget : widgets) layout->addWidget(widget, widget == *widgets.begin() ? 1 : 0);
    return holder;
}

// Appends the tables in the order given, without looking for controls that occur twice.
BindingTable joined(std::initializer_list<BindingTable> parts) {
    BindingTable table;
    for (const BindingTable& part : parts) table.insert(table.end(), part.begin(), part.end());
    return table;
}

}  // namespace

// Both functions hold no state of their own, so copies of the store are interchangeable. The
// constructor takes any other pair of functions in its place.
SmtpPasswordStore SmtpPasswordStore::secretService() {
    return {[](const QString& user) { return mail::readSmtpPassword(user); },
            [](const QString& user, const QString& password) {
                return mail::writeSmtpPassword(user, password);
            }};
}

// The widgets kept as members are made in the initializer list, because load, save and the tests
// reach them directly. They have no parent at first; the layouts below place them in the pane,
// which then owns and deletes them.
MailPane::MailPane(PaneContext ctx, MessagingPaneHost& host, SmtpPasswordStore passwords,
                   QWidget* parent)
    : PrefsPane(std::move(ctx), parent),
      host_(host),
      passwords_(std::move(passwords)),
      email1_(namedField(QStringLiteral("emailText"))),
      email2_(namedField(QStringLiteral("emailText2"))),
      userName_(namedField(QStringLiteral("emailUserName"))),
      password_(new SecretField),
      emailTestIndicator_(new QProgressBar),
      smsTestButton_(new QPushButton(tr("Test Now"))),
      speechCurrent_(namedBox(tr("Speak the current readings"), QStringLiteral("speechCurrent"))),
      speechDeltas_(namedBox(tr("Speak the changes"), QStringLiteral("speechDeltas"))),
      speechTime_(namedBox(tr("Speak the time"), QStringLiteral("speechTime"))),
      speechOnlyIfChanged_(
          namedBox(tr("Only when something changed"), QStringLiteral("speechOnlyIfChanged"))) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);

    // Recipients and their tests.
    auto* recipients = new QGroupBox(tr("E-mail recipients"));
    auto* recipientsForm = new QFormLayout(recipients);
    auto* test1 = new QPushButton(tr("Test"));
    test1->setObjectName(QStringLiteral("testEmail1Button"));
    auto* test2 = new QPushButton(tr("Test"));
    test2->setObjectName(QStringLiteral("testEmail2Button"));
    emailTestIndicator_->setObjectName(QStringLiteral("emailTestIndicator"));
    // With the range 0 to 1 the bar stands still and empty; testEmail() switches it to 0 to 0
    // while a test runs.
    emailTestIndicator_->setRange(0, 1);
    emailTestIndicator_->setTextVisible(false);
    recipientsForm->addRow(tr("First address:"), row({email1_, test1}));
    recipientsForm->addRow(tr("Second address:"), row({email2_, test2}));
    recipientsForm->addRow(emailTestIndicator_);
    layout->addWidget(recipients);

    // The relay.
    auto* relay = new QGroupBox(tr("Sending"));
    auto* relayForm = new QFormLayout(relay);
    auto* port = new QSpinBox;
    port->setObjectName(QStringLiteral("emailSMTPPort"));
    // TCP port numbers end at 65535, and 0 is no port a server can be reached on, so the box does
    // not accept it.
    port->setRange(1, 65535);
    password_->setObjectName(QStringLiteral("emailPassword"));
    relayForm->addRow(tr("From address:"), namedField(QStringLiteral("emailFrom")));
    relayForm->addRow(tr("SMTP server:"), namedField(QStringLiteral("emailSMTPServer")));
    relayForm->addRow(tr("Port:"), port);
    relayForm->addRow(
        namedBox(tr("The server needs a user name and password"), QStringLiteral("emailAuth")));
    relayForm->addRow(tr("User name:"), userName_);
    relayForm->addRow(tr("Password:"), password_);
    layout->addWidget(relay);

    // What the mails say and which are sent.
    auto* mails = new QGroupBox(tr("Mails"));
    auto* mailsForm = new QFormLayout(mails);
    auto* userText = new QPlainTextEdit;
    userText->setObjectName(QStringLiteral("userTextOutlet"));
    // Four lines of text in the current font plus 12 pixels: a line spacing of 15 gives a height
    // of 72.
    userText->setFixedHeight(userText->fontMetrics().lineSpacing() * 4 + 12);
    auto* dataMenu = new QComboBox;
    dataMenu->setObjectName(QStringLiteral("emailDataMenu"));
    // The items are added in the constructor, before any load, so that a stored choice finds its
    // item. Their order carries meaning, since item i stands for the location set i.
    dataMenu->addItems(emailDataMenuItems());
    mailsForm->addRow(tr("Your text in the mails:"), userText);
    // Despite its object name this box has nothing to do with the Test buttons: it is bound to
    // DailyTestEmail, the switch of the daily mail.
    mailsForm->addRow(namedBox(tr("Send the daily mail"), QStringLiteral("testEmailSwitch")));
    mailsForm->addRow(tr("Daily data for:"), dataMenu);
    auto* tables = new QWidget;
    auto* tablesRow = new QHBoxLayout(tables);
    tablesRow->setContentsMargins(0, 0, 0, 0);
    tablesRow->addWidget(namedBox(tr("Temperature"), QStringLiteral("emailTemperature")));
    tablesRow->addWidget(namedBox(tr("Dew point"), QStringLiteral("emailDewpoint")));
    tablesRow->addWidget(namedBox(tr("Pressure"), QStringLiteral("emailPressure")));
    tablesRow->addWidget(namedBox(tr("Wind speed"), QStringLiteral("emailWindspeed")));
    tablesRow->addStretch(1);
    mailsForm->addRow(tr("Tables:"), tables);
    mailsForm->addRow(namedBox(tr("Mail the administrator when an unattended service fails"),
                               QStringLiteral("sendAdminEmail")));
    mailsForm->addRow(namedBox(tr("Mail new weather records"), QStringLiteral("sendRecordEmail")));
    mailsForm->addRow(
        namedBox(tr("Mail when custom alerts clear"), QStringLiteral("SendCustomClearsCB")));
    mailsForm->addRow(namedBox(tr("Clear wind and rain alerts after two minutes"),
                               QStringLiteral("TwoMinuteWindRainClear")));
    layout->addWidget(mails);

    // SMS.
    auto* sms = new QGroupBox(tr("SMS"));
    auto* smsForm = new QFormLayout(sms);
    smsTestButton_->setObjectName(QStringLiteral("SMSTestButton"));
    smsForm->addRow(tr("SMS centre number:"), namedField(QStringLiteral("SMSCentreNumber")));
    smsForm->addRow(tr("Mobile number:"), namedField(QStringLiteral("SMSTelNumber")));
    smsForm->addRow(namedBox(tr("SMS Log"), QStringLiteral("SMSLog")));
    smsForm->addRow(tr("Test message:"), smsTestButton_);
    layout->addWidget(sms);

    // Speech.
    auto* speech = new QGroupBox(tr("Speech"));
    auto* speechForm = new QFormLayout(speech);
    auto* speechLocation = new QComboBox;
    speechLocation->setObjectName(QStringLiteral("speechLocationMenu"));
    // Here the index is a single location and not a set: 0, 1 and 2 become the bits 1, 2 and 4,
    // giving "Location 1", "Location 2" and "Location 3".
    for (int location = 0; location < 3; ++location)
        speechLocation->addItem(locationSetTitle(1 << location));
    speechForm->addRow(speechCurrent_);
    speechForm->addRow(speechDeltas_);
    speechForm->addRow(speechTime_);
    speechForm->addRow(speechOnlyIfChanged_);
    speechForm->addRow(tr("Speak the readings of:"), speechLocation);
    layout->addWidget(speech);
    layout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of content. The layout has to be on content before this
    // call, or the content would not become visible.
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // The field is handed over and not its text, so the address is read at the click. With this
    // pane as context the connection ends when the pane is destroyed.
    connect(test1, &QPushButton::clicked, this, [this] { testEmail(email1_); });
    connect(test2, &QPushButton::clicked, this, [this] { testEmail(email2_); });
    connect(smsTestButton_, &QPushButton::clicked, this, &MailPane::testSMS);
    // The fourth box, speechOnlyIfChanged_, is left out because its own state plays no part in
    // whether it is enabled.
    for (QCheckBox* box : {speechCurrent_, speechDeltas_, speechTime_})
        connect(box, &QCheckBox::toggled, this, &MailPane::speech_pref_changed);
}

QString MailPane::title() const {
    return tr("Mail, SMS and Speech");
}

BindingTable MailPane::recipientAndSmsNumberBindings() {
    using namespace setting;
    return {text(QStringLiteral("emailText"), Email1), text(QStringLiteral("emailText2"), Email2),
            text(QStringLiteral("SMSCentreNumber"), SMSCentreNumber),
            text(QStringLiteral("SMSTelNumber"), SMSTelNumber)};
}

// A table of its own, because the text is loaded with LocationNames but saved with MailTexts.
BindingTable MailPane::userTextBindings() {
    return {text(QStringLiteral("userTextOutlet"), setting::UserText)};
}

// SMSLog sits among the relay keys because it is loaded and saved at the same moments as they are,
// although its box is shown in the SMS group.
BindingTable MailPane::relayBindings() {
    using namespace setting;
    return {text(QStringLiteral("emailFrom"), emailFrom),
            text(QStringLiteral("emailSMTPServer"), emailSMTPServer),
            text(QStringLiteral("emailUserName"), emailUserName),
            checkBox(QStringLiteral("emailAuth"), emailAuth),
            number(QStringLiteral("emailSMTPPort"), emailSMTPPort),
            checkBox(QStringLiteral("SMSLog"), SMSLog)};
}

// Loaded together with the custom clears in WebPages but saved earlier, in MailTexts, so the two
// cannot share one table.
BindingTable MailPane::adminMailBindings() {
    using namespace setting;
    return {checkBox(QStringLiteral("sendAdminEmail"), sendAdminEmail),
            checkBox(QStringLiteral("sendRecordEmail"), sendRecordEmail)};
}

BindingTable MailPane::dailyMailBindings() {
    using namespace setting;
    return {checkBox(QStringLiteral("testEmailSwitch"), DailyTestEmail),
            menu(QStringLiteral("emailDataMenu"), emailDataMenu),
            checkBox(QStringLiteral("emailTemperature"), emailTemperature),
            checkBox(QStringLiteral("emailDewpoint"), emailDewpoint),
            checkBox(QStringLiteral("emailPressure"), emailPressure),
            checkBox(QStringLiteral("emailWindspeed"), emailWindspeed)};
}

BindingTable MailPane::speechBindings() {
    using namespace setting;
    return {checkBox(QStringLiteral("speechCurrent"), Speech),
            checkBox(QStringLiteral("speechDeltas"), SpeechDeltas),
            checkBox(QStringLiteral("speechTime"), SpeechTime),
            checkBox(QStringLiteral("speechOnlyIfChanged"), SpeechIfChanged)};
}

// Kept apart from the other speech keys because it goes with the dock: loaded in DockAndFloater
// and saved in the Dock step.
BindingTable MailPane::speechLocationBindings() {
    return {menu(QStringLiteral("speechLocationMenu"), setting::speechLocationMenu)};
}

BindingTable MailPane::customClearsBindings() {
    using namespace setting;
    return {checkBox(QStringLiteral("SendCustomClearsCB"), SendCustomClearsCB),
            checkBox(QStringLiteral("TwoMinuteWindRainClear"), TwoMinuteWindRainClear)};
}

// A new partial table has to be added here as well as to load() and save(); this list is not
// derived from them.
BindingTable MailPane::bindings() {
    return joined({recipientAndSmsNumberBindings(), userTextBindings(), relayBindings(),
                   adminMailBindings(), dailyMailBindings(), speechBindings(),
                   speechLocationBindings(), customClearsBindings()});
}

// Groups that do not concern this tab fall through to the default and leave the controls as they
// are.
void MailPane::load(LoadGroup group) {
    Defaults& settings = ctx_.settings;
    switch (group) {
        case LoadGroup::ReadTexts:
            loadControls(*this, recipientAndSmsNumberBindings(), settings);
            break;
        case LoadGroup::WebPages:
            loadControls(*this, adminMailBindings(), settings);
            loadControls(*this, customClearsBindings(), settings);
            break;
        case LoadGroup::LocationNames:
            loadControls(*this, userTextBindings(), settings);
            break;
        case LoadGroup::Mail:
            loadControls(*this, relayBindings(), settings);
            loadControls(*this, dailyMailBindings(), settings);
            // Must follow the relay bindings: the password is looked up under the text that they
            // have just put into userName_.
            loadPassword();
            break;
        case LoadGroup::Speech:
            loadControls(*this, speechBindings(), settings);
            // Without anything spoken "only when changed" means nothing: it is shown
            // off, and the next save stores it so.
            if (!speechCurrent_->isChecked() && !speechDeltas_->isChecked() &&
                !speechTime_->isChecked())
                speechOnlyIfChanged_->setChecked(false);
            // Called directly because toggled fires only when a box changes: if the loaded values
            // equal those already shown, no signal would refresh the enabled state.
            speech_pref_changed();
            break;
        case LoadGroup::DockAndFloater:
            loadControls(*this, speechLocationBindings(), settings);
            break;
        default:
            break;
    }
}

void MailPane::save(SaveStep step) {
    Defaults& settings = ctx_.settings;
    switch (step) {
        case SaveStep::SpeechAndSources:
            // Stores nothing; it just brings the enabled state up to date. The speech keys are
            // written later, in the Speech step.
            speech_pref_changed();
            break;
        case SaveStep::MailTexts:
            saveControls(*this,
                         joined({userTextBindings(), recipientAndSmsNumberBindings(),
                                 relayBindings(), adminMailBindings()}),
                         settings);
            // Runs in the same step as the relay bindings, so the stored user name and the name
            // the password is kept under change together.
            savePassword();
            break;
        case SaveStep::DailyMail:
            saveControls(*this, dailyMailBindings(), settings);
            break;
        case SaveStep::Speech:
            speakAndSaveSpeech();
            break;
        case SaveStep::Dock:
            saveControls(*this, speechLocationBindings(), settings);
            break;
        case SaveStep::CustomClears:
            saveControls(*this, customClearsBindings(), settings);
            break;
        default:
            break;
    }
}

void MailPane::loadPassword() {
    // Remembered as the name the password on screen belongs to; savePassword() compares with it to
    // notice a renamed user.
    passwordUser_ = userName_->text();
    const QString user = passwordUser_;
    // Set before the early return below, so that a password typed for a user entered later can
    // still be saved. Reading is tied to the user name as loaded, while writing takes the name on
    // screen at that moment: loaded as "a" and changed to "b", the field reads for "a" and writes
    // for "b".
    password_->setStore(
        [this, user] { return passwords_.read(user); },
        [this](const QString& secret) { return passwords_.write(userName_->text(), secret); });
    // No relay user: no mail account was set up, so there is no password to look for,
    // and a keyring that cannot be asked is no fault of it.
    if (user.trimmed().isEmpty()) return;
    // A failed read is only logged, so the rest of the tab stays usable and loading is not
    // interrupted by a dialog.
    const SecretResult read = password_->load();
    if (!read.ok)
        ctx_.log(tr("The SMTP password could not be read: %1").arg(secretProblemText(read)));
}

// There are two ways to store: an unedited password whose user was renamed is written here
// directly, and any other case is left to the field's own save(). An edited password needs no
// special treatment on a rename, because the field's write function already takes the current user
// name.
void MailPane::savePassword() {
    SecretResult result;
    const QString user = userName_->text();
    // Loaded for "a" and renamed to "b" with the password untouched, the password is written under
    // "b". An empty field is not carried over this way.
    if (!password_->edited() && user != passwordUser_ && !password_->edit()->text().isEmpty()) {
        // The mail service looks the password up under the relay user's name: a
        // renamed user takes the password on screen along.
        result = passwords_.write(user, password_->edit()->text());
    } else {
        result = password_->save();
    }
    if (!result.ok) {
        ctx_.log(tr("The SMTP password could not be kept: %1").arg(secretProblemText(result)));
        return;
    }
    // Reached only after success. After a failure the old name stays, so the next save again sees
    // a renamed user and tries once more.
    passwordUser_ = user;
}

void MailPane::testEmail(QLineEdit* recipient) {
    // Both recipients can be under test at once, hence a counter and not a flag. With two tests
    // running, the first answer lowers it from 2 to 1 and the bar stays busy; the second brings it
    // to 0 and stops the bar.
    ++mailTestsRunning_;
    // A range of 0 to 0 makes QProgressBar show a busy indicator without a percentage, as the
    // length of a test is not known.
    emailTestIndicator_->setRange(0, 0);
    // The test mails with the settings on screen.
    if (window_) window_->runSavePass();
    // Passing this pane as context is what allows the callback to capture it: the host drops the
    // answer if the pane is gone by then.
    host_.test_email(recipient->text(), this, [this](const MailTestOutcome& outcome) {
        // The last argument is true when the mail was not sent, marking the message as a problem.
        // For an empty address no sheet is shown, yet the counter below must still go down.
        if (outcome.showSheet) ctx_.dialogs.inform(outcome.title, outcome.message, !outcome.sent);
        if (--mailTestsRunning_ == 0) emailTestIndicator_->setRange(0, 1);
    });
}

void MailPane::testSMS() {
    // Comes before everything else because the numbers and the log switch are read from the
    // settings further down. The save therefore also happens when the test is then refused.
    if (window_) window_->runSavePass();
    const QString errorTitle = tr("SMS Test - Error");
    if (host_.isSMSInProgress()) {
        ctx_.dialogs.inform(errorTitle,
                            tr("Could not send a test SMS as a test is currently in progress. "
                               "Please check QND's Log window for progress."),
                            true);
        return;
    }
    const QString centre = ctx_.settings.get(setting::SMSCentreNumber);
    const QString mobile = ctx_.settings.get(setting::SMSTelNumber);
    // Only the length is checked: an empty or one-character number is refused, and two characters
    // are enough to pass.
    if (centre.size() < 2) {
        ctx_.dialogs.inform(
            errorTitle,
            tr("Could not send a test SMS as the center telephone number is not valid."), true);
        return;
    }
    if (mobile.size() < 2) {
        ctx_.dialogs.inform(
            errorTitle,
            tr("Could not send a test SMS as the mobile telephone number is not valid."), true);
        return;
    }
    // Each line ends with a carriage return. A centre "123" is passed as "123\r", and the message
    // starts with the mobile number on a line of its own, followed by the text.
    host_.startSMS(QStringLiteral("%1\r").arg(centre),
                   QStringLiteral("%1\rTest message from QND\r").arg(mobile));
    // startSMS() returns no result, so this can only announce the attempt. The outcome appears in
    // the log window, which is why the text asks for the SMS log when that is off.
    ctx_.dialogs.inform(
        tr("SMS Test."),
        ctx_.settings.get(setting::SMSLog)
            ? tr("QND is sending a test message. This can take some time, please check with "
                 "QND's Log window for progress details.")
            : tr("QND is sending a test message. This can take some time. Please enable the 'SMS "
                 "Log' check box below, then check with QND's Log window for progress details."),
        false);
}

// Nothing in this class enables the button again by itself, so each call needs a later
// setCanDoSMSTest(), also when the exchange fails.
void MailPane::clearCanDoSMSTest() {
    smsTestButton_->setEnabled(false);
    smsTestButton_->setText(tr("Testing"));
}

void MailPane::setCanDoSMSTest() {
    smsTestButton_->setEnabled(true);
    // The same label as in the constructor; the two have to be changed together.
    smsTestButton_->setText(tr("Test Now"));
}

// Changes only whether the box can be used, not its tick. Switching all speech off and one part on
// again thus brings back the earlier choice, unless a load in between has cleared it.
void MailPane::speech_pref_changed() {
    speechOnlyIfChanged_->setEnabled(speechCurrent_->isChecked() || speechDeltas_->isChecked() ||
                                     speechTime_->isChecked());
}

void MailPane::speakAndSaveSpeech() {
    // The speech service compares with the keys as they still are, so it hears first.
    host_.speak_speech_prefs_changes(speechCurrent_->isChecked(), speechDeltas_->isChecked(),
                                     speechTime_->isChecked());
    // Also stores speechOnlyIfChanged_, which is not among the three switches announced above.
    saveControls(*this, speechBindings(), ctx_.settings);
}

}  // namespace qnd::prefs
