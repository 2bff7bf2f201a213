// The mail tab: speech boxes and their hand-over to the speech service, the SMS
// test's refusals and start, the SMS button while an exchange runs, the mail tests
// (save first, result on the window), and the SMTP password kept in the password
// store under the relay user, never in the settings file.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "MessagingPanesFixture.h"
#include "ui/prefs/controls/SecretField.h"

namespace {

namespace setting = qnd::setting;

// Typed shortcuts to the tab's controls by object name. Settings, secrets and refusals are set
// through the fixture before open(), since the pane reads them while loading.
class MailTab : public qnd::test::MessagingPanesFixture {
protected:
    QCheckBox* box(const char* name) { return control<QCheckBox>(QString::fromLatin1(name)); }
    QLineEdit* field(const char* name) { return control<QLineEdit>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) {
        return control<QPushButton>(QString::fromLatin1(name));
    }
};

TEST_F(MailTab, OnlyIfChangedIsOfferedWhileSomethingIsSpoken) {
    open();
    // Runs through all eight combinations of the three boxes, one bit each: 5 is 4 + 1, so the
    // current values and the time are spoken and the deltas are not. Zero is the one combination
    // that must disable the fourth box.
    for (int bits = 0; bits < 8; ++bits) {
        SCOPED_TRACE(bits);
        box("speechCurrent")->setChecked(bits & 1);
        box("speechDeltas")->setChecked(bits & 2);
        box("speechTime")->setChecked(bits & 4);
        EXPECT_EQ(box("speechOnlyIfChanged")->isEnabled(), bits != 0);
    }
}

TEST_F(MailTab, NothingSpokenAtLoadStoresOnlyIfChangedOff) {
    settings_->set(setting::Speech, false);
    settings_->set(setting::SpeechDeltas, false);
    settings_->set(setting::SpeechTime, false);
    settings_->set(setting::SpeechIfChanged, true);
    // The stored true is overruled while loading: with nothing to speak, the box is shown disabled
    // and unchecked.
    open();
    EXPECT_FALSE(box("speechOnlyIfChanged")->isEnabled());
    EXPECT_FALSE(box("speechOnlyIfChanged")->isChecked());
    // Loading changes the box and the save pass then writes what the box shows, which is how the
    // stored true becomes "0".
    window_.runSavePass();
    EXPECT_EQ(settings_->stringForKey(QStringLiteral("SpeechIfChanged")), QStringLiteral("0"));
}

TEST_F(MailTab, SomethingSpokenAtLoadKeepsOnlyIfChanged) {
    // One spoken item is enough to keep the stored choice.
    settings_->set(setting::SpeechDeltas, true);
    settings_->set(setting::SpeechIfChanged, true);
    open();
    EXPECT_TRUE(box("speechOnlyIfChanged")->isEnabled());
    EXPECT_TRUE(box("speechOnlyIfChanged")->isChecked());
}

TEST_F(MailTab, TheSpeechServiceHearsTheNewValuesBeforeTheyAreWritten) {
    settings_->set(setting::Speech, false);
    settings_->set(setting::SpeechDeltas, true);
    settings_->set(setting::SpeechTime, false);
    open();
    // Each click turns a box away from its stored value: off to on, on to off, off to on. Old and
    // new therefore differ in all three, and a hand-over made after the write would show up in
    // every comparison below.
    box("speechCurrent")->click();
    box("speechDeltas")->click();
    box("speechTime")->click();
    window_.runSavePass();
    // One save pass makes one hand-over, however many of the boxes were changed.
    ASSERT_EQ(host_.speech.size(), 1);
    // The fake host reads the three keys at the moment it is called. The old values found there
    // show that the pane hands over before it writes.
    const auto& heard = host_.speech[0];
    EXPECT_TRUE(heard.speech);
    EXPECT_FALSE(heard.deltas);
    EXPECT_TRUE(heard.time);
    EXPECT_FALSE(heard.oldSpeech);
    EXPECT_TRUE(heard.oldDeltas);
    EXPECT_FALSE(heard.oldTime);
    EXPECT_EQ(settings_->stringForKey(QStringLiteral("Speech")), QStringLiteral("1"));
    EXPECT_EQ(settings_->stringForKey(QStringLiteral("SpeechDeltas")), QStringLiteral("0"));
    EXPECT_EQ(settings_->stringForKey(QStringLiteral("SpeechTime")), QStringLiteral("1"));
}

TEST_F(MailTab, SmsTestRefusesOrStarts) {
    const QString error = QStringLiteral("SMS Test - Error");
    struct Case {
        const char* name;
        bool inProgress;
        QString centre;
        QString mobile;
        bool log;
        QString title;
        QString text;
    };
    // Each refusal row breaks one condition and keeps the others valid, so its text can only come
    // from that check. A one-character number is too short for the centre and for the mobile
    // alike. The last two rows differ in the log box alone, which changes the advice but not the
    // sending.
    const Case cases[] = {
        {"in progress", true, QStringLiteral("+4412"), QStringLiteral("07700"), true, error,
         QStringLiteral("Could not send a test SMS as a test is currently in progress. Please "
                        "check QND's Log window for progress.")},
        {"short centre", false, QStringLiteral("1"), QStringLiteral("07700"), true, error,
         QStringLiteral("Could not send a test SMS as the center telephone number is not valid.")},
        {"mobile 7", false, QStringLiteral("+4412"), QStringLiteral("7"), true, error,
         QStringLiteral("Could not send a test SMS as the mobile telephone number is not valid.")},
        {"logged", false, QStringLiteral("+4412"), QStringLiteral("07700"), true,
         QStringLiteral("SMS Test."),
         QStringLiteral("QND is sending a test message. This can take some time, please check "
                        "with QND's Log window for progress details.")},
        {"not logged", false, QStringLiteral("+4412"), QStringLiteral("07700"), false,
         QStringLiteral("SMS Test."),
         QStringLiteral("QND is sending a test message. This can take some time. Please enable "
                        "the 'SMS Log' check box below, then check with QND's Log window for "
                        "progress details.")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one open pane. What the last row left in the host and the dialogs is
        // cleared, while the count of save passes runs on and is compared with its value before
        // the click.
        host_.smsInProgress = c.inProgress;
        host_.smsStarted.clear();
        recorder_.dialogs.shown.clear();
        const int passes = window_.savePasses;
        // Typed only: the test saves what is on screen before it looks.
        field("SMSCentreNumber")->setText(c.centre);
        field("SMSTelNumber")->setText(c.mobile);
        box("SMSLog")->setChecked(c.log);
        button("SMSTestButton")->click();

        // The save comes before the checks, so a refused test has stored the typed numbers too.
        EXPECT_EQ(window_.savePasses, passes + 1);
        EXPECT_EQ(settings_->get(setting::SMSTelNumber), c.mobile);
        ASSERT_EQ(recorder_.dialogs.shown.size(), 1);
        EXPECT_EQ(recorder_.dialogs.shown[0].title, c.title);
        EXPECT_EQ(recorder_.dialogs.shown[0].text, c.text);
        const bool starts = c.title != error;
        EXPECT_EQ(recorder_.dialogs.shown[0].critical, !starts);
        if (starts) {
            ASSERT_EQ(host_.smsStarted.size(), 1);
            // Both parts end in a carriage return, and a further one divides the number from the
            // text: "+4412\r", then "07700\rTest message from QND\r".
            EXPECT_EQ(host_.smsStarted[0],
                      (QStringList{c.centre + QStringLiteral("\r"),
                                   c.mobile + QStringLiteral("\rTest message from QND\r")}));
        } else {
            EXPECT_TRUE(host_.smsStarted.isEmpty()) << "dialled after a refusal";
        }
    }
}

TEST_F(MailTab, SmsButtonWaitsWhileAnExchangeRuns) {
    open();
    QPushButton* test = button("SMSTestButton");
    // The two calls work as a pair around an exchange: this one disables and relabels the button,
    // and setCanDoSMSTest restores both.
    panes_->clearCanDoSMSTest();
    EXPECT_FALSE(test->isEnabled());
    EXPECT_EQ(test->text(), QStringLiteral("Testing"));
    panes_->setCanDoSMSTest();
    EXPECT_TRUE(test->isEnabled());
    EXPECT_EQ(test->text(), QStringLiteral("Test Now"));
}

TEST_F(MailTab, MailTestSavesFirstAndShowsItsResultOnTheWindow) {
    open();
    auto* indicator = control<QProgressBar>(QStringLiteral("emailTestIndicator"));
    field("emailText2")->setText(QStringLiteral("second@example.org"));
    button("testEmail2Button")->click();
    // The address was typed but not saved. The click has to run the save pass first, so that the
    // setting and the address handed to the host are both the new one.
    EXPECT_EQ(window_.savePasses, 1);
    EXPECT_EQ(settings_->get(setting::Email2), QStringLiteral("second@example.org"));
    ASSERT_EQ(host_.mailTests.size(), 1);
    EXPECT_EQ(host_.mailTests[0].address, QStringLiteral("second@example.org"));
    EXPECT_EQ(host_.mailTests[0].context, panes_->mail());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator. A maximum of 1
    // ends that.
    EXPECT_EQ(indicator->maximum(), 0) << "the indicator runs while the mail goes";

    // The fake host keeps the callback without running it, so the test can look at the busy state
    // above and then deliver the result itself.
    host_.mailTests[0].done({false, true, QStringLiteral("Mail Test Failed"),
                             QStringLiteral("The relay refused the sender.")});
    EXPECT_EQ(indicator->maximum(), 1);
    ASSERT_EQ(recorder_.dialogs.shown.size(), 1);
    EXPECT_EQ(recorder_.dialogs.shown[0].title, QStringLiteral("Mail Test Failed"));
    EXPECT_EQ(recorder_.dialogs.shown[0].text, QStringLiteral("The relay refused the sender."));
    EXPECT_TRUE(recorder_.dialogs.shown[0].critical);

    // An empty first address: nothing was tried, nothing to show.
    button("testEmail1Button")->click();
    // The pane passes even an empty address on to the host and leaves it to the outcome to say
    // whether there is anything to show.
    ASSERT_EQ(host_.mailTests.size(), 2);
    EXPECT_EQ(host_.mailTests[1].address, QString());
    host_.mailTests[1].done({true, false, {}, {}});
    // Still the one dialog from the failed test: an outcome with its second value false adds none,
    // yet the indicator must stop all the same.
    EXPECT_EQ(recorder_.dialogs.shown.size(), 1);
    EXPECT_EQ(indicator->maximum(), 1);
}

TEST_F(MailTab, SmtpPasswordLivesInThePasswordStoreUnderTheRelayUser) {
    const QString oldPassword = QStringLiteral("old-Pa55");
    const QString newPassword = QStringLiteral("n3w-Pa55,word");
    settings_->set(setting::emailUserName, QStringLiteral("relayuser"));
    // The store is keyed by the relay user's name, so the name and the password must both be in
    // place before open() looks the password up.
    secrets_[QStringLiteral("relayuser")] = oldPassword;
    open();
    qnd::prefs::SecretField* secret = panes_->mail()->passwordField();
    EXPECT_EQ(secret->edit()->text(), oldPassword);

    // Unchanged: nothing written.
    window_.runSavePass();
    EXPECT_EQ(passwordWrites_, 0);

    secret->edit()->clear();
    secret->edit()->insert(newPassword);
    Q_EMIT secret->edit()->textEdited(newPassword);
    window_.runSavePass();
    EXPECT_EQ(secrets_[QStringLiteral("relayuser")], newPassword);
    const QString file = fileText();
    // Neither password may reach the file, and the two checks after these rule out a key for it as
    // well, even one holding an empty or altered value.
    EXPECT_FALSE(file.contains(newPassword));
    EXPECT_FALSE(file.contains(oldPassword));
    EXPECT_FALSE(file.contains(QStringLiteral("emailPassword")));
    EXPECT_FALSE(settings_->hasStoredValue(QStringLiteral("emailPassword")));

    // A renamed relay user takes the password along.
    field("emailUserName")->setText(QStringLiteral("otheruser"));
    window_.runSavePass();
    EXPECT_EQ(secrets_[QStringLiteral("otheruser")], newPassword);
    EXPECT_FALSE(fileText().contains(newPassword));
}

// No mail account set up is no error: nothing is looked up, nothing logged or shown,
// even with no keyring to ask; with a relay user, an unreadable password is told.
TEST_F(MailTab, APasswordIsLookedUpOnlyForAMailAccount) {
    // Reads fail for both rounds, so a lookup made without an account would show itself in the log
    // and the note as well as in the count.
    refuseReads_ = true;
    for (const bool account : {false, true}) {
        SCOPED_TRACE(account);
        // Both rounds share the fixture, so the log and the read counter start again from nothing
        // before the pane is opened.
        recorder_.logged.clear();
        passwordReads_ = 0;
        settings_->set(setting::emailUserName, account ? QStringLiteral("relayuser") : QString());
        open();
        EXPECT_EQ(passwordReads_, account ? 1 : 0);
        EXPECT_EQ(recorder_.logged.size(), account ? 1 : 0);
        // The note beside the field is empty without an account and filled when the lookup has
        // failed.
        EXPECT_EQ(panes_->mail()->passwordField()->note().isEmpty(), !account);
    }
}

TEST_F(MailTab, ARefusedPasswordIsLoggedAndShownWithoutThePassword) {
    const QString password = QStringLiteral("t0p-secret");
    settings_->set(setting::emailUserName, QStringLiteral("relayuser"));
    refuseWrites_ = true;
    open();
    qnd::prefs::SecretField* secret = panes_->mail()->passwordField();
    secret->edit()->setText(password);
    // QLineEdit::setText doesn't emit textEdited, so the signal is sent by hand to make the change
    // count as typed.
    Q_EMIT secret->edit()->textEdited(password);
    window_.runSavePass();
    // The refused write is tried once within the pass and not repeated.
    EXPECT_EQ(passwordWrites_, 1);
    EXPECT_FALSE(secret->note().isEmpty());
    ASSERT_EQ(recorder_.logged.size(), 1);
    // The log line carries the store's own reason, so the user can tell why the password wasn't
    // kept.
    EXPECT_TRUE(recorder_.logged[0].contains(QStringLiteral("the keyring is locked")));
    EXPECT_FALSE(recorder_.logged[0].contains(password));
    // A refused write must not fall back to the settings file.
    EXPECT_FALSE(fileText().contains(password));
}

}  // namespace
