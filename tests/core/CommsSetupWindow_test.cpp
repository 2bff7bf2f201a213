// The station set-up window and its model, over the real station driver host and
// the test driver: where the probe goes for serial and network stations (listed,
// typed and missing ports, empty addresses), which field each driver uses, what
// counts as a stored set-up, and the window driven headless through Test, OK,
// "Go Back", "Run", the question its close box asks and the no-driver quit.

#include "core/windows/CommsSetupWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "core/stationhost/CommsSetupModel.h"
#include "core/stationhost/StationPlugInManager.h"
#include "core/stationhost_fixture.h"
#include "core/windows/StandardWindowFactory.h"
#include "platform/Defaults.h"
#include "support/CaseNames.h"
#include "support/DrawnText.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::PrintTo;  // cases print as their names

using namespace stationhost_test;

// The tests write and read these settings keys directly, past the window and its model, so a
// change in where the model keeps a set-up shows up here.
const QString kDriverKey = QStringLiteral("stationDriverName1");
const QString kPortKey = QStringLiteral("stationCommsPort1");
const QString kAddressKey = QStringLiteral("stationIPAddress1");

/// Settings of their own, in a scratch file.
std::unique_ptr<qnd::Defaults> scratchSettings() {
    return std::make_unique<qnd::Defaults>(qnd::test::makeScratchFolder(QStringLiteral("setup")) +
                                           QStringLiteral("/QND2.conf"));
}

/// The probes the driver was asked for, in order.
QStringList probes(const TestDriverControl* control) {
    QStringList out;
    for (const QString& call : control->calls()) {
        if (call.startsWith(QStringLiteral("testForStation"))) out.append(call);
    }
    return out;
}

/// The host over the test driver alone, scripted afresh, with scratch settings.
class CommsSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The prefix has to stand before loadAllBundles runs, since the drivers are looked for
        // under it.
        prefix_ = std::make_unique<ScopedInstallPrefix>(testDriverPrefix());
        control = controlAt(testDriverPath());
        ASSERT_NE(control, nullptr);
        // Reset before the host loads, because the host takes the driver's name at loading. A test
        // that renames the driver later has to call reloadHost.
        control->resetScript();
        host = std::make_unique<StationPlugInManager>(&controller, &mail);
        host->loadAllBundles();
        settings = scratchSettings();
    }
    void TearDown() override {
        // The order is spelled out because prefix_ is declared last and would otherwise be
        // destroyed first, while the host still stood.
        host.reset();
        prefix_.reset();
    }

    /// A new host, which reads the drivers' names afresh.
    void reloadHost() {
        // Dropped first, because a plain assignment would build the second host while the first
        // was still alive.
        host.reset();
        host = std::make_unique<StationPlugInManager>(&controller, &mail);
        host->loadAllBundles();
    }

    /// A lister that answers these ports.
    static CommsSetupModel::PortLister portsAre(const QStringList& ports) {
        // The list is captured by value, so the lister can still be called after the argument has
        // gone.
        return [ports] { return ports; };
    }

    // Declared ahead of host, which is given their addresses, so that they outlive it.
    FakeController controller;
    FakeMail mail;
    TestDriverControl* control = nullptr;
    std::unique_ptr<StationPlugInManager> host;
    std::unique_ptr<qnd::Defaults> settings;

private:
    std::unique_ptr<ScopedInstallPrefix> prefix_;
};

// ---- Where the probe goes --------------------------------------------------------

struct ProbeCase {
    // Becomes the end of the test's name through the generator below, so it has to be unique and
    // free of spaces and punctuation.
    std::string name;
    bool network;
    QStringList ports;
    const char* typedPort;  // null: the first port listed stays chosen
    const char* address;
    // Differs from found where there is nowhere to probe: a station ready to answer is still not
    // found by a serial driver without a port.
    bool stationAnswers;
    bool found;
    const char* probe;  // null: nothing is contacted
};

