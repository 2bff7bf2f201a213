#pragma once
// The web pages panes: the simple built-in pages with their FTP account and the
// neighbouring settings (web cam picture, FTP queues, relauncher, update check, web
// directory) on one tab, the custom pages from the user's templates on the other.
//
// Every control writes its keys at once; the window's load pass sets them from the
// same keys. The two FTP passwords go to the Secret Service only.
//
// Thread-safety: main thread only; the building status reaches it through the
// window's routes.

#include <QPointer>
#include <functional>

#include "platform/SecretStore.h"
#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/PrefsRoutes.h"
#include "ui/prefs/binding/ControlBinding.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace qnd::prefs {

class WebPaneHost;

class WebPagesPane final : public PrefsPane, public WebPagesStatus {
    Q_OBJECT
public:
    /// Stores an FTP password of an account kind (publish/ftp's kinds 1 and 2).
    using PasswordWriter = std::function<SecretResult(int kind, const QString& password)>;

    WebPagesPane(PaneContext ctx, WebPaneHost& host, QWidget* parent = nullptr);
    ~WebPagesPane() override;

    QString title() const override;
    void load(LoadGroup group) override;

    /// The bound controls of the simple pages (loaded with the web pages group).
    static BindingTable simpleBindings();
    /// The bound controls of the custom pages and the queue menu (loaded later).
    static BindingTable customBindings();
    /// Both, for the window's round trip.
    static BindingTable bindings();

    // Actions of the simple pages.
    void handleWebOptions();
    void handleWebText();
    void saveWebNoteStrings();
    void loadWebNoteStrings();
    void enableWebOptions(bool masterOn);
    void checkEnableWebOptions();
    void viewWebPages();
    void updateSimpleWebPagesNow();
    void setWebPagesPath();
    void setBGImagePath();
    void handleWebAccount();
    void handleNumberOfFTPThreads();
    void handleQuillmoorWebDirectory();
    void displayWebTags();

    // Actions of the custom pages.
    void handleCustomWebPages();
    void loadCustomWebPagesPrefs();
    /// `which`: 0 templates, 1 pictures, 2 output folder.
    void setCustomWebPagesPath(int which);
    void customWebHandleWebAccount();
    void processCustomWebPagesNow();

    /// The FTP account sheet's OK, for the account it was opened for. The keys are
    /// stored whatever happens; a password the Secret Service did not take is
    /// logged, shown, and returned so that the sheet stays open.
    SecretResult setFTPPrefs(const QString& user, const QString& password, const QString& url);
    /// Which account the sheet edits (true: the custom pages').
    bool doingCustomWeb() const { return doingCustomWeb_; }

    // WebPagesStatus
    void updateWithCustomWebStatus(int status) override;
    void setGeneratingPages() override;
    void clearGeneratingPages() override;

    /// Tests store passwords without a Secret Service.
    void setPasswordWriter(PasswordWriter writer) { writePassword_ = std::move(writer); }
    /// The web-tag help window, once shown.
    QWidget* webTagWindow() const { return webTagWin_; }

    /// The items of the menus whose meaning is fixed.
    static constexpr int kJournalSets = 7;  ///< index m: the location bit set m + 1
    static constexpr int kQueueTags[] = {1, 2, 3};
    static constexpr int kCustomRateTags[] = {300, 600, 900, 1800, 3600, 7200};

private:
    /// Opens the web folder's index.html after a build the test button asked for.
    void openBuiltIndex();
    void buildSimpleTab(QWidget* tab);
    void buildCustomTab(QWidget* tab);
    void loadSimplePages();
    void showWebFolder();
    void openWrittenCustomPages();

    WebPaneHost& host_;
    PasswordWriter writePassword_;
    bool doingCustomWeb_ = false;
    bool viewRequested_ = false;  // the test button asked for a build to open
    bool loading_ = false;

    QCheckBox* masterSwitch_ = nullptr;
    QLineEdit* webPageDirectory_ = nullptr;
    QLineEdit* titleText_ = nullptr;
    QTextEdit* notes_[3] = {};
    QCheckBox* addJournal_ = nullptr;
    QComboBox* journalMenu_ = nullptr;
    QCheckBox* enableBG_ = nullptr;
    QPushButton* setBgButton_ = nullptr;
    QCheckBox* webCamEnabled_ = nullptr;
    QCheckBox* remoteWebCam_ = nullptr;
    QCheckBox* ftpEnabled_ = nullptr;
    QComboBox* queueMenu_ = nullptr;
    QPushButton* webTestButton_ = nullptr;
    QProgressBar* webGenProgress_ = nullptr;
    QCheckBox* customEnabled_ = nullptr;
    QComboBox* customRateMenu_ = nullptr;
    QPushButton* customTestButton_ = nullptr;
    QProgressBar* customGenProgress_ = nullptr;
    QPointer<QWidget> webTagWin_;
};

}  // namespace qnd::prefs
