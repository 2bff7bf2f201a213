/*
 * Builds the two tabs of web page settings, moves values between their controls and the settings,
 * and passes the work itself (building, uploading, sheets) to the host. Controls are found by
 * object name, which ties the builders, the binding tables and the enabling rules together.
 * Loading fills the controls under the loading_ flag and then works out which are enabled; a
 * user's change runs a handler that writes settings and works the enabling out again. Page builds
 * are asked of the host, and their end comes back through clearGeneratingPages or
 * updateWithCustomWebStatus, which open the result.
 */
#include "ui/prefs/web/WebPagesPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/FTPAccounts.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/web/WebPaneHost.h"

// The help pages live in this static library; nothing else would pull them in.
static void registerWebResources() {
    // Q_INIT_RESOURCE has to be used outside any namespace, so this function stands before
    // qnd::prefs opens. The static initialiser runs once, however many panes are constructed.
    static const bool done = [] {
        Q_INIT_RESOURCE(web);
        return true;
    }();
    (void)done;
}

namespace qnd::prefs {

namespace {

using namespace qnd::setting;

// Names the widget and hands it back with its own type, so that creation and naming fit in one
// expression. The name is a lookup key for findChild, the binding tables and the name lists below;
// renaming a control means changing it in all of them.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

/// The rows handleWebOptions writes from its controls.
const char* const kWebOptionControls[] = {"enableBGCheckbox",
                                          "kicker",
                                          "checkUpdates",
                                          "FTPEnabled",
                                          "FTPLog",
                                          "webCamLocationMenu",
                                          "webCamEnabled",
                                          "FTPUploadRateMenu",
                                          "webPageMasterSwitch",
                                          "wpAddJournal",
                                          "wpJournalLocationMenu",
                                          "remoteWebCam",
                                          "remoteWebCamURL"};

/// The controls the master switch enables (step 1 of the rule).
const char* const kMasterControls[] = {
    "FTPEnabled",           "FTPUploadRateMenu",  "webPageDirectory", "webCamLocationMenu",
    "webCamEnabled",        "webPagesPathButton", "FTPDetailsButton", "enableBGCheckbox",
    "setBgButton",          "saveButton",         "webTestButton",    "wpAddJournal",
    "quillmoorWebDirectory"};

// A name that matches no child is passed over silently, so a misspelt entry in one of the lists
// shows up only as a control that does not change.
void enable(QWidget& pane, const char* name, bool on) {
    if (auto* w = pane.findChild<QWidget*>(QString::fromLatin1(name))) w->setEnabled(on);
}

// Starts idle and hidden; spin switches it on and off.
QProgressBar* spinner(QWidget* parent, const char* name) {
    auto* bar = named(new QProgressBar(parent), name);
    bar->setRange(0, 1);
    bar->setTextVisible(false);
    bar->setMaximumWidth(80);
    bar->setVisible(false);
    return bar;
}

// A range of 0 to 0 makes QProgressBar show its busy animation, as no percentage is known; 0 to 1
// ends it.
void spin(QProgressBar& bar, bool on) {
    bar.setRange(0, on ? 0 : 1);
    bar.setVisible(on);
}

}  // namespace

// The rows loaded together by loadSimplePages. Being listed here does not mean that
// handleWebOptions writes the row: it writes those named in kWebOptionControls, while the title,
// the notes, the background path and the FTP user are stored by their own methods.
BindingTable WebPagesPane::simpleBindings() {
    return {
        text("FTPUserNameText", FTPUser),
        text("wpTitleText", wpTitleText),
        text("wpLoc1Notes", wpLocNotes(1)),
        text("wpLoc2Notes", wpLocNotes(2)),
        text("wpLoc3Notes", wpLocNotes(3)),
        checkBox("webPageMasterSwitch", webPageMasterSwitch),
        checkBox("kicker", kicker),
        checkBox("checkUpdates", checkUpdates),
        checkBox("FTPEnabled", FTPEnabled),
        checkBox("FTPLog", FTPLog),
        menu("webCamLocationMenu", webCamLocationMenu),
        text("remoteWebCamURL", remoteWebCamURL),
        menu("FTPUploadRateMenu", FTPUploadRateMenu),
        checkBox("webCamEnabled", webCamEnabled),
        checkBox("remoteWebCam", remoteWebCam),
        checkBox("enableBGCheckbox", enableBGCheckbox),
        checkBox("wpAddJournal", wpAddJournal),
        menu("wpJournalLocationMenu", wpJournalLocationMenu),
        text("bgPathText", bgPathText),
    };
}

// NumberOFFTPThreadsMenu is a row of this table although its menu is built on the simple tab, so
// load and loadCustomWebPagesPrefs both treat it apart. The two menus bound by tag carry their
// value as item data, and their handlers store selectedTag to match.
BindingTable WebPagesPane::customBindings() {
    return {
        text("CustomWebPageHTMLPath", CustomWebPageHTMLPath),
        text("CustomWebPageImagesPath", CustomWebPageImagesPath),
        text("CustomWebPageSavePath1", CustomWebPageSavePath1),
        menuByTag("customWebUploadRateMenu", customWebUploadRateMenu),
        checkBox("CustomWebPagesEnabled", CustomWebPagesEnabled),
        checkBox("CustomWebPagesFTPEnabled", CustomWebPagesFTPEnabled),
        checkBox("customWebPagesSync", CustomWebPagesSync),
        text("CustomWebFTPUserNameText", CustomWebFTPUser),
        menuByTag("NumberOFFTPThreadsMenu", numberOfFTPThreads),
    };
}

// The temporary table lives until the loop ends, so its rows can be moved out instead of copied.
BindingTable WebPagesPane::bindings() {
    BindingTable all = simpleBindings();
    for (ControlBinding& row : customBindings()) all.push_back(std::move(row));
    return all;
}

// The context is moved into the base class, so code here and later must use ctx_ and not the
// emptied parameter. Both tabs are built before any load, because loading and enabling look for
// controls by name across the whole pane. The password writer is kept as a function member, which
// setFTPPrefs calls with the kind of account.
WebPagesPane::WebPagesPane(PaneContext ctx, WebPaneHost& host, QWidget* parent)
    : PrefsPane(std::move(ctx), parent), host_(host) {
    registerWebResources();
    writePassword_ = [](int kind, const QString& password) {
        return publish::writeFTPPassword(kind, password);
    };
    auto* tabs = new QTabWidget(this);
    auto* simple = new QWidget(tabs);
    auto* custom = new QWidget(tabs);
    buildSimpleTab(simple);
    buildCustomTab(custom);
    tabs->addTab(simple, tr("Web Pages"));
    tabs->addTab(custom, tr("Custom Web Pages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);
}

// The tag window is created without a parent, so Qt's ownership tree does not delete it along with
// the pane; it has to be deleted here.
WebPagesPane::~WebPagesPane() {
    detachControls();
    if (webTagWin_) delete webTagWin_.data();
}

QString WebPagesPane::title() const {
    return tr("Web");
}

// Creates the controls group by group and connects them at the end. Widgets that other methods
// need are kept in members, the rest are reached by object name.
void WebPagesPane::buildSimpleTab(QWidget* tab) {
    auto* outer = new QVBoxLayout(tab);

    auto* pages = new QGroupBox(tr("Web pages"), tab);
    auto* pagesForm = new QFormLayout(pages);
    masterSwitch_ = named(new QCheckBox(tr("Create web pages"), pages), "webPageMasterSwitch");
    pagesForm->addRow(masterSwitch_);
    webPageDirectory_ = named(new QLineEdit(pages), "webPageDirectory");
    webPageDirectory_->setReadOnly(true);
    auto* pathButton = named(new QPushButton(tr("Set..."), pages), "webPagesPathButton");
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(webPageDirectory_, 1);
    pathRow->addWidget(pathButton);
    pagesForm->addRow(tr("Web folder:"), pathRow);
    titleText_ = named(new QLineEdit(pages), "wpTitleText");
    pagesForm->addRow(tr("Title:"), titleText_);
    // Array index n belongs to location n + 1, in the object name as well as in the settings key.
    // Rich text is refused because the notes are stored with toPlainText. textChanged also fires
    // when the program sets the text, which is why loading has to hold loading_ while it fills
    // these fields.
    for (int n = 0; n < 3; ++n) {
        notes_[n] = new QTextEdit(pages);
        notes_[n]->setObjectName(QStringLiteral("wpLoc%1Notes").arg(n + 1));
        notes_[n]->setAcceptRichText(false);
        notes_[n]->setMinimumHeight(50);
        pagesForm->addRow(tr("Location %1 notes:").arg(n + 1), notes_[n]);
        connect(notes_[n], &QTextEdit::textChanged, this, &WebPagesPane::handleWebText);
    }
    auto* saveButton = named(new QPushButton(tr("Save Notes"), pages), "saveButton");
    auto* tagsButton = named(new QPushButton(tr("Web Tags..."), pages), "webTagsButton");
    auto* notesRow = new QHBoxLayout;
    notesRow->addWidget(saveButton);
    notesRow->addWidget(tagsButton);
    notesRow->addStretch();
    pagesForm->addRow(notesRow);

    addJournal_ = named(new QCheckBox(tr("Add the journal"), pages), "wpAddJournal");
    journalMenu_ = named(new QComboBox(pages), "wpJournalLocationMenu");
    // Index m stands for the set of locations whose bits make m + 1.
    for (int m = 0; m < kJournalSets; ++m) {
        // Bit 0 stands for location 1, bit 1 for location 2 and bit 2 for location 3. For m = 0
        // the set is 1, giving "Location 1"; for m = 2 it is 3, binary 011, giving "Locations 1 +
        // 2".
        QStringList names;
        for (int bit = 0; bit < 3; ++bit)
            if ((m + 1) & (1 << bit)) names << QString::number(bit + 1);
        journalMenu_->addItem(names.size() == 1
                                  ? tr("Location %1").arg(names.first())
                                  : tr("Locations %1").arg(names.join(QStringLiteral(" + "))));
    }
    auto* journalRow = new QHBoxLayout;
    journalRow->addWidget(addJournal_);
    journalRow->addWidget(journalMenu_, 1);
    pagesForm->addRow(journalRow);

    enableBG_ = named(new QCheckBox(tr("Background picture"), pages), "enableBGCheckbox");
    auto* bgPath = named(new QLineEdit(pages), "bgPathText");
    bgPath->setReadOnly(true);
    setBgButton_ = named(new QPushButton(tr("Choose..."), pages), "setBgButton");
    auto* bgRow = new QHBoxLayout;
    bgRow->addWidget(enableBG_);
    bgRow->addWidget(bgPath, 1);
    bgRow->addWidget(setBgButton_);
    pagesForm->addRow(bgRow);

    webCamEnabled_ =
        named(new QCheckBox(tr("Web cam picture on the page of"), pages), "webCamEnabled");
    auto* camMenu = named(new QComboBox(pages), "webCamLocationMenu");
    for (int n = 1; n <= 3; ++n) camMenu->addItem(tr("Location %1").arg(n));
    auto* camRow = new QHBoxLayout;
    camRow->addWidget(webCamEnabled_);
    camRow->addWidget(camMenu, 1);
    pagesForm->addRow(camRow);
    remoteWebCam_ = named(new QCheckBox(tr("Remote web cam picture:"), pages), "remoteWebCam");
    auto* remoteURL = named(new QLineEdit(pages), "remoteWebCamURL");
    auto* remoteRow = new QHBoxLayout;
    remoteRow->addWidget(remoteWebCam_);
    remoteRow->addWidget(remoteURL, 1);
    pagesForm->addRow(remoteRow);

    webTestButton_ = named(new QPushButton(tr("Test Web Pages Locally"), pages), "webTestButton");
    webGenProgress_ = spinner(pages, "webGenProgressIndicator");
    auto* directory = named(new QPushButton(tr("Submit to the Web Directory..."), pages),
                            "quillmoorWebDirectory");
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(webTestButton_);
    testRow->addWidget(webGenProgress_);
    testRow->addStretch();
    testRow->addWidget(directory);
    pagesForm->addRow(testRow);
    outer->addWidget(pages);

    auto* ftp = new QGroupBox(tr("Upload"), tab);
    auto* ftpForm = new QFormLayout(ftp);
    ftpEnabled_ = named(new QCheckBox(tr("Upload the pages by FTP"), ftp), "FTPEnabled");
    auto* ftpLog = named(new QCheckBox(tr("Log FTP activity"), ftp), "FTPLog");
    auto* ftpRow = new QHBoxLayout;
    ftpRow->addWidget(ftpEnabled_);
    ftpRow->addWidget(ftpLog);
    ftpForm->addRow(ftpRow);
    auto* rate = named(new QComboBox(ftp), "FTPUploadRateMenu");
    // These items carry no data, unlike those of the queue menu, so a choice is known by its
    // position alone. Keep the order, and add new rates at the end, or stored choices will mean
    // another interval.
    rate->addItems({tr("15 minutes"), tr("1 hour"), tr("2 hours"), tr("4 hours"), tr("6 hours"),
                    tr("12 hours"), tr("24 hours")});
    ftpForm->addRow(tr("Upload every:"), rate);
    auto* user = named(new QLineEdit(ftp), "FTPUserNameText");
    user->setReadOnly(true);
    auto* account = named(new QPushButton(tr("FTP Account..."), ftp), "FTPDetailsButton");
    auto* upload = named(new QPushButton(tr("Upload Now"), ftp), "uploadSimpleWebPagesButton");
    auto* userRow = new QHBoxLayout;
    userRow->addWidget(user, 1);
    userRow->addWidget(account);
    userRow->addWidget(upload);
    ftpForm->addRow(tr("FTP user:"), userRow);
    queueMenu_ = named(new QComboBox(ftp), "NumberOFFTPThreadsMenu");
    // The number serves as both the text and the item data; the data is what
    // handleNumberOfFTPThreads stores.
    for (int tag : kQueueTags) queueMenu_->addItem(QString::number(tag), tag);
    ftpForm->addRow(tr("FTP queues (from the next launch):"), queueMenu_);
    outer->addWidget(ftp);

    auto* program = new QGroupBox(tr("Program"), tab);
    auto* programRow = new QHBoxLayout(program);
    programRow->addWidget(named(new QCheckBox(tr("Check for updates"), program), "checkUpdates"));
    programRow->addWidget(named(new QCheckBox(tr("Relaunch QND if it quits"), program), "kicker"));
    programRow->addStretch();
    outer->addWidget(program);
    outer->addStretch();

    // Runs after all groups are built, since kicker and checkUpdates sit in the last one. The
    // signals chosen for check boxes and menus, clicked and activated, come from the user and not
    // from setChecked or setCurrentIndex, so loading values does not write them back. A new option
    // needs its name in kWebOptionControls and a row in simpleBindings; the connection then
    // follows from its widget type.
    for (const char* name : kWebOptionControls) {
        QWidget* w = tab->findChild<QWidget*>(QString::fromLatin1(name));
        if (auto* box = qobject_cast<QCheckBox*>(w))
            connect(box, &QCheckBox::clicked, this, &WebPagesPane::handleWebOptions);
        else if (auto* menu = qobject_cast<QComboBox*>(w))
            connect(menu, &QComboBox::activated, this, &WebPagesPane::handleWebOptions);
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            connect(line, &QLineEdit::editingFinished, this, &WebPagesPane::handleWebOptions);
    }
    connect(titleText_, &QLineEdit::editingFinished, this, &WebPagesPane::handleWebText);
    connect(saveButton, &QPushButton::clicked, this, &WebPagesPane::handleWebText);
    connect(tagsButton, &QPushButton::clicked, this, &WebPagesPane::displayWebTags);
    connect(webTestButton_, &QPushButton::clicked, this, &WebPagesPane::viewWebPages);
    connect(upload, &QPushButton::clicked, this, &WebPagesPane::updateSimpleWebPagesNow);
    connect(pathButton, &QPushButton::clicked, this, &WebPagesPane::setWebPagesPath);
    connect(setBgButton_, &QPushButton::clicked, this, &WebPagesPane::setBGImagePath);
    connect(account, &QPushButton::clicked, this, &WebPagesPane::handleWebAccount);
    connect(queueMenu_, &QComboBox::activated, this, &WebPagesPane::handleNumberOfFTPThreads);
    connect(directory, &QPushButton::clicked, this, &WebPagesPane::handleQuillmoorWebDirectory);
}

// Builds the second tab in the same way, with three folder rows made from parallel arrays.
void WebPagesPane::buildCustomTab(QWidget* tab) {
    auto* outer = new QVBoxLayout(tab);
    auto* box = new QGroupBox(tr("Custom web pages"), tab);
    auto* form = new QFormLayout(box);
    customEnabled_ =
        named(new QCheckBox(tr("Make custom web pages"), box), "CustomWebPagesEnabled");
    form->addRow(customEnabled_);
    // The position in these arrays is the index handed to setCustomWebPagesPath, whose own key and
    // field arrays use the same order: templates, pictures, output. Change the order in both
    // places or a button will set another row's folder.
    const char* fields[] = {"CustomWebPageHTMLPath", "CustomWebPageImagesPath",
                            "CustomWebPageSavePath1"};
    const char* buttons[] = {"CustomWebPagesSetHTMLButton", "CustomWebPagesSetImagesButton",
                             "CustomWebPagesSetOutputButton"};
    const QString labels[] = {tr("Templates folder:"), tr("Pictures folder:"),
                              tr("Output folder:")};
    for (int i = 0; i < 3; ++i) {
        auto* field = named(new QLineEdit(box), fields[i]);
        field->setReadOnly(true);
        auto* button = named(new QPushButton(tr("Set..."), box), buttons[i]);
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(button);
        form->addRow(labels[i], row);
        connect(button, &QPushButton::clicked, this, [this, i] { setCustomWebPagesPath(i); });
    }
    customRateMenu_ = named(new QComboBox(box), "customWebUploadRateMenu");
    // The item data is the interval in seconds and the text is derived from it by whole division:
    // 1800 would read "30 minutes" and 7200 "2 hour(s)".
    for (int seconds : kCustomRateTags)
        customRateMenu_->addItem(seconds < 3600 ? tr("%1 minutes").arg(seconds / 60)
                                                : tr("%1 hour(s)").arg(seconds / 3600),
                                 seconds);
    form->addRow(tr("Make the pages every:"), customRateMenu_);
    auto* sync = named(new QCheckBox(tr("Only after the next sample"), box), "customWebPagesSync");
    form->addRow(sync);
    auto* ftp =
        named(new QCheckBox(tr("Upload the pages by FTP"), box), "CustomWebPagesFTPEnabled");
    form->addRow(ftp);
    auto* user = named(new QLineEdit(box), "CustomWebFTPUserNameText");
    user->setReadOnly(true);
    auto* account =
        named(new QPushButton(tr("FTP Account..."), box), "CustomWebPagesEditFTPButton");
    auto* userRow = new QHBoxLayout;
    userRow->addWidget(user, 1);
    userRow->addWidget(account);
    form->addRow(tr("FTP user:"), userRow);
    customTestButton_ =
        named(new QPushButton(tr("Test Web Pages Locally"), box), "CustomWebPagesTestButton");
    customGenProgress_ = spinner(box, "customWebGenProgressIndicator");
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(customTestButton_);
    testRow->addWidget(customGenProgress_);
    testRow->addStretch();
    form->addRow(testRow);
    outer->addWidget(box);
    outer->addStretch();

    // The three check boxes and the rate menu share one handler, which stores all four values
    // whichever of them was changed.
    for (QCheckBox* b : {customEnabled_, sync, ftp})
        connect(b, &QCheckBox::clicked, this, &WebPagesPane::handleCustomWebPages);
    connect(customRateMenu_, &QComboBox::activated, this, &WebPagesPane::handleCustomWebPages);
    connect(account, &QPushButton::clicked, this, &WebPagesPane::customWebHandleWebAccount);
    connect(customTestButton_, &QPushButton::clicked, this,
            &WebPagesPane::processCustomWebPagesNow);
}

// Each tab's values belong to a load group of their own; other groups leave the pane as it is. The
// queue menu is loaded here with the custom group because loadCustomWebPagesPrefs skips its row.
// The table is held in a local variable since findBinding returns a pointer into it.
void WebPagesPane::load(LoadGroup group) {
    if (group == LoadGroup::WebPages) {
        loadSimplePages();
    } else if (group == LoadGroup::CwopCustomImagery) {
        loadCustomWebPagesPrefs();
        const BindingTable table = customBindings();
        if (const ControlBinding* row =
                findBinding(table, QStringLiteral("NumberOFFTPThreadsMenu")))
            loadControl(*this, *row, ctx_.settings);
    }
}

// The flag keeps the notes' textChanged signals from saving while the fields are still being
// filled. Enabling comes last, because enableWebOptions reads the check boxes that loadControls
// has just set.
void WebPagesPane::loadSimplePages() {
    loading_ = true;
    loadControls(*this, simpleBindings(), ctx_.settings);
    loading_ = false;
    loadWebNoteStrings();
    showWebFolder();
    checkEnableWebOptions();
    enableWebOptions(ctx_.settings.get(webPageMasterSwitch));
}

// Shows the folder the host reports, not the webPath setting directly. The field has no binding
// row, so it has to be refreshed here after a load or a new choice.
void WebPagesPane::showWebFolder() {
    webPageDirectory_->setText(host_.getWebPath());
}

// One changed control stores all the rows of kWebOptionControls, so the handler need not know its
// sender. The settings are then synchronized at once; if that fails, the failure is logged and the
// rest still runs. The launch or quit call follows any option change, not just a change of kicker,
// so the host gets repeated calls for the same state.
void WebPagesPane::handleWebOptions() {
    if (loading_) return;
    const BindingTable table = simpleBindings();
    for (const char* name : kWebOptionControls)
        if (const ControlBinding* row = findBinding(table, QString::fromLatin1(name)))
            saveControl(*this, *row, ctx_.settings);
    if (!ctx_.settings.synchronize())
        ctx_.log(
            tr("The web page settings could not be written to %1.").arg(ctx_.settings.filePath()));
    enableWebOptions(masterSwitch_->isChecked());
    if (ctx_.settings.get(kicker))
        host_.launchKicker();
    else
        host_.quitKicker();
}

// Serves the title, the Save Notes button and the text edits, which report each change of their
// text. Without the check, a load would destroy what it reads: clearing the first field would
// store an empty note before the stored one had been fetched.
void WebPagesPane::handleWebText() {
    if (loading_) return;
    saveWebNoteStrings();
}

// Stores the title and all three notes together, whichever was edited. The values are set without
// a synchronize call, unlike in handleWebOptions.
void WebPagesPane::saveWebNoteStrings() {
    ctx_.settings.set(wpTitleText, titleText_->text());
    for (int n = 0; n < 3; ++n) ctx_.settings.set(wpLocNotes(n + 1), notes_[n]->toPlainText());
}

// Sets loading_ itself, so it can be called outside loadSimplePages, and leaves it false on
// return. A caller that still needs the flag afterwards must set it again.
void WebPagesPane::loadWebNoteStrings() {
    loading_ = true;
    QFont font = this->font();
    font.setPointSize(12);
    for (int n = 0; n < 3; ++n) {
        notes_[n]->clear();
        notes_[n]->setFont(font);
        notes_[n]->setPlainText(ctx_.settings.get(wpLocNotes(n + 1)));
    }
    loading_ = false;
}

// The master switch is kept usable whatever its value; it is also absent from kMasterControls, as
// otherwise switching it off would leave no way to switch it on again.
void WebPagesPane::checkEnableWebOptions() {
    masterSwitch_->setEnabled(true);
}

// Works from the general to the particular, and the order matters: the list first gives its
// controls the master's state, then the narrower rules overwrite some of them. With the master on
// and FTPEnabled unchecked, FTPDetailsButton is enabled by the list and disabled again by the
// upload rule. The journal menu is not in the list, so the branch for master off has to disable
// it; setBgButton is in the list and needs nothing more there.
void WebPagesPane::enableWebOptions(bool masterOn) {
    for (const char* name : kMasterControls) enable(*this, name, masterOn);
    if (masterOn) {
        setBgButton_->setEnabled(enableBG_->isChecked());
        journalMenu_->setEnabled(addJournal_->isChecked());
    } else {
        journalMenu_->setEnabled(false);
    }
    const bool camera = masterOn && webCamEnabled_->isChecked();
    for (const char* name : {"webCamLocationMenu", "remoteWebCam", "remoteWebCamURL"})
        enable(*this, name, camera);
    const bool upload = masterOn && ftpEnabled_->isChecked();
    for (const char* name : {"FTPDetailsButton", "uploadSimpleWebPagesButton"})
        enable(*this, name, upload);
}

// Saves the title and notes first, so that the build can read the text now in the fields. The
// request flag is set before the host is called, so an end reported during that call would be
// noticed too; clearGeneratingPages consumes it.
void WebPagesPane::viewWebPages() {
    saveWebNoteStrings();
    // The pages are built on their worker; the page opens once it reports the end.
    viewRequested_ = true;
    host_.viewWebPages();
}

// Called when a requested build has ended. The folder is asked of the host at that moment, and a
// missing index.html is taken to mean that the build produced nothing.
void WebPagesPane::openBuiltIndex() {
    const QString index = QDir(host_.getWebPath()).filePath(QStringLiteral("index.html"));
    // What cannot be shown is told, not only logged: the user pressed the button and
    // waits for a browser.
    if (!QFileInfo::exists(index)) {
        const QString why =
            tr("The web pages were not made: %1 has no index.html.").arg(host_.getWebPath());
        ctx_.log(why);
        ctx_.dialogs.inform(tr("Test Web Pages Locally"), why, false);
        return;
    }
    if (ctx_.openUrl(QUrl::fromLocalFile(index))) return;
    ctx_.log(tr("%1 could not be opened.").arg(index));
    ctx_.dialogs.inform(
        tr("Test Web Pages Locally"),
        tr("No program to show the web pages could be started. Open %1 in a web browser.")
            .arg(index),
        false);
}

void WebPagesPane::updateSimpleWebPagesNow() {
    host_.uploadNow();
}

// A cancelled dialog gives no value and leaves the setting and the field untouched.
void WebPagesPane::setWebPagesPath() {
    const std::optional<QString> folder = ctx_.dialogs.chooseFolder();
    if (!folder) return;
    ctx_.settings.set(webPath, *folder);
    showWebFolder();
}

// The dialog starts in the folder of the present picture and offers JPEG files. The field is
// read-only and its row is not among those handleWebOptions writes, so both the setting and the
// shown text are updated here.
void WebPagesPane::setBGImagePath() {
    const std::optional<QString> file =
        ctx_.dialogs.chooseFile(QFileInfo(ctx_.settings.get(bgPathText)).absolutePath(),
                                {QStringLiteral("jpg"), QStringLiteral("jpeg")});
    if (!file) return;
    ctx_.settings.set(bgPathText, *file);
    if (auto* field = findChild<QLineEdit*>(QStringLiteral("bgPathText"))) field->setText(*file);
}

// The flag decides which account setFTPPrefs will write, so it is set before the sheet opens;
// customWebHandleWebAccount is the counterpart for the custom pages.
void WebPagesPane::handleWebAccount() {
    doingCustomWeb_ = false;
    host_.showFTPDetails(false);
}

// Stores the number held as item data, not the position in the menu.
void WebPagesPane::handleNumberOfFTPThreads() {
    ctx_.settings.set(numberOfFTPThreads, selectedTag(*queueMenu_));
}

void WebPagesPane::handleQuillmoorWebDirectory() {
    host_.showWebDirectory();
}

// The window is made at the first call and then reused: closing it merely hides it, since it is
// not set to delete itself on close. Its two pages come from the resources that the constructor
// registered.
void WebPagesPane::displayWebTags() {
    if (!webTagWin_) {
        auto* win = new QWidget(nullptr, Qt::Window);
        win->setObjectName(QStringLiteral("webTagWin"));
        win->setWindowTitle(tr("Web Page Tags"));
        auto* tabs = new QTabWidget(win);
        auto* simple = named(new QTextBrowser(tabs), "webTagTextField");
        auto* custom = named(new QTextBrowser(tabs), "webTagHelpTextField");
        simple->setSource(QUrl(QStringLiteral("qrc:/qnd/prefs/web/QNDTags.html")));
        custom->setSource(QUrl(QStringLiteral("qrc:/qnd/prefs/web/CustomWebHelp.html")));
        tabs->addTab(simple, tr("Simple pages"));
        tabs->addTab(custom, tr("Custom pages"));
        auto* layout = new QVBoxLayout(win);
        layout->addWidget(tabs);
        win->resize(640, 560);
        webTagWin_ = win;
    }
    webTagWin_->show();
    webTagWin_->raise();
    webTagWin_->activateWindow();
}

// Stores the rate and the three check boxes, then loads the tab again, which also brings the
// enabled states in line with the new value of CustomWebPagesEnabled.
void WebPagesPane::handleCustomWebPages() {
    if (loading_) return;
    ctx_.settings.set(customWebUploadRateMenu, selectedTag(*customRateMenu_));
    const BindingTable table = customBindings();
    for (const char* name :
         {"CustomWebPagesEnabled", "CustomWebPagesFTPEnabled", "customWebPagesSync"})
        if (const ControlBinding* row = findBinding(table, QString::fromLatin1(name)))
            saveControl(*this, *row, ctx_.settings);
    loadCustomWebPagesPrefs();
}

// Skips the queue menu, which sits on the other tab and is loaded by load. The enabled states are
// taken from the stored setting, not from the check box, so callers must store a change before
// calling this. CustomWebPagesEnabled itself is not in the list and stays usable when the feature
// is off.
void WebPagesPane::loadCustomWebPagesPrefs() {
    loading_ = true;
    const BindingTable table = customBindings();
    for (const ControlBinding& row : table)
        if (row.control != QLatin1String("NumberOFFTPThreadsMenu"))
            loadControl(*this, row, ctx_.settings);
    loading_ = false;
    const bool on = ctx_.settings.get(CustomWebPagesEnabled);
    for (const char* name :
         {"CustomWebPagesSetHTMLButton", "CustomWebPagesSetImagesButton",
          "CustomWebPagesSetOutputButton", "customWebUploadRateMenu", "CustomWebPagesFTPEnabled"})
        enable(*this, name, on);
}

// The index is that of the folder row: 0 templates, 1 pictures, 2 output. Other values are
// ignored, which keeps the array accesses below within bounds.
void WebPagesPane::setCustomWebPagesPath(int which) {
    static const setting::Key<QString> keys[] = {CustomWebPageHTMLPath, CustomWebPageImagesPath,
                                                 CustomWebPageSavePath1};
    static const char* const fields[] = {"CustomWebPageHTMLPath", "CustomWebPageImagesPath",
                                         "CustomWebPageSavePath1"};
    if (which < 0 || which > 2) return;
    const std::optional<QString> folder = ctx_.dialogs.chooseFolder();
    if (!folder) return;
    ctx_.settings.set(keys[which], *folder);
    if (auto* field = findChild<QLineEdit*>(QString::fromLatin1(fields[which])))
        field->setText(*folder);
}

void WebPagesPane::customWebHandleWebAccount() {
    doingCustomWeb_ = true;
    host_.showFTPDetails(true);
}

void WebPagesPane::processCustomWebPagesNow() {
    host_.processCustomWebPagesNow();
}

// Stores the account entered in the FTP sheet, for the pages chosen by doingCustomWeb_. The flag
// is read once at the start, so user name, address and password go to the same account. The first
// two are settings and stay stored even if the password cannot be; that failure is logged, shown
// to the user and returned to the caller.
SecretResult WebPagesPane::setFTPPrefs(const QString& user, const QString& password,
                                       const QString& url) {
    const bool custom = doingCustomWeb_;
    ctx_.settings.set(custom ? CustomWebFTPUser : FTPUser, user);
    ctx_.settings.set(custom ? CustomWebFTPURL : FTPURL, url);
    if (!ctx_.settings.synchronize())
        ctx_.log(tr("The FTP account could not be written to %1.").arg(ctx_.settings.filePath()));
    // The password goes through its own writer, under the kind of its account, and is not put into
    // the settings.
    SecretResult stored =
        writePassword_(custom ? publish::kCustomPagesKind : publish::kSimplePagesKind, password);
    if (!stored.ok) {
        const QString which = custom ? tr("custom web pages") : tr("web pages");
        const QString text =
            tr("The password of the %1' FTP account was not stored: %2").arg(which, stored.error);
        ctx_.log(text);
        ctx_.dialogs.inform(tr("FTP Password"), text, true);
    }
    if (custom) {
        loadCustomWebPagesPrefs();
        // The sheet stays on the custom account until its password is stored.
        if (stored.ok) doingCustomWeb_ = false;
    } else if (window_) {
        // With a window present the whole window is reloaded; without one, the pane refreshes its
        // own simple tab so that the new user name shows.
        window_->reloadWindow();
    } else {
        loadSimplePages();
    }
    return stored;
}

// Status 0 marks the start of a custom build and 1 its end; other values change nothing. The test
// button is disabled while a build runs, and the written pages are opened at the end.
void WebPagesPane::updateWithCustomWebStatus(int status) {
    if (status == 0) {
        spin(*customGenProgress_, true);
        customTestButton_->setEnabled(false);
        customTestButton_->setText(tr("Creating..."));
    } else if (status == 1) {
        spin(*customGenProgress_, false);
        customTestButton_->setEnabled(true);
        customTestButton_->setText(tr("Test Web Pages Locally"));
        openWrittenCustomPages();
    }
}

// Only what this run wrote is opened, never whatever else lies in the folder, and
// never a program: the output folder is the user's to fill, and opening a file
// there "with the default application" would run an executable.
void WebPagesPane::openWrittenCustomPages() {
    const QString folder = ctx_.settings.get(CustomWebPageSavePath1);
    if (folder.isEmpty()) return;
    const QDir root(folder);
    QStringList notOpened;
    for (const QString& path : host_.customWebPagesWritten()) {
        const QFileInfo info(root.absoluteFilePath(path));
        // The path relative to the output folder shows whether a file lies inside it. For a folder
        // /out, "../a.html" resolves to /a.html and comes back as "../a.html", so its leading dot
        // rules it out; hidden files at the top of the folder are skipped by the same test. An
        // absolute result means that no relative path exists, as between two Windows drives.
        const QString relative = root.relativeFilePath(info.absoluteFilePath());
        if (relative.startsWith(QLatin1Char('.')) || QDir::isAbsolutePath(relative)) continue;
        // Entries that no longer exist, are folders or can be executed are left out without a
        // message; just a failed attempt to open a page is collected for the user.
        if (!info.isFile() || info.isExecutable()) continue;
        if (relative.endsWith(QLatin1String(".jpg"))) continue;
        if (ctx_.openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))) continue;
        ctx_.log(tr("%1 could not be opened.").arg(info.absoluteFilePath()));
        notOpened.append(info.absoluteFilePath());
    }
    // One message for all of them: without a browser every page fails alike.
    if (!notOpened.isEmpty()) {
        ctx_.dialogs.inform(tr("Test Web Pages Locally"),
                            tr("No program to show the custom web pages could be started. "
                               "Open them in a web browser:\n%1")
                                .arg(notOpened.join(QLatin1Char('\n'))),
                            false);
    }
}

// Disables the test button, so that it cannot request a second build during the first.
// clearGeneratingPages must follow, or the button stays disabled.
void WebPagesPane::setGeneratingPages() {
    spin(*webGenProgress_, true);
    webTestButton_->setEnabled(false);
    webTestButton_->setText(tr("Creating..."));
}

// Restores the button after any build, but opens the index only if viewWebPages asked for it. The
// request is cleared before opening, because openBuiltIndex may show a dialog, and one request
// should open the page once.
void WebPagesPane::clearGeneratingPages() {
    spin(*webGenProgress_, false);
    webTestButton_->setEnabled(true);
    webTestButton_->setText(tr("Test Web Pages Locally"));
    if (viewRequested_) {
        viewRequested_ = false;
        openBuiltIndex();
    }
}

}  // namespace qnd::prefs
