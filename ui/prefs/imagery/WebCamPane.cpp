/*
 * Builds the web cam page from named widgets and keeps the page, the settings and the web cam
 * controller in step. The handlers for the options, the source and the camera write the setting
 * concerned before they tell the host to restart or reconfigure, so the host can work from the new
 * value. setupWebCamOptions is the way back: it loads the bound controls from the settings and
 * works out which of them are enabled, leaving the source rows to updateWebCamSourceWidgets. The
 * camera menu and devices_ are filled together, so an index into one is an index into the other.
 */
#include "ui/prefs/imagery/WebCamPane.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "ui/prefs/binding/BoundControls.h"

namespace qnd::prefs {

using namespace qnd::setting;

namespace {

// Hands the widget back so that it can be created, named and placed in one expression. The name is
// what bindings(), enabledWithWebCam() and enableHere look the widget up by; a name that matches
// none is skipped silently, so a misspelling shows up as a control that does nothing.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

/// The rows handleWebCamOptions writes in its second step, in order.
const char* const kOptionRows[] = {"WebCamMovieSizeMenu",
                                   "overlayHeaderText",
                                   "sourceRemoteFileURL",
                                   "CaptureRateMenu",
                                   "enableMovieCB",
                                   "enable_historical_photosCB",
                                   "enable_historical_moviesCB",
                                   "WCoverlayWeatherCB",
                                   "WCoverlayDeltasCB",
                                   "WCoverlayTimeCB",
                                   "WebCamUseOldCodeCB"};

// These controls are not children of this pane, so they are reached through enableOther and the
// window, not through findChild.
const char* const kWeatherServiceCamera[] = {"wundergroundCameraID", "wundergroundCameraUpdateRate",
                                             "wundergroundCameraUpdateStepper",
                                             "wundergroundCameraEnabledCB"};

}  // namespace

// Pairs each control's object name with its setting. A new row is loaded and connected without
// further work, but its value is stored only if handleWebCamOptions names it too, in kOptionRows
// or in a store call of its own; otherwise the reload at the end of that method puts the old value
// back. sourceLocalFilePath is here for loading and is written by handleWebcamLocalFileLocation
// instead.
BindingTable WebCamPane::bindings() {
    return {
        checkBox("WebCamEnabledCB", WebCamGlobalEnabled),
        text("sourceLocalFilePath", webcamLocalFilePath),
        text("sourceRemoteFileURL", webcamRemoteFileURL),
        menu("webCamSizeMenu", webCamSizeMenu),
        menu("WebCamMovieSizeMenu", WebCamMovieSizeMenu),
        text("overlayHeaderText", overlayHeaderText),
        checkBox("WCoverlayWeatherCB", WebCamOverlayWeather),
        checkBox("WCoverlayDeltasCB", WCoverlayDeltasCB),
        checkBox("WCoverlayTimeCB", WebCamOverlayTime),
        menuByTag("CaptureRateMenu", MovieCaptureRateInSeconds),
        checkBox("enableMovieCB", EnableMovie),
        checkBox("enable_historical_photosCB", EnableHistoricalImages),
        checkBox("enable_historical_moviesCB", EnableHistoricalMovies),
        checkBox("WebCamUseOldCodeCB", WebCamUseOldCodeCB),
        checkBox("WebCamLog", WebCamLog),
        checkBox("WebCamStopsLaunch", MissingWebCamStopsLaunch),
    };
}

// The list holds the group box webCamSource as well as single controls. Disabling a group box in
// Qt disables its children too, so the radio buttons need no entries of their own.
const QStringList& WebCamPane::enabledWithWebCam() {
    static const QStringList names = {"overlayHeaderText",
                                      "WebCamCameraSelectorMenu",
                                      "CaptureRateMenu",
                                      "enable_historical_photosCB",
                                      "enable_historical_moviesCB",
                                      "WCoverlayWeatherCB",
                                      "WCoverlayTimeCB",
                                      "enableMovieCB",
                                      "WebCamMovieSizeMenu",
                                      "WebCamLog",
                                      "webCamSource",
                                      "webCamSizeMenu",
                                      "WebCamUseOldCodeCB",
                                      "WCoverlayDeltasCB"};
    return names;
}

WebCamPane::WebCamPane(PaneContext ctx, WebCamPaneHost& host, QWidget* parent)
    : PrefsPane(std::move(ctx), parent), host_(host) {
    auto* outer = new QVBoxLayout(this);
    enabled_ = named(new QCheckBox(tr("Web cam on"), this), "WebCamEnabledCB");
    outer->addWidget(enabled_);

    auto* sourceBox = named(new QGroupBox(tr("Picture source"), this), "webCamSource");
    auto* sourceGrid = new QGridLayout(sourceBox);
    source_ = new QButtonGroup(this);
    const char* rowNames[] = {"webCamSourceCamera", "webCamSourceLocalFile", "webCamSourceRemote"};
    const QString rowTitles[] = {tr("Camera:"), tr("Local picture file:"),
                                 tr("Remote picture address:")};
    // The row number serves three purposes: the button's id in the group, its grid row, and the
    // value stored in webCamSource (0 camera, 1 local file, 2 remote address). Reordering the rows
    // would change the meaning of stored settings.
    for (int row = 0; row < 3; ++row) {
        auto* radio = named(new QRadioButton(rowTitles[row], sourceBox), rowNames[row]);
        source_->addButton(radio, row);
        sourceGrid->addWidget(radio, row, 0);
    }
    cameraMenu_ = named(new QComboBox(sourceBox), "WebCamCameraSelectorMenu");
    sourceGrid->addWidget(cameraMenu_, 0, 1, 1, 2);
    localPath_ = named(new QLineEdit(sourceBox), "sourceLocalFilePath");
    // The path changes through the Choose button alone, which is why the connection loop below
    // passes this field over.
    localPath_->setReadOnly(true);
    auto* localButton = named(new QPushButton(tr("Choose..."), sourceBox), "sourceLocalFileButton");
    sourceGrid->addWidget(localPath_, 1, 1);
    sourceGrid->addWidget(localButton, 1, 2);
    auto* remote = named(new QLineEdit(sourceBox), "sourceRemoteFileURL");
    sourceGrid->addWidget(remote, 2, 1, 1, 2);
    sourceGrid->setColumnStretch(1, 1);
    outer->addWidget(sourceBox);

    auto* picture = new QGroupBox(tr("Picture and movie"), this);
    auto* form = new QFormLayout(picture);
    const QStringList sizes = {tr("320 x 240"), tr("640 x 480"), tr("800 x 600"), tr("1280 x 720")};
    sizeMenu_ = named(new QComboBox(picture), "webCamSizeMenu");
    sizeMenu_->addItems(sizes);
    form->addRow(tr("Picture size:"), sizeMenu_);
    auto* movieSize = named(new QComboBox(picture), "WebCamMovieSizeMenu");
    movieSize->addItems(sizes);
    form->addRow(tr("Movie size:"), movieSize);
    captureRate_ = named(new QComboBox(picture), "CaptureRateMenu");
    // The seconds go in as the item's data, beside the visible text, because this menu is bound by
    // tag and not by position. The item "every 30 seconds", for example, carries 30 although its
    // index is 2.
    for (int seconds : kCaptureRateTags)
        captureRate_->addItem(tr("every %1 seconds").arg(seconds), seconds);
    form->addRow(tr("Movie frames:"), captureRate_);
    form->addRow(named(new QCheckBox(tr("Make the daily movie"), picture), "enableMovieCB"));
    form->addRow(named(new QCheckBox(tr("Keep the pictures of the last 24 hours"), picture),
                       "enable_historical_photosCB"));
    form->addRow(named(new QCheckBox(tr("Archive each day's movies"), picture),
                       "enable_historical_moviesCB"));
    outer->addWidget(picture);

    auto* overlay = new QGroupBox(tr("Overlay"), this);
    auto* overlayForm = new QFormLayout(overlay);
    overlayForm->addRow(tr("Header:"), named(new QLineEdit(overlay), "overlayHeaderText"));
    auto* overlayRow = new QHBoxLayout;
    overlayRow->addWidget(named(new QCheckBox(tr("Weather"), overlay), "WCoverlayWeatherCB"));
    overlayRow->addWidget(
        named(new QCheckBox(tr("One-hour changes"), overlay), "WCoverlayDeltasCB"));
    overlayRow->addWidget(named(new QCheckBox(tr("Date and time"), overlay), "WCoverlayTimeCB"));
    overlayRow->addStretch();
    overlayForm->addRow(overlayRow);
    outer->addWidget(overlay);

    auto* misc = new QGroupBox(tr("Options"), this);
    auto* miscLayout = new QVBoxLayout(misc);
    miscLayout->addWidget(
        named(new QCheckBox(tr("Use the older capture code (from the next launch)"), misc),
              "WebCamUseOldCodeCB"));
    miscLayout->addWidget(named(new QCheckBox(tr("Log web cam activity"), misc), "WebCamLog"));
    miscLayout->addWidget(
        named(new QCheckBox(tr("A missing camera stops the launch"), misc), "WebCamStopsLaunch"));
    auto* buttons = new QHBoxLayout;
    auto* preview = named(new QPushButton(tr("Preview"), misc), "webcamPreviewButton");
    auto* reconnect = named(new QPushButton(tr("Connect Web Cam"), misc), "connectWebCamButton");
    buttons->addWidget(preview);
    buttons->addWidget(reconnect);
    buttons->addStretch();
    miscLayout->addLayout(buttons);
    outer->addWidget(misc);
    outer->addStretch();

    // Connects the bound controls to the one options handler. clicked, activated and
    // editingFinished come from the user's actions and not from setChecked or setCurrentIndex, so
    // loading the controls from the settings does not start the handler again. This must follow
    // the creation of the widgets, since findChild sees just those that already exist.
    for (const ControlBinding& row : bindings()) {
        QWidget* w = findChild<QWidget*>(row.control);
        if (w == localPath_) continue;
        if (auto* box = qobject_cast<QCheckBox*>(w))
            connect(box, &QCheckBox::clicked, this, &WebCamPane::handleWebCamOptions);
        else if (auto* menu = qobject_cast<QComboBox*>(w))
            connect(menu, &QComboBox::activated, this, &WebCamPane::handleWebCamOptions);
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            connect(line, &QLineEdit::editingFinished, this, &WebCamPane::handleWebCamOptions);
    }
    // idClicked is likewise not sent when updateWebCamSourceWidgets checks a button from code, so
    // showing the stored source does not reconfigure the web cam.
    connect(source_, &QButtonGroup::idClicked, this, &WebCamPane::handleWebCamSource);
    connect(cameraMenu_, &QComboBox::activated, this, &WebCamPane::handleWebCamSelect);
    connect(localButton, &QPushButton::clicked, this, &WebCamPane::handleWebcamLocalFileLocation);
    connect(preview, &QPushButton::clicked, this, &WebCamPane::webcamPreview);
    connect(reconnect, &QPushButton::clicked, this, &WebCamPane::connectWebCam);
}

WebCamPane::~WebCamPane() {
    // Done here because the child widgets are deleted later, by the base class's destructor, when
    // this class's own members are already gone.
    detachControls();
}

QString WebCamPane::title() const {
    return tr("Web Cam");
}

void WebCamPane::save(SaveStep step) {
    // There is nothing left to write at this step, as the handlers store changes when they happen;
    // the controls are brought back in line with the settings.
    if (step == SaveStep::WebCam) setupWebCamOptions();
}

void WebCamPane::setUp(SetUpStep step) {
    if (step == SetUpStep::WebCam) setupWebCamOptions();
}

void WebCamPane::handleWebCamOptions() {
    // Runs for a change of whichever bound control and stores the whole table, not just the
    // control that changed. The order matters: the size comes first because a new size restarts
    // the web cam, the options come next, and the master switch follows so that a web cam being
    // switched on starts with the options already stored.
    Defaults& s = ctx_.settings;
    const BindingTable table = bindings();
    auto store = [&](const char* name) {
        if (const ControlBinding* row = findBinding(table, QString::fromLatin1(name)))
            saveControl(*this, *row, s);
    };
    // doPlay is left out while the web cam window is hidden. pauseFirst is for a web cam that may
    // be running; one that has just been switched on has nothing to pause.
    auto restart = [this](bool pauseFirst) {
        if (pauseFirst) host_.doStop();
        host_.run(false);
        host_.reconfigure(false);
        if (host_.isWebCamWindowShown()) host_.doPlay();
    };

    // The old value has to be read before the store, as the comparison below is the only sign that
    // the size changed. Going from 640 x 480 to 800 x 600, for instance, compares 1 with 2 and
    // restarts; ticking an overlay box compares 1 with 1 and does not.
    const int oldSize = s.get(webCamSizeMenu);
    store("webCamSizeMenu");
    if (s.get(webCamSizeMenu) != oldSize) {
        // The older back-end's camera settings belong to the old size.
        s.set(CamSettingsData, QString());
        restart(true);
    }

    for (const char* name : kOptionRows) store(name);

    // Start and release hang on the change of the switch, not on its state. Without the earlier
    // value, each later option change would start the web cam again or release the camera again.
    const bool wasOn = s.get(WebCamGlobalEnabled);
    store("WebCamEnabledCB");
    const bool isOn = s.get(WebCamGlobalEnabled);
    if (isOn && !wasOn) {
        // The menu may show no camera (index -1) when the saved one is unplugged. The range check
        // then leaves the saved identifier alone.
        if (!host_.useOldWebCamCode() && cameraMenu_->currentIndex() >= 0 &&
            cameraMenu_->currentIndex() < devices_.size())
            s.set(mySavedCamID, devices_[cameraMenu_->currentIndex()].uniqueId);
        restart(false);
    } else if (!isOn && wasOn) {
        host_.removeCaptureDevice();
        host_.setWebCamStatus(1);
    }

    store("WebCamLog");
    store("WebCamStopsLaunch");

    // Comes after the overlay header and check boxes are stored, since the host re-reads those
    // settings here.
    host_.setOverlayAttributes();
    setupWebCamOptions();
}

void WebCamPane::setupWebCamOptions() {
    // The loop in the "on" branch enables the whole list first and the calls after it narrow the
    // result, so they must stay in that order. The one-hour changes depend on the weather overlay,
    // and the camera menu and picture size depend on the source. With the web cam off, the
    // address, path and Choose button are disabled by name, because enabledWithWebCam does not
    // list them.
    if (ctx_.settings.get(webCamSource) == 0) setupWebCamSelectMenu();
    loadControls(*this, bindings(), ctx_.settings);

    const bool on = ctx_.settings.get(WebCamGlobalEnabled);
    if (on) {
        for (const QString& name : enabledWithWebCam())
            enableHere(name.toLatin1().constData(), true);
        cameraMenu_->setEnabled(!host_.useOldWebCamCode());
        for (const char* name : kWeatherServiceCamera) enableOther(name, true);
        enableHere("WCoverlayDeltasCB", ctx_.settings.get(WebCamOverlayWeather));
        updateWebCamSourceWidgets();
    } else {
        for (const QString& name : enabledWithWebCam())
            enableHere(name.toLatin1().constData(), false);
        for (const char* name : kWeatherServiceCamera) enableOther(name, false);
        for (const char* name :
             {"sourceRemoteFileURL", "sourceLocalFilePath", "sourceLocalFileButton"})
            enableHere(name, false);
    }
    // Both size settings hold the item's position in the menu: 0 is 320 x 240 and 3 is 1280 x 720.
    // Changing the order of the sizes would therefore change what stored values mean.
    sizeMenu_->setCurrentIndex(ctx_.settings.get(webCamSizeMenu));
    if (auto* movie = findChild<QComboBox*>(QStringLiteral("WebCamMovieSizeMenu")))
        movie->setCurrentIndex(ctx_.settings.get(WebCamMovieSizeMenu));
}

void WebCamPane::updateWebCamSourceWidgets() {
    const int source = ctx_.settings.get(webCamSource);
    // A stored source outside 0..2 matches no row, so the widgets stay as they are.
    if (source < 0 || source > 2) return;
    if (QAbstractButton* row = source_->button(source)) row->setChecked(true);
    if (source == 0) {
        const bool capture = !host_.useOldWebCamCode();
        if (capture) setupWebCamSelectMenu();
        cameraMenu_->setEnabled(capture);
    } else {
        cameraMenu_->setEnabled(false);
    }
    enableHere("sourceLocalFileButton", source == 1);
    enableHere("sourceLocalFilePath", source == 1);
    enableHere("sourceRemoteFileURL", source == 2);
    // Overrides the general enabling in setupWebCamOptions: the picture size can be chosen for a
    // camera, not for a file or an address.
    sizeMenu_->setEnabled(source == 0);
}

void WebCamPane::handleWebCamSource(int row) {
    if (row < 0 || row > 2) return;
    if (row == 0) {
        // The source is stored as text, "0" to "2", though it is read back as a number elsewhere
        // in this pane. It has to be in the settings before reconfigure, which reopens the picture
        // source.
        ctx_.settings.setAs<QString>(webCamSource, QStringLiteral("0"));
        if (!host_.useOldWebCamCode() && cameraMenu_->currentIndex() >= 0 &&
            cameraMenu_->currentIndex() < devices_.size())
            ctx_.settings.set(mySavedCamID, devices_[cameraMenu_->currentIndex()].uniqueId);
        host_.enableCameraSettingsButton(true);
        host_.reconfigure(false);
        if (host_.isWebCamWindowShown()) host_.setPreviewVisible(true);
    } else {
        host_.enableCameraSettingsButton(false);
        ctx_.settings.setAs<QString>(webCamSource, QString::number(row));
        host_.reconfigure(false);
        // The window's live preview belongs to the camera source, so it is hidden for a file or an
        // address and shown again in the branch above.
        if (host_.isWebCamWindowShown()) host_.setPreviewVisible(false);
    }
    updateWebCamSourceWidgets();
}

void WebCamPane::setupWebCamSelectMenu() {
    // With the older back-end the menu is not filled and devices_ stays as it was, which is why
    // the handlers test for that back-end before they use a menu index.
    if (host_.useOldWebCamCode()) return;
    devices_ = host_.cameras();
    cameraMenu_->clear();
    for (const WebCamPaneHost::Camera& camera : devices_) cameraMenu_->addItem(camera.displayName);
    // A camera that is not connected now is simply not listed; the saved identifier
    // is kept for when it comes back.
    const QString saved = ctx_.settings.get(mySavedCamID);
    // Adding items to an empty combo box selects the first one. Setting -1 when no identifier
    // matches clears that selection, so that a camera the user did not choose is neither shown as
    // chosen nor saved by handleWebCamOptions.
    int chosen = -1;
    for (int i = 0; i < devices_.size(); ++i) {
        if (devices_[i].uniqueId == saved) {
            chosen = i;
            break;
        }
    }
    cameraMenu_->setCurrentIndex(chosen);
}

void WebCamPane::handleWebCamSelect() {
    if (host_.useOldWebCamCode()) return;
    // activated is sent even when the user picks the item already shown, so choosing the same
    // camera again restarts it too.
    const int index = cameraMenu_->currentIndex();
    if (index < 0 || index >= devices_.size()) return;
    ctx_.settings.set(mySavedCamID, devices_[index].uniqueId);
    host_.doStop();
    host_.run(false);
    host_.reconfigure(false);
    if (host_.isWebCamWindowShown()) host_.doPlay();
}

void WebCamPane::handleWebcamLocalFileLocation() {
    // The dialog starts in the folder of the present file. The reload below runs after a cancel as
    // well, and then re-reads the file already set.
    const std::optional<QString> file = ctx_.dialogs.chooseFile(
        QFileInfo(ctx_.settings.get(webcamLocalFilePath)).absolutePath(),
        {QStringLiteral("jpg"), QStringLiteral("tif"), QStringLiteral("tiff")});
    if (file) {
        ctx_.settings.set(webcamLocalFilePath, *file);
        localPath_->setText(*file);
    }
    host_.forceReloadFromDiskForLocalFile();
}

void WebCamPane::webcamPreview() {
    // Stores what the controls show before the window opens, including a text field whose editing
    // has not been finished yet.
    handleWebCamOptions();
    host_.showLiveVideo();
}

void WebCamPane::connectWebCam() {
    host_.runVideo();
    // Refreshes the page after the start; with the camera as source this also lists the cameras
    // again, so one plugged in since then appears.
    setupWebCamOptions();
}

void WebCamPane::enableHere(const char* name, bool on) {
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->setEnabled(on);
}

void WebCamPane::enableOther(const char* name, bool on) {
    // The pane can exist without a window, and then there is no other pane's control to reach.
    if (!window_) return;
    if (QWidget* w = window_->control(QString::fromLatin1(name))) w->setEnabled(on);
}

}  // namespace qnd::prefs
