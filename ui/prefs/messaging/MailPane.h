#pragma once
// The mail tab: the two recipients with their test buttons, the SMTP relay (its
// password in the Secret Service under the relay user's name, never in the settings
// file), the daily mails, the SMS numbers with the SMS test, and speech.
//
// Thread-safety: main thread only.

#include <QString>
#include <functional>

#include "platform/SecretStore.h"
#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/binding/ControlBinding.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qnd::prefs {

class MessagingPaneHost;
class SecretField;

/// Where the SMTP password of a relay user is kept.
struct SmtpPasswordStore {
    std::function<SecretResult(const QString& userName)> read;
    std::function<SecretResult(const QString& userName, const QString& password)> write;

    /// The Secret Service item the mail service reads.
    static SmtpPasswordStore secretService();
};

class MailPane final : public PrefsPane {
    Q_OBJECT
public:
    MailPane(PaneContext ctx, MessagingPaneHost& host,
             SmtpPasswordStore passwords = SmtpPasswordStore::secretService(),
             QWidget* parent = nullptr);

    QString title() const override;
    void load(LoadGroup group) override;
    void save(SaveStep step) override;

    /// Every bound control of the tab (the password is not one: it has no key).
    static BindingTable bindings();

    /// An SMS exchange started: the test button waits for its end.
    void clearCanDoSMSTest();
    /// The exchange ended.
    void setCanDoSMSTest();

    SecretField* passwordField() const { return password_; }

private:
    static BindingTable recipientAndSmsNumberBindings();
    static BindingTable userTextBindings();
    static BindingTable relayBindings();
    static BindingTable adminMailBindings();
    static BindingTable dailyMailBindings();
    static BindingTable speechBindings();
    static BindingTable speechLocationBindings();
    static BindingTable customClearsBindings();

    void loadPassword();
    void savePassword();
    void testEmail(QLineEdit* recipient);
    void testSMS();
    void speech_pref_changed();
    void speakAndSaveSpeech();

    MessagingPaneHost& host_;
    SmtpPasswordStore passwords_;
    QLineEdit* email1_;
    QLineEdit* email2_;
    QLineEdit* userName_;
    SecretField* password_;
    QString passwordUser_;  ///< the relay user the field's password was read for
    QProgressBar* emailTestIndicator_;
    int mailTestsRunning_ = 0;
    QPushButton* smsTestButton_;
    QCheckBox* speechCurrent_;
    QCheckBox* speechDeltas_;
    QCheckBox* speechTime_;
    QCheckBox* speechOnlyIfChanged_;
};

}  // namespace qnd::prefs
