// The upload panes offscreen, driven as a user would: the keys each action writes,
// the start requests it refuses, the pages it opens, the enabling rules, the station
// password kept out of the settings file, the load pass, and the status panels fed
// by reports from another thread.

#include "ui/prefs/uploads/UploadsPane.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>

#include "FakeUploadsHost.h"
#include "platform/Defaults.h"
#include "platform/QueuedCall.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/FTPAccounts.h"
#include "support/FakeFTPPasswords.h"
#include "support/FakePrefsDialogs.h"
#include "support/TestSupport.h"
#include "ui/prefs/binding/BoundControls.h"

namespace {

using qnd::SecretResult;
using qnd::prefs::LoadGroup;
using qnd::prefs::UploadsPane;

/// The registered defaults of the catalogue's plain keys, as the program registers them.
QVariantMap catalogueDefaults() {
    QVariantMap defaults;
    for (const qnd::setting::Entry& entry : qnd::setting::catalogue()) {
        // Entries marked as a family, and those registered in another way than as text, get no
        // default here. For the rest the first text is used.
        if (entry.family || entry.registered.how != qnd::setting::Registration::Text) continue;
        defaults.insert(QString::fromLatin1(entry.pattern),
                        QString::fromLatin1(entry.registered.texts[0]));
    }
    return defaults;
}

/// A key pressed and released on a widget, as the keyboard would send it.
void keyClick(QWidget* widget, int key, const QString& text = {}) {
    // sendEvent delivers the event before it returns and does not take ownership, so the events
    // can live on the stack and their effects are there when keyClick ends.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}
void keyClicks(QWidget* widget, const QString& text) {
    // The key code is 0 because a line edit inserts the event's text; the code matters for keys
    // such as Return.
    for (const QChar c : text) keyClick(widget, 0, QString(c));
}

/// Reads the settings file as it is on disk.
QString onDisk(const QString& file, const QString& key) {
    // An absent key also reads as an empty string, so comparing with QString() is how a test shows
    // that nothing was stored.
    QSettings ini(file, QSettings::IniFormat);
    return ini.value(key).toString();
}

// Runs the upload pane over a settings file in a scratch folder, with the host, the dialogs and
// the password store replaced by recorders. A test writes the file, makes the pane, works its
// controls and then looks at the file, the labels and the recorded requests. makePane can be
// called again in the same test to load a changed file.
class UploadsPaneTest : public ::testing::Test {
protected:
    UploadsPaneTest()
        : settingsFile(qnd::test::makeScratchFolder(QStringLiteral("conf")) +
                       QStringLiteral("/QND2.conf")) {
        QLocale::setDefault(QLocale::c());
    }
    ~UploadsPaneTest() override { QLocale::setDefault(savedLocale_); }

    /// The pane over the settings file as it is now, loaded as the window loads it.
    UploadsPane& makePane() {
        // The file is opened afresh here, so values meant for the load must be written before this
        // call. The registered defaults stand in for the keys the file lacks.
        settings = std::make_unique<qnd::Defaults>(settingsFile);
        settings->registerDefaults(catalogueDefaults());
        pane = std::make_unique<UploadsPane>(recorder.context(*settings), host);
        // Both functions work under the one kind kWebCamKind, so a password written by the pane is
        // what its next read returns.
        pane->setPasswordStore([this] { return passwords.read(qnd::publish::kWebCamKind); },
                               [this](const QString& password) {
                                   // Recorded before the result is looked at, so a refused write
                                   // shows in the list too; the fake store changes only when the
                                   // write succeeds.
                                   written.append(password);
                                   if (writeResult.ok)
                                       passwords.set(qnd::publish::kWebCamKind, password);
                                   return writeResult;
                               });
        // Load groups are numbered from 1, so the loop includes kLoadGroups itself. The set-up
        // step follows once the controls hold their values.
        for (int group = 1; group <= qnd::prefs::kLoadGroups; ++group)
            pane->load(static_cast<LoadGroup>(group));
        pane->setUp(qnd::prefs::SetUpStep::UploadCounts);
        pane->resize(900, 700);
        pane->show();
        return *pane;
    }

    // Uses a QSettings of its own and syncs it, so that the Defaults opened by the next makePane
    // finds the values in the file.
    void writeSettings(const QList<std::pair<QString, QString>>& values) {
        QSettings ini(settingsFile, QSettings::IniFormat);
        for (const auto& [key, value] : values) ini.setValue(key, value);
        ini.sync();
    }

    // A missing control fails the test but null is still returned; label, click and type use the
    // result at once, so their names must be ones the pane has.
    template <typename W>
    W* control(const char* name) {
        W* w = pane->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString label(const char* name) { return control<QLabel>(name)->text(); }
    // Qt ignores click() on a disabled button, so a test must first report a state that enables
    // the button it wants to press.
    void click(const char* name) { control<QPushButton>(name)->click(); }
    /// Types a field's new text and ends the editing with Return.
    void type(const char* name, const QString& text) {
        // Clearing first makes the new text replace the old one. With an empty text no character
        // is sent, and Return still ends the editing, which is how a field is emptied.
        auto* field = control<QLineEdit>(name);
        field->clear();
        keyClicks(field, text);
        keyClick(field, Qt::Key_Return);
    }

    const QString settingsFile;
    qnd::test::PaneContextRecorder recorder;
    qnd::test::FakeUploadsHost host;
    qnd::test::FakeFTPPasswords passwords;
    QStringList written;
    // Writes succeed unless a test puts a failure here, which the pane then gets as the answer to
    // each write.
    SecretResult writeResult{true, SecretResult::Status::Ok, {}, {}};
    std::unique_ptr<qnd::Defaults> settings;
    // Declared after the settings, the host, the recorder and the password store it works with, so
    // it is destroyed before them.
    std::unique_ptr<UploadsPane> pane;

private:
    QLocale savedLocale_;
};

TEST_F(UploadsPaneTest, BindingRoundTripKeepsEveryKeysText) {
    // One value for each row of the binding table, in the exact text expected back. "3.5" and
    // "12.5" show that a rate is not padded with zeros, and the address that its & and = survive
    // the settings file.
    const QList<std::pair<QString, QString>> stored = {
        {QStringLiteral("wundergroundStationID"), QStringLiteral("KCASANFR5")},
        {QStringLiteral("wundergroundUpdateRate"), QStringLiteral("7")},
        {QStringLiteral("wundergroundRapdFire"), QStringLiteral("0")},
        {QStringLiteral("wundergroundUpdateRFRate"), QStringLiteral("3.5")},
        {QStringLiteral("wundergroundCameraEnabledCB"), QStringLiteral("1")},
        {QStringLiteral("wundergroundCameraID"), QStringLiteral("CAM-7")},
        {QStringLiteral("webCamUploadServer"), QStringLiteral("ftp://webcam.example.net")},
        {QStringLiteral("wundergroundCameraUpdateRate"), QStringLiteral("9")},
        {QStringLiteral("wundergroundEnableHistoricalUploads"), QStringLiteral("0")},
        {QStringLiteral("wundergroundEnableHistoricalLogging"), QStringLiteral("0")},
        {QStringLiteral("CWOPStationID"), QStringLiteral("CW1234")},
        {QStringLiteral("CWOPLogOperationCheckBox"), QStringLiteral("1")},
        {QStringLiteral("CWOPSaveWXNOW"), QStringLiteral("1")},
        {QStringLiteral("CustomCGIURL"), QStringLiteral("http://127.0.0.1:8/cgi?a=1&b=2")},
        {QStringLiteral("CustomCGIUpdateRate"), QStringLiteral("12.5")},
        {QStringLiteral("send_local_CB"), QStringLiteral("1")},
    };
    writeSettings(stored);
    makePane();

    const qnd::prefs::BindingTable table = UploadsPane::bindings();
    // The sizes must agree, so a row added to the table fails here until a value for it is added
    // above.
    ASSERT_EQ(table.size(), size_t(stored.size()));
    // The controls are saved to a second, empty file. A value found there must have passed through
    // a control and cannot be left over from the first file.
    const QString copyFile =
        qnd::test::makeScratchFolder(QStringLiteral("copy")) + QStringLiteral("/QND2.conf");
    {
        qnd::Defaults copy(copyFile);
        EXPECT_TRUE(qnd::prefs::saveControls(*pane, table, copy));
        ASSERT_TRUE(copy.synchronize());
    }
    for (const auto& [key, value] : stored) {
        SCOPED_TRACE(key.toStdString());
        // Checks that the key belongs to the table; together with the equal sizes this catches a
        // renamed key.
        EXPECT_TRUE(std::any_of(table.begin(), table.end(),
                                [&key](const auto& row) { return row.keyName() == key; }));
        EXPECT_EQ(onDisk(copyFile, key), value);
    }
    // Loading is no action: nothing was written and no thread was asked anything.
    EXPECT_EQ(onDisk(settingsFile, QStringLiteral("wundergroundUpdateStepper")), QString());
    EXPECT_TRUE(host.wundergroundRunStates.isEmpty());
    EXPECT_TRUE(host.customCGIRunStates.isEmpty());
}

TEST_F(UploadsPaneTest, StartIsRefusedSilentlyWithoutAnIdentifierOrPassword) {
    // The first three rows each lack one thing: the identifier, a stored password, or any text in
    // the stored one. The last row has both and is the one that must send the start request, 1.
    struct Case {
        const char* stationID;
        const char* storedPassword;  ///< nullptr: none stored
        QList<int> requests;
    };
    const Case cases[] = {
        {"", "pw", {}},
        {"KCASANFR5", nullptr, {}},
        {"KCASANFR5", "", {}},
        {"KCASANFR5", "pw", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stationID);
        // Empties the request lists, so that each case is judged by its own click.
        host = {};
        writeSettings(
            {{QStringLiteral("wundergroundStationID"), QString::fromLatin1(c.stationID)}});
        // Puts back "not found" before each case, since a password set by the case before would
        // otherwise still be there. The row with nullptr keeps this result.
        passwords.setResult(qnd::publish::kWebCamKind,
                            {false, SecretResult::Status::NotFound, {}, QStringLiteral("none")});
        if (c.storedPassword)
            passwords.set(qnd::publish::kWebCamKind, QString::fromLatin1(c.storedPassword));
        makePane();
        // Code 100 enables the start button. Without it the click would do nothing, and the
        // refusals would pass without the pane having checked anything.
        pane->updatePrefsWithWundergroundState(100, 0, 0, 0, 0.0, 0.0);
        const QString before = label("wundergroundUploadState");
        click("wundergroundStartButton");
        EXPECT_EQ(host.wundergroundRunStates, c.requests);
        EXPECT_EQ(label("wundergroundUploadState"), before);
        // Silent means neither a dialog nor a log line, and the state label stays as it was.
        EXPECT_TRUE(recorder.dialogs.shown.isEmpty());
        EXPECT_TRUE(recorder.logged.isEmpty())
            << recorder.logged.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(UploadsPaneTest, ButtonsAskTheirThreads) {
    // A button, the state that enables it and the requests each thread must get. The expected
    // lists of the other two threads are empty, so a button wired to the wrong thread fails. The
    // requests are 1 to start, 0 to stop and 2 to upload now.
    struct Case {
        const char* button;
        int reported;  ///< the threads' state, which enables the button
        QList<int> wunderground;
        QList<int> cwop;
        QList<int> cgi;
    };
    const Case cases[] = {
        {"wundergroundUploadNowButton", 200, {2}, {}, {}},
        {"wundergroundStopButton", 200, {0}, {}, {}},
        {"CWOPStartButton", 100, {}, {1}, {}},
        {"CWOPStopButton", 200, {}, {0}, {}},
        // The custom CGI starts whatever the address: the thread reports a bad one.
        {"custom_cgiStartButton", 100, {}, {}, {1}},
        {"custom_cgiStopButton", 200, {}, {}, {0}},
    };
    // The CWOP start needs an identifier, while the custom CGI's address is left empty on purpose
    // to show that it does not hold back the start.
    writeSettings({{QStringLiteral("CWOPStationID"), QStringLiteral("CW1234")},
                   {QStringLiteral("CustomCGIURL"), QString()}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        host = {};
        makePane();
        // All three panels get the same state, so the buttons of the other services are as ready
        // to be pressed as the one under test.
        pane->updatePrefsWithWundergroundState(c.reported, 0, 0, 0, 0.0, 0.0);
        pane->updatePrefsWithCWOPState(c.reported, 0, 0);
        pane->updatePrefsWithCustomCGIState(c.reported, 0, 0, 0, 0.0, 0.0, {});
        click(c.button);
        EXPECT_EQ(host.wundergroundRunStates, c.wunderground);
        EXPECT_EQ(host.cwopRunStates, c.cwop);
        EXPECT_EQ(host.customCGIRunStates, c.cgi);
    }
}

TEST_F(UploadsPaneTest, CWOPStartIsRefusedWithoutAnIdentifier) {
    makePane();
    pane->updatePrefsWithCWOPState(100, 0, 0);
    click("CWOPStartButton");
    EXPECT_TRUE(host.cwopRunStates.isEmpty());
    // Ending the edit with Return stores the identifier, and the next click then gets through. The
    // state reported above still holds, so the button needs no second report.
    type("CWOPStationID", QStringLiteral("CW1234"));
    click("CWOPStartButton");
    EXPECT_EQ(host.cwopRunStates, QList<int>{1});
    EXPECT_EQ(settings->get(qnd::setting::CWOPStationID), QStringLiteral("CW1234"));
}

TEST_F(UploadsPaneTest, PageButtonsNeedMoreThanFourCharacters) {
    // The limit lies between four and five characters: KCAS leaves the button off and KCASA turns
    // it on.
    struct Case {
        const char* field;
        const char* button;
        const char* text;
        bool enabled;
    };
    const Case cases[] = {
        {"wundergroundStationID", "PWSPageButton", "KCAS", false},
        {"wundergroundStationID", "PWSPageButton", "KCASA", true},
        {"wundergroundStationID", "PWSPageButton", "", false},
        {"CWOPStationID", "CWOPPageButton", "CW12", false},
        {"CWOPStationID", "CWOPPageButton", "CW123", true},
    };
    // One pane serves all rows, so the empty text in the third row also shows the button going off
    // again after KCASA had enabled it.
    makePane();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        type(c.field, QString::fromLatin1(c.text));
        EXPECT_EQ(control<QPushButton>(c.button)->isEnabled(), c.enabled);
    }
}

TEST_F(UploadsPaneTest, PagesOpenAtTheServicesSites) {
    struct Case {
        const char* button;
        const char* url;
    };
    const Case cases[] = {
        {"wundergroundSignUpButton", "https://www.wunderground.com/wxstation/signup.html"},
        {"PWSPageButton",
         "https://www.wunderground.com/weatherstation/WXDailyHistory.asp?ID=KCASANFR5"},
        {"CWOPSignUpButton", "http://www.wxqa.com/SIGN-UP.html"},
        {"CWOPPageButton", "http://www.findu.com/cgi-bin/wxpage.cgi?call=CW1234&last=12"},
    };
    // Both identifiers are longer than four characters, which enables the two page buttons, and
    // they reappear in the expected addresses.
    writeSettings({{QStringLiteral("wundergroundStationID"), QStringLiteral("KCASANFR5")},
                   {QStringLiteral("CWOPStationID"), QStringLiteral("CW1234")}});
    makePane();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Cleared before each click so that exactly one opened page can be asked for.
        recorder.opened.clear();
        click(c.button);
        ASSERT_EQ(recorder.opened.size(), 1);
        EXPECT_EQ(recorder.opened[0].toString(), QString::fromLatin1(c.url));
    }
    // A browser that does not open is told in the log.
    recorder.openSucceeds = false;
    click("CWOPSignUpButton");
    // One line for the whole test, so the pages that did open must have logged nothing.
    ASSERT_EQ(recorder.logged.size(), 1);
    EXPECT_TRUE(recorder.logged[0].contains(QStringLiteral("http://www.wxqa.com/SIGN-UP.html")));
}

TEST_F(UploadsPaneTest, SteppersStoreTheRateAndTheStepper) {
    // The control to step, the key of its rate, the key that keeps the stepper's value if there is
    // one, and the text both must hold. A whole number is stored without decimals, as "3" even
    // from a field that takes fractions.
    struct Case {
        const char* control;
        const char* rateKey;
        const char* stepperKey;  ///< nullptr: the rate only
        const char* stored;
    };
    const Case cases[] = {
        {"wundergroundUpdateRate", "wundergroundUpdateRate", "wundergroundUpdateStepper", "6"},
        {"wundergroundUpdateRFRate", "wundergroundUpdateRFRate", "wundergroundUpdateRFStepper",
         "3"},
        {"wundergroundCameraUpdateRate", "wundergroundCameraUpdateRate",
         "wundergroundCameraUpdateStepper", "6"},
        {"custom_cgiUpdateRate", "CustomCGIUpdateRate", nullptr, "6"},
    };
    // Nothing was written before, so the controls start at the registered defaults and the
    // expected texts are the values after one step up.
    makePane();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Looked up directly and not through control(), which would record a failure for the rates
        // that are a QDoubleSpinBox.
        if (auto* spin = pane->findChild<QSpinBox*>(QString::fromLatin1(c.control))) {
            spin->stepUp();
        } else {
            control<QDoubleSpinBox>(c.control)->stepUp();
        }
        // The test reads the file and not the settings object, so the step's values must be
        // written out first.
        ASSERT_TRUE(settings->synchronize());
        EXPECT_EQ(onDisk(settingsFile, QString::fromLatin1(c.rateKey)),
                  QString::fromLatin1(c.stored));
        if (c.stepperKey) {
            EXPECT_EQ(onDisk(settingsFile, QString::fromLatin1(c.stepperKey)),
                      QString::fromLatin1(c.stored));
        }
    }
}

TEST_F(UploadsPaneTest, RapidFireStepperStoresBothKeysAndReappliesEnabling) {
    // Starts with rapid fire on and the camera off, so the rapid rate is enabled while the normal
    // rate and the camera's fields are not.
    writeSettings({{QStringLiteral("wundergroundRapdFire"), QStringLiteral("1")},
                   {QStringLiteral("wundergroundCameraEnabledCB"), QStringLiteral("0")}});
    makePane();
    auto* rapid = control<QDoubleSpinBox>("wundergroundUpdateRFRate");
    auto* normal = control<QSpinBox>("wundergroundUpdateRate");
    auto* camera = control<QCheckBox>("wundergroundCameraEnabledCB");
    EXPECT_TRUE(rapid->isEnabled());
    EXPECT_FALSE(normal->isEnabled());
    EXPECT_FALSE(control<QLineEdit>("wundergroundCameraID")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>("webCamUploadServer")->isEnabled());
    {
        // A box the stepper's action reads along with the rest.
        const QSignalBlocker quiet(camera);
        // With its signals blocked the box changes without running its own action. The stored key
        // is still 0 at this point, so a true value later can only come from the stepper's action.
        camera->setChecked(true);
    }
    rapid->stepUp();
    // The step is kept under two keys, the rate and the stepper, and both must hold the new value.
    EXPECT_EQ(settings->get(qnd::setting::wundergroundUpdateRFRate), 3.0);
    EXPECT_EQ(settings->get(qnd::setting::wundergroundUpdateRFStepper), 3.0);
    // The stepper's action also stored the camera box, and the camera's fields follow the new
    // state without a click on the box.
    EXPECT_TRUE(settings->get(qnd::setting::wundergroundCameraEnabledCB));
    EXPECT_TRUE(control<QLineEdit>("wundergroundCameraID")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>("webCamUploadServer")->isEnabled());
    EXPECT_TRUE(control<QSpinBox>("wundergroundCameraUpdateRate")->isEnabled());

    // Turning rapid fire off swaps the two rates' fields.
    control<QCheckBox>("wundergroundRapdFire")->click();
    // A real click runs the box's action, which stores the key and then turns the rapid rate off
    // and the normal rate on.
    EXPECT_FALSE(settings->get(qnd::setting::wundergroundRapdFire));
    EXPECT_FALSE(rapid->isEnabled());
    EXPECT_TRUE(normal->isEnabled());
}

TEST_F(UploadsPaneTest, StationPasswordGoesToTheSecretServiceOnly) {
    writeSettings({{QStringLiteral("wundergroundStationID"), QStringLiteral("KCASANFR5")}});
    makePane();
    QLineEdit* field = pane->passwordField()->edit();
    keyClicks(field, QStringLiteral("hunter2"));
    keyClick(field, Qt::Key_Return);
    // Return hands the password to the store once. The start below must then find it unchanged and
    // go ahead without a second write.
    EXPECT_EQ(written, QStringList{QStringLiteral("hunter2")});
    pane->updatePrefsWithWundergroundState(100, 0, 0, 0, 0.0, 0.0);
    click("wundergroundStartButton");
    EXPECT_EQ(host.wundergroundRunStates, QList<int>{1});
    EXPECT_EQ(written.size(), 1) << "an unchanged password is not written again";

    ASSERT_TRUE(settings->synchronize());
    // Searches the raw bytes for the key's name as well as the password, so an entry with an empty
    // or changed value would show too.
    const QByteArray file = qnd::test::readFile(settingsFile);
    EXPECT_FALSE(file.contains("wundergroundStationPwd"));
    EXPECT_FALSE(file.contains("hunter2"));
    EXPECT_FALSE(recorder.logged.join(QLatin1Char('\n')).contains(QStringLiteral("hunter2")));
}

TEST_F(UploadsPaneTest, WithoutSecretServiceTheStartSaysWhyNothingStarted) {
    writeSettings({{QStringLiteral("wundergroundStationID"), QStringLiteral("KCASANFR5")}});
    const SecretResult noService{
        false, SecretResult::Status::NoService, {}, QStringLiteral("no Secret Service")};
    passwords.setResult(qnd::publish::kWebCamKind, noService);
    // Reading and writing fail alike, so the two halves of the test can each meet the missing
    // service.
    writeResult = noService;
    makePane();
    pane->updatePrefsWithWundergroundState(100, 0, 0, 0, 0.0, 0.0);
    // With a station identifier set, making the pane may already have logged the failure. Clearing
    // the list leaves only what the click adds.
    recorder.logged.clear();

    // Nothing typed: the stored password cannot be read.
    click("wundergroundStartButton");
    EXPECT_TRUE(host.wundergroundRunStates.isEmpty());
    EXPECT_FALSE(pane->passwordField()->note().isEmpty());
    // A missing service is told both beside the field and in the log, unlike a missing password,
    // which is refused without a word.
    ASSERT_EQ(recorder.logged.size(), 1);
    EXPECT_TRUE(recorder.logged[0].contains(QStringLiteral("not started")));

    // Typed: it cannot be kept.
    recorder.logged.clear();
    // No Return is sent, so the start has to deal with the typed text itself, and it must send no
    // request when the password cannot be kept.
    keyClicks(pane->passwordField()->edit(), QStringLiteral("hunter2"));
    click("wundergroundStartButton");
    EXPECT_TRUE(host.wundergroundRunStates.isEmpty());
    EXPECT_FALSE(pane->passwordField()->note().isEmpty());
    EXPECT_FALSE(recorder.logged.isEmpty());
    // The failure may be logged, but the typed password must not be part of the text.
    EXPECT_FALSE(recorder.logged.join(QLatin1Char('\n')).contains(QStringLiteral("hunter2")));
}

TEST_F(UploadsPaneTest, WithoutAStationIdNoPasswordIsLookedUp) {
    const SecretResult noService{
        false, SecretResult::Status::NoService, {}, QStringLiteral("no Secret Service")};
    // The store would fail if asked. An empty log and an empty note therefore show that the load
    // does not ask for a password while no station is set.
    passwords.setResult(qnd::publish::kWebCamKind, noService);
    makePane();
    EXPECT_TRUE(recorder.logged.isEmpty()) << recorder.logged.join('\n').toStdString();
    EXPECT_TRUE(pane->passwordField()->note().isEmpty());
}

TEST_F(UploadsPaneTest, StatusPanelShowsTheReport) {
    makePane();
    // The panel shows the host's time minus the reported time: 1700000010.0 - 1700000007.5 = 2.50
    // seconds. The fixed clock makes the text exact.
    host.now_s = 1700000010.0;
    pane->updatePrefsWithWundergroundState(210, 12, 3, 1536, 1700000007.5, 0.4);
    EXPECT_EQ(label("wundergroundUploadState"), QStringLiteral("Transmitting"));
    EXPECT_EQ(label("wundergroundGoodTx"), QStringLiteral("12"));
    EXPECT_EQ(label("wundergroundBadTx"), QStringLiteral("3"));
    EXPECT_EQ(label("wundergroundBytesSent"), QStringLiteral("1.50 KB"));
    EXPECT_EQ(label("wundergroundTxTime"), QStringLiteral("2.50 (Av: 0.400)"));
    // A transmitting thread is running, so it can be stopped but not started.
    EXPECT_FALSE(control<QPushButton>("wundergroundStartButton")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("wundergroundStopButton")->isEnabled());

    pane->updatePrefsWithCWOPState(720, 5, 4);
    EXPECT_EQ(label("CWOPUploadState"), QStringLiteral("Lat/Long not set"));
    EXPECT_EQ(label("CWOPGoodTx"), QStringLiteral("5"));
    EXPECT_EQ(label("CWOPAcksTx"), QStringLiteral("4"));

    // Here the exchange time is 1700000010.0 - 1700000009.0 = 1.00, and 1048577 bytes is the first
    // count shown in megabytes.
    pane->updatePrefsWithCustomCGIState(100, 7, 1, 1048577, 1700000009.0, 0.125,
                                        QStringLiteral("http://127.0.0.1:8/cgi?t=1"));
    EXPECT_EQ(label("custom_cgiUploadState"), QStringLiteral("Disabled"));
    EXPECT_EQ(label("custom_cgiBytesSent"), QStringLiteral("1.00 MB"));
    EXPECT_EQ(label("custom_cgiTxTime"), QStringLiteral("1.00 (Av: 0.125)"));
    EXPECT_EQ(label("custom_cgi_URLSent"), QStringLiteral("http://127.0.0.1:8/cgi?t=1"));
    EXPECT_TRUE(control<QPushButton>("custom_cgiStartButton")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("custom_cgiStopButton")->isEnabled());

    // No request sent (time 0.0) leaves the last exchange's time; no address leaves
    // the last address.
    host.now_s += 60.0;
    // The clock has moved on by 60 seconds, so a time worked out again from the earlier report
    // would read 62.50. The old text must stay whole, with the average still 0.400 and not the 0.9
    // reported now, while the counts go on.
    pane->updatePrefsWithWundergroundState(200, 13, 3, 2048, 0.0, 0.9);
    EXPECT_EQ(label("wundergroundTxTime"), QStringLiteral("2.50 (Av: 0.400)"));
    EXPECT_EQ(label("wundergroundGoodTx"), QStringLiteral("13"));
    pane->updatePrefsWithCustomCGIState(200, 8, 1, 10, 0.0, 0.9, QString());
    EXPECT_EQ(label("custom_cgiTxTime"), QStringLiteral("1.00 (Av: 0.125)"));
    EXPECT_EQ(label("custom_cgi_URLSent"), QStringLiteral("http://127.0.0.1:8/cgi?t=1"));
}

TEST_F(UploadsPaneTest, LoadPassShowsTheKeptCodesAndCounts) {
    makePane();
    // Before any report the kept code is 0, which reads "Starting...", and the kept counts are 0.
    EXPECT_EQ(label("wundergroundUploadState"), QStringLiteral("Starting..."));
    EXPECT_EQ(label("custom_cgiUploadState"), QStringLiteral("Starting..."));
    EXPECT_EQ(label("wundergroundGoodTx"), QStringLiteral("0"));

    // Each panel gets a code and counts that differ from the starting ones, so a value shown after
    // the reload must come from these reports.
    pane->updatePrefsWithWundergroundState(500, 7, 2, 0, 0.0, 0.0);
    pane->updatePrefsWithCWOPState(255, 5, 4);
    pane->updatePrefsWithCustomCGIState(730, 3, 1, 0, 0.0, 0.0, {});
    // The labels are written over (as a closed window's would not be) to see the
    // load pass fill them from what the pane kept.
    for (const char* name : {"wundergroundUploadState", "wundergroundGoodTx", "wundergroundBadTx",
                             "CWOPGoodTx", "custom_cgiUploadState"})
        control<QLabel>(name)->clear();
    // Loads the same pane a second time; a new pane would have lost the kept codes and counts.
    for (int group = 1; group <= qnd::prefs::kLoadGroups; ++group)
        pane->load(static_cast<LoadGroup>(group));
    EXPECT_EQ(label("wundergroundUploadState"), QStringLiteral("Pwd/I.D. Error"));
    EXPECT_EQ(label("wundergroundGoodTx"), QStringLiteral("7"));
    EXPECT_EQ(label("wundergroundBadTx"), QStringLiteral("2"));
    EXPECT_EQ(label("CWOPGoodTx"), QStringLiteral("5"));
    EXPECT_EQ(label("custom_cgiUploadState"),
              QStringLiteral("Server not found. Check your URL above"));
    // The kept values can also be read directly, without going through a label.
    EXPECT_EQ(pane->kept().custom_cgiBadTxCount, 1);
    // Showing a kept state again must not be taken for a request to the thread.
    EXPECT_TRUE(host.wundergroundRunStates.isEmpty());
}

TEST_F(UploadsPaneTest, DetailsButtonShowsTheCWOPSheet) {
    makePane();
    click("CWOPDetailsButton");
    EXPECT_EQ(host.cwopDetailsShown, 1);
}

TEST_F(UploadsPaneTest, ReportsFromAnotherThreadShowTheLastOne) {
    makePane();
    constexpr int kReports = 400;
    std::atomic<bool> sent{false};
    UploadsPane* target = pane.get();
    // The thread's function holds a reference to sent and a plain pointer to the pane, so both
    // must outlive it. The unique_ptr owns the QThread object, which must have finished before it
    // is destroyed.
    std::unique_ptr<QThread> thread(QThread::create([target, &sent] {
        for (int i = 1; i <= kReports; ++i) {
            // Reports before the last one go round 211, 212 and 210, and the last is 200.
            // "Running" on the label thus shows that the final report was not overtaken by an
            // earlier one.
            const int state = i == kReports ? 200 : 210 + i % 3;
            // The widgets belong to the test's thread, so each report is queued to the pane and
            // runs there. The number and the state are captured by value, because the loop has
            // moved on by then.
            qnd::queueCall(target, [target, i, state] {
                target->updatePrefsWithWundergroundState(state, i, i / 2, std::int64_t{i} * 1024,
                                                         0.0, 0.0);
                target->updatePrefsWithCWOPState(state, i, i - 1);
                target->updatePrefsWithCustomCGIState(state, i, i / 3, std::int64_t{i} * 3, 0.0,
                                                      0.0, QStringLiteral("u%1").arg(i));
            });
        }
        // Says that the reports have been queued, not that they have been shown, so the loop below
        // also waits for the last count.
        sent = true;
    }));
    thread->start();
    // The user works the pane while the reports arrive.
    int clicks = 0;
    // One queued call makes all three updates, so once the CWOP count has reached 400 the custom
    // CGI panel has its last report too.
    while (!sent || pane->kept().CWOPGoodTxCount != kReports) {
        click("custom_cgiStopButton");
        type("custom_cgiURL", QStringLiteral("http://127.0.0.1:8/%1").arg(++clicks));
        // Runs the queued reports between the user's actions; without it the count would stay
        // behind and the loop would not end.
        QCoreApplication::processEvents();
        // A limit on the rounds, so that a lost report fails the test instead of hanging it.
        ASSERT_LT(clicks, 100000);
    }
    ASSERT_TRUE(thread->wait(20000));
    EXPECT_EQ(label("wundergroundUploadState"), QStringLiteral("Running"));
    EXPECT_EQ(label("wundergroundGoodTx"), QString::number(kReports));
    EXPECT_EQ(label("wundergroundBadTx"), QString::number(kReports / 2));
    // 400 reports of 1024 bytes each give 409600 as the last total, and 409600 / 1024 = 400.00.
    EXPECT_EQ(label("wundergroundBytesSent"), QStringLiteral("400.00 KB"));
    EXPECT_EQ(label("CWOPAcksTx"), QString::number(kReports - 1));
    EXPECT_EQ(label("custom_cgiGoodTx"), QString::number(kReports));
    EXPECT_EQ(label("custom_cgi_URLSent"), QStringLiteral("u400"));
    // The last count is 400 * 3 = 1200 bytes, and 1200 / 1024 = 1.17.
    EXPECT_EQ(label("custom_cgiBytesSent"), QStringLiteral("1.17 KB"));
    // The key holds the address typed last, so the reports arriving in between did not disturb the
    // user's editing.
    EXPECT_EQ(settings->get(qnd::setting::CustomCGIURL),
              QStringLiteral("http://127.0.0.1:8/%1").arg(clicks));
}

}  // namespace