class ProbeTest : public CommsSetupTest, public ::testing::WithParamInterface<ProbeCase> {};

// The stored values, the listed or typed port and the typed address go into the model, and the
// driver's log then tells what test() contacted. The address is set for serial drivers too, so
// taking the wrong field would show as a wrong target.
TEST_P(ProbeTest, ProbesTheStationWhereItsDriverLooksForIt) {
    const ProbeCase& c = GetParam();
    // The host has already loaded the driver by now, so the model has to go by the driver's
    // present answer, not by one taken at loading.
    control->setIPBased(c.network);
    control->setTestFails(!c.stationAnswers);
    // Neither old value is a target in any case. /dev/ttyOLD is in none of the lists, so a stored
    // port that has gone must give way to the first one listed, and with an empty list it must not
    // be tried at all.
    settings->setString(kPortKey, QStringLiteral("/dev/ttyOLD"));
    settings->setString(kAddressKey, QStringLiteral("old.example.invalid"));
    CommsSetupModel model(*host, settings.get(), portsAre(c.ports));
    ASSERT_TRUE(model.setupComms());
    EXPECT_EQ(model.address(), QStringLiteral("old.example.invalid"));
    if (c.typedPort) model.setPortPath(QString::fromUtf8(c.typedPort));
    model.setAddress(QString::fromUtf8(c.address));
    // Drops whatever setupComms caused, so that the log compared below belongs to test() alone.
    control->clearCalls();

    QStringList shown;
    // Connected after the set-up and the typing, so that shown collects just the texts test()
    // reports.
    QObject::connect(&model, &CommsSetupModel::resultTextChanged,
                     [&](const QString& text) { shown.append(text); });
    EXPECT_EQ(model.test(), c.found);

    // A null probe expects an empty list: without a port or an address the driver is not asked,
    // though the user still reads that no station was detected.
    EXPECT_EQ(probes(control), c.probe ? QStringList{QString::fromUtf8(c.probe)} : QStringList{});
    const QString result = c.found ? QStringLiteral("Found Test Station weather station.")
                                   : QStringLiteral("No weather station detected.");
    // Both texts are expected in this order even where nothing is contacted.
    EXPECT_EQ(shown, QStringList({QStringLiteral("Testing..."), result}));
    EXPECT_EQ(model.resultText(), result);
    // A failed test forgets the stored set-up, so the next start asks again.
    EXPECT_EQ(CommsSetupModel::checkStationCommsSetup(*settings), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    CommsSetup, ProbeTest,
    ::testing::Values(
        ProbeCase{"SerialAtTheFirstListedPort",
                  false,
                  {"/dev/ttyUSB0", "/dev/ttyS0"},
                  nullptr,
                  "",
                  true,
                  true,
                  "testForStation:/dev/ttyUSB0"},
        ProbeCase{"SerialAtATypedPseudoTerminal",
                  false,
                  {},
                  "/dev/pts/7",
                  "",
                  true,
                  true,
                  "testForStation:/dev/pts/7"},
        ProbeCase{"SerialAtATypedByIdLinkTrimmed",
                  false,
                  {"/dev/ttyS0"},
                  " /dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0 ",
                  "",
                  true,
                  true,
                  "testForStation:/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"},
        ProbeCase{"SerialWithNoPortAtAllIgnoresTheAddress",
                  false,
                  {},
                  nullptr,
                  "10.0.0.5",
                  true,
                  false,
                  nullptr},
        ProbeCase{"SerialStationSilent",
                  false,
                  {"/dev/ttyUSB0"},
                  nullptr,
                  "",
                  false,
                  false,
                  "testForStation:/dev/ttyUSB0"},
        ProbeCase{"NetworkOnAMachineWithoutSerialPorts",
                  true,
                  {},
                  nullptr,
                  "127.0.0.1:22222",
                  true,
                  true,
                  "testForStation:127.0.0.1:22222"},
        ProbeCase{"NetworkAtTheAddressNotThePort",
                  true,
                  {"/dev/ttyUSB0"},
                  nullptr,
                  "station.example.invalid",
                  true,
                  true,
                  "testForStation:station.example.invalid"},
        ProbeCase{
            "NetworkWithAnEmptyAddress", true, {"/dev/ttyUSB0"}, nullptr, "", true, false, nullptr},
        ProbeCase{"NetworkWithABlankAddress",
                  true,
                  {"/dev/ttyUSB0"},
                  nullptr,
                  "   ",
                  true,
                  false,
                  nullptr},
        ProbeCase{"NetworkStationSilent",
                  true,
                  {},
                  nullptr,
                  "127.0.0.1:22222",
                  false,
                  false,
                  "testForStation:127.0.0.1:22222"}),
    [](const ::testing::TestParamInfo<ProbeCase>& p) { return p.param.name; });

// ---- What counts as set up -------------------------------------------------------

struct StoredCase {
    std::string name;
    // Null leaves the key unset, while "" stores an empty text. Both have to count as nothing,
    // here and for the address.
    const char* port;
    const char* address;
    bool setUp;
};

class StoredSetupTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredSetupTest, APortOrAnAddressIsASetUpAndForgettingUndoesBoth) {
    const StoredCase& c = GetParam();
    auto settings = scratchSettings();
    // Stored in every case, so the "Nothing" row also shows that a driver's name alone is no
    // set-up.
    settings->setString(kDriverKey, QStringLiteral("Any Station"));
    if (c.port) settings->setString(kPortKey, QString::fromUtf8(c.port));
    if (c.address) settings->setString(kAddressKey, QString::fromUtf8(c.address));
    EXPECT_EQ(CommsSetupModel::checkStationCommsSetup(*settings), c.setUp);
    // This also runs where neither key was stored, so forgetting has to cope with settings that
    // hold nothing to forget.
    CommsSetupModel::forgetStationCommsSetup(*settings);
    EXPECT_FALSE(CommsSetupModel::checkStationCommsSetup(*settings));
    // Forgetting is confined to the port and the address; the driver's name has to survive it.
    EXPECT_EQ(settings->stringForKey(kDriverKey), QStringLiteral("Any Station"));
}

