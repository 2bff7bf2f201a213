#pragma once
// What the sampling, alert and messaging panes ask of the rest of the program: the
// mail, SMS and speech services, the custom-alert rule store, the alert cycle's
// lock-out and the web cam controller. The program implements it over its
// services; tests record the calls.
//
// Thread-safety: every call is made on the main thread and answers there.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Status.h"

namespace qnd::prefs {

/// How a test mail went, as the preferences show it.
struct MailTestOutcome {
    bool sent = false;       ///< the relay took the mail (also for an empty address)
    bool showSheet = false;  ///< false for an empty address: nothing was tried
    QString title;           ///< the sheet's title
    QString message;         ///< the sheet's text
};

class MessagingPaneHost {
public:
    virtual ~MessagingPaneHost() = default;

    /// The mail service's test_email: sends the test mail to `address` and calls
    /// `done` later on the main thread, unless `context` was destroyed by then.
    virtual void test_email(const QString& address, QObject* context,
                            std::function<void(const MailTestOutcome&)> done) = 0;

    /// The SMS service: whether an exchange (an alert's or a test) is running.
    virtual bool isSMSInProgress() = 0;
    /// The SMS service: starts an exchange dialling the centre with `centreLine` and
    /// sending `message`.
    virtual void startSMS(const QString& centreLine, const QString& message) = 0;

    /// The speech service is handed the three new speech switches while the settings
    /// still hold the old ones, so that it can announce the change.
    virtual void speak_speech_prefs_changes(bool speech, bool speechDeltas, bool speechTime) = 0;

    /// The rule store's rule names, in list order (row r shows rule r).
    virtual QStringList ruleNames() = 0;
    /// The rule editor opens for a new rule.
    virtual void newRule() = 0;
    /// The rule editor opens for rule `index`.
    virtual void editSelectedRule(int index) = 0;
    /// Removes rule `index` from the list with the alert cycle paused, tells the rule
    /// editor (ruleDeletedCheckWindow) and writes the rules file (saveRulesArray).
    [[nodiscard]] virtual Status deleteRule(int index) = 0;

    /// The web cam controller reads its local picture file again.
    virtual void forceReloadFromDiskForLocalFile() = 0;
};

}  // namespace qnd::prefs
