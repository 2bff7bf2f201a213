// The web cam pane offscreen: its enabling (also of the weather service's camera
// controls in another pane), the picture source and camera menu, and what the web
// cam controller is told when the size, the master switch or the camera changes.

#include "ui/prefs/imagery/WebCamPane.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <memory>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakePrefsDialogs.h"
#include "support/FakePrefsWindow.h"
#include "support/TestSupport.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/imagery/FakeImageryHosts.h"

namespace {

using namespace qnd::setting;
using qnd::prefs::SaveStep;
using qnd::prefs::SetUpStep;
using qnd::prefs::WebCamPane;

// Used twice: the fixture creates a widget for each name, and the enabling test checks that each
// follows the master switch.
const char* const kOtherPaneCamera[] = {"wundergroundCameraID", "wundergroundCameraUpdateRate",
                                        "wundergroundCameraUpdateStepper",
                                        "wundergroundCameraEnabledCB"};

class WebCamPaneTest : public ::testing::Test {
protected:
    WebCamPaneTest()
        : folder_(qnd::test::makeScratchFolder(QStringLiteral("webcampane"))),
          settings(folder_ + QStringLiteral("/QND2.conf")) {
        // The position in this list is the menu index the tests use: 0 is usb-cam-1, 1 is
        // usb-cam-2.
        host.devices = {{QStringLiteral("usb-cam-1"), QStringLiteral("Garden camera")},
                        {QStringLiteral("usb-cam-2"), QStringLiteral("Roof camera")}};
        for (const char* name : kOtherPaneCamera) {
            // A line edit serves for all four, whatever the real control is, because only the
            // enabled state is read. otherPane owns the widgets, and the window finds them by
            // object name.
            auto* w = new QLineEdit(&otherPane);
            w->setObjectName(QString::fromLatin1(name));
            window.controls.insert(w->objectName(), w);
        }
    }