INSTANTIATE_TEST_SUITE_P(
    CommsSetup, StoredSetupTest,
    ::testing::Values(StoredCase{"Nothing", nullptr, nullptr, false},
                      StoredCase{"EmptyTexts", "", "", false},
                      StoredCase{"SerialPort", "/dev/ttyUSB0", "", true},
                      StoredCase{"NetworkAddressWithoutPort", "", "192.168.1.50:22222", true},
                      StoredCase{"Both", "/dev/ttyUSB0", "192.168.1.50", true}),
    [](const ::testing::TestParamInfo<StoredCase>& p) { return p.param.name; });

// ---- Which field a driver uses ---------------------------------------------------

class TwoDrivers : public ::testing::Test {
protected:
    // Two copies of the test driver under different file names, each scripted through a control of
    // its own, play a serial and a network station within one host.
    void SetUp() override {
        const QString prefix =
            prefixWithDriverCopies({QStringLiteral("A_Setup.so"), QStringLiteral("B_Setup.so")});
        prefix_ = std::make_unique<ScopedInstallPrefix>(prefix);
        // This path has to match the layout prefixWithDriverCopies makes; the asserts below stop
        // the set-up if a control cannot be reached through it.
        const QString folder = prefix + QStringLiteral("/lib/qnd2/StationPlugins/");
        serial = controlAt(folder + QStringLiteral("A_Setup.so"));
        network = controlAt(folder + QStringLiteral("B_Setup.so"));
        ASSERT_NE(serial, nullptr);
        ASSERT_NE(network, nullptr);
        serial->resetScript();
        // Both names are set before loadAllBundles, which is when the host takes them. "Cellar
        // Console" comes first by name as well as by file name, and the test below expects it at
        // index 0.
        serial->setName(QStringLiteral("Cellar Console"));
        network->resetScript();
        network->setName(QStringLiteral("Roof Bridge"));
        // The other driver keeps the answer resetScript leaves it with, which the test below
        // expects to mean serial.
        network->setIPBased(true);
        host = std::make_unique<StationPlugInManager>(&controller, &mail);
        host->loadAllBundles();
        settings = scratchSettings();
    }
    void TearDown() override {
        // The host goes before the prefix, as in CommsSetupTest, since destruction by declaration
        // order would do the reverse.
        host.reset();
        prefix_.reset();
    }

