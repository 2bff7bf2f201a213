#pragma once
// The messaging panes' host in tests: records every call, answers from settable
// values, and can wrap the real rule store. A window stand-in runs the save pass
// over the panes it is given, as the preferences window does.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "alerts/rules/TovrinRulesController.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakePrefsWindow.h"
#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/messaging/MessagingPaneHost.h"

namespace qnd::test {

class FakeMessagingHost final : public qnd::prefs::MessagingPaneHost {
public:
    struct MailTest {
        QString address;
        QPointer<QObject> context;
        std::function<void(const qnd::prefs::MailTestOutcome&)> done;
    };
    struct Speech {
        bool speech, deltas, time;           // handed over
        bool oldSpeech, oldDeltas, oldTime;  // the keys at that moment
    };

    /// The settings the speech hand-over compares with (optional).
    qnd::Defaults* settings = nullptr;
    bool smsInProgress = false;
    QStringList names;  ///< the rule list, unless `store` is set
    TovrinRulesController* store = nullptr;
    qnd::Status deleteAnswer;  ///< what a delete answers when there is no store

    QList<MailTest> mailTests;
    QList<QStringList> smsStarted;  ///< {centre line, message}
    QList<Speech> speech;
    int newRules = 0;
    QList<int> edited;
    QList<int> deleted;
    QStringList calls;  ///< the rule-list and lock-out calls in order
    int reloads = 0;

    void test_email(const QString& address, QObject* context,
                    std::function<void(const qnd::prefs::MailTestOutcome&)> done) override {
        mailTests.append({address, context, std::move(done)});
    }
    bool isSMSInProgress() override { return smsInProgress; }
    void startSMS(const QString& centreLine, const QString& message) override {
        smsStarted.append({centreLine, message});
    }
    void speak_speech_prefs_changes(bool s, bool d, bool t) override {
        Speech heard{s, d, t, false, false, false};
        if (settings) {
            heard.oldSpeech = settings->get(qnd::setting::Speech);
            heard.oldDeltas = settings->get(qnd::setting::SpeechDeltas);
            heard.oldTime = settings->get(qnd::setting::SpeechTime);
        }
        speech.append(heard);
    }
    QStringList ruleNames() override { return store ? store->ruleNames() : names; }
    void newRule() override { ++newRules; }
    void editSelectedRule(int index) override { edited.append(index); }
    qnd::Status deleteRule(int index) override {
        calls.append(QStringLiteral("delete %1").arg(index));
        deleted.append(index);
        if (store) return store->deleteRule(index);
        if (deleteAnswer.ok() && index >= 0 && index < names.size()) names.removeAt(index);
        return deleteAnswer;
    }
    void forceReloadFromDiskForLocalFile() override { ++reloads; }
};

}  // namespace qnd::test