    /// The pane as the window sets it up; `attached` false for a pane in no window.
    WebCamPane& pane(bool attached = true) {
        // The argument counts only on the call that builds the pane. A test wanting a pane in no
        // window must therefore call pane(false) before control(), enabled() or choose(), which
        // all build an attached one.
        if (!pane_) {
            pane_ = std::make_unique<WebCamPane>(recorder.context(settings), host);
            // Attached before the set-up, so that the set-up can already reach the other pane's
            // controls through the window.
            if (attached) pane_->attach(&window);
            pane_->setUp(SetUpStep::WebCam);
        }
        return *pane_;
    }
    template <typename W = QWidget>
    W* control(const char* name) {
        W* w = pane().findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // isEnabled() gives the effective state, so a control inside a disabled parent counts as
    // disabled too.
    bool enabled(const char* name) { return control(name)->isEnabled(); }
    void choose(const char* menu, int index) {
        auto* m = control<QComboBox>(menu);
        m->setCurrentIndex(index);
        // Stands for the user's pick, since setCurrentIndex alone does not send activated. Tests
        // that want the menu moved without a pick call setCurrentIndex themselves.
        Q_EMIT m->activated(index);
    }

    QString folder_;
    qnd::Defaults settings;
    qnd::test::FakeWebCamPaneHost host;
    qnd::test::PaneContextRecorder recorder;
    qnd::test::FakePrefsWindow window;
    QWidget otherPane;
    std::unique_ptr<WebCamPane> pane_;
};

TEST_F(WebCamPaneTest, EveryBoundControlRoundTripsItsKeyText) {
    // The values include an address with ?, & and = and a header with a dash outside ASCII, so the
    // text also has to survive being written to and read from the settings file.
    const QMap<QString, QString> values = {
        {"WebCamEnabledCB", "1"},
        {"sourceLocalFilePath", "/pictures/cam.tiff"},
        {"sourceRemoteFileURL", "http://cam.example/live.jpg?x=1&y=2"},
        {"webCamSizeMenu", "2"},
        {"WebCamMovieSizeMenu", "3"},
        {"overlayHeaderText", "Hill Top – north view"},
        {"WCoverlayWeatherCB", "0"},
        {"WCoverlayDeltasCB", "1"},
        {"WCoverlayTimeCB", "0"},
        {"CaptureRateMenu", "120"},
        {"enableMovieCB", "0"},
        {"enable_historical_photosCB", "1"},
        {"enable_historical_moviesCB", "0"},
        {"WebCamUseOldCodeCB", "1"},
        {"WebCamLog", "0"},
        {"WebCamStopsLaunch", "1"},
    };
    const qnd::prefs::BindingTable table = WebCamPane::bindings();
    for (const auto& row : table) {
        // The map must hold a value for each bound control; a new binding without one stops the
        // test here.
        ASSERT_TRUE(values.contains(row.control)) << row.control.toStdString();
        settings.setString(row.keyName(), values.value(row.control));
    }
    // The source is set apart from the table because three radio buttons show it together. Text
    // "2" must check the remote one.
    settings.setString(webCamSource.name(), QStringLiteral("2"));
    ASSERT_TRUE(settings.synchronize());
    pane();
    EXPECT_TRUE(control<QRadioButton>("webCamSourceRemote")->isChecked());
    const QString copyFile = folder_ + QStringLiteral("/copy.conf");
    {
        qnd::Defaults copy(copyFile);
        // Saving goes to a separate file, so equal texts can only come from the controls and not
        // from values left in the original.
        ASSERT_TRUE(qnd::prefs::saveControls(pane(), table, copy));
        ASSERT_TRUE(copy.synchronize());
    }
    // Both files are read with plain QSettings, so the stored text is compared without the typed
    // settings layer in between.
    QSettings original(settings.filePath(), QSettings::IniFormat);
    QSettings saved(copyFile, QSettings::IniFormat);
    for (const auto& row : table) {
        SCOPED_TRACE(row.control.toStdString());
        EXPECT_EQ(saved.value(row.keyName()).toString(), original.value(row.keyName()).toString());
    }
}

// The master switch's rule, with the source table under it, for both back-ends.
TEST_F(WebCamPaneTest, EnablingFollowsTheMasterSwitchSourceAndBackEnd) {
    struct Case {
        bool on;
        bool oldCode;
        bool weather;
        int source;
        bool cameraMenu, localFile, remote, mainSize;
    };
    // With the switch off nothing is enabled, even for source 2. With it on, source 0 enables the
    // main size, and the camera menu too unless the older back-end is in use; source 1 enables
    // only the local file controls and source 2 only the remote address.
    const Case cases[] = {
        {false, false, true, 0, false, false, false, false},
        {false, false, true, 2, false, false, false, false},
        {true, false, true, 0, true, false, false, true},
        {true, true, true, 0, false, false, false, true},
        {true, false, true, 1, false, true, false, false},
        {true, false, false, 2, false, false, true, false},
        {true, true, false, 2, false, false, true, false},
    };
    // These depend on the master switch alone; the controls with further conditions are checked
    // one by one in the loop.
    const char* const withSwitch[] = {"overlayHeaderText",
                                      "CaptureRateMenu",
                                      "enable_historical_photosCB",
                                      "enable_historical_moviesCB",
                                      "WCoverlayWeatherCB",
                                      "WCoverlayTimeCB",
                                      "enableMovieCB",
                                      "WebCamMovieSizeMenu",
                                      "WebCamLog",
                                      "webCamSource",
                                      "WebCamUseOldCodeCB"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << " old " << c.oldCode << " weather "
                                        << c.weather << " source " << c.source);
        settings.setAs<int>(WebCamGlobalEnabled, c.on);
        settings.setAs<int>(WebCamOverlayWeather, c.weather);
        settings.setAs<QString>(webCamSource, QString::number(c.source));
        host.oldCode = c.oldCode;
        // One pane runs through all the rows, and this save makes it work out the enabling again
        // from the values just stored. Each row therefore also has to undo what the row before it
        // enabled.
        pane().save(SaveStep::WebCam);

        for (const char* name : withSwitch) EXPECT_EQ(enabled(name), c.on) << name;
        // Needs the weather overlay as well: with the switch on and weather off, as in the last
        // two rows, it stays disabled.
        EXPECT_EQ(enabled("WCoverlayDeltasCB"), c.on && c.weather);
        EXPECT_EQ(enabled("WebCamCameraSelectorMenu"), c.cameraMenu);
        EXPECT_EQ(enabled("sourceLocalFileButton"), c.localFile);
        EXPECT_EQ(enabled("sourceLocalFilePath"), c.localFile);
        EXPECT_EQ(enabled("sourceRemoteFileURL"), c.remote);
        EXPECT_EQ(enabled("webCamSizeMenu"), c.mainSize);
        for (const char* name : kOtherPaneCamera)
            EXPECT_EQ(window.control(QString::fromLatin1(name))->isEnabled(), c.on) << name;
        if (c.on) {
            // Indexed by the source number: 0 camera, 1 local file, 2 remote.
            const char* rows[] = {"webCamSourceCamera", "webCamSourceLocalFile",
                                  "webCamSourceRemote"};
            EXPECT_TRUE(control<QRadioButton>(rows[c.source])->isChecked());
        }
    }
}

TEST_F(WebCamPaneTest, PaneInNoWindowLeavesOtherPanesAlone) {
    settings.setAs<int>(WebCamGlobalEnabled, 1);
    // Without a window the set-up has no way to the other pane's controls, yet it must still
    // enable the pane's own.
    pane(false);
    EXPECT_TRUE(enabled("overlayHeaderText"));
}

// An unknown source leaves the source controls as they were.
TEST_F(WebCamPaneTest, UnknownSourceChangesNoSourceControl) {
    settings.setAs<int>(WebCamGlobalEnabled, 1);
    settings.setAs<QString>(webCamSource, QStringLiteral("2"));
    pane();
    // The pane is first set up with source 2, then the stored value is changed behind it. As 5
    // matches none of the sources 0 to 2, the update must keep the state of source 2: remote
    // checked and enabled, main size disabled.
    settings.setAs<QString>(webCamSource, QStringLiteral("5"));
    pane().updateWebCamSourceWidgets();
    EXPECT_TRUE(control<QRadioButton>("webCamSourceRemote")->isChecked());
    EXPECT_TRUE(enabled("sourceRemoteFileURL"));
    EXPECT_FALSE(enabled("webCamSizeMenu"));
}

TEST_F(WebCamPaneTest, ChangingTheMainSizeEmptiesCameraSettingsAndRestartsOnce) {
    settings.setAs<int>(WebCamGlobalEnabled, 1);
    settings.setString(CamSettingsData.name(), QStringLiteral("old-settings"));
    // With the window shown, the restart is enclosed by doStop and doPlay. The switching test
    // below leaves it false and sees only run and reconfigure.
    host.windowShown = true;
    choose("webCamSizeMenu", 1);
    EXPECT_EQ(settings.get(webCamSizeMenu), 1);
    EXPECT_TRUE(settings.get(CamSettingsData).isEmpty());
    EXPECT_EQ(host.calls, (QStringList{"doStop", "run(NO)", "reconfigure(NO)", "doPlay",
                                       "setOverlayAttributes"}));

    host.calls.clear();
    // A fresh value is stored, so that a second emptying would be noticed.
    settings.setString(CamSettingsData.name(), QStringLiteral("kept"));
    // The same entry is picked again and activated is sent once more. The size already stored is
    // 1, so the settings are kept and the camera is not restarted; only the overlay is refreshed.
    choose("webCamSizeMenu", 1);
    EXPECT_EQ(settings.get(CamSettingsData), "kept");
    EXPECT_EQ(host.calls, QStringList{"setOverlayAttributes"});
}

TEST_F(WebCamPaneTest, MovieSizeChangeDoesNotTouchCameraSettings) {
    settings.setAs<int>(WebCamGlobalEnabled, 1);
    // The movie size has its own key, and changing it must leave this value alone, unlike a change
    // of the main size.
    settings.setString(CamSettingsData.name(), QStringLiteral("kept"));
    choose("WebCamMovieSizeMenu", 2);
    EXPECT_EQ(settings.get(WebCamMovieSizeMenu), 2);
    EXPECT_EQ(settings.get(CamSettingsData), "kept");
}

TEST_F(WebCamPaneTest, SwitchingOffReleasesTheCameraAndOnOpensTheChosenOne) {
    // Stored before the pane is built, so the box starts checked and the first click switches off.
    settings.setAs<int>(WebCamGlobalEnabled, 1);
    settings.set(mySavedCamID, QStringLiteral("usb-cam-2"));
    auto* box = control<QCheckBox>("WebCamEnabledCB");
    box->click();
    EXPECT_FALSE(settings.get(WebCamGlobalEnabled));
    EXPECT_EQ(host.calls,
              (QStringList{"removeCaptureDevice", "setWebCamStatus(1)", "setOverlayAttributes"}));

    host.calls.clear();
    // Moves the menu to the first camera without sending activated. After the switch is turned on,
    // the stored identifier must be the menu's usb-cam-1 and no longer usb-cam-2.
    control<QComboBox>("WebCamCameraSelectorMenu")->setCurrentIndex(0);
    box->click();
    EXPECT_TRUE(settings.get(WebCamGlobalEnabled));
    EXPECT_EQ(settings.get(mySavedCamID), "usb-cam-1");
    EXPECT_EQ(host.calls, (QStringList{"run(NO)", "reconfigure(NO)", "setOverlayAttributes"}));
}

TEST_F(WebCamPaneTest, SwitchingOnWithNoCameraChosenKeepsTheSavedIdentifier) {
    // This identifier is not among the fixture's two devices, so the menu lists both but selects
    // none. Switching on then has no entry to take an identifier from, and must not overwrite the
    // saved one.
    settings.set(mySavedCamID, QStringLiteral("unplugged-cam"));
    pane();
    EXPECT_EQ(control<QComboBox>("WebCamCameraSelectorMenu")->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>("WebCamCameraSelectorMenu")->count(), 2);
    control<QCheckBox>("WebCamEnabledCB")->click();
    EXPECT_EQ(settings.get(mySavedCamID), "unplugged-cam");
}

TEST_F(WebCamPaneTest, CameraMenuListsTheDevicesAndSelectsTheSavedOne) {
    settings.set(mySavedCamID, QStringLiteral("usb-cam-2"));
    // control() builds the pane and with it the menu, so the saved identifier had to be stored
    // first.
    auto* menu = control<QComboBox>("WebCamCameraSelectorMenu");
    ASSERT_EQ(menu->count(), 2);
    EXPECT_EQ(menu->itemText(0), "Garden camera");
    EXPECT_EQ(menu->itemText(1), "Roof camera");
    EXPECT_EQ(menu->currentIndex(), 1);

    host.windowShown = true;
    choose("WebCamCameraSelectorMenu", 0);
    EXPECT_EQ(settings.get(mySavedCamID), "usb-cam-1");
    // The same restart as for a new main size, but without the overlay refresh at the end.
    EXPECT_EQ(host.calls, (QStringList{"doStop", "run(NO)", "reconfigure(NO)", "doPlay"}));
}

TEST_F(WebCamPaneTest, SourceIsStoredAsTextAndTellsTheController) {
    settings.setAs<int>(WebCamGlobalEnabled, 1);
    host.windowShown = true;
    struct Case {
        const char* row;
        const char* stored;
        QStringList calls;
    };
    // The camera row comes last, so each click really changes the source. Only the camera has its
    // settings button enabled and its preview visible.
    const Case cases[] = {
        {"webCamSourceLocalFile",
         "1",
         {"enableCameraSettingsButton(NO)", "reconfigure(NO)", "setPreviewVisible(NO)"}},
        {"webCamSourceRemote",
         "2",
         {"enableCameraSettingsButton(NO)", "reconfigure(NO)", "setPreviewVisible(NO)"}},
        {"webCamSourceCamera",
         "0",
         {"enableCameraSettingsButton(YES)", "reconfigure(NO)", "setPreviewVisible(YES)"}},
    };
    // Selects the second camera without a pick. The last row goes back to the camera source, after
    // which usb-cam-2 must be the stored identifier.
    control<QComboBox>("WebCamCameraSelectorMenu")->setCurrentIndex(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        host.calls.clear();
        control<QRadioButton>(c.row)->click();
        // The raw value is fetched to check its type, because a stored number 1 would also read as
        // "1".
        const QVariant stored = settings.objectForKey(webCamSource.name());
        EXPECT_EQ(stored.typeId(), QMetaType::QString);
        EXPECT_EQ(stored.toString(), QString::fromLatin1(c.stored));
        EXPECT_EQ(host.calls, c.calls);
    }
    EXPECT_EQ(settings.get(mySavedCamID), "usb-cam-2");
}

TEST_F(WebCamPaneTest, OlderBackEndKeepsTheCameraMenuDisabledAndStoresNoIdentifier) {
    // Set before the pane is built, so that the set-up already sees the older back-end.
    host.oldCode = true;
    settings.setAs<int>(WebCamGlobalEnabled, 1);
    // Starting from the local file makes the click on the camera source a real change.
    settings.setAs<QString>(webCamSource, QStringLiteral("1"));
    pane();
    control<QRadioButton>("webCamSourceCamera")->click();
    EXPECT_FALSE(enabled("WebCamCameraSelectorMenu"));
    // The menu stays empty although the fixture offers two devices, so there is no identifier to
    // store either.
    EXPECT_EQ(control<QComboBox>("WebCamCameraSelectorMenu")->count(), 0);
    EXPECT_FALSE(settings.hasStoredValue(mySavedCamID.name()));
    EXPECT_EQ(settings.get(webCamSource), 0);
}

TEST_F(WebCamPaneTest, LocalFileChooserStoresOnOkAndAlwaysReloadsTheFile) {
    settings.setAs<int>(WebCamGlobalEnabled, 1);
    settings.setAs<QString>(webCamSource, QStringLiteral("1"));
    // One answer for each of the two clicks: a path for the first, and nullopt for the cancelled
    // second.
    recorder.dialogs.chosen = {QStringLiteral("/pictures/view.tif"), std::nullopt};
    control<QPushButton>("sourceLocalFileButton")->click();
    EXPECT_EQ(settings.get(webcamLocalFilePath), "/pictures/view.tif");
    EXPECT_EQ(control<QLineEdit>("sourceLocalFilePath")->text(), "/pictures/view.tif");
    // first() needs a non-empty list, so the test stops here if the chooser was never opened.
    ASSERT_FALSE(recorder.dialogs.chooserSuffixes.isEmpty());
    EXPECT_EQ(recorder.dialogs.chooserSuffixes.first(), (QStringList{"jpg", "tif", "tiff"}));

    control<QPushButton>("sourceLocalFileButton")->click();  // cancelled
    EXPECT_EQ(settings.get(webcamLocalFilePath), "/pictures/view.tif");
    // One reload for each click: the cancelled one keeps the stored path but still asks for the
    // file to be read again.
    EXPECT_EQ(host.calls,
              (QStringList{"forceReloadFromDiskForLocalFile", "forceReloadFromDiskForLocalFile"}));
}

TEST_F(WebCamPaneTest, OptionsAreWrittenAtOnceWithTheCaptureRateByTag) {
    settings.setAs<int>(WebCamGlobalEnabled, 1);
    settings.setAs<int>(WebCamOverlayWeather, 1);
    // This call builds the pane, so the switch and the weather overlay had to be stored above it.
    EXPECT_TRUE(enabled("WCoverlayDeltasCB"));
    auto* rate = control<QComboBox>("CaptureRateMenu");
    // The entry is found by its data, not its position: the key must receive 60 itself and not the
    // row that holds it.
    choose("CaptureRateMenu", rate->findData(60));
    EXPECT_EQ(settings.get(MovieCaptureRateInSeconds), 60);
    auto* header = control<QLineEdit>("overlayHeaderText");
    header->setText(QStringLiteral("North view"));
    // Setting the text does not send editingFinished, so the end of editing is sent by hand.
    Q_EMIT header->editingFinished();
    EXPECT_EQ(settings.get(overlayHeaderText), "North view");
    // The box starts checked, so the click stores off and must disable the deltas box at once,
    // without a separate save.
    control<QCheckBox>("WCoverlayWeatherCB")->click();
    EXPECT_FALSE(settings.get(WebCamOverlayWeather));
    EXPECT_FALSE(enabled("WCoverlayDeltasCB"));
    control<QCheckBox>("WebCamStopsLaunch")->click();
    EXPECT_TRUE(settings.get(MissingWebCamStopsLaunch));
}

TEST_F(WebCamPaneTest, PreviewAndConnectButtonsReachTheController) {
    settings.setAs<int>(WebCamGlobalEnabled, 1);
    control<QPushButton>("webcamPreviewButton")->click();
    // The overlay must be brought up to date before the live picture is shown, while the connect
    // button below leads to runVideo alone.
    EXPECT_EQ(host.calls, (QStringList{"setOverlayAttributes", "showLiveVideo"}));
    host.calls.clear();
    control<QPushButton>("connectWebCamButton")->click();
    EXPECT_EQ(host.calls, QStringList{"runVideo"});
}

}  // namespace