    FakeController controller;
    FakeMail mail;
    TestDriverControl* serial = nullptr;
    TestDriverControl* network = nullptr;
    std::unique_ptr<StationPlugInManager> host;
    std::unique_ptr<qnd::Defaults> settings;

private:
    std::unique_ptr<ScopedInstallPrefix> prefix_;
};

// A choice in the pop-up has to reach the model's driver, the enabling of the two fields, and the
// result line, which is emptied because it spoke of the driver chosen before.
TEST_F(TwoDrivers, EachDriverEnablesItsOwnFieldAndAStraySelectionIsTheFirstDriver) {
    CommsSetupWindow window(*host, settings.get(), [] { return QStringList{"/dev/ttyS0"}; });
    window.setupComms();
    QComboBox* drivers = window.manufacturerPopUp();
    ASSERT_EQ(drivers->count(), 2);
    EXPECT_EQ(drivers->itemText(0), QStringLiteral("Cellar Console"));
    EXPECT_EQ(drivers->itemText(1), QStringLiteral("Roof Bridge"));

    struct Step {
        int index;
        const char* name;
        bool addressEnabled;
    };
    // Going 0, 1, 0 visits both drivers and returns, so the port field is also seen to come back
    // after a network driver. For the step to index 1, say, the pop-up is first put on 0 and
    // tested there, then moved to 1.
    for (const Step& step : {Step{0, "Cellar Console", false}, Step{1, "Roof Bridge", true},
                             Step{0, "Cellar Console", false}}) {
        drivers->setCurrentIndex(1 - step.index);  // a change, so the pop-up reports it
        window.test();                             // leaves a result behind
        drivers->setCurrentIndex(step.index);
        EXPECT_EQ(window.model().driverName(), QString::fromUtf8(step.name)) << step.index;
        EXPECT_EQ(window.ipAddress()->isEnabled(), step.addressEnabled) << step.index;
        EXPECT_EQ(window.commsPortPopUp()->isEnabled(), !step.addressEnabled) << step.index;
        EXPECT_TRUE(window.resultText()->text().isEmpty()) << step.index;
    }

    // A bare model, because the indexes below are handed to it directly and not through a pop-up.
    CommsSetupModel model(*host, settings.get(), [] { return QStringList{}; });
    ASSERT_TRUE(model.setupComms());
    // With two drivers the valid indexes are 0 and 1. A combo box reports -1 when nothing is
    // selected, 2 is the first index past the end, and 7 lies well beyond it.
    for (int stray : {-1, 2, 7}) {
        model.selectDriver(stray);
        EXPECT_EQ(model.driverName(), QStringLiteral("Cellar Console")) << stray;
        EXPECT_FALSE(model.isNetworkDriver()) << stray;
    }
}

// ---- The window, driven headless -------------------------------------------------

