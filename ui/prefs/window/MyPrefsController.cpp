/*
 * Puts the preference panes into the tabs of one window and moves settings through them in two
 * passes: a load pass when the window is built or reloaded, and a save pass when it closes. Both
 * passes go step by step, and each step reaches every pane before the next one starts, so panes
 * can rely on that order across tabs. The window also forwards progress reports to whichever
 * target is set for them, and reads and stores the two FTP passwords through the secret store
 * rather than the settings.
 */
#include "ui/prefs/window/MyPrefsController.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WindowPlacement.h"
#include "publish/ftp/FTPAccounts.h"
#include "ui/prefs/controls/SecretField.h"
#include "ui/prefs/window/GeneralPane.h"
#include "ui/prefs/window/PrefsFrameHost.h"

namespace qnd::prefs {

// The general pane is built from ctx_, not from the parameter, which has been moved from by then.
// It always takes the first tab; the panes passed in follow in their given order.
MyPrefsController::MyPrefsController(PaneContext context, PrefsFrameHost& host,
                                     std::vector<std::unique_ptr<PrefsPane>> panes,
                                     PrefsRouteTargets routes, const SecretStore& secrets)
    : QWidget(nullptr),
      ctx_(std::move(context)),
      host_(host),
      routes_(routes),
      secrets_(secrets),
      tabs_(new QTabWidget(this)),
      general_(new GeneralPane(ctx_)) {
    setWindowTitle(tr("Preferences"));
    setObjectName(QStringLiteral("prefsWindow"));

    // Each pane scrolls within its tab, so the window fits a small screen whole.
    const auto addPane = [this](PrefsPane* pane) {
        panes_.push_back(pane);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area takes ownership of the pane, and the tab widget that of the scroll area,
        // so panes_ holds plain pointers for the passes.
        scroll->setWidget(pane);
        tabs_->addTab(scroll, pane->title());
    };
    addPane(general_);
    // release() gives up the unique_ptr's ownership because Qt's parent chain deletes the pane
    // from here on.
    for (std::unique_ptr<PrefsPane>& pane : panes) addPane(pane.release());

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    ok->setObjectName(QStringLiteral("okButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    ok->setDefault(true);
    // Both save: closing never discards what is on screen.
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    connect(cancel, &QPushButton::clicked, this, &MyPrefsController::handle_prefs_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons);

    // Every pane is attached before awakeFromNib runs the first load and set-up calls on them.
    for (PrefsPane* pane : panes_) pane->attach(this);
    awakeFromNib();
}

MyPrefsController::~MyPrefsController() = default;

// The frame comes first, so default sizes are measured before any values are loaded. The set-up
// steps come last and find the controls already filled by the load pass.
void MyPrefsController::awakeFromNib() {
    restoreFrame();
    set_location_in_prefs_dialog();
    for (const SetUpStep step : {SetUpStep::RuleList, SetUpStep::WebCam, SetUpStep::LookOptions,
                                 SetUpStep::UploadCounts}) {
        for (PrefsPane* pane : panes_) pane->setUp(step);
    }
}

void MyPrefsController::showPrefs() {
    show();
    raise();
    activateWindow();
}

// A tab's page is the scroll area around a pane, so the pane is compared with the area's inner
// widget. A pane that is in no tab leaves the current tab as it is, and the window is still shown.
void MyPrefsController::showPane(const PrefsPane* pane) {
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        const auto* scroll = qobject_cast<const QScrollArea*>(tabs_->widget(tab));
        if (scroll && scroll->widget() == pane) tabs_->setCurrentIndex(tab);
    }
    showPrefs();
}

// The loop casts 1 to kLoadGroups straight to LoadGroup, so the enumerators must be numbered from
// 1 without gaps.
void MyPrefsController::set_location_in_prefs_dialog() {
    for (int group = 1; group <= kLoadGroups; ++group) {
        for (PrefsPane* pane : panes_) pane->load(static_cast<LoadGroup>(group));
    }
}

// Within a step the panes save first and the window's own work follows. Synchronise therefore
// writes out what the panes stored up to and including that step, and Redraw runs after the panes
// have handled it. SaveStep needs the same gapless numbering from 1 as the load groups.
void MyPrefsController::handle_prefs() {
    for (int number = 1; number <= kSaveSteps; ++number) {
        const auto step = static_cast<SaveStep>(number);
        for (PrefsPane* pane : panes_) pane->save(step);
        switch (step) {
            case SaveStep::Synchronise:
                synchronise();
                break;
            case SaveStep::Redraw:
                host_.update_dock_icon();
                host_.force_redraw(false);
                break;
            default:
                break;
        }
    }
}

// Only closes; the saving happens in closeEvent, as it does for the OK button.
void MyPrefsController::handle_prefs_cancel() {
    close();
}

// The frame is stored before the save pass so that the Synchronise step writes it out with the
// rest. The event is accepted even if that write fails, so a failure is reported but never keeps
// the window open.
void MyPrefsController::closeEvent(QCloseEvent* event) {
    saveFrame();
    handle_prefs();
    event->accept();
}

void MyPrefsController::synchronise() {
    if (ctx_.settings.synchronize()) return;
    const QString problem =
        tr("The preferences could not be written to \"%1\"; they hold until the program "
           "quits. Check that the folder exists and can be written.")
            .arg(ctx_.settings.filePath());
    ctx_.log(problem);
    ctx_.dialogs.inform(tr("Preferences Not Saved"), problem, true);
}

// Base64 text is plain ASCII, so the binary geometry survives the trip through a Latin-1 string
// unchanged.
void MyPrefsController::saveFrame() {
    ctx_.settings.set(setting::PrefsWindowFrame, QString::fromLatin1(saveGeometry().toBase64()));
}

// A missing frame, or one Qt refuses, falls back to a size worked out from the panes. The fit to
// the screen below applies in both cases, since a stored frame may come from a larger screen.
void MyPrefsController::restoreFrame() {
    const QString frame = ctx_.settings.get(setting::PrefsWindowFrame);
    if (frame.isEmpty() || !restoreGeometry(QByteArray::fromBase64(frame.toLatin1()))) {
        // Wide enough that every tab's title shows without scrolling the tab bar, and
        // tall enough for the tallest pane unscrolled (the screen permitting, below).
        const QSize hint = sizeHint();
        int tallest = 0;
        for (const PrefsPane* pane : panes_) tallest = std::max(tallest, pane->sizeHint().height());
        // The window's hint already contains the current tab's scroll area, so only the height the
        // tallest pane needs beyond that is added. With a hint of 600, a scroll area of 400 and a
        // tallest pane of 700, the height becomes 600 + 300 = 900; a pane shorter than 400 adds
        // nothing.
        const int scrolled =
            tabs_->currentWidget() ? tabs_->currentWidget()->sizeHint().height() : 0;
        resize(std::max(hint.width(), tabs_->tabBar()->sizeHint().width() + 40),
               hint.height() + std::max(tallest - scrolled, 0));
    }
    // Within the screen, title bar and OK button included (the panes scroll).
    if (const QScreen* shown = screen()) {
        // geometry() leaves out the window frame, so the screen area is shrunk by the room the
        // frame needs before the two are compared.
        const QRect available = shown->availableGeometry().adjusted(
            placement::kBorderAllowance, placement::kTitleBarAllowance,
            -placement::kBorderAllowance, -placement::kBorderAllowance);
        const QRect placed = placement::clampToScreens(geometry(), {available});
        if (placed != geometry()) {
            // The content's size; its frame's place (the title bar goes above).
            resize(placed.size());
            // move() places the outer frame while placed describes the content, hence the
            // subtraction: with a title bar allowance of 30, content meant for y = 50 needs a move
            // to y = 20.
            move(placed.left() - placement::kBorderAllowance,
                 placed.top() - placement::kTitleBarAllowance);
        }
    }
}

// An empty optional means the read failed; a successful read is passed on as it is, even if the
// secret is an empty string.
std::optional<QString> MyPrefsController::readPassword(int kind) const {
    const SecretResult result = publish::SecretStoreFTPPasswords(secrets_).read(kind);
    if (!result.ok) return std::nullopt;
    return result.secret;
}

std::optional<QString> MyPrefsController::getFTPPasswordString() const {
    return readPassword(publish::kSimplePagesKind);
}

std::optional<QString> MyPrefsController::CustomWebGetFTPPasswordString() const {
    return readPassword(publish::kCustomPagesKind);
}

// A failure is logged here and also returned, so the caller can still react to it. The text in
// `which` goes into the log line and must already be translated.
SecretResult MyPrefsController::storePassword(int kind, const QString& password,
                                              const QString& which) {
    SecretResult result = publish::writeFTPPassword(kind, password, secrets_);
    if (!result.ok) {
        ctx_.log(tr("The FTP password of the %1 was not kept: %2")
                     .arg(which, secretProblemText(result)));
    }
    return result;
}

SecretResult MyPrefsController::setPassword(const QString& password) {
    return storePassword(publish::kSimplePagesKind, password, tr("simple web pages"));
}

SecretResult MyPrefsController::CustomWebsetPassword(const QString& password) {
    return storePassword(publish::kCustomPagesKind, password, tr("custom web pages"));
}

// This and the other forwarding methods down to kickBrowser pass their arguments on unchanged;
// when the route is not set, the call is dropped silently.
void MyPrefsController::updateWithCustomWebStatus(int status) {
    if (routes_.webPages) routes_.webPages->updateWithCustomWebStatus(status);
}

void MyPrefsController::updatePrefsWithCustomCGIState(int state, int packets_sent,
                                                      int packets_not_acked, std::int64_t sent,
                                                      double time_sent, double av_time,
                                                      const QString& url_string) {
    if (routes_.uploads) {
        routes_.uploads->updatePrefsWithCustomCGIState(state, packets_sent, packets_not_acked, sent,
                                                       time_sent, av_time, url_string);
    }
}

void MyPrefsController::updatePrefsWithWundergroundState(int state, int packets_sent,
                                                         int packets_not_acked, std::int64_t sent,
                                                         double time_sent, double av_time) {
    if (routes_.uploads) {
        routes_.uploads->updatePrefsWithWundergroundState(state, packets_sent, packets_not_acked,
                                                          sent, time_sent, av_time);
    }
}

void MyPrefsController::updatePrefsWithCWOPState(int state, int packets_sent, int acks) {
    if (routes_.uploads) routes_.uploads->updatePrefsWithCWOPState(state, packets_sent, acks);
}

void MyPrefsController::setGeneratingPages() {
    if (routes_.webPages) routes_.webPages->setGeneratingPages();
}

void MyPrefsController::clearGeneratingPages() {
    if (routes_.webPages) routes_.webPages->clearGeneratingPages();
}

void MyPrefsController::timedIncrementLocationLookupIndicator() {
    if (routes_.lookup) routes_.lookup->timedIncrementLocationLookupIndicator();
}

void MyPrefsController::incrementLocationLookupIndicator() {
    if (routes_.lookup) routes_.lookup->incrementLocationLookupIndicator();
}

void MyPrefsController::finishLocationLookupIndicator() {
    if (routes_.lookup) routes_.lookup->finishLocationLookupIndicator();
}

void MyPrefsController::clearCanDoSMSTest() {
    if (routes_.messaging) routes_.messaging->clearCanDoSMSTest();
}

void MyPrefsController::setCanDoSMSTest() {
    if (routes_.messaging) routes_.messaging->setCanDoSMSTest();
}

void MyPrefsController::kickBrowser() {
    if (routes_.messaging) routes_.messaging->kickBrowser();
}

// Searches the panes in tab order, each pane itself before its descendants, and returns the first
// match, so a name used in two panes gives the earlier one. The OK and Cancel buttons lie outside
// the panes and are not searched.
QWidget* MyPrefsController::control(const QString& objectName) const {
    for (PrefsPane* pane : panes_) {
        if (pane->objectName() == objectName) return pane;
        if (auto* found = pane->findChild<QWidget*>(objectName)) return found;
    }
    return nullptr;
}

// Repeats the load pass only, not the set-up steps. A control that is written just by the save
// pass, such as the general check boxes, loses a change not yet saved.
void MyPrefsController::reloadWindow() {
    set_location_in_prefs_dialog();
}

// Runs the save pass with the window left open; the frame is not stored, as only closeEvent does
// that.
void MyPrefsController::runSavePass() {
    handle_prefs();
}

QWidget* MyPrefsController::window() {
    return this;
}

}  // namespace qnd::prefs