QAbstractButton* alertButton(QMessageBox* box, const QString& text) {
    // A null box or an unknown name gives null, so the tests assert that the box is there before
    // they click a button in it.
    if (!box) return nullptr;
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

void pressEscape(QWidget* widget) {
    // sendEvent delivers straight to the widget and returns once the event is handled, so this
    // needs neither keyboard focus nor a running event loop. The events can live on the stack
    // because sendEvent does not take them over.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

QStringList alertButtons(QMessageBox* box) {
    QStringList texts;
    if (box) {
        for (QAbstractButton* b : box->buttons()) texts.append(b->text());
    }
    // Sorted so that the order in which the box keeps its buttons does not matter. Expected lists
    // are therefore written alphabetically, "Go Back" before "Run".
    texts.sort();
    return texts;
}

// Adds a window whose two outcomes, going on with start-up and quitting, are counted instead of
// carried out, so a test can tell which one was taken and that it happened once.
class SetupWindowTest : public CommsSetupTest {
protected:
    /// The window over these ports, shown and filled as start-up does.
    void open(const QStringList& ports) {
        // A second call replaces the window but leaves the counts alone, so a test that opens
        // several windows resets them itself.
        window = std::make_unique<CommsSetupWindow>(*host, settings.get(), portsAre(ports));
        // Both actions are handed over before setupComms, which can itself put up an alert whose
        // button quits.
        window->setMyController([this] { ++continued; });
        window->setQuitAction([this] { ++quits; });
        window->show();
        window->setupComms();
    }

    std::unique_ptr<CommsSetupWindow> window;
    int continued = 0;
    int quits = 0;
};

TEST_F(SetupWindowTest, ANetworkStationIsSetUpOnAMachineWithoutSerialPorts) {
    control->setIPBased(true);
    control->setName(QStringLiteral("Roof Bridge"));
    // The name is taken at loading, so the reload has to come after the script is in place.
    reloadHost();
    open({});
    EXPECT_EQ(window->commsPortPopUp()->count(), 0);
    EXPECT_TRUE(window->ipAddress()->isEnabled());
    window->ipAddress()->setText(QStringLiteral("127.0.0.1:22222"));

    window->testButton()->click();
    EXPECT_EQ(window->resultText()->text(), QStringLiteral("Found Roof Bridge weather station."));
    // OK probes for itself, even straight after a successful Test, which is why two equal entries
    // are expected in the log below.
    window->okButton()->click();

    EXPECT_EQ(window->pendingAlert(), nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(settings->stringForKey(kDriverKey), QStringLiteral("Roof Bridge"));
    // QString() also equals an empty text, so this holds whether the port was stored empty or not
    // at all.
    EXPECT_EQ(settings->stringForKey(kPortKey), QString());
    EXPECT_EQ(settings->stringForKey(kAddressKey), QStringLiteral("127.0.0.1:22222"));
    EXPECT_TRUE(CommsSetupModel::checkStationCommsSetup(*settings));
    EXPECT_EQ(probes(control), QStringList({QStringLiteral("testForStation:127.0.0.1:22222"),
                                            QStringLiteral("testForStation:127.0.0.1:22222")}));
    // The stored set-up is one the host connects with.
    EXPECT_TRUE(host->connectToStation(settings->stringForKey(kDriverKey),
                                       settings->stringForKey(kPortKey),
                                       settings->stringForKey(kAddressKey)));
    // The stored port is empty and the driver is a network one, so the address is what has to
    // reach it.
    EXPECT_TRUE(control->calls().contains(QStringLiteral("initialiseComms:127.0.0.1:22222")));
}

TEST_F(SetupWindowTest, ATypedDevicePathIsProbedAndStored) {
    open({QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")});
    QComboBox* ports = window->commsPortPopUp();
    ASSERT_EQ(ports->count(), 2);
    EXPECT_EQ(ports->currentText(), QStringLiteral("/dev/ttyS0"));
    EXPECT_FALSE(window->ipAddress()->isEnabled());
    // setEditText changes the text but not the list's current entry, which stays /dev/ttyS0, so
    // the window has to read the text and not the index.
    ports->setEditText(QStringLiteral("/dev/pts/9"));

    window->okButton()->click();

    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(settings->stringForKey(kPortKey), QStringLiteral("/dev/pts/9"));
    // Test was not clicked, so this single probe is the one OK made.
    EXPECT_EQ(probes(control), QStringList{QStringLiteral("testForStation:/dev/pts/9")});
    EXPECT_EQ(ports->count(), 2);  // typing adds nothing to the system's list
}

TEST_F(SetupWindowTest, GoBackKeepsTheWindowForAnotherTryAndRunGoesOnWithoutAStation) {
    control->setTestFails(true);
    open({QStringLiteral("/dev/ttyUSB0")});

    window->okButton()->click();
    // The click has returned with the alert still up: the window keeps it as pending and does not
    // block until it is answered, which lets the test inspect it and press its buttons.
    QMessageBox* alert = window->pendingAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("No Weather Station Found"));
    EXPECT_FALSE(alert->informativeText().isEmpty());
    // The alert's title stands above its text; the window's own title, which the
    // window manager draws, is the program's name, whole on a box this narrow.
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("QND"));
    EXPECT_TRUE(qnd::test::titleFits(*alert)) << alert->width();
    EXPECT_EQ(alertButtons(alert), QStringList({"Go Back", "Run"}));
    // Return presses the default button, so here it goes on without a station.
    EXPECT_EQ(alert->defaultButton(), alertButton(alert, QStringLiteral("Run")));
    // OK stored the choice before it probed.
    EXPECT_EQ(settings->stringForKey(kPortKey), QStringLiteral("/dev/ttyUSB0"));
    // A failed OK leaves the choice stored, whereas a failed test() on the model forgets the
    // set-up.
    EXPECT_EQ(settings->stringForKey(kDriverKey), kTestStation);
    // The alert reports this failure, so the result line is expected to stay empty.
    EXPECT_TRUE(window->resultText()->text().isEmpty());

    alertButton(alert, QStringLiteral("Go Back"))->click();
    EXPECT_EQ(window->pendingAlert(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(continued, 0);
    // The close box does not leave a start-up that waits for this window without
    // asking; going back from the question keeps it.
    window->close();
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(window->pendingAlert(), nullptr);
    // This box is the question about leaving, not the earlier alert, though both have a button
    // named "Go Back".
    alertButton(window->pendingAlert(), QStringLiteral("Go Back"))->click();
    EXPECT_EQ(window->pendingAlert(), nullptr);

    // The driver is still scripted to fail, so the second try brings a new alert. It has to be
    // fetched again, since the first one was answered and is no longer pending.
    window->okButton()->click();
    alert = window->pendingAlert();
    ASSERT_NE(alert, nullptr);
    alertButton(alert, QStringLiteral("Run"))->click();
    EXPECT_FALSE(window->isVisible());
    // One, after two failed tries and a close that was taken back: "Run" alone let start-up go on.
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(quits, 0);
}

// Start-up waits for this window, and a user who started the program from a menu has
// no terminal to end it from: the close box and Escape ask whether to quit, run
// without a station or go back, and each answer does what it says.
TEST_F(SetupWindowTest, LeavingItAsksWhetherToQuitRunWithoutAStationOrGoBack) {
    struct Case {
        const char* name;
        bool escape;         // Escape rather than the close box
        const char* answer;  // nullptr: Escape in the question
        int quits;
        int continued;
        bool windowStays;
    };
    // "Quit QND" leaves the window standing, because ending the program is the quit action's work
    // and here that action just counts. Running without a station is the one answer that closes
    // the window.
    const Case cases[] = {
        {"close box, Quit", false, "Quit QND", 1, 0, true},
        {"Escape, Run", true, "Run Without a Station", 0, 1, false},
        {"close box, Go Back", false, "Go Back", 0, 0, true},
        {"close box, Escape in the question", false, nullptr, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quits = continued = 0;
        // Each row gets a fresh window, since the "Run" row leaves its own closed.
        open({QStringLiteral("/dev/ttyUSB0")});
        if (c.escape) {
            pressEscape(window.get());
        } else {
            window->close();
        }
        QMessageBox* question = window->pendingAlert();
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(window->isVisible()) << "the window waits for the answer";
        EXPECT_EQ(alertButtons(question),
                  QStringList({"Go Back", "Quit QND", "Run Without a Station"}));
        EXPECT_EQ(question->defaultButton(), alertButton(question, QStringLiteral("Quit QND")));
        // Escape in the question takes the answer that changes nothing, although the default
        // button is the one that quits.
        EXPECT_EQ(question->escapeButton(), alertButton(question, QStringLiteral("Go Back")));
        if (c.answer) {
            alertButton(question, QString::fromLatin1(c.answer))->click();
        } else {
            pressEscape(question);
        }
        EXPECT_EQ(window->pendingAlert(), nullptr);
        EXPECT_EQ(quits, c.quits);
        EXPECT_EQ(continued, c.continued);
        EXPECT_EQ(window->isVisible(), c.windowStays);
        // Nothing was stored or probed on the way out.
        EXPECT_TRUE(probes(control).isEmpty());
        // Neither the driver's log nor the settings are cleared between rows, so these checks
        // cover the rows before as well.
        EXPECT_FALSE(CommsSetupModel::checkStationCommsSetup(*settings));
    }
}

// The program's window factory hands the window the program's own quit.
TEST_F(SetupWindowTest, TheProgramsWindowQuitsThroughTheQuitItWasGiven) {
    StandardWindowFactory factory;
    int programQuits = 0;
    // made owns the window and has to live to the end of the test. The last callback is the quit
    // that the button must reach; the other one does nothing here.
    const std::unique_ptr<CommsSetupView> made = factory.makeCommsSetupWindow(
        *host, [] {}, [&] { ++programQuits; });
    // made offers just the CommsSetupView interface, so the factory's own pointer is needed to
    // reach pendingAlert.
    CommsSetupWindow* setUp = factory.commsSetupWindow();
    ASSERT_NE(setUp, nullptr);
    setUp->showSetUp();
    // The tests run offscreen: nobody could see the window to answer it.
    EXPECT_FALSE(made->canBeSeen());
    setUp->close();
    ASSERT_NE(setUp->pendingAlert(), nullptr);
    alertButton(setUp->pendingAlert(), QStringLiteral("Quit QND"))->click();
    EXPECT_EQ(programQuits, 1);
}

TEST_F(SetupWindowTest, AfterGoBackAStationThatAnswersContinuesWithoutAnAlert) {
    control->setTestFails(true);
    open({QStringLiteral("/dev/ttyUSB0")});
    window->okButton()->click();
    ASSERT_NE(window->pendingAlert(), nullptr);
    alertButton(window->pendingAlert(), QStringLiteral("Go Back"))->click();

    control->setTestFails(false);
    // A different port from the first try, so the stored value at the end shows that this OK
    // replaced what the failed one had left.
    window->commsPortPopUp()->setEditText(QStringLiteral("/dev/ttyACM0"));
    window->okButton()->click();
    EXPECT_EQ(window->pendingAlert(), nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(settings->stringForKey(kPortKey), QStringLiteral("/dev/ttyACM0"));
}

TEST_F(SetupWindowTest, WithNoDriverLoadedItSaysSoAndQuits) {
    host.reset();
    // Stacked on the fixture's prefix, this one ends with the test body, before TearDown drops the
    // outer one. The host has to be built anew under it, because the earlier host had already
    // loaded a driver.
    ScopedInstallPrefix empty(prefixWithDriverCopies({}));
    host = std::make_unique<StationPlugInManager>(&controller, &mail);
    host->loadAllBundles();
    // The rest depends on this: with a driver loaded the alert would not come up.
    ASSERT_TRUE(host->getNamesOfDrivers().isEmpty());
    // The alert comes from setupComms itself, before any button is pressed.
    open({QStringLiteral("/dev/ttyUSB0")});

    QMessageBox* alert = window->pendingAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("QND couldn't load any station drivers."));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("No station drivers were loaded - hit the Quit button to exit QND."));
    EXPECT_EQ(alertButtons(alert), QStringList{"Quit"});
    alertButton(alert, QStringLiteral("Quit"))->click();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(continued, 0);
}

}  // namespace
